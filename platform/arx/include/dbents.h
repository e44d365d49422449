// Entities of the drawing database.
#pragma once
#include <string>
#include <vector>
#include "dbcurve.h"

// Scale factors of a block reference (the geometry library has no scale class here).
#ifndef KD_ACGESCALE3D_DEFINED
#define KD_ACGESCALE3D_DEFINED
// Three plain factors, all 1 by default, so a new block reference is unscaled. Nothing is checked
// here; AcDbBlockReference::setScaleFactors does that before it stores one.
class AcGeScale3d {
 public:
  AcGeScale3d() : sx(1), sy(1), sz(1) {}
  // Explicit, so that a bare number is not silently taken as a uniform scale.
  explicit AcGeScale3d(double s) : sx(s), sy(s), sz(s) {}
  AcGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}
  // There is no range check: 0 gives sx, 1 gives sy, and whatever else is passed gives sz. Loops
  // should stay within 0 to 2.
  double operator[](int i) const { return i == 0 ? sx : (i == 1 ? sy : sz); }
  // Returns a reference, so s[1] = 3 changes sy directly.
  double& operator[](int i) { return i == 0 ? sx : (i == 1 ? sy : sz); }
  AcGeScale3d& set(double x, double y, double z) { sx = x; sy = y; sz = z; return *this; }
  // Exact comparison without a tolerance: factors that differ by rounding alone, such as 0.1 + 0.2
  // and 0.3, count as different.
  bool operator==(const AcGeScale3d& o) const { return sx == o.sx && sy == o.sy && sz == o.sz; }
  double sx, sy, sz;
};
#endif

// A segment between two stored points. The normal and thickness are separate fields, so moving an
// end point leaves both unchanged.
class AcDbLine : public AcDbCurve {
  ACDB_DECLARE_CONCRETE(AcDbLine, "LINE")
 public:
  AcDbLine() {}
  // Stores both points as given; the acdbHoldsPoint check is made in the setters.
  AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) : m_start(start), m_end(end) {}
  AcGePoint3d startPoint() const { return m_start; }
  // The test runs before the assignment, so a refused point leaves the line as it was. The other
  // checked setters in these entities follow the same pattern, and callers should look at the
  // returned status.
  Acad::ErrorStatus setStartPoint(const AcGePoint3d& p) {
    if (!acdbHoldsPoint(p)) return Acad::eInvalidInput;
    m_start = p;
    return Acad::eOk;
  }
  AcGePoint3d endPoint() const { return m_end; }
  Acad::ErrorStatus setEndPoint(const AcGePoint3d& p) {
    if (!acdbHoldsPoint(p)) return Acad::eInvalidInput;
    m_end = p;
    return Acad::eOk;
  }
  double thickness() const { return m_thickness; }
  Acad::ErrorStatus setThickness(double t) {
    if (!(acdbHoldsReal(t))) return Acad::eInvalidInput;
    m_thickness = t;
    return Acad::eOk;
  }
  AcGeVector3d normal() const { return m_normal; }
  // Takes the vector as passed and always returns eOk; nothing is normalized, so the caller is
  // responsible for its length.
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { m_normal = n; return Acad::eOk; }

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcGePoint3d m_start, m_end;
  double m_thickness = 0;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
};

// Defined by center, normal and radius. A default-constructed circle has radius 0 until setRadius
// succeeds.
class AcDbCircle : public AcDbCurve {
  ACDB_DECLARE_CONCRETE(AcDbCircle, "CIRCLE")
 public:
  AcDbCircle() {}
  // The normal comes before the radius, and the values are stored without going through the
  // checked setters.
  AcDbCircle(const AcGePoint3d& c, const AcGeVector3d& n, double r) : m_center(c), m_normal(n), m_radius(r) {}
  AcGePoint3d center() const { return m_center; }
  Acad::ErrorStatus setCenter(const AcGePoint3d& c) {
    if (!acdbHoldsPoint(c)) return Acad::eInvalidInput;
    m_center = c;
    return Acad::eOk;
  }
  double radius() const { return m_radius; }
  Acad::ErrorStatus setRadius(double r);
  AcGeVector3d normal() const { return m_normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { m_normal = n; return Acad::eOk; }
  double thickness() const { return m_thickness; }
  Acad::ErrorStatus setThickness(double t) {
    if (!(acdbHoldsReal(t))) return Acad::eInvalidInput;
    m_thickness = t;
    return Acad::eOk;
  }
  double circumference() const;
  // Fixed answers that do not depend on the radius: a circle has no ends, so there is no flag to
  // keep as in the polylines.
  bool isClosed() const override { return true; }
  bool isPeriodic() const override { return true; }

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcGePoint3d m_center;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
  double m_radius = 0;
  double m_thickness = 0;
};

// A circular arc kept as center, radius and two angles. The end points are not stored, so changing
// the radius or an angle moves them.
class AcDbArc : public AcDbCurve {
  ACDB_DECLARE_CONCRETE(AcDbArc, "ARC")
 public:
  AcDbArc() {}
  // Leaves the normal at the Z axis; the longer constructor takes it as its second argument,
  // between center and radius.
  AcDbArc(const AcGePoint3d& c, double r, double startAngle, double endAngle)
      : m_center(c), m_radius(r), m_start(startAngle), m_end(endAngle) {}
  AcDbArc(const AcGePoint3d& c, const AcGeVector3d& n, double r, double startAngle, double endAngle)
      : m_center(c), m_normal(n), m_radius(r), m_start(startAngle), m_end(endAngle) {}
  AcGePoint3d center() const { return m_center; }
  Acad::ErrorStatus setCenter(const AcGePoint3d& c) {
    if (!acdbHoldsPoint(c)) return Acad::eInvalidInput;
    m_center = c;
    return Acad::eOk;
  }
  double radius() const { return m_radius; }
  Acad::ErrorStatus setRadius(double r);
  double startAngle() const { return m_start; }
  // The angle is kept as passed, neither wrapped to one turn nor compared with the end angle. Code
  // that needs the sweep should ask totalAngle() instead of subtracting the two itself.
  Acad::ErrorStatus setStartAngle(double a) {
    if (!acdbHoldsAngle(a)) return Acad::eInvalidInput;
    m_start = a;
    return Acad::eOk;
  }
  double endAngle() const { return m_end; }
  Acad::ErrorStatus setEndAngle(double a) {
    if (!acdbHoldsAngle(a)) return Acad::eInvalidInput;
    m_end = a;
    return Acad::eOk;
  }
  double totalAngle() const;
  // Radius times sweep is an arc length only when the angle is in radians: radius 2 with a sweep
  // of 1.5 gives 3. It is computed on each call, so it follows every change of radius or angles.
  double length() const { return m_radius * totalAngle(); }
  AcGeVector3d normal() const { return m_normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { m_normal = n; return Acad::eOk; }
  double thickness() const { return m_thickness; }
  Acad::ErrorStatus setThickness(double t) {
    if (!(acdbHoldsReal(t))) return Acad::eInvalidInput;
    m_thickness = t;
    return Acad::eOk;
  }

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcGePoint3d m_center;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
  double m_radius = 0, m_start = 0, m_end = 0, m_thickness = 0;
};

// Light-weight polyline: 2D vertices in the OCS of its normal at its elevation.
class AcDbPolyline : public AcDbCurve {
  ACDB_DECLARE_CONCRETE(AcDbPolyline, "LWPOLYLINE")
 public:
  // Kinds of segment that segType() reports for the segment at an index. Besides lines and arcs
  // there are values for the degenerate cases, so a caller should not treat "not kLine" as meaning
  // an arc.
  enum SegType { kLine, kArc, kCoincident, kPoint, kEmpty };
  AcDbPolyline() {}
  // Reserves memory but adds no vertices: after AcDbPolyline(4), numVerts() is still 0 and the
  // first vertex has to be added at index 0.
  explicit AcDbPolyline(unsigned int num) { m_verts.reserve(num); }
  // The widths default to -1, whereas a Vertex starts with widths of 0, so an omitted width is
  // distinct from an explicit zero.
  Acad::ErrorStatus addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge = 0.,
                                double startWidth = -1., double endWidth = -1.);
  Acad::ErrorStatus removeVertexAt(unsigned int index);
  unsigned int numVerts() const { return unsigned(m_verts.size()); }
  // The two overloads are chosen by the type of the output argument, so the variable's type
  // decides whether the 2D or the 3D point is delivered.
  Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint2d& pt) const;
  Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& pt) const;
  Acad::ErrorStatus setPointAt(unsigned int index, const AcGePoint2d& pt);
  Acad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
  Acad::ErrorStatus setBulgeAt(unsigned int index, double bulge);
  Acad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
  Acad::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);
  Acad::ErrorStatus getConstantWidth(double& w) const;
  // The constant width has its own field, m_constWidth, beside the start and end widths held in
  // each vertex. Code that changes one must keep the other in mind.
  Acad::ErrorStatus setConstantWidth(double w);
  SegType segType(unsigned int index) const;
  double elevation() const { return m_elevation; }
  // One elevation serves all vertices, since they hold just x and y; setting it shifts the whole
  // polyline along its normal.
  Acad::ErrorStatus setElevation(double e) {
    if (!(acdbHoldsReal(e))) return Acad::eInvalidInput;
    m_elevation = e;
    return Acad::eOk;
  }
  double thickness() const { return m_thickness; }
  Acad::ErrorStatus setThickness(double t) {
    if (!(acdbHoldsReal(t))) return Acad::eInvalidInput;
    m_thickness = t;
    return Acad::eOk;
  }
  AcGeVector3d normal() const { return m_normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { m_normal = n; return Acad::eOk; }
  bool isOnlyLines() const;
  // Closing is a flag and adds no vertex. Four vertices make three segments when open and four
  // when closed, the last one running back to vertex 0.
  void setClosed(bool c) { m_closed = c; }
  bool isClosed() const override { return m_closed; }
  bool hasPlinegen() const { return m_plinegen; }
  void setPlinegen(bool p) { m_plinegen = p; }
  Acad::ErrorStatus reset(bool reuse, unsigned int numVerts);
  Acad::ErrorStatus reverseCurve() override;

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  // Const, so the polyline itself stays as it is and the pieces go into the caller's array. The
  // array holds untyped pointers, so the caller has to cast them to use them.
  Acad::ErrorStatus explode(AcDbVoidPtrArray& set) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

  // A vertex also describes the segment that starts at it. The bulge is the tangent of a quarter
  // of the arc's included angle: 0 is straight, 1 a half circle, about 0.414 a quarter circle, and
  // a negative value runs clockwise. On an open polyline the last vertex's bulge has no segment to
  // bend.
  struct Vertex {
    AcGePoint2d pt;
    double bulge = 0, startWidth = 0, endWidth = 0;
  };

 private:
  std::vector<Vertex> m_verts;
  double m_elevation = 0, m_thickness = 0, m_constWidth = 0;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
  // Both flags start false: a new polyline is open.
  bool m_closed = false, m_plinegen = false;
};

// Old-style polylines: vertices are objects owned by the polyline (VERTEX ... SEQEND).
class AcDb2dVertex : public AcDbEntity {
  ACDB_DECLARE_CONCRETE(AcDb2dVertex, "VERTEX")
 public:
  AcDb2dVertex() {}
  // Not explicit, so a point converts to a vertex implicitly; the 3D vertex below requires the
  // conversion to be written out.
  AcDb2dVertex(const AcGePoint3d& pos, double bulge = 0, double startWidth = 0, double endWidth = 0)
      : m_pos(pos), m_bulge(bulge), m_sw(startWidth), m_ew(endWidth) {}
  AcGePoint3d position() const { return m_pos; }  // OCS, z is the polyline's elevation
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) {
    if (!(acdbHoldsPoint(p))) return Acad::eInvalidInput;
    m_pos = p;
    return Acad::eOk;
  }
  double bulge() const { return m_bulge; }
  // Same meaning as the bulge of a light-weight polyline vertex. Negative values are meaningful,
  // since the sign gives the direction of the arc.
  Acad::ErrorStatus setBulge(double b) {
    if (!(acdbHoldsReal(b))) return Acad::eInvalidInput;
    m_bulge = b;
    return Acad::eOk;
  }
  double startWidth() const { return m_sw; }
  Acad::ErrorStatus setStartWidth(double w) {
    if (!(acdbHoldsReal(w))) return Acad::eInvalidInput;
    m_sw = w;
    return Acad::eOk;
  }
  double endWidth() const { return m_ew; }
  Acad::ErrorStatus setEndWidth(double w) {
    if (!(acdbHoldsReal(w))) return Acad::eInvalidInput;
    m_ew = w;
    return Acad::eOk;
  }
  // Constant: this class keeps no vertex kind, so curve-fit or spline vertices are not told apart.
  AcDb::Vertex2dType vertexType() const { return AcDb::k2dVertex; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcGePoint3d m_pos;
  double m_bulge = 0, m_sw = 0, m_ew = 0;
};

// Shares the DXF name "VERTEX" with AcDb2dVertex, so the name alone does not identify the class.
// It stores a position and has no bulge or widths.
class AcDb3dPolylineVertex : public AcDbEntity {
  ACDB_DECLARE_CONCRETE(AcDb3dPolylineVertex, "VERTEX")
 public:
  AcDb3dPolylineVertex() {}
  explicit AcDb3dPolylineVertex(const AcGePoint3d& p) : m_pos(p) {}
  AcGePoint3d position() const { return m_pos; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) {
    if (!(acdbHoldsPoint(p))) return Acad::eInvalidInput;
    m_pos = p;
    return Acad::eOk;
  }
  AcDb::Vertex3dType vertexType() const { return AcDb::k3dSimpleVertex; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcGePoint3d m_pos;
};

// Closes the list of sub-objects that follows an owner in DXF. It adds no data of its own;
// old-style polylines and block references each keep the id of theirs in m_seqend.
class AcDbSequenceEnd : public AcDbEntity {
  ACDB_DECLARE_CONCRETE(AcDbSequenceEnd, "SEQEND")
 public:
  AcDbSequenceEnd() {}
};

// Iterates the vertices of an old-style polyline.
class AcDbObjectIterator {
 public:
  // Copies the ids, so later changes to the owner's list do not disturb a running loop. The
  // reverse also holds: vertices appended meanwhile are not visited, and ones erased meanwhile
  // still come up.
  explicit AcDbObjectIterator(const std::vector<AcDbObjectId>& ids) : m_ids(ids) {}
  bool done() const { return m_pos >= m_ids.size(); }
  // Both arguments are ignored and the step is always one forward. Stepping past the end does no
  // harm, because done() tests with >= and objectId() then returns the null id.
  void step(bool = false, bool = true) { ++m_pos; }
  // Goes to the first id whatever is passed; there is no way to start from the end.
  void start(bool = true) { m_pos = 0; }
  AcDbObjectId objectId() const { return done() ? AcDbObjectId::kNull : m_ids[m_pos]; }

 private:
  std::vector<AcDbObjectId> m_ids;
  size_t m_pos = 0;
};

// Common part of the 2D and 3D old-style polylines: the vertex list, the end marker and the closed
// flag. A vertex is held either by id in m_vertices, once in a database, or by pointer in
// m_pending before that. Code that walks the vertices must consider both lists.
class AcDbVertexOwnerPolyline : public AcDbCurve {
  ACRX_DECLARE_MEMBERS(AcDbVertexOwnerPolyline)
 public:
  // The iterator is allocated with new, so the caller has to delete it. It runs over the result of
  // liveVertices(), not over the raw list, and does not cover pending vertices.
  AcDbObjectIterator* vertexIterator() const { return new AcDbObjectIterator(liveVertices()); }
  // The stored list as it is, by reference; liveVertices() builds a separate list. The reference
  // is invalid as a guide once setVertexIds replaces the contents.
  const std::vector<AcDbObjectId>& vertexIds() const { return m_vertices; }
  std::vector<AcDbObjectId> liveVertices() const;
  AcDbObjectId seqendId() const { return m_seqend; }
  // Replaces the list of ids only. The vertex objects, the end marker and m_pending are left
  // alone, so the caller must keep them consistent.
  void setVertexIds(const std::vector<AcDbObjectId>& v) { m_vertices = v; }
  void setSeqendId(AcDbObjectId id) { m_seqend = id; }
  void makeClosed() { m_closed = true; }
  void makeOpen() { m_closed = false; }
  void setClosed(bool c) { m_closed = c; }
  bool isClosed() const override { return m_closed; }
  // Vertices not yet in the database (the polyline is not) are held here.
  std::vector<AcDbEntity*>& pendingVertices() { return m_pending; }
  // The vector is const here but the vertices it points to are not.
  const std::vector<AcDbEntity*>& pendingVertices() const { return m_pending; }
  // Positions of the vertices in world coordinates, with bulges (0 for 3D).
  virtual void vertexData(std::vector<AcGePoint3d>& pts, std::vector<double>& bulges) const = 0;
  // Declared because m_pending holds raw pointers, which a vector does not delete when it goes
  // away.
  ~AcDbVertexOwnerPolyline() override;

 protected:
  AcDbVertexOwnerPolyline() {}
  // Copying is written out because a memberwise copy would put the same pending pointers into two
  // polylines, each regarding them as its own. It is protected, so outside code cannot copy a
  // polyline by value.
  AcDbVertexOwnerPolyline(const AcDbVertexOwnerPolyline& o);
  AcDbVertexOwnerPolyline& operator=(const AcDbVertexOwnerPolyline& o);
  // No move constructor is declared, so constructing from a temporary uses the copy constructor;
  // this operator serves assignment alone.
  AcDbVertexOwnerPolyline& operator=(AcDbVertexOwnerPolyline&& o) noexcept;
  // Works on the common entity type so both polylines can share it. The public appendVertex
  // overloads accept one vertex class each, which keeps 2D and 3D vertices from being mixed; new
  // callers should go through those.
  Acad::ErrorStatus appendVertexObject(AcDbObjectId& outId, AcDbEntity* v);
  bool m_closed = false;

 private:
  // Ids of vertices that are in a database; those not yet there are in m_pending.
  std::vector<AcDbObjectId> m_vertices;
  AcDbObjectId m_seqend;
  std::vector<AcDbEntity*> m_pending;
};

class AcDb2dPolyline : public AcDbVertexOwnerPolyline {
  ACDB_DECLARE_CONCRETE(AcDb2dPolyline, "POLYLINE")
 public:
  AcDb2dPolyline() {}
  // The bulges are optional, and null is the default. The default widths given here are kept
  // separately from the widths in each vertex.
  AcDb2dPolyline(AcDb::Poly2dType type, AcGePoint3dArray& vertices, double elevation = 0, bool closed = false,
                 double defStartWidth = 0, double defEndWidth = 0, AcGeDoubleArray* bulges = nullptr);
  Acad::ErrorStatus appendVertex(AcDb2dVertex* v);
  // This overload also hands back the vertex's id; the shorter one is for callers that do not need
  // it.
  Acad::ErrorStatus appendVertex(AcDbObjectId& outId, AcDb2dVertex* v);
  AcDb::Poly2dType polyType() const { return AcDb::k2dSimplePoly; }
  double elevation() const { return m_elevation; }
  // Sets the polyline's own field; the z values stored in the vertices are not rewritten here.
  Acad::ErrorStatus setElevation(double e) {
    if (!(acdbHoldsReal(e))) return Acad::eInvalidInput;
    m_elevation = e;
    return Acad::eOk;
  }
  double thickness() const { return m_thickness; }
  Acad::ErrorStatus setThickness(double t) {
    if (!(acdbHoldsReal(t))) return Acad::eInvalidInput;
    m_thickness = t;
    return Acad::eOk;
  }
  AcGeVector3d normal() const { return m_normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { m_normal = n; return Acad::eOk; }
  double defaultStartWidth() const { return m_defSw; }
  double defaultEndWidth() const { return m_defEw; }
  // Changes the default only; vertices that already exist keep their own widths.
  Acad::ErrorStatus setDefaultStartWidth(double w) {
    if (!(acdbHoldsReal(w))) return Acad::eInvalidInput;
    m_defSw = w;
    return Acad::eOk;
  }
  Acad::ErrorStatus setDefaultEndWidth(double w) {
    if (!(acdbHoldsReal(w))) return Acad::eInvalidInput;
    m_defEw = w;
    return Acad::eOk;
  }
  // World position of a vertex of this polyline.
  AcGePoint3d vertexPosition(const AcDb2dVertex& v) const;
  // Vertex positions are stored in the OCS, so world points depend on this polyline's normal too.
  // Reading position() straight from the vertices gives the same result only where OCS and world
  // coincide.
  void vertexData(std::vector<AcGePoint3d>& pts, std::vector<double>& bulges) const override;

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  // Const, so it can be asked before transformBy changes anything. In these entities it is
  // overridden by the three classes that own sub-objects: both old-style polylines and the block
  // reference.
  bool transformKeepsValues(const AcGeMatrix3d& xform) const override;
  Acad::ErrorStatus explode(AcDbVoidPtrArray& set) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  double m_elevation = 0, m_thickness = 0, m_defSw = 0, m_defEw = 0;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
};

// Adds no fields to the shared base: the geometry is entirely in the vertices. It uses the DXF
// name "POLYLINE", as AcDb2dPolyline does.
class AcDb3dPolyline : public AcDbVertexOwnerPolyline {
  ACDB_DECLARE_CONCRETE(AcDb3dPolyline, "POLYLINE")
 public:
  AcDb3dPolyline() {}
  AcDb3dPolyline(AcDb::Poly3dType type, AcGePoint3dArray& vertices, bool closed = false);
  Acad::ErrorStatus appendVertex(AcDb3dPolylineVertex* v);
  Acad::ErrorStatus appendVertex(AcDbObjectId& outId, AcDb3dPolylineVertex* v);
  AcDb::Poly3dType polyType() const { return AcDb::k3dSimplePoly; }
  // The bulges are filled as well, with zeros, so callers can treat 2D and 3D polylines alike.
  void vertexData(std::vector<AcGePoint3d>& pts, std::vector<double>& bulges) const override;

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  bool transformKeepsValues(const AcGeMatrix3d& xform) const override;
  Acad::ErrorStatus explode(AcDbVoidPtrArray& set) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
};

class AcDbPoint : public AcDbEntity {
  ACDB_DECLARE_CONCRETE(AcDbPoint, "POINT")
 public:
  AcDbPoint() {}
  // Explicit, so a geometric point does not turn into a drawing entity by accident.
  explicit AcDbPoint(const AcGePoint3d& p) : m_pos(p) {}
  AcGePoint3d position() const { return m_pos; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) {
    if (!(acdbHoldsPoint(p))) return Acad::eInvalidInput;
    m_pos = p;
    return Acad::eOk;
  }
  double thickness() const { return m_thickness; }
  Acad::ErrorStatus setThickness(double t) {
    if (!(acdbHoldsReal(t))) return Acad::eInvalidInput;
    m_thickness = t;
    return Acad::eOk;
  }
  AcGeVector3d normal() const { return m_normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { m_normal = n; return Acad::eOk; }
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcGePoint3d m_pos;
  double m_thickness = 0;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
};

// 3D face: four corners (the fourth equal to the third for a triangle).
class AcDbFace : public AcDbEntity {
  ACDB_DECLARE_CONCRETE(AcDbFace, "3DFACE")
 public:
  AcDbFace() {}
  AcDbFace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3,
           bool e0vis = true, bool e1vis = true, bool e2vis = true, bool e3vis = true);
  // Still takes four edge flags for three corners, because a triangle is kept as four points. The
  // third edge, between the equal third and fourth corners, then has no length.
  AcDbFace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, bool e0vis = true,
           bool e1vis = true, bool e2vis = true, bool e3vis = true);
  // The four corners are numbered 0 to 3. The index is unsigned, so a negative number passed by
  // mistake arrives as a large one.
  Acad::ErrorStatus getVertexAt(Adesk::UInt16 i, AcGePoint3d& p) const;
  Acad::ErrorStatus setVertexAt(Adesk::UInt16 i, const AcGePoint3d& p);
  // The answer is the reverse of the stored bit: a set bit in m_invisible means the edge is not
  // visible.
  Acad::ErrorStatus isEdgeVisibleAt(Adesk::UInt16 i, bool& visible) const;
  Acad::ErrorStatus makeEdgeInvisibleAt(Adesk::UInt16 i);
  Acad::ErrorStatus makeEdgeVisibleAt(Adesk::UInt16 i);
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcGePoint3d m_pts[4];
  // Zero therefore means all edges show. Hiding edges 0 and 2 gives 1 + 4 = 5.
  int m_invisible = 0;  // bit i: edge i hidden
};

// 2D solid (filled triangle or quadrilateral).
class AcDbSolid : public AcDbEntity {
  ACDB_DECLARE_CONCRETE(AcDbSolid, "SOLID")
 public:
  AcDbSolid() {}
  // Corners go in SOLID order, where the outline runs 0, 1, 3, 2. A unit square is passed as
  // (0,0), (1,0), (0,1), (1,1); giving the corners in ring order produces a bow tie.
  AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3);
  AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2);
  Acad::ErrorStatus getPointAt(Adesk::UInt16 i, AcGePoint3d& p) const;
  Acad::ErrorStatus setPointAt(Adesk::UInt16 i, const AcGePoint3d& p);
  double thickness() const { return m_thickness; }
  Acad::ErrorStatus setThickness(double t) {
    if (!(acdbHoldsReal(t))) return Acad::eInvalidInput;
    m_thickness = t;
    return Acad::eOk;
  }
  AcGeVector3d normal() const { return m_normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { m_normal = n; return Acad::eOk; }
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcGePoint3d m_pts[4];
  double m_thickness = 0;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
};

// Single-line text. position() is the insertion (first alignment) point,
// alignmentPoint() the second one, used unless the text is left/base aligned.
class AcDbText : public AcDbEntity {
  ACDB_DECLARE_CONCRETE(AcDbText, "TEXT")
 public:
  AcDbText() {}
  AcDbText(const AcGePoint3d& position, const char* text, AcDbObjectId style = AcDbObjectId::kNull,
           double height = 0, double rotation = 0);
  AcGePoint3d position() const { return m_position; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) {
    if (!acdbHoldsPoint(p)) return Acad::eInvalidInput;
    m_position = p;
    return Acad::eOk;
  }
  AcGePoint3d alignmentPoint() const { return m_alignment; }
  Acad::ErrorStatus setAlignmentPoint(const AcGePoint3d& p) {
    if (!(acdbHoldsPoint(p))) return Acad::eInvalidInput;
    m_alignment = p;
    return Acad::eOk;
  }
  // Both modes must be at their defaults; a change of either one makes the alignment point count.
  bool isDefaultAlignment() const { return m_hmode == AcDb::kTextLeft && m_vmode == AcDb::kTextBase; }
  AcGeVector3d normal() const { return m_normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { m_normal = n; return Acad::eOk; }
  double thickness() const { return m_thickness; }
  Acad::ErrorStatus setThickness(double t) {
    if (!(acdbHoldsReal(t))) return Acad::eInvalidInput;
    m_thickness = t;
    return Acad::eOk;
  }
  double oblique() const { return m_oblique; }
  Acad::ErrorStatus setOblique(double a) {
    if (!(acdbHoldsAngle(a))) return Acad::eInvalidInput;
    m_oblique = a;
    return Acad::eOk;
  }
  double rotation() const { return m_rotation; }
  Acad::ErrorStatus setRotation(double r) {
    if (!acdbHoldsAngle(r)) return Acad::eInvalidInput;
    m_rotation = r;
    return Acad::eOk;
  }
  double height() const { return m_height; }
  Acad::ErrorStatus setHeight(double h);
  double widthFactor() const { return m_widthFactor; }
  Acad::ErrorStatus setWidthFactor(double w);
  bool isMirroredInX() const { return (m_generation & 2) != 0; }
  // Changes bit 2 and keeps the rest: with m_generation 6, mirrorInX(false) gives 6 & ~2 = 4, so
  // the mirroring in Y stays on.
  Acad::ErrorStatus mirrorInX(bool m) { m_generation = m ? (m_generation | 2) : (m_generation & ~2); return Acad::eOk; }
  bool isMirroredInY() const { return (m_generation & 4) != 0; }
  Acad::ErrorStatus mirrorInY(bool m) { m_generation = m ? (m_generation | 4) : (m_generation & ~4); return Acad::eOk; }
  AcDb::TextHorzMode horizontalMode() const { return m_hmode; }
  // Stores the mode without moving the text. After a change of mode, alignment point or text,
  // position() is out of step until adjustAlignment() has run.
  Acad::ErrorStatus setHorizontalMode(AcDb::TextHorzMode m) { m_hmode = m; return Acad::eOk; }
  AcDb::TextVertMode verticalMode() const { return m_vmode; }
  Acad::ErrorStatus setVerticalMode(AcDb::TextVertMode m) { m_vmode = m; return Acad::eOk; }
  // The text as a new copy (release with acutDelString); textStringConst does not copy.
  char* textString() const;
  // Points into m_text, so it is valid only until the string changes or the entity is destroyed.
  const char* textStringConst() const { return m_text.c_str(); }
  Acad::ErrorStatus setTextString(const char* s);
  AcDbObjectId textStyle() const { return m_style; }
  Acad::ErrorStatus setTextStyle(AcDbObjectId s) { m_style = s; return Acad::eOk; }
  // Recomputes the insertion point of an aligned text from its alignment point
  // (as the host does when it draws the text); the file and the extents use it.
  Acad::ErrorStatus adjustAlignment(const AcDbDatabase* db = nullptr);
  // Const counterpart of adjustAlignment(): it returns a position and leaves m_position untouched.
  AcGePoint3d effectivePosition() const;

  // The corners of the text's box as drawn (turned with it): top left, top
  // right, bottom left, bottom right.
  Acad::ErrorStatus getBoundingPoints(AcGePoint3dArray& points) const;

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  // Protected so that attributes and attribute definitions, which derive from this class, can
  // reuse the text part. The second marker is a parameter because the caller decides it; textIn
  // takes one too, and the pair must be kept in step.
  void textOut(AcDbDxfFiler* filer, const char* secondMarker) const;
  void textIn(AcDbDxfFiler* filer, const char* secondMarker);

 private:
  AcGePoint3d m_position, m_alignment;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
  double m_thickness = 0, m_oblique = 0, m_rotation = 0, m_height = 0, m_widthFactor = 1;
  // Bit field: 2 is mirrored in X, 4 mirrored in Y, and 0 is upright text.
  int m_generation = 0;
  AcDb::TextHorzMode m_hmode = AcDb::kTextLeft;
  AcDb::TextVertMode m_vmode = AcDb::kTextBase;
  std::string m_text;
  AcDbObjectId m_style;
};

// The template for an attribute: a text with a tag, a prompt and flags.
// AcDbAttribute::setAttributeFromBlock takes its text properties from one of these.
class AcDbAttributeDefinition : public AcDbText {
  ACDB_DECLARE_CONCRETE(AcDbAttributeDefinition, "ATTDEF")
 public:
  AcDbAttributeDefinition() {}
  AcDbAttributeDefinition(const AcGePoint3d& position, const char* text, const char* tag, const char* prompt,
                          AcDbObjectId style = AcDbObjectId::kNull);
  char* tag() const;
  const char* tagConst() const { return m_tag.c_str(); }
  Acad::ErrorStatus setTag(const char* t);
  char* prompt() const;
  const char* promptConst() const { return m_prompt.c_str(); }
  Acad::ErrorStatus setPrompt(const char* p) { m_prompt = p ? p : ""; return Acad::eOk; }
  // The flags are single bits: 1 invisible, 2 constant, 4 verifiable, 8 preset. A value of 9 means
  // invisible and preset. There are setters for the first two only.
  bool isInvisible() const { return m_flags & 1; }
  Acad::ErrorStatus setInvisible(bool v) { m_flags = v ? (m_flags | 1) : (m_flags & ~1); return Acad::eOk; }
  bool isConstant() const { return m_flags & 2; }
  // Touches its own bit alone: with m_flags 3, setConstant(false) leaves 1, so the definition
  // stays invisible.
  Acad::ErrorStatus setConstant(bool v) { m_flags = v ? (m_flags | 2) : (m_flags & ~2); return Acad::eOk; }
  bool isVerifiable() const { return m_flags & 4; }
  bool isPreset() const { return m_flags & 8; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  std::string m_tag, m_prompt;
  int m_flags = 0;
};

// The value attached to one insert. It has a tag and flags like the definition but no prompt, and
// its bits 1 and 2 mean the same as there.
class AcDbAttribute : public AcDbText {
  ACDB_DECLARE_CONCRETE(AcDbAttribute, "ATTRIB")
 public:
  AcDbAttribute() {}
  AcDbAttribute(const AcGePoint3d& position, const char* text, const char* tag,
                AcDbObjectId style = AcDbObjectId::kNull);
  char* tag() const;
  const char* tagConst() const { return m_tag.c_str(); }
  Acad::ErrorStatus setTag(const char* t);
  bool isInvisible() const { return m_flags & 1; }
  Acad::ErrorStatus setInvisible(bool v) { m_flags = v ? (m_flags | 1) : (m_flags & ~1); return Acad::eOk; }
  bool isConstant() const { return m_flags & 2; }
  // Takes the definition's text properties, placed by the insert's transform.
  Acad::ErrorStatus setAttributeFromBlock(const AcDbAttributeDefinition* def, const AcGeMatrix3d& blockTransform);
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  std::string m_tag;
  int m_flags = 0;
};

class AcDbBlockReference : public AcDbEntity {
  ACDB_DECLARE_CONCRETE(AcDbBlockReference, "INSERT")
 public:
  AcDbBlockReference() {}
  // Scale 1, rotation 0 and the Z axis as normal apply until they are set.
  AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord)
      : m_position(position), m_block(blockTableRecord) {}
  // Needed for the attributes in m_pending, which are held by raw pointer.
  ~AcDbBlockReference() override;
  AcDbObjectId blockTableRecord() const { return m_block; }
  Acad::ErrorStatus setBlockTableRecord(AcDbObjectId b) { m_block = b; return Acad::eOk; }
  AcGePoint3d position() const { return m_position; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) {
    if (!acdbHoldsPoint(p)) return Acad::eInvalidInput;
    m_position = p;
    return Acad::eOk;
  }
  AcGeScale3d scaleFactors() const { return m_scale; }
  // Each factor finite and not zero.
  Acad::ErrorStatus setScaleFactors(const AcGeScale3d& s) {
    // All three factors are tested before anything is stored, so (2, 0, 1) is refused at i = 1 and
    // the old scale stays complete. Zero is excluded because it would flatten the block along an
    // axis and leave blockTransform() without an inverse. Negative factors pass and mirror the
    // block.
    for (int i = 0; i < 3; ++i)
      if (!acdbHoldsReal(s[i]) || s[i] == 0) return Acad::eInvalidInput;
    m_scale = s;
    return Acad::eOk;
  }
  double rotation() const { return m_rotation; }
  Acad::ErrorStatus setRotation(double r) {
    if (!acdbHoldsAngle(r)) return Acad::eInvalidInput;
    m_rotation = r;
    return Acad::eOk;
  }
  AcGeVector3d normal() const { return m_normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { m_normal = n; return Acad::eOk; }
  // Block coordinates to world coordinates (origin of the block definition removed).
  AcGeMatrix3d blockTransform() const;
  // The matrix has to be expressed as position, scale, rotation and normal, the fields kept here.
  // A sheared matrix has no such form, so callers must check the status.
  Acad::ErrorStatus setBlockTransform(const AcGeMatrix3d& m);

  // Attributes: owned by the insert (kept here until the insert is in a database).
  Acad::ErrorStatus appendAttribute(AcDbAttribute* attr);
  Acad::ErrorStatus appendAttribute(AcDbObjectId& id, AcDbAttribute* attr);
  AcDbObjectIterator* attributeIterator() const;
  // The stored ids without pending attributes; those are reached through pendingAttributes() while
  // the insert is in no database.
  const std::vector<AcDbObjectId>& attributeIds() const { return m_attributes; }
  std::vector<AcDbObjectId> liveAttributes() const;
  // Swaps the id list only; the attribute objects, the end marker and the pending list are not
  // touched.
  void setAttributeIds(const std::vector<AcDbObjectId>& ids) { m_attributes = ids; }
  AcDbObjectId seqendId() const { return m_seqend; }
  void setSeqendId(AcDbObjectId id) { m_seqend = id; }
  // Returns the list itself, not a copy, so the caller can take attributes over and clear it.
  // Whoever does so has to remove the pointers from here, or they are still treated as held by the
  // insert.
  std::vector<AcDbAttribute*>& pendingAttributes() { return m_pending; }

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  bool transformKeepsValues(const AcGeMatrix3d& xform) const override;
  Acad::ErrorStatus explode(AcDbVoidPtrArray& set) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  // Written out for the same reason as in the old-style polylines: m_pending holds raw pointers
  // that two inserts must not share. Being protected, it is open to derived classes and to the
  // friend class below.
  AcDbBlockReference(const AcDbBlockReference& o);
  AcDbBlockReference& operator=(const AcDbBlockReference& o);
  AcDbBlockReference& operator=(AcDbBlockReference&& o) noexcept;
  friend class AcDbBlockReferenceFriend;

 private:
  AcGePoint3d m_position;
  AcDbObjectId m_block;
  AcGeScale3d m_scale;
  double m_rotation = 0;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
  std::vector<AcDbObjectId> m_attributes;
  AcDbObjectId m_seqend;
  std::vector<AcDbAttribute*> m_pending;
};

// Text laid out within a width, placed by one attachment point. Its orientation is kept as a
// direction vector, not as an angle.
class AcDbMText : public AcDbEntity {
  ACDB_DECLARE_CONCRETE(AcDbMText, "MTEXT")
 public:
  // The values run from 1 to 9 by rows, so (value - 1) / 3 gives the row and (value - 1) % 3 the
  // column. For kMiddleRight, 6, that is row 1 and column 2: middle, right. Keep the order, or
  // such arithmetic and stored numbers break.
  enum AttachmentPoint {
    kTopLeft = 1, kTopCenter, kTopRight, kMiddleLeft, kMiddleCenter, kMiddleRight,
    kBottomLeft, kBottomCenter, kBottomRight
  };
  enum FlowDirection { kLtoR = 1, kRtoL = 2, kTtoB = 3, kBtoT = 4, kByStyle = 5 };
  AcDbMText() {}
  AcGePoint3d location() const { return m_location; }
  Acad::ErrorStatus setLocation(const AcGePoint3d& p) {
    if (!(acdbHoldsPoint(p))) return Acad::eInvalidInput;
    m_location = p;
    return Acad::eOk;
  }
  AcGeVector3d normal() const { return m_normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { m_normal = n; return Acad::eOk; }
  AcGeVector3d direction() const { return m_direction; }
  // Stored without normalizing. As the class has no angle field, this also changes what rotation()
  // reports.
  Acad::ErrorStatus setDirection(const AcGeVector3d& d) { m_direction = d; return Acad::eOk; }
  double rotation() const;
  // Works on the same orientation as setDirection, so the later of the two calls wins.
  Acad::ErrorStatus setRotation(double r);
  double width() const { return m_width; }
  Acad::ErrorStatus setWidth(double w) {
    if (!(acdbHoldsReal(w))) return Acad::eInvalidInput;
    m_width = w;
    return Acad::eOk;
  }
  double textHeight() const { return m_height; }
  Acad::ErrorStatus setTextHeight(double h) {
    if (!(acdbHoldsReal(h))) return Acad::eInvalidInput;
    m_height = h;
    return Acad::eOk;
  }
  AttachmentPoint attachment() const { return m_attach; }
  Acad::ErrorStatus setAttachment(AttachmentPoint a) { m_attach = a; return Acad::eOk; }
  FlowDirection flowDirection() const { return m_flow; }
  Acad::ErrorStatus setFlowDirection(FlowDirection f) { m_flow = f; return Acad::eOk; }
  char* contents() const;
  const char* contentsConst() const { return m_contents.c_str(); }
  // Null becomes an empty string, which keeps contentsConst() from ever returning null. Pointers
  // obtained from it earlier must not be used after this call.
  Acad::ErrorStatus setContents(const char* s) { m_contents = s ? s : ""; return Acad::eOk; }
  AcDbObjectId textStyle() const { return m_style; }
  Acad::ErrorStatus setTextStyle(AcDbObjectId s) { m_style = s; return Acad::eOk; }
  double lineSpacingFactor() const { return m_spacing; }
  Acad::ErrorStatus setLineSpacingFactor(double f) {
    if (!(acdbHoldsReal(f))) return Acad::eInvalidInput;
    m_spacing = f;
    return Acad::eOk;
  }

  // The corners of the text's box (turned with it): top left, top right,
  // bottom left, bottom right.
  Acad::ErrorStatus getBoundingPoints(AcGePoint3dArray& points) const;

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus explode(AcDbVoidPtrArray& set) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcGePoint3d m_location;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis, m_direction = AcGeVector3d::kXAxis;
  // A new text has height 2.5 and single spacing, unlike AcDbText, whose height starts at 0.
  double m_width = 0, m_height = 2.5, m_spacing = 1;
  AttachmentPoint m_attach = kTopLeft;
  FlowDirection m_flow = kLtoR;
  std::string m_contents;
  AcDbObjectId m_style;
};
