// Test support of the analyses: the panel's period as the runs use it, the
// run's step table, the engine's own point test for comparison, the result
// labels and log counts the runs leave, and output searches.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "DictStorage.h"
#include "LabelRecords.h"
#include "LineAnalysisFrame.h"
#include "LitIntervals.h"
#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "MainDialog.h"
#include "acedhost.h"
#include "dbdict.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

namespace analyses_test {

inline bool Has(const std::string& out, const std::string& what) {
  return out.find(what) != std::string::npos;
}

inline std::string U(const CString& gbk) { return headless::GbkToUtf8(std::string((LPCSTR)gbk)); }

// sysset.dat of the install folder: roofs as regions, the incidence option
// and angle, the simplified display.
inline void WriteSysset(const std::string& install, bool incidence = false, double angle = 0,
                        bool simple = false) {
  std::ofstream f(install + "sysset.dat");
  f << "0\r\n0\r\n0\r\n0\r\n0\r\n2\r\n" << (incidence ? 1 : 0) << "\r\n" << angle << "\r\n"
    << (simple ? 1 : 0) << "\r\n";
}

// The panel of a multi-point run: its own install folder without colour
// changes, roofs as regions; 08:00-16:00 Beijing time at 5 minutes, plain
// statistics, the pick box at 3. checked: the panel's check has passed.
class MultiPointRunTest : public PanelHostTest {
 protected:
  MultiPointRunTest(std::string name, bool checked)
      : PanelHostTest(std::move(name)), checked_(checked) {}
  void PrepareInstall() override {
    std::remove((install_ + "clrchg.dat").c_str());
    WriteSysset(install_);
  }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    SetDayPeriod(g_pMainDlg, true, 0);
    if (checked_) {
      ASSERT_EQ(RTNORM, CheckPanelQuietly());
    }
    SetSysVar("PICKBOX", 3);
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }

 private:
  bool checked_;
};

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

// A result label of the multi-point analyses.
struct PointLabel {
  AcGePoint3d at;  // alignment point
  AcGeVector3d normal;
  double height;
  std::string text;  // UTF-8
  int colour;
  int total, longest;  // the label's minutes, -1 when it has none
};

// The texts on the multi-point layer, in drawing order.
inline std::vector<PointLabel> MultiPointLabels() {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer(kMultiPointLayer, ids, "TEXT");
  std::vector<PointLabel> out;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbText* t = nullptr;
    if (acdbOpenObject(t, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    PointLabel l;
    l.at = t->alignmentPoint();
    l.normal = t->normal();
    l.height = t->height();
    l.text = headless::GbkToUtf8(t->textStringConst());
    l.colour = t->colorIndex();
    t->close();
    l.total = l.longest = -1;
    KdReadXdataItem(kLitTotalRecord, ids[i], l.total);
    KdReadXdataItem(kLitLongestRecord, ids[i], l.longest);
    out.push_back(l);
  }
  return out;
}

// The number of log entries of the kind in the current drawing, 0 when none.
inline int LogCount(const char* kind) {
  int k = 0;
  if (!GetDictInt(kind, "NO_Number", &k, acdbHostApplicationServices()->workingDatabase())) return 0;
  return k;
}

// The number of groups of the current drawing, -1 when it cannot be read.
inline int GroupCount() {
  AcDbDictionary* groups = nullptr;
  if (acdbHostApplicationServices()->workingDatabase()->getGroupDictionary(groups, AcDb::kForRead) !=
      Acad::eOk)
    return -1;
  int n = (int)groups->numEntries();
  groups->close();
  return n;
}

// Boxes and sloped roof faces south of the wall y = 0 from x -6 to 6 that
// shade it by turns over the day, up to 12 m: the obstruction ids.
inline AcDbObjectIdArray AddShadingSite() {
  using engine_test::AddBox;
  using engine_test::AddRegion;
  AcDbObjectIdArray ids;
  ids.append(AddBox(-16, -22, -8, -14, 0, 14));
  ids.append(AddBox(-3, -10, 3, -7, 0, 5));
  ids.append(AddBox(9, -18, 15, -12, 0, 18));
  ids.append(AddBox(-30, -40, -20, -30, 0, 30));
  const std::vector<std::vector<AcGePoint3d>> faces = {
      {{-3, -10, 5}, {3, -10, 5}, {3, -7, 8}, {-3, -7, 8}},
      {{2, -26, 9}, {10, -26, 9}, {10, -20, 16}, {2, -20, 16}}};
  for (const auto& face : faces) {
    AcDbObjectId roof = AddRegion(face, engine_names::kRoofLayer);
    engine_test::SetRoofHeight(roof, AcGePoint3d(0, 0, 0));
    ids.append(roof);
  }
  return ids;
}

// Which records shade some point at some step (buildings 0.., roofs after
// them), each asked on its own: a check that a site shades by turns.
inline std::vector<bool> ShadingRecords(const CBuildingRecordArray& buildings,
                                        const CRoofRecordArray& roofs,
                                        const CSolarStepArray& steps,
                                        const std::vector<AcGePoint3d>& pts) {
  const INT_PTR nb = buildings.GetSize();
  std::vector<bool> out((size_t)(nb + roofs.GetSize()), false);
  for (const AcGePoint3d& p : pts)
    for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
      for (INT_PTR i = 0; i < nb; ++i)
        if (buildings[i].IsPointShaded(p, steps[s])) out[(size_t)i] = true;
      for (INT_PTR i = 0; i < roofs.GetSize(); ++i)
        if (roofs[i].IsPointShaded(p, steps[s])) out[(size_t)(nb + i)] = true;
    }
  return out;
}

}  // namespace analyses_test
