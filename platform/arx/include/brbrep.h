// Boundary-representation traversal of regions: the brep of an AcDbRegion,
// its faces, loops, edges and vertices, and the traversers between them.
//
// AcBrBrep::set takes a snapshot of the region's geometry, so the brep and
// everything reached from it stay valid after the entity is closed or changed
// (they keep describing the region as it was when set). Only regions have a
// boundary representation here: any other entity answers eWrongObjectType, an
// empty region eMissingTopology.
//
// Order of the walk, as the region keeps its boundary (see GeRegion.h): faces
// in the region's order; per face the outer loop (kLoopExterior) first, then
// the holes (kLoopInterior); per loop the edges in the loop's order, starting
// at its lowest-left vertex. Outer loops run counter-clockwise and holes
// clockwise seen from the region's normal. Every edge is oriented along its
// loop: vertex 1 is where the loop enters the edge, vertex 2 where it leaves,
// getOrientToCurve and getEdgeOrientToLoop answer true, and getCurve equals
// getOrientedCurve. An edge bounds one loop only, so an edge of two faces
// that touch appears once in each. The loop vertex traverser gives the edges'
// first vertices in loop order.
//
// Curves are new objects the caller deletes: an AcGeLineSeg3d for a straight
// edge, an AcGeCircArc3d (start, end and normal such that it runs from
// vertex 1 to vertex 2 counter-clockwise about its normal) for an arc edge,
// in world coordinates.
//
// Traversers: done() is true for an unset traverser and past the last item;
// next() there answers eUninitialisedObject / eOutOfRange and changes
// nothing; get* answer the same codes and leave the output unchanged.
#pragma once
#include <memory>

#include "acadstrc.h"
#include "adesk.h"
#include "gecurves.h"

class AcDbEntity;
namespace geregion {
class Region;
}

struct AcBr {
  enum ErrorStatus {
    eOk = Acad::eOk,
    eNotImplementedYet = Acad::eNotImplementedYet,
    eNotApplicable = Acad::eNotApplicable,
    eInvalidInput = Acad::eInvalidInput,
    eOutOfMemory = Acad::eOutOfMemory,
    eNullObjectPointer = Acad::eNullObjectPointer,
    eWrongObjectType = Acad::eWrongObjectType,
    eUninitialisedObject = 3000,
    eOutOfRange,
    eMissingTopology,
    eMissingGeometry,
    eUnsuitableTopology,
    eDegenerateTopology,
    eBrepMismatch,
  };
  enum LoopType { kUnclassified = 0, kLoopExterior = 1, kLoopInterior = 2, kLoopWinding = 3 };
};

class AcBrBrep;

// What every brep item shares: the snapshot and the position in it.
class AcBrEntity {
 public:
  virtual ~AcBrEntity() = default;
  Adesk::Boolean isNull() const { return m_data == nullptr; }
  // Same brep snapshot and same item (a vertex reached from either of its
  // edges is the same vertex).
  Adesk::Boolean isEqualTo(const AcBrEntity* other) const;
  AcBr::ErrorStatus getBrep(AcBrBrep& brep) const;

  // Internal: the snapshot and indices (face, loop: 0 outer then holes, edge).
  struct Data;
  std::shared_ptr<const Data> m_data;
  int m_face = -1, m_loop = -1, m_edge = -1;
};

class AcBrBrep : public AcBrEntity {
 public:
  AcBr::ErrorStatus set(const AcDbEntity& entity);
  // Area and perimeter of the whole region.
  AcBr::ErrorStatus getSurfaceArea(double& area) const;
  AcBr::ErrorStatus getPerimeterLength(double& length) const;
};

class AcBrFace : public AcBrEntity {
 public:
  AcBr::ErrorStatus getSurfaceArea(double& area) const;   // outer loop minus holes
  // The face's plane (normal of the region; loops run as described above).
  AcBr::ErrorStatus getPlane(AcGePlane& plane) const;
  AcBr::ErrorStatus getOrientToSurface(Adesk::Boolean& orient) const;
};

class AcBrLoop : public AcBrEntity {
 public:
  AcBr::ErrorStatus getType(AcBr::LoopType& type) const;
  AcBr::ErrorStatus getFace(AcBrFace& face) const;
};

class AcBrVertex : public AcBrEntity {
 public:
  AcBr::ErrorStatus getPoint(AcGePoint3d& point) const;
};

class AcBrEdge : public AcBrEntity {
 public:
  AcBr::ErrorStatus getVertex1(AcBrVertex& vertex) const;
  AcBr::ErrorStatus getVertex2(AcBrVertex& vertex) const;
  AcBr::ErrorStatus getCurve(AcGeCurve3d*& curve) const;
  AcBr::ErrorStatus getOrientToCurve(Adesk::Boolean& orient) const;
};

// ---- traversers ----

class AcBrTraverser {
 public:
  virtual ~AcBrTraverser() = default;
  Adesk::Boolean isNull() const { return m_data == nullptr; }
  Adesk::Boolean done() const { return m_data == nullptr || m_pos >= m_count; }
  AcBr::ErrorStatus next();
  AcBr::ErrorStatus restart();

 protected:
  AcBr::ErrorStatus current() const;
  std::shared_ptr<const AcBrEntity::Data> m_data;
  int m_face = -1, m_loop = -1;
  int m_pos = 0, m_count = 0;
};

class AcBrBrepFaceTraverser : public AcBrTraverser {
 public:
  AcBr::ErrorStatus setBrep(const AcBrBrep& brep);
  AcBr::ErrorStatus setFace(const AcBrFace& face);   // the face's brep, positioned at the face
  AcBr::ErrorStatus getBrep(AcBrBrep& brep) const;
  AcBr::ErrorStatus getFace(AcBrFace& face) const;
};

class AcBrFaceLoopTraverser : public AcBrTraverser {
 public:
  AcBr::ErrorStatus setFace(const AcBrFace& face);
  AcBr::ErrorStatus setFace(const AcBrBrepFaceTraverser& faces);
  AcBr::ErrorStatus setLoop(const AcBrLoop& loop);   // the loop's face, positioned at the loop
  AcBr::ErrorStatus getFace(AcBrFace& face) const;
  AcBr::ErrorStatus getLoop(AcBrLoop& loop) const;
};

class AcBrLoopEdgeTraverser : public AcBrTraverser {
 public:
  AcBr::ErrorStatus setLoop(const AcBrLoop& loop);
  AcBr::ErrorStatus setLoop(const AcBrFaceLoopTraverser& loops);
  AcBr::ErrorStatus setEdge(const AcBrEdge& edge);   // the edge's loop, positioned at the edge
  AcBr::ErrorStatus getLoop(AcBrLoop& loop) const;
  AcBr::ErrorStatus getEdge(AcBrEdge& edge) const;
  AcBr::ErrorStatus getEdgeOrientToLoop(Adesk::Boolean& orient) const;
  AcBr::ErrorStatus getOrientedCurve(AcGeCurve3d*& curve) const;
};

class AcBrLoopVertexTraverser : public AcBrTraverser {
 public:
  AcBr::ErrorStatus setLoop(const AcBrLoop& loop);
  AcBr::ErrorStatus setLoop(const AcBrFaceLoopTraverser& loops);
  AcBr::ErrorStatus getLoop(AcBrLoop& loop) const;
  AcBr::ErrorStatus getVertex(AcBrVertex& vertex) const;
};
