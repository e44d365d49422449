// The protected places of the building height inference and the test of one
// obstruction set against them: existing sample-line points or window points
// (centre point or both window ends), and the points of the proposed
// buildings' own sample lines. Each place keeps its reference minutes; a
// test evaluates the places one at a time and stops at the first that falls
// short of its standard.
//
// Heights of places and of proposed buildings are metres; records and points
// are drawing units (metres times the unit scale of m_params).
#pragma once

#include <afxtempl.h>

#include <functional>
#include <vector>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "HeightSearch.h"
#include "SamplePoint.h"
#include "WindowEditor.h"
#include "WindowGroup.h"
#include "dbid.h"

typedef CArray<double, double> CHeightArray;

class CHeightPlaces : public IHeightSearchHost {
 public:
  // The run.
  CAnalysisParams m_params;
  CSolarStepArray m_steps;
  bool m_bCumulative = true;
  int m_nControlMinutes = 120;
  double m_dMaxHeight = 100.0;
  double m_dSampleSpacing = 1.0;  // drawing units
  bool m_bWindowMode = false;
  bool m_bCentreRule = true;
  // Plain evaluation: every place, step and record, no remembered shader,
  // no early stop. The reference of the fast path.
  bool m_bPlain = false;

  // Obstructions: the existing records, and the records of each proposed
  // building (by its index among the proposed buildings) as read.
  CBuildingRecordArray m_existingBuildings;
  CRoofRecordArray m_existingRoofs;
  std::vector<CBuildingRecordArray> m_proposedBuildings;
  std::vector<CRoofRecordArray> m_proposedRoofs;

  // Protected places (metres in the height lists).
  CSamplePointArray m_existingLinePoints;
  CHeightArray m_existingLinePointHeights;
  CSamplePointArray m_windowPoints;
  CHeightArray m_windowPointHeights;
  // Proposed sample lines: the entity, its plane height and its building.
  AcDbObjectIdArray m_proposedLineIds;
  CHeightArray m_proposedLineHeights;
  std::vector<int> m_lineOwners;
  bool m_bProposedLines = false;
  CSamplePointArray m_proposedLinePoints;
  CHeightArray m_proposedLinePointHeights;
  // Places tested one at a time after the windows of the two-ends rule
  // (which are tested pair by pair): the existing places or centre windows
  // and then the proposed line points; under the two-ends rule only the
  // proposed line points.
  CSamplePointArray m_testPoints;
  CHeightArray m_testPointHeights;
  CArray<int, int> m_refMinutes;

  std::function<bool()> m_userBreak;
  std::function<void(int)> m_showProgress;

  // ---- Evaluation ----
  bool EvaluatePoints(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                      const CHeightArray& heights, CSamplePointArray& points) const;
  int PointMinutes(const CSamplePoint& point) const;
  bool CollectMinutes(const CSamplePointArray& points, CArray<int, int>& out) const;
  bool MeetsStandard(const CSamplePoint& point, int index) const;
  bool PairWindowPoints(const CSamplePointArray& in, CSamplePointArray& out) const;
  bool MergeWindowPairs(CSamplePointArray& points) const;
  static bool BuildWindowPoints(const CArray<CWindowGroup, const CWindowGroup&>& groups,
                                CSamplePointArray& out, bool centreRule);
  // Existing records plus proposed building i at heights[i] (negative: left out).
  void ObstructionSet(const std::vector<double>& heights, CBuildingRecordArray& buildings,
                      CRoofRecordArray& roofs) const;
  // The places of the current variant against one obstruction set.
  bool TestPlaces(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs) const;
  int WindowCount() const { return TwoEnds() ? (int)m_windowPoints.GetSize() / 2 : 0; }

  // ---- The search's host ----
  bool TakeBaseline() override;
  int PreTestLine(int line, const std::vector<bool>& undecided) override;
  bool TakeLineReferences(const std::vector<int>& lines,
                          const std::vector<bool>& undecided) override;
  bool TestHeights(const std::vector<double>& heights) override;
  bool UserBreak() override { return m_userBreak && m_userBreak(); }
  void ShowProgress(int pos) override {
    if (m_showProgress) m_showProgress(pos);
  }

 private:
  bool TwoEnds() const { return m_bWindowMode && !m_bCentreRule; }
  // The line's points with its plane height (sampled once); false after the
  // command-line message when the line gives none.
  bool LinePoints(int line, CSamplePointArray& points, CHeightArray& heights);
  // Free minutes of a proposed line's points: the other undecided proposed
  // buildings just above the line's plane and its own building at the
  // maximum; points without free minutes are dropped.
  void FreeMinutes(int line, const std::vector<bool>& undecided, CSamplePointArray& points,
                   CHeightArray& heights, CArray<int, int>& minutes) const;
  void OwnRecords(int line, CBuildingRecordArray& out) const;
  std::vector<CSamplePointArray> m_lineSamples;
};
