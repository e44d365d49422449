// CBuildingRecord and CRoofRecord: obstructions of the point-test engine,
// made once per run from drawing entities; their point-in-shadow tests and
// their shadow outlines on a horizontal plane. Heights in drawing units
// (building records are scaled when read; roof records keep the drawing's
// values).
#pragma once

#include <cmath>
#include <vector>

#include <afx.h>
#include <afxtempl.h>

#include "AnalysisParams.h"
#include "SamplePoint.h"
#include "TypedSizes.h"
#include "dbid.h"
#include "gearc2d.h"
#include "gearrays.h"

typedef CArray<AcGePoint3dArray, const AcGePoint3dArray&> CPolygonList;

class CBuildingRecord {
 public:
  CBuildingRecord();

  bool ReadFromEntity(AcDbObjectId id);
  bool GetBlockedBearingRange(AcGePoint3d point, double a, double b) const;

  bool IsPointShaded(AcGePoint3d point, CSolarStep step) const;
  bool IsPointShadedWithinReach(AcGePoint3d point, double z, double shadowAzimuth,
                                double cotAltitude, double reach) const;

  bool GetShadowPolygons(double planeHeight, const CSolarStep& step, CPolygonList& out) const;
  bool GetWallShadow(AcGePoint3d a, AcGePoint3d b, double planeHeight, const CSolarStep& step,
                     AcGePoint3dArray& ring) const;
  bool GetTopShadow(double planeHeight, const CSolarStep& step, const AcGePoint3dArray& outline,
                    AcGePoint3dArray& ring) const;

  AcDbObjectId m_id;
  CString m_strName;
  double m_dBase;
  double m_dHeight;
  AcGeCircArc2d m_circle;
  AcGePoint3dArray m_outline;

  // The wall and roof-fallback test along a ray of the given plan length
  // (negative: unbounded); cosB and sinB give the ray's bearing. The bounding
  // circle and the height filter are the caller's.
  bool TestRay(double px, double py, double z, double cosB, double sinB, double bearing,
               double cotAltitude, double length) const;
};

class CRoofRecord {
 public:
  CRoofRecord();

  bool ReadFromEntity(AcDbObjectId id);
  bool GetBlockedBearingRange(AcGePoint3d point, double a, double b) const;

  bool IsPointShaded(AcGePoint3d point, CSolarStep step) const;
  bool IsPointShadedWithinReach(AcGePoint3d point, double z, double shadowAzimuth,
                                double cotAltitude, double reach) const;

  bool GetShadowOutline(double planeHeight, const CSolarStep& step, AcGePoint3dArray& out) const;

  AcDbObjectId m_id;
  unsigned char m_bLine;
  double m_dBase;
  double m_dRoofLevel;
  AcGeCircArc2d m_circle;
  AcGePoint3dArray m_points;

  // The roof-line test along a ray (length negative: unbounded).
  bool TestLine(double px, double py, double z, double cosB, double sinB, double cotAltitude,
                double length) const;
};

// The records are made per run and never archived.
inline void SerializeElements(CArchive&, CBuildingRecord*, INT_PTR) { AfxThrowNotSupportedException(); }
inline void SerializeElements(CArchive&, CRoofRecord*, INT_PTR) { AfxThrowNotSupportedException(); }
inline void SerializeElements(CArchive&, AcGePoint3dArray*, INT_PTR) { AfxThrowNotSupportedException(); }

typedef CArray<CBuildingRecord, const CBuildingRecord&> CBuildingRecordArray;
typedef CArray<CRoofRecord, const CRoofRecord&> CRoofRecordArray;

// kMaxBuildingLevel (TypedSizes.h): the largest level the readers below take.

// The largest plan coordinate (x or y, drawing units, either sign) of an
// outline, roof or calculation point read from a drawing. Every analysis gives
// the hours, labels and outlines it gives at the origin for a site moved
// anywhere within it (the labels first move at 1e13, a point's hours at 9e14);
// survey coordinates, in millimetres too (4.4e9), lie inside.
constexpr double kMaxPlanCoordinate = 1e11;

// Whether a point's x and y lie within kMaxPlanCoordinate.
inline bool PlanPointInRange(const AcGePoint3d& p) {
  return std::fabs(p.x) <= kMaxPlanCoordinate && std::fabs(p.y) <= kMaxPlanCoordinate;
}
// The same; otherwise false after the line
// "计算点<number>超出可计算的范围，已跳过！".
bool CalcPointInRange(const AcGePoint3d& p, int number);
// The points beyond kMaxPlanCoordinate taken out of the array, told in one
// line by their numbers (first + index) as CBeyondRangePoints tells them;
// answers how many.
int DropPointsBeyondRange(CSamplePointArray& points, int first = 1);
class CBeyondRangePoints;
// The same, noting the points in a run's list, which tells them later.
int DropPointsBeyondRange(CSamplePointArray& points, int first, CBeyondRangePoints& beyond);

// The calculation points of one run that lie beyond kMaxPlanCoordinate, told
// once: one point as CalcPointInRange tells it, more as
// "计算点<1>、<2>、<3>、<4>、<5>等共N个超出可计算的范围，已跳过！" (the first
// kNamed numbers; without "等" when all are named).
class CBeyondRangePoints {
 public:
  static constexpr int kNamed = 5;
  // Whether p lies within; otherwise its number is noted.
  bool InRange(const AcGePoint3d& p, int number);
  int Count() const { return m_count; }
  // The line for the noted points (nothing when none); starts anew.
  void Tell();

 private:
  int m_count = 0;
  int m_numbers[kNamed] = {};
};

// A run's local origin for plan work that loses bits far from the origin (the
// polygon library's integer grid): the point rounded to a multiple of 1024
// drawing units, so that a site's points less it are exact and small.
AcGeVector3d LocalPlanOrigin(double x, double y);

// What the lines below call a record.
extern const char* const kBuildingKind;  // "建筑物"
extern const char* const kRoofKind;      // "屋顶"

// Whether a level (metres) lies within kMaxBuildingLevel; otherwise false
// after the line "<kind><handle>的<what>超出±10000000米，数据有误，已跳过！".
bool RecordLevelInRange(AcDbObjectId id, double metres, const char* kind, const char* what);
// The same for levels as the entity stores them, read in metres by its unit
// mark (as GetEntityHeight reads a thickness).
bool StoredLevelsInRange(AcDbObjectId id, const std::vector<double>& stored, const char* kind,
                         const char* what);
// Whether every point's x and y lie within kMaxPlanCoordinate; otherwise
// false after the line "<kind><handle>的平面坐标超出±…，数据有误，已跳过！".
bool PlanPointsInRange(AcDbObjectId id, const AcGePoint3dArray& pts, const char* kind);
// A roof's values within both limits: the heights of its points and its
// other levels (a roof line's base and roof level) as stored, and its plan
// (kind kRoofKind). The roof readers of both engines take it.
bool RoofValuesInRange(AcDbObjectId id, const AcGePoint3dArray& pts, std::vector<double> levels = {});
// The roof point of a roof line (kRoofPointRecord): (0, 0, 0) when it has
// none; false after the line "屋顶<handle>的<why>，数据有误，已跳过！" when
// its record is damaged. Every roof-point reader takes it.
bool ReadRoofPoint(AcDbObjectId id, AcGePoint3d& point);

bool SplitRoofEntities(const AcDbObjectIdArray& selection, AcDbObjectIdArray& buildings,
                       AcDbObjectIdArray& roofs);
// Base elevation and height (thickness) of an outline in metres; false for
// another kind of entity, and (after a line naming it) for a value beyond
// kMaxBuildingLevel. out is left as it was when false.
bool GetEntityBaseElevation(AcDbObjectId id, double& out);
bool GetEntityHeight(AcDbObjectId id, double& out);

bool IsPointInRoofShadow(AcGePoint3d point, double shadowAzimuth, double cotAltitude,
                         double pointZ, const AcGePoint3dArray& outline, double top);
bool IsPointInSlopedShadow(AcGePoint3d point, double shadowAzimuth, double cotAltitude,
                           double planeZ, const AcGePoint3dArray& points);

// Shaded step minutes of every point. A minimum incidence of 0 switches the
// facade test off; facadeAngle is the facade's direction (radians).
void TestFacadePointsPerStep(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                             const CSolarStepArray& steps, double minIncidenceDeg,
                             double facadeAngle, CSamplePointArray& points);
// The same with the points shared among threads (0: every core); the answers
// do not depend on the count. Worker threads touch only the records and points.
void TestFacadePointsPerStepThreads(const CBuildingRecordArray& buildings,
                                    const CRoofRecordArray& roofs, const CSolarStepArray& steps,
                                    double minIncidenceDeg, double facadeAngle,
                                    CSamplePointArray& points, int threads);
// For each point, the indices of the steps at which some record shades it,
// ascending (no incidence limit): the fast run on every core (threads 0) or
// the given count. For runs that judge each step further themselves.
void FindShadedSteps(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                     const CSolarStepArray& steps, const std::vector<AcGePoint3d>& points,
                     std::vector<std::vector<int>>& shaded, int threads = 0);
// The plain run that the fast one must match: every record asked at every
// step for every point.
void TestFacadePointsPerStepReference(const CBuildingRecordArray& buildings,
                                      const CRoofRecordArray& roofs, const CSolarStepArray& steps,
                                      double minIncidenceDeg, double facadeAngle,
                                      CSamplePointArray& points);
