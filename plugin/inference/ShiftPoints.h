// CShiftPoint: a sample point of the position inference, which the search
// moves with the proposed buildings and tests at every candidate distance;
// its construction from sample lines and window groups, the moving of points
// and building records along a plan direction, and the crossing test of
// moved proposed outlines against existing outlines.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "BuildingRecord.h"
#include "WindowEditor.h"
#include "WindowGroup.h"
#include "dbid.h"
#include "gearrays.h"

// One shaded solar step of a point: the flag (0 before construction, 1 in a
// candidate test) and the step's whole minute.
struct CShadedStep {
  int m_nFlag = 0;
  int m_nMinute = 0;
};
typedef CArray<CShadedStep, const CShadedStep&> CShadedStepArray;

class CShiftPoint {
 public:
  AcGePoint3d m_pt;             // plan position, drawing units (z 0)
  double m_dHeight = 0.0;       // receiving height, metres above zero level
  int m_nBefore = 0;            // minutes before construction
  CShadedStepArray m_shaded;    // in step order
  int m_nLastBuilding = -1;     // record that shaded the point last
  int m_nLastRoof = -1;

  // (x, y, unit scale x receiving height), drawing units.
  AcGePoint3d TestPoint(double unitScale) const {
    return AcGePoint3d(m_pt.x, m_pt.y, unitScale * m_dHeight);
  }
};

inline void SerializeElements(CArchive&, CShiftPoint*, INT_PTR) { AfxThrowNotSupportedException(); }
typedef CArray<CShiftPoint, const CShiftPoint&> CShiftPointArray;

// Points at the spacing along every curve (in order), the closing point of a
// closed curve dropped, each with its curve's receiving height. False (out
// empty) without curves or when the two counts differ; else whether any
// point resulted.
bool MeasureCurvesToShiftPoints(const AcDbObjectIdArray& curves, const CArray<double, double>& heights,
                                double spacing, CShiftPointArray& out);

// The receiving height of floor k (0-based): k x that floor's height + its
// sill + the indoor/outdoor difference. An override counts only when its
// floor number lies in 1 .. floor count.
double WindowFloorReceivingHeight(const CWindowGroup& group, int k);

// One point per floor at the insertion point (centre rule), or two per
// floor, at angle - pi/2 and angle + pi/2 by half the window width (both-ends
// rule), floor after floor, group after group.
void WindowGroupsToShiftPoints(const CWindowGroupArray& groups, bool centreRule, CShiftPointArray& out);

// The points beyond the plan limit taken out, named in one line by their
// numbers (first + index) as CBeyondRangePoints tells them; with pairs, a
// pair goes with either of its points. Answers how many points were named.
int DropShiftPointsBeyondRange(CShiftPointArray& points, bool pairs, int first = 1);
// The same, noting the points in a run's list, which tells them later.
int DropShiftPointsBeyondRange(CShiftPointArray& points, bool pairs, int first, CBeyondRangePoints& beyond);

// Every point moved by the distance (drawing units) along the plan angle;
// false for an empty array.
bool OffsetShiftPoints(CShiftPointArray& points, double angle, double distance);

// Every outline point and bounding-circle centre moved the same way.
void OffsetBuildingRecords(CBuildingRecordArray& records, double angle, double distance);

// Whether some outline edge of an existing record crosses some edge of a
// proposed record moved by the distance along the angle. Only crossing edges
// count: an outline wholly inside another is not found. False when either
// array is empty.
bool OutlinesIntersect(const CBuildingRecordArray& existing, const CBuildingRecordArray& proposed,
                       double angle, double distance);
