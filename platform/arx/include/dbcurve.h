// Curves: the parametric queries shared by lines, arcs, circles and polylines.
// Parameters: a line runs from 0 to its length; an arc and a circle use the angle
// (radians, counter-clockwise about the normal from the OCS x axis); polylines use
// the vertex index plus the fraction along the segment.
#pragma once
#include "dbmain.h"

class AcDbCurve : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbCurve)
 public:
  virtual bool isClosed() const { return false; }
  virtual bool isPeriodic() const { return false; }
  virtual Acad::ErrorStatus getStartParam(double& param) const;
  virtual Acad::ErrorStatus getEndParam(double& param) const;
  virtual Acad::ErrorStatus getStartPoint(AcGePoint3d& pt) const;
  virtual Acad::ErrorStatus getEndPoint(AcGePoint3d& pt) const;
  virtual Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& pt) const;
  virtual Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& pt, double& param) const;
  virtual Acad::ErrorStatus getDistAtParam(double param, double& dist) const;
  virtual Acad::ErrorStatus getParamAtDist(double dist, double& param) const;
  virtual Acad::ErrorStatus getDistAtPoint(const AcGePoint3d& pt, double& dist) const;
  virtual Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& pt) const;
  virtual Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& deriv) const;
  virtual Acad::ErrorStatus getFirstDeriv(const AcGePoint3d& pt, AcGeVector3d& deriv) const;
  virtual Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& givenPoint, AcGePoint3d& pointOnCurve,
                                              bool extend = false) const;
  virtual Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& givenPoint, const AcGeVector3d& direction,
                                              AcGePoint3d& pointOnCurve, bool extend = false) const;
  virtual Acad::ErrorStatus getArea(double& area) const;
  // Curves at a signed distance (positive: to the right of the direction for a line,
  // outward for an arc or circle, to the left of a counter-clockwise polyline... as
  // the host: positive offsets grow a circle).
  virtual Acad::ErrorStatus getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const;
  virtual Acad::ErrorStatus reverseCurve() { return Acad::eNotApplicable; }

 protected:
  AcDbCurve() {}
};
