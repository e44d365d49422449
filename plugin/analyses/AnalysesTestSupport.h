// Test support of the analyses: the panel's period as the runs use it, the
// run's step table, the engine's own point test for comparison, and output
// searches.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "LineAnalysisFrame.h"
#include "LitIntervals.h"
#include "MainDialog.h"
#include "ParameterChecks.h"
#include "acedhost.h"
#include "headless.h"

namespace analyses_test {

inline bool Has(const std::string& out, const std::string& what) {
  return out.find(what) != std::string::npos;
}

inline std::string U(const CString& gbk) { return headless::GbkToUtf8(std::string((LPCSTR)gbk)); }

// 08:00-16:00 Beijing time at 5 minutes on the panel; the statistics mode
// too when statMode >= 0.
inline void SetDayPeriod(Ctamberdlg* dlg, int statMode = -1) {
  dlg->m_bBeijingTime = 1;
  dlg->m_timeStart = COleDateTime(1899, 12, 30, 8, 0, 0);
  dlg->m_timeEnd = COleDateTime(1899, 12, 30, 16, 0, 0);
  dlg->m_strInterval = "5";
  if (statMode >= 0) dlg->m_nStatMode = statMode;
  dlg->UpdateData(FALSE);
}

// The panel's check of its parameters with its output kept off the screen.
inline int CheckPanelQuietly() {
  headless::BeginCapture();
  int rc = checktamberpara();
  headless::EndCapture();
  return rc;
}

// The analysis period through the panel's controls (times "hh:mm:00",
// interval in minutes, the date "yyyy-mm-dd" when given).
inline void SetPanelPeriod(kdhost::HostFixture& host, bool beijing, const char* start, const char* end,
                           int interval, const char* date = nullptr) {
  g_pMainDlg->m_bBeijingTime = beijing ? 1 : 0;
  std::vector<std::string> lines;
  if (date) lines.push_back(std::string("@dlg Ctamberdlg set 203 ") + date);
  lines.push_back(std::string("@dlg Ctamberdlg set 201 ") + start);
  lines.push_back(std::string("@dlg Ctamberdlg set 202 ") + end);
  lines.push_back("@dlg Ctamberdlg set 1020 " + std::to_string(interval));
  host.Run(lines);
}

// The run's step table as the panel now gives it.
inline CSolarStepArray PanelSteps() {
  CAnalysisParams params;
  CSolarStepArray steps;
  EXPECT_TRUE(GetAnalysisParams(params));
  EXPECT_TRUE(BuildSolarStepTable(params, steps));
  return steps;
}

// Cumulative and longest lit minutes of the points by the engine's own
// point test, for comparison.
inline std::vector<std::pair<int, int>> EngineReference(const AcDbObjectIdArray& obstructions,
                                                        const std::vector<AcGePoint3d>& pts) {
  CAnalysisParams params;
  EXPECT_TRUE(GetAnalysisParams(params));
  CSolarStepArray steps;
  EXPECT_TRUE(BuildSolarStepTable(params, steps));
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  EXPECT_GT(ReadObstructionRecords(obstructions, buildings, roofs), 0);
  CSamplePointArray points;
  for (const AcGePoint3d& p : pts) {
    CSamplePoint s;
    s.m_pt = p;
    points.Add(s);
  }
  TestFacadePointsPerStep(buildings, roofs, steps, 0.0, 0.0, points);
  ComputeLitIntervalsForPoints(params, steps, points);
  std::vector<std::pair<int, int>> out;
  for (INT_PTR i = 0; i < points.GetSize(); ++i)
    out.emplace_back(points[i].m_nTotalLit, points[i].m_nLongestLit);
  return out;
}

}  // namespace analyses_test
