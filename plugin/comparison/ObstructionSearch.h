// The obstruction search: which buildings shade which on a receiving plane
// during the run's solar steps. Plain routines over records, used by the
// obstruction window and by its tests and benchmark.
//
// For a chosen building the candidates are the other buildings (by entity id)
// that pass the wedge pre-filter; step by step, in time order, a candidate
// whose shadow (obstructed chosen) or on which the chosen building's shadow
// (obstructing chosen) overlaps the outline is related and leaves the
// candidates. Related lists are so ordered by the step of first overlap, ties
// in candidate (input) order. Plane heights given in metres are multiplied by
// the unit scale; heights given in drawing units are used as they are.
//
// The wedge is skipped, keeping every candidate, when it cannot be formed:
// one step, equal first and last shadow azimuths, or azimuths a whole turn
// apart.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "dbid.h"
#include "gearc2d.h"
#include "gearrays.h"

// One row of the obstruction result.
class CObstructionRecord {
 public:
  CObstructionRecord() : m_dHeight(0.0), m_bObstructed(true) {}

  CBuildingRecord m_building;       // the chosen building
  double m_dHeight;                 // receiving-plane height, metres
  CBuildingRecordArray m_related;   // in the order found
  bool m_bObstructed;               // true: m_related shade m_building
};

inline void SerializeElements(CArchive&, CObstructionRecord*, INT_PTR) { AfxThrowNotSupportedException(); }
inline void SerializeElements(CArchive&, CBuildingRecordArray*, INT_PTR) { AfxThrowNotSupportedException(); }

typedef CArray<CObstructionRecord, const CObstructionRecord&> CObstructionRecordArray;
typedef CArray<CBuildingRecordArray, const CBuildingRecordArray&> CRelatedLists;
typedef CArray<double, double> CHeightArray;

// Some vertex of one ring lies inside the other (kdPtInArea, boundary
// outside), or two edges cross at a point that is no end of either. A
// collinear overlap of two edges ends the tests of that edge of a.
bool RingsOverlap(const AcGePoint3dArray& a, const AcGePoint3dArray& b);
// The sum of the radii is less than the plan distance of the centres.
bool CirclesDisjoint(const AcGeCircArc2d& a, const AcGeCircArc2d& b);
// Circle of the rings' plan box: its centre, radius to the (min x, min y)
// corner.
AcGeCircArc2d ShadowCircle(const CPolygonList& rings);
AcGeCircArc2d ShadowCircle(const AcGePoint3dArray& ring);

// The wedge of a chosen entity's bounding circle: apex at R / sin(|a1 - a2| / 2)
// from the centre towards (a1 + a2) / 2 (obstructed chosen, the shadow side)
// or the opposite (the solar side), and the two bearings handed to
// GetBlockedBearingRange. False when the wedge is skipped.
bool GetSearchWedge(const AcGeCircArc2d& circle, const CSolarStepArray& steps, bool obstructedChosen,
                    AcGePoint3d& apex, double& bearing1, double& bearing2);

// Hooks of a progress display: the candidates gathered for one chosen
// building, once per step of a chosen entity that has candidates, and once
// per candidate tested at a step.
class CSearchMeter {
 public:
  virtual ~CSearchMeter() {}
  virtual void Candidates(INT_PTR) {}
  virtual void Step() {}
  virtual void Candidate() {}
};

// The divisor of the status-bar meter: (chosen x steps) / 100, at least 1.
int ProgressDivisor(int chosen, int steps);

// Every chosen building with its plane height (metres): one list per chosen
// building in out. Candidates come from all (the chosen building itself
// excluded by id). False, with out empty, when there is no chosen record, the
// counts differ, all is empty or there is no step. In every search a step with
// the sun below the horizon casts no shadow.
bool SearchObstructions(const CBuildingRecordArray& chosen, const CHeightArray& heights,
                        const CBuildingRecordArray& all, double unitScale,
                        const CSolarStepArray& steps, bool obstructedChosen, CRelatedLists& out,
                        CSearchMeter* meter = nullptr);

// One building at a plane height in drawing units; candidates from others
// (the building excluded by id). A negative height leaves out empty at once.
bool SearchOneBuilding(const CBuildingRecord& building, double planeHeight,
                       const CBuildingRecordArray& others, const CSolarStepArray& steps,
                       bool obstructedChosen, CBuildingRecordArray& out,
                       CSearchMeter* meter = nullptr);

// The highlighting search: chosen buildings and roofs with their heights
// (metres), the other buildings and the roofs of the drawing as candidates.
// Obstructed chosen: buildings and roofs shading the chosen buildings;
// obstructing: buildings shaded by the chosen buildings and roofs. Ids in the
// order found, once per chosen entity. False when nothing is chosen, the
// counts differ, there are neither other buildings nor roofs or no step.
bool SearchRelatedIds(const CBuildingRecordArray& chosenBuildings, const CHeightArray& buildingHeights,
                      const CRoofRecordArray& chosenRoofs, const CHeightArray& roofHeights,
                      const CBuildingRecordArray& others, const CRoofRecordArray& roofs,
                      double unitScale, const CSolarStepArray& steps, bool obstructedChosen,
                      AcDbObjectIdArray& out, CSearchMeter* meter = nullptr);
