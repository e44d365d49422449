// Insolation time boundary along a wall (the panel's c:mlfxn, menu "日照时界"):
// one wall (a LINE, ARC or CIRCLE, or the segment of a building outline
// nearest to the pick) is sampled like an analysed line, tested against the
// picked obstructions, and divided into stretches of equal whole-hour
// insolation; each stretch gets two extension lines, a dimension line, its
// class text ("满足%d小时" or ">=%d小时") and its length on KD_RZ_RZSJBZ.
// No log entry, no group, no extended data. A wall made from an outline
// segment is a temporary entity, erased again at every end of the run.
#pragma once

#include <afx.h>

#include "dbid.h"
#include "gepnt3d.h"

// Layer of the marks.
constexpr const char* kTimeBoundaryLayer = "KD_RZ_RZSJBZ";

// The run (panel body kBodyTimeBoundary); RTNORM in every case.
int RunTimeBoundary();

// Explodes the outline and adds to the current space the part nearest to the
// pick point: a LINE whose perpendicular foot lies on it, or an ARC with a
// qualifying chord of its 12 equal pieces; the first of equally near ones.
// kind 1 line, 2 arc (centre then set, z 0). False when nothing qualifies.
bool GetPickedWallPart(const AcDbObjectId& outline, const AcGePoint3d& pick, AcDbObjectId& part,
                       int& kind, AcGePoint3d& centre);

// The marks of one stretch P1-P2.
struct CTimeBoundaryMark {
  AcGePoint3d m_ext1From, m_ext1To;  // extension line at P1
  AcGePoint3d m_ext2From, m_ext2To;  // extension line at P2
  AcGePoint3d m_dimFrom, m_dimTo;    // dimension line
  double m_dLength = 0;              // stretch length, drawing units
  double m_dRotation = 0;            // text rotation (radians)
  AcGePoint3d m_classPos, m_lengthPos;
  double m_dTextHeight = 0;
};

// Sizes shared by the stretches: e = 2 th u off the wall, f = 0.2 th u
// overshoot, text basis u (factors 0.4, 0.2) when u / 2 reaches the spacing
// (drawing units), else the spacing (factors 0.7, 0.3).
struct CTimeBoundarySizes {
  CTimeBoundarySizes(double textHeight, double unitScale, double spacing);
  double m_dOffset, m_dOvershoot, m_dBasis, m_dFar, m_dNear;
};

// A straight stretch; normal the side of the marks (radians).
CTimeBoundaryMark LineStretchMark(const AcGePoint3d& p1, const AcGePoint3d& p2, double normal,
                                  const CTimeBoundarySizes& sizes);
// A stretch of an arc or circle wall: its angle sweep (radians) along the
// wall gives the length r x sweep; the marks stand radially outward.
CTimeBoundaryMark ArcStretchMark(const AcGePoint3d& p1, const AcGePoint3d& p2,
                                 const AcGePoint3d& centre, double radius, double sweep,
                                 const CTimeBoundarySizes& sizes);
// Angle of the piece of a circle between the angles a1 and a2 (in [0, 2 pi))
// that holds the angle inside (-1: unknown, the piece counter-clockwise from
// a1 to a2): |a1 - a2|, or 2 pi - |a1 - a2| when that piece holds 0.
double ArcStretchSweep(double a1, double a2, double inside);
