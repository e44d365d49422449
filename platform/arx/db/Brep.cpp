// Boundary-representation traversal over the region entity's geometry.
#include "brbrep.h"

#include <typeinfo>

#include "dbregion.h"

// The geometry that entities and traversers share through m_data. Each of them adds only indices
// into it, so handles are cheap to make and keep the geometry alive for as long as they exist.
struct AcBrEntity::Data {
  geregion::Region region;
};

namespace {

using Data = AcBrEntity::Data;

// Turns a face index into a face, or null when it is out of range; the -1 of a handle without a
// face also ends up as null.
const geregion::Face* FaceOf(const Data& d, int face) {
  const auto& faces = d.region.faces();
  if (face < 0 || face >= static_cast<int>(faces.size())) return nullptr;
  return &faces[face];
}

// Counts the outer loop plus the holes: a face with two holes has 3 loops, a missing face 0.
int LoopCount(const Data& d, int face) {
  const geregion::Face* f = FaceOf(d, face);
  return f ? 1 + static_cast<int>(f->holes.size()) : 0;
}

// Loop 0 is the outer loop, loop k the hole k - 1.
const geregion::Loop* LoopOf(const Data& d, int face, int loop) {
  const geregion::Face* f = FaceOf(d, face);
  // The upper bound is inclusive because the outer loop takes number 0: with two holes the valid
  // numbers are 0, 1 and 2.
  if (!f || loop < 0 || loop > static_cast<int>(f->holes.size())) return nullptr;
  return loop == 0 ? &f->outer : &f->holes[loop - 1];
}

int EdgeCount(const Data& d, int face, int loop) {
  const geregion::Loop* l = LoopOf(d, face, loop);
  return l ? static_cast<int>(l->edges.size()) : 0;
}

// Range-checks all three indices, the first two through LoopOf, and answers null if one of them
// fails.
const geregion::Edge* EdgeOf(const Data& d, int face, int loop, int edge) {
  const geregion::Loop* l = LoopOf(d, face, loop);
  if (!l || edge < 0 || edge >= static_cast<int>(l->edges.size())) return nullptr;
  return &l->edges[edge];
}

// Builds a handle onto shared geometry. Levels that don't apply stay -1, so a loop handle has an
// edge index of -1, and isEqualTo can compare all three indices whatever the kind.
template <class T>
T Make(const std::shared_ptr<const Data>& data, int face = -1, int loop = -1, int edge = -1) {
  T t;
  t.m_data = data;
  t.m_face = face;
  t.m_loop = loop;
  t.m_edge = edge;
  return t;
}

// The edge in world coordinates, running along its loop.
AcGeCurve3d* EdgeCurve(const Data& d, const geregion::Edge& e) {
  AcGePoint3d a = d.region.toWorld(e.start);
  AcGePoint3d b = d.region.toWorld(e.end);
  // The curve is allocated here and no pointer to it is kept, so deleting it falls to whoever
  // receives it.
  if (!e.isArc()) return new AcGeLineSeg3d(a, b);
  // The middle point settles which of the two arcs between start and end is meant.
  return new AcGeCircArc3d(a, d.region.toWorld(e.midPoint()), b);
}

}  // namespace

// ---------------------------------------------------------------- entities

Adesk::Boolean AcBrEntity::isEqualTo(const AcBrEntity* other) const {
  // Equality means the same shared geometry, not the same shape: two breps set separately from one
  // region differ. The type is compared as well because an edge and the vertex at its start carry
  // identical indices.
  if (!other || !m_data || m_data != other->m_data || typeid(*this) != typeid(*other)) return false;
  return m_face == other->m_face && m_loop == other->m_loop && m_edge == other->m_edge;
}

AcBr::ErrorStatus AcBrEntity::getBrep(AcBrBrep& brep) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  brep = Make<AcBrBrep>(m_data);
  return AcBr::eOk;
}

// Loads the geometry of a region entity. Both checks come before any assignment, so a failed call
// leaves the brep as it was.
AcBr::ErrorStatus AcBrBrep::set(const AcDbEntity& entity) {
  const AcDbRegion* region = AcDbRegion::cast(&entity);
  if (!region) return AcBr::eWrongObjectType;
  if (region->isNull()) return AcBr::eMissingTopology;
  auto data = std::make_shared<Data>();
  data->region = region->region();
  // A fresh Data replaces the pointer instead of changing the old one, so faces, loops and edges
  // obtained earlier go on reading the geometry they were made from.
  m_data = data;
  m_face = m_loop = m_edge = -1;
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrBrep::getSurfaceArea(double& area) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  area = m_data->region.area();
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrBrep::getPerimeterLength(double& length) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  length = m_data->region.perimeter();
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrFace::getSurfaceArea(double& area) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  // The result of FaceOf is used directly, so m_face must name an existing face, as it does in a
  // face handed out by a traverser.
  area = FaceOf(*m_data, m_face)->area();
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrFace::getPlane(AcGePlane& plane) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  // The plane belongs to the whole region, so all its faces give the same one.
  plane = m_data->region.plane();
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrFace::getOrientToSurface(Adesk::Boolean& orient) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  orient = true;
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrLoop::getType(AcBr::LoopType& type) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  // Follows the numbering of LoopOf, where 0 is the outer loop and higher numbers are holes.
  type = m_loop == 0 ? AcBr::kLoopExterior : AcBr::kLoopInterior;
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrLoop::getFace(AcBrFace& face) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  face = Make<AcBrFace>(m_data, m_face);
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrVertex::getPoint(AcGePoint3d& point) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  // A vertex has no point of its own: it reads the start of the edge that shares its index.
  point = m_data->region.toWorld(EdgeOf(*m_data, m_face, m_loop, m_edge)->start);
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrEdge::getVertex1(AcBrVertex& vertex) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  // The start vertex takes the edge's own index, since that edge is the one leaving it.
  vertex = Make<AcBrVertex>(m_data, m_face, m_loop, m_edge);
  return AcBr::eOk;
}

// A vertex is named by the edge leaving it, so the end of one edge and the
// start of the next are the same vertex.
AcBr::ErrorStatus AcBrEdge::getVertex2(AcBrVertex& vertex) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  // The remainder closes the loop: with 4 edges, edge 3 ends at vertex (3 + 1) % 4 = 0.
  vertex = Make<AcBrVertex>(m_data, m_face, m_loop, (m_edge + 1) % EdgeCount(*m_data, m_face, m_loop));
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrEdge::getCurve(AcGeCurve3d*& curve) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  // Each call allocates a new curve, which the caller owns.
  curve = EdgeCurve(*m_data, *EdgeOf(*m_data, m_face, m_loop, m_edge));
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrEdge::getOrientToCurve(Adesk::Boolean& orient) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  // EdgeCurve builds the curve from the edge's start to its end, so the two directions agree.
  orient = true;
  return AcBr::eOk;
}

// ---------------------------------------------------------------- traversers

AcBr::ErrorStatus AcBrTraverser::current() const {
  if (!m_data) return AcBr::eUninitialisedObject;
  // A position equal to m_count is the state past the end; an empty range is in it from the start.
  if (m_pos >= m_count) return AcBr::eOutOfRange;
  return AcBr::eOk;
}

// Moves one step unless already past the end. The step off the last element still answers eOk:
// with 3 elements three calls succeed and the fourth gives eOutOfRange.
AcBr::ErrorStatus AcBrTraverser::next() {
  AcBr::ErrorStatus es = current();
  if (es == AcBr::eOk) ++m_pos;
  return es;
}

AcBr::ErrorStatus AcBrTraverser::restart() {
  if (!m_data) return AcBr::eUninitialisedObject;
  // Goes back to element 0, even when the traverser was started in the middle by setFace, setLoop
  // or setEdge.
  m_pos = 0;
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrBrepFaceTraverser::setBrep(const AcBrBrep& brep) {
  if (brep.isNull()) return AcBr::eUninitialisedObject;
  m_data = brep.m_data;
  m_count = static_cast<int>(m_data->region.faces().size());
  m_pos = 0;
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrBrepFaceTraverser::setFace(const AcBrFace& face) {
  if (face.isNull()) return AcBr::eUninitialisedObject;
  m_data = face.m_data;
  m_count = static_cast<int>(m_data->region.faces().size());
  // The walk starts at the given face and runs to the last one without wrapping; faces before it
  // are reached only after restart.
  m_pos = face.m_face;
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrBrepFaceTraverser::getBrep(AcBrBrep& brep) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  brep = Make<AcBrBrep>(m_data);
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrBrepFaceTraverser::getFace(AcBrFace& face) const {
  AcBr::ErrorStatus es = current();
  // The output is assigned only at a valid position; past the end the caller's face keeps its
  // value.
  if (es == AcBr::eOk) face = Make<AcBrFace>(m_data, m_pos);
  return es;
}

AcBr::ErrorStatus AcBrFaceLoopTraverser::setFace(const AcBrFace& face) {
  if (face.isNull()) return AcBr::eUninitialisedObject;
  m_data = face.m_data;
  m_face = face.m_face;
  // The count is taken once, when binding, and holds because m_data points to const geometry.
  m_count = LoopCount(*m_data, m_face);
  m_pos = 0;
  return AcBr::eOk;
}

// Binds to the face at which the other traverser stands. If that one is unset or past the end, its
// error is passed on and this traverser keeps its old binding.
AcBr::ErrorStatus AcBrFaceLoopTraverser::setFace(const AcBrBrepFaceTraverser& faces) {
  AcBrFace face;
  AcBr::ErrorStatus es = faces.getFace(face);
  return es == AcBr::eOk ? setFace(face) : es;
}

AcBr::ErrorStatus AcBrFaceLoopTraverser::setLoop(const AcBrLoop& loop) {
  if (loop.isNull()) return AcBr::eUninitialisedObject;
  m_data = loop.m_data;
  m_face = loop.m_face;
  m_count = LoopCount(*m_data, m_face);
  // Starts at the given loop, while the count still covers all loops of the face.
  m_pos = loop.m_loop;
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrFaceLoopTraverser::getFace(AcBrFace& face) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  face = Make<AcBrFace>(m_data, m_face);
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrFaceLoopTraverser::getLoop(AcBrLoop& loop) const {
  AcBr::ErrorStatus es = current();
  if (es == AcBr::eOk) loop = Make<AcBrLoop>(m_data, m_face, m_pos);
  return es;
}

namespace {

// Shared by the two loop traversers: bind to a loop.
AcBr::ErrorStatus BindLoop(const AcBrLoop& loop, std::shared_ptr<const Data>& data, int& face, int& l,
                           int& pos, int& count) {
  // Checked before the references are written, so a null loop leaves the traverser's old state
  // whole.
  if (loop.isNull()) return AcBr::eUninitialisedObject;
  data = loop.m_data;
  face = loop.m_face;
  l = loop.m_loop;
  // The edge count serves vertices too, because each edge contributes exactly one vertex, its
  // start.
  count = EdgeCount(*data, face, l);
  pos = 0;
  return AcBr::eOk;
}

}  // namespace

AcBr::ErrorStatus AcBrLoopEdgeTraverser::setLoop(const AcBrLoop& loop) {
  return BindLoop(loop, m_data, m_face, m_loop, m_pos, m_count);
}

AcBr::ErrorStatus AcBrLoopEdgeTraverser::setLoop(const AcBrFaceLoopTraverser& loops) {
  AcBrLoop loop;
  AcBr::ErrorStatus es = loops.getLoop(loop);
  return es == AcBr::eOk ? setLoop(loop) : es;
}

AcBr::ErrorStatus AcBrLoopEdgeTraverser::setEdge(const AcBrEdge& edge) {
  if (edge.isNull()) return AcBr::eUninitialisedObject;
  AcBrLoop loop = Make<AcBrLoop>(edge.m_data, edge.m_face, edge.m_loop);
  // This sets the position to 0, so the edge's own index has to be stored afterwards.
  setLoop(loop);
  m_pos = edge.m_edge;
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrLoopEdgeTraverser::getLoop(AcBrLoop& loop) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  loop = Make<AcBrLoop>(m_data, m_face, m_loop);
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrLoopEdgeTraverser::getEdge(AcBrEdge& edge) const {
  AcBr::ErrorStatus es = current();
  if (es == AcBr::eOk) edge = Make<AcBrEdge>(m_data, m_face, m_loop, m_pos);
  return es;
}

AcBr::ErrorStatus AcBrLoopEdgeTraverser::getEdgeOrientToLoop(Adesk::Boolean& orient) const {
  AcBr::ErrorStatus es = current();
  // Edges are stored in the direction of their loop, so the answer is true at each valid position.
  if (es == AcBr::eOk) orient = true;
  return es;
}

AcBr::ErrorStatus AcBrLoopEdgeTraverser::getOrientedCurve(AcGeCurve3d*& curve) const {
  AcBr::ErrorStatus es = current();
  // The check by current() comes first, as it keeps m_pos within the edges before EdgeOf is
  // dereferenced. The new curve belongs to the caller.
  if (es == AcBr::eOk) curve = EdgeCurve(*m_data, *EdgeOf(*m_data, m_face, m_loop, m_pos));
  return es;
}

AcBr::ErrorStatus AcBrLoopVertexTraverser::setLoop(const AcBrLoop& loop) {
  return BindLoop(loop, m_data, m_face, m_loop, m_pos, m_count);
}

// Takes the loop at which the other traverser stands, or returns its error without rebinding.
AcBr::ErrorStatus AcBrLoopVertexTraverser::setLoop(const AcBrFaceLoopTraverser& loops) {
  AcBrLoop loop;
  AcBr::ErrorStatus es = loops.getLoop(loop);
  return es == AcBr::eOk ? setLoop(loop) : es;
}

AcBr::ErrorStatus AcBrLoopVertexTraverser::getLoop(AcBrLoop& loop) const {
  if (!m_data) return AcBr::eUninitialisedObject;
  loop = Make<AcBrLoop>(m_data, m_face, m_loop);
  return AcBr::eOk;
}

AcBr::ErrorStatus AcBrLoopVertexTraverser::getVertex(AcBrVertex& vertex) const {
  AcBr::ErrorStatus es = current();
  // The position doubles as the index of the leaving edge, so a loop of 4 edges yields vertices 0
  // to 3 and doesn't repeat the first at the end.
  if (es == AcBr::eOk) vertex = Make<AcBrVertex>(m_data, m_face, m_loop, m_pos);
  return es;
}
