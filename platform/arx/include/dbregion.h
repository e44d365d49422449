// Region entity: planar faces with holes (the geometry is a geregion::Region).
// In DXF a region is an R2000 REGION entity whose ACIS (SAT 7.0) data describes the
// faces: one body, lump, shell, then per face its loops with coedges, edges
// (straight-curve or ellipse-curve), vertices and points, on a plane-surface.
// The reader takes back the loops of the files this writer makes.
#pragma once
#include <memory>
#include "dbmain.h"
#include "GeRegion.h"

class AcDbRegion : public AcDbEntity {
  ACDB_DECLARE_CONCRETE(AcDbRegion, "REGION")
 public:
  AcDbRegion() {}
  // One region per closed face the curves (lines, arcs, circles, polylines, given as
  // AcDbCurve*) form. eInvalidInput when they bound nothing or an entry is not a
  // curve; eNonCoplanarGeometry when they are not in one plane. New regions are
  // appended to regions (the caller owns them).
  static Acad::ErrorStatus createFromCurves(const AcDbVoidPtrArray& curveSegments, AcDbVoidPtrArray& regions);
  // this = this (op) other; other becomes empty.
  Acad::ErrorStatus booleanOper(AcDb::BoolOperType op, AcDbRegion* other);
  Acad::ErrorStatus getArea(double& area) const;
  Acad::ErrorStatus getPerimeter(double& perimeter) const;
  Acad::ErrorStatus getPlane(AcGePlane& plane) const;
  AcGeVector3d normal() const { return m_region.normal(); }
  bool isNull() const { return m_region.isEmpty(); }
  int numFaces() const { return int(m_region.faces().size()); }
  const geregion::Region& region() const { return m_region; }
  void setRegion(const geregion::Region& r) {
    m_region = r;
    m_sat.clear();
  }

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus explode(AcDbVoidPtrArray& set) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

  // The SAT text of a region and back (used by the filer).
  static std::string toSat(const geregion::Region& r);
  static bool fromSat(const std::string& sat, geregion::Region& r);

 private:
  geregion::Region m_region;
  // The SAT text read from a file, written back while the region is unchanged
  // (so a saved region reads back to the same text).
  std::string m_sat;
};
