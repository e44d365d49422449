// The window comparison window in-process: opening, the three picks with
// their repeats, the before/after analysis, the filter options, append and
// replace picks of windows, and the drawn table.
#include "WindowCompareDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "AnalysesTestSupport.h"
#include "MainDialog.h"
#include "ModelessRegistry.h"
#include "DocEvents.h"
#include "PanelTestSupport.h"
#include "SettingsFiles.h"
#include "razod60.h"
#include "TestDrawing.h"
#include "WindowCompareRun.h"
#include "WindowCompareTable.h"
#include "WindowEntries.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "DxfCheck.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

constexpr double kSouth = -1.5707963267948966;

void WinCompareCmd() { acedRetInt(c_kdWinCompare()); }
void SelEntCmd() { c_kdSelEnt(); }
void TableCmd() { c_WincompareTable(); }
void AnalyseCmd() { g_pWindowCompareDlg->Analyse(); }

AcDbObjectId AddWindowGroup(int number, double x, double y, int storeys) {
  AcDbBlockReference* ref = new AcDbBlockReference(AcGePoint3d(x, y, 0), AcDbObjectId());
  CWindowGroup g;
  g.m_strAppName = "KD_TAMBERWIN";
  g.m_nNumber = number;
  g.m_nFloorCount = storeys;
  g.m_dHeightDiff = 0.3;
  g.m_dFloorHeight = 3.0;
  g.m_dSillHeight = 0.9;
  g.m_dWindowWidth = 1.5;
  g.m_dWindowHeight = 1.5;
  g.m_dAngle = kSouth;
  g.m_idBlock = AddEntity(ref, "KD_RZ_WINGRP");
  WriteWindowGroupXdata(g);
  return g.m_idBlock;
}

typedef std::vector<std::string> Row;

std::vector<Row> GridRows() {
  std::vector<Row> out;
  CStoreyGrid& grid = g_pWindowCompareDlg->m_grid;
  auto add = [&](CSuperGridCtrl::CTreeItem* item, const char* indent) {
    CItemInfo* info = grid.GetData(item);
    Row r{indent + U(info->GetItemText())};
    for (int i = 0; i < info->GetItemCount(); ++i) r.push_back(U(info->GetSubItem(i)));
    out.push_back(r);
  };
  for (int i = 0; i < grid.GetRootCount(); ++i) {
    CSuperGridCtrl::CTreeItem* root = grid.GetRootItem(i);
    add(root, "");
    POSITION pos = grid.GetHeadPosition(root);
    while (pos != nullptr) add(grid.GetNextChild(root, pos), "  ");
  }
  return out;
}

class WindowCompareTest : public PanelHostTest {
 protected:
  WindowCompareTest() : PanelHostTest("wincmp") {}
  void PrepareInstall() override { WriteRule(0); }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    SetDayPeriod(g_pMainDlg, true, 1);
    ASSERT_EQ(RTNORM, CheckPanelQuietly());
    RegisterWindowBodies();
    acedRegCmds->addCommand("KD_WC_TEST", "KDWINCMP", "KDWINCMP", ACRX_CMD_MODAL, WinCompareCmd);
    acedRegCmds->addCommand("KD_WC_TEST", "KDSELENT", "KDSELENT", ACRX_CMD_MODAL, SelEntCmd);
    acedRegCmds->addCommand("KD_WC_TEST", "KDWCANALYSE", "KDWCANALYSE", ACRX_CMD_MODAL, AnalyseCmd);
    acedRegCmds->addCommand("KD_WC_TEST", "WINCOMPARETABLE", "WINCOMPARETABLE", ACRX_CMD_MODAL,
                            TableCmd);
  }
  void TearDown() override {
    CloseWindowCompareDlg();
    acedRegCmds->removeGroup("KD_WC_TEST");
    PanelHostTest::TearDown();
  }
  void WriteRule(int rule) {
    std::ofstream f(install_ + "sysset.dat");
    f << rule << "\r\n0\r\n0\r\n0\r\n0\r\n2\r\n0\r\n0\r\n0\r\n";
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  // One pick of the given mode: the keyword answer, then everything.
  std::string Pick(int mode, const char* keyword = "") {
    g_pWindowCompareDlg->m_nSelectMode = mode;
    return Run({"KDSELENT", keyword, "ALL", ""});
  }
  // An existing building far north (shades nothing), the proposed one just
  // south of window 1; window 2 stands in the open.
  void Scene() {
    AddBox(100, 100, 110, 110, 0, 10);
    AddWindowGroup(2, 200, 0, 1);
    AddWindowGroup(1, 0, 0, 2);
  }
};

TEST_F(WindowCompareTest, OpensOnceAndPicksWithRepeats) {
  Scene();
  std::string out = Run({"KDWINCMP"});
  ASSERT_NE(nullptr, g_pWindowCompareDlg) << out;
  CWindowCompareDlg* dlg = g_pWindowCompareDlg;
  EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
  EXPECT_EQ(RTERROR, c_kdWinCompare());
  EXPECT_EQ(dlg, g_pWindowCompareDlg);
  CString caption;
  dlg->GetWindowText(caption);
  EXPECT_EQ(u8"窗户比较分析(北京时,累计)", U(caption));
  EXPECT_FALSE(dlg->m_comboOptions.IsWindowEnabled());

  // A 3D polyline on the outline layer is picked but gives no record.
  AcGePoint3dArray vertices;
  vertices.append(AcGePoint3d(300, 300, 0));
  vertices.append(AcGePoint3d(310, 300, 5));
  AddEntity(new AcDb3dPolyline(AcDb::k3dSimplePoly, vertices), "KD_RZ_LK");
  out = Pick(1);
  EXPECT_TRUE(Has(out, u8"重选(R) / 追加(A)<A>:")) << out;
  EXPECT_TRUE(Has(out, u8"选择现状建筑:")) << out;
  EXPECT_TRUE(Has(out, u8"有<1>个实体无法取得数据!")) << out;
  EXPECT_EQ(2, dlg->m_nExistingCount);
  EXPECT_EQ(1, dlg->m_existingBuildings.GetSize());
  EXPECT_TRUE(dlg->IsWindowVisible());

  AddBox(-6, -30, 6, -20, 0, 60);
  out = Pick(2);
  // The existing building is picked again: dropped and counted.
  EXPECT_TRUE(Has(out, u8"共选择<3>个对象,<2>个重复!")) << out;
  EXPECT_EQ(1, dlg->m_nProposedCount);
  EXPECT_TRUE(dlg->m_comboOptions.IsWindowEnabled());

  // Esc at the keyword prompt changes nothing and shows the window again.
  dlg->m_nSelectMode = 1;
  Run({"KDSELENT", "^C"});
  EXPECT_EQ(2, dlg->m_nExistingCount);
  EXPECT_TRUE(dlg->IsWindowVisible());

  Pick(3);
  EXPECT_EQ(2, dlg->m_nWindowCount);
  ASSERT_EQ(2, dlg->m_windows.GetSize());
  EXPECT_EQ(1, dlg->m_windows[0].m_nNumber);
  // Both ends: two points per window, unanalysed.
  ASSERT_EQ(4, dlg->m_beforePoints.GetSize());
  std::vector<Row> want = {{"C1"}, {"  C1-1", "1.2"}, {"  C1-2", "4.2"}, {"C2"}, {"  C2-1", "1.2"}};
  EXPECT_EQ(want, GridRows());
  EXPECT_EQ(8, dlg->m_grid.GetHeaderCtrl()->GetItemCount());
}

TEST_F(WindowCompareTest, AnalysisComparesBeforeAndAfterAndFilters) {
  Scene();
  Run({"KDWINCMP"});
  ASSERT_NE(nullptr, g_pWindowCompareDlg);
  CWindowCompareDlg* dlg = g_pWindowCompareDlg;
  Pick(1);
  AddBox(-6, -30, 6, -20, 0, 60);
  Pick(2);
  Pick(3);
  dlg->Analyse();
  std::vector<Row> rows = GridRows();
  ASSERT_EQ(5u, rows.size());
  // The open window: every cell the whole period, before and after.
  EXPECT_EQ((Row{"  C2-1", "1.2", "8:00", "8:00", "8:00", "8:00", "8:00", "8:00"}), rows[4]);
  // Window 1 loses sun to the proposed building at both storeys.
  for (int r : {1, 2}) {
    EXPECT_EQ("8:00", rows[r][6]) << r;
    EXPECT_NE("8:00", rows[r][7]) << r;
  }
  // Spans on: the full-window cell carries its intervals.
  dlg->m_bShowSpans = 1;
  dlg->UpdateData(FALSE);
  dlg->OnCheckChanged();
  EXPECT_EQ("8:00(8:00 - 16:00)", GridRows()[4][6]);
  EXPECT_EQ("8:00(08:00 - 16:00)", GridRows()[4][2]);

  // Before: 480 minutes everywhere; after: window 1 below 480, window 2 480.
  struct Case { int option; int minutes; int equal; std::vector<std::string> names; };
  const std::vector<Case> cases = {
      {0, 120, 0, {"C1", "C2"}},
      {2, 480, 0, {}},          // window 2 keeps its standard but is unchanged
      {2, 480, 1, {"C2"}},
      {3, 480, 0, {"C1"}},
      {4, 600, 0, {"C1"}},      // equal rows of window 2 hidden
      {4, 600, 1, {"C1", "C2"}},
      {1, 600, 0, {"C1"}},
  };
  for (const Case& c : cases) {
    dlg->m_comboOptions.SetCurSel(c.option);
    dlg->m_nControlMinutes = c.minutes;
    dlg->m_bShowEqual = c.equal;
    dlg->UpdateData(FALSE);
    dlg->OnOptionChanged();
    std::vector<std::string> names;
    for (const Row& r : GridRows())
      if (r[0][0] != ' ') names.push_back(r[0]);
    EXPECT_EQ(c.names, names) << c.option << " " << c.minutes << " " << c.equal;
  }

  // Through the window: option 3 at 480 minutes keeps window 1 only; the
  // same minutes typed again do not refill the grid.
  dlg->m_comboOptions.SetCurSel(0);
  dlg->OnOptionChanged();
  ASSERT_EQ(5u, GridRows().size());
  std::string out = Run({"@dlg CWindowCompareDlg choose 222 #3", "@dlg CWindowCompareDlg set 571 480"});
  EXPECT_EQ(3, dlg->m_comboOptions.GetCurSel()) << out;
  ASSERT_FALSE(GridRows().empty()) << out;
  EXPECT_EQ("C1", GridRows().at(0)[0]);
  EXPECT_EQ(3u, GridRows().size());
  dlg->m_grid.DeleteAll();
  dlg->GetDlgItem(571)->SetWindowText("480");   // a change that keeps the value
  EXPECT_TRUE(GridRows().empty());

  // Appending the same windows keeps the results; replacing drops them.
  dlg->m_comboOptions.SetCurSel(0);
  dlg->UpdateData(FALSE);
  dlg->OnOptionChanged();
  Pick(3);
  EXPECT_EQ(8u, GridRows()[1].size());
  Pick(3, "R");
  EXPECT_EQ(2u, GridRows()[1].size());
}

TEST_F(WindowCompareTest, CentreRuleOnePointPerWindow) {
  WriteRule(1);
  Scene();
  Run({"KDWINCMP"});
  ASSERT_NE(nullptr, g_pWindowCompareDlg);
  CWindowCompareDlg* dlg = g_pWindowCompareDlg;
  EXPECT_EQ(1, dlg->m_bCentreRule);
  Pick(1);
  AddBox(-6, -30, 6, -20, 0, 60);
  Pick(2);
  Pick(3);
  EXPECT_EQ(2, dlg->m_beforePoints.GetSize());
  dlg->Analyse();
  EXPECT_EQ(4, dlg->m_grid.GetHeaderCtrl()->GetItemCount());
  EXPECT_EQ(150, dlg->m_grid.GetColumnWidth(0));
  std::vector<Row> rows = GridRows();
  ASSERT_EQ(5u, rows.size());
  EXPECT_EQ((Row{"  C2-1", "1.2", "8:00", "8:00"}), rows[4]);
  EXPECT_EQ("8:00", rows[1][2]);
  EXPECT_NE("8:00", rows[1][3]);
}

TEST_F(WindowCompareTest, UserBreakKeepsPointsAndGrid) {
  Scene();
  Run({"KDWINCMP"});
  ASSERT_NE(nullptr, g_pWindowCompareDlg);
  CWindowCompareDlg* dlg = g_pWindowCompareDlg;
  Pick(1);
  Pick(3);
  const std::vector<Row> before = GridRows();
  std::string out = Run({"KDWCANALYSE", "@break"});
  EXPECT_EQ(before, GridRows()) << out;
  EXPECT_EQ(0, dlg->m_beforePoints[0].flag);
  EXPECT_FALSE(dlg->m_progress.IsWindowVisible());
  // Without the break the existing-only run fills view 1: five columns.
  Run({"KDWCANALYSE"});
  std::vector<Row> rows = GridRows();
  EXPECT_EQ(1, dlg->m_beforePoints[0].flag);
  EXPECT_EQ((Row{"  C2-1", "1.2", "8:00", "8:00", "8:00"}), rows[4]);
  EXPECT_FALSE(dlg->m_comboOptions.IsWindowEnabled());
}

// A pick or a run whose points pass the cap is refused before anything is
// laid: the message printed and in a box, the windows, points and grid as
// they were.
TEST_F(WindowCompareTest, PickAndRunBeyondThePointCapAreRefused) {
  Scene();
  Run({"KDWINCMP"});
  ASSERT_NE(nullptr, g_pWindowCompareDlg);
  CWindowCompareDlg* dlg = g_pWindowCompareDlg;
  Pick(1);
  Pick(3);
  dlg->Analyse();
  const std::vector<Row> before = GridRows();
  const INT_PTR points = dlg->m_beforePoints.GetSize();
  const char* const text = u8"计算点过多：点数×楼层数×方案数多于100万个，请减少点数或楼层数!";
  // two ends, before and after: 2 * 2 * (3 + 250 * 1000) points
  for (int i = 0; i < 250; ++i) AddWindowGroup(100 + i, 300 + 10 * i, 0, kMaxWindowFloors);
  std::string out = Pick(3);
  EXPECT_TRUE(Has(out, text)) << out;
  EXPECT_EQ(2, dlg->m_windows.GetSize());
  EXPECT_EQ(2, dlg->m_nWindowCount);
  EXPECT_EQ(before, GridRows());
  EXPECT_TRUE(dlg->IsWindowVisible());

  CWindowGroup g = dlg->m_windows[0];
  g.m_nFloorCount = kMaxWindowFloors;
  dlg->m_windows.RemoveAll();
  for (int i = 0; i < 251; ++i) dlg->m_windows.Add(g);  // 1,004,000
  headless::BeginCapture();
  dlg->Analyse();
  out = headless::EndCapture();
  EXPECT_TRUE(Has(out, text)) << out;
  EXPECT_EQ(before, GridRows());
  EXPECT_EQ(points, dlg->m_beforePoints.GetSize());
  EXPECT_TRUE(dlg->IsWindowVisible());
}

TEST_F(WindowCompareTest, ContinuousModeEndsShowTheirTotals) {
  g_pMainDlg->m_nStatMode = 0;
  Scene();
  Run({"KDWINCMP"});
  ASSERT_NE(nullptr, g_pWindowCompareDlg);
  CWindowCompareDlg* dlg = g_pWindowCompareDlg;
  CString caption;
  dlg->GetWindowText(caption);
  EXPECT_EQ(u8"窗户比较分析(北京时,连续)", U(caption));
  Pick(1);
  AddBox(-6, -30, 6, -20, 0, 60);
  Pick(2);
  Pick(3);
  dlg->Analyse();
  std::vector<Row> rows = GridRows();
  ASSERT_EQ(8u, rows[1].size());
  // after points of window 1, storey 1: left end first, then the right end
  const CMlPtFloor& left = dlg->m_afterPoints[0].storeys[0];
  const CMlPtFloor& right = dlg->m_afterPoints[1].storeys[0];
  EXPECT_EQ(U(CompareCellText(left.totalMinutes, "", false)), rows[1][3]);
  EXPECT_EQ(U(CompareCellText(right.totalMinutes, "", false)), rows[1][5]);
  CMinutePairArray overlap;
  const int longest = CompareFullWindowValue(dlg->m_params, left, right, false, overlap);
  EXPECT_LE(overlap.GetSize(), 1);
  EXPECT_EQ(U(CompareFullCellText(longest, overlap, false)), rows[1][7]);
}

TEST_F(WindowCompareTest, DocumentMessagesAndFailedCreation) {
  ASSERT_EQ(1, OpenWindowCompareDlg());
  CWindowCompareDlg* dlg = g_pWindowCompareDlg;
  dlg->SendMessage(WM_DOC_TO_BE_DESTROYED);
  EXPECT_FALSE(dlg->IsWindowVisible());  // the host's only document
  dlg->SendMessage(WM_DOC_CREATED);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(1, CloseWindowCompareDlg());
  EXPECT_EQ(nullptr, g_pWindowCompareDlg);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());

  headless::BeginCapture();
  EXPECT_EQ(0, OpenWindowCompareDlg(9999));
  std::string out = headless::EndCapture();
  EXPECT_TRUE(Has(out, "Unable to create the dialog.")) << out;
  EXPECT_EQ(nullptr, g_pWindowCompareDlg);
}

TEST_F(WindowCompareTest, TableFollowsTheGrid) {
  Scene();
  Run({"KDWINCMP"});
  ASSERT_NE(nullptr, g_pWindowCompareDlg);
  Pick(1);
  Pick(3);
  // Unanalysed rows: two texts, the rest blanks in colour 0.
  std::string out = Run({"WINCOMPARETABLE", "0,0"});
  EXPECT_TRUE(Has(out, u8"点取表格左上角:")) << out;
  AcDbObjectIdArray lines, texts;
  GetObjIdArrOnLayer("KD_RZ_WINFX", lines, "LINE");
  GetObjIdArrOnLayer("KD_RZ_WINFX", texts, "TEXT");
  // 4 rows (header + 3 storeys): 5 horizontals, 3 strip segments, left
  // border, 5 column lines (view 1: 5 columns), a separator per window.
  EXPECT_EQ(5 + 3 + 1 + 5 + 2, lines.length());
  // title, 5 headers, 3 x 5 cells, 2 names
  EXPECT_EQ(1 + 5 + 15 + 2, texts.length());
  std::vector<std::string> strings;
  for (int i = 0; i < texts.length(); ++i) {
    AcDbText* t = nullptr;
    if (acdbOpenObject(t, texts[i], AcDb::kForRead) != Acad::eOk) continue;
    strings.push_back(U(t->textStringConst()));
    if (strings.back() == " ") {
      EXPECT_EQ(0, t->colorIndex());
    }
    t->close();
  }
  EXPECT_EQ(9, std::count(strings.begin(), strings.end(), " "));
  EXPECT_EQ(1, std::count(strings.begin(), strings.end(), "C1-2"));
  EXPECT_TRUE(g_pWindowCompareDlg->IsWindowVisible());
  // Cancelled corner: nothing drawn.
  out = Run({"WINCOMPARETABLE", "^C"});
  AcDbObjectIdArray after;
  GetObjIdArrOnLayer("KD_RZ_WINFX", after, "TEXT");
  EXPECT_EQ(texts.length(), after.length());
  // The table passes the outside reader's audit (the window blocks have no
  // definition here, so they go first).
  AcDbObjectIdArray blocks;
  GetObjIdArrOnLayer("KD_RZ_WINGRP", blocks);
  for (int i = 0; i < blocks.length(); ++i) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, blocks[i], AcDb::kForWrite) != Acad::eOk) continue;
    e->erase();
    e->close();
  }
  std::string path = ::testing::TempDir() + "kd_wincompare_table.dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(host_->Document(), path, error)) << error;
  EXPECT_EQ("", KdDxfCheck(path));
}

TEST_F(WindowCompareTest, TableRulesAndNamesOfTwoWindows) {
  CCompareTableData data;
  data.headers = {"编号", "绝对高度", "满窗"};
  CCompareTableWindow a, b;
  a.name = "C1";
  a.rows = {{"C1-1", "1.2", "0"}, {"C1-2", "4.2", "3:25(08:00 - 11:25)"}, {"C1-3", "7.2", "3:25"}};
  b.name = "C2";
  b.rows = {{"C2-1", "1.2", "8:00"}, {"C2-2", "4.2"}};
  data.windows = {a, b};
  AddNewLayer("KD_RZ_WINFX");
  DrawCompareTable(data, 0, 0, 1.0, 2.0);
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_WINFX", ids, "LINE");
  // horizontal lines by height: their start x (the separator is the one
  // ending at the strip's edge)
  std::map<long, std::vector<double>> starts;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbLine* l = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(l, ids[i], AcDb::kForRead));
    if (std::fabs(l->startPoint().y - l->endPoint().y) < 1e-9)
      starts[std::lround(-l->startPoint().y * 10)].push_back(l->startPoint().x);
    l->close();
  }
  ASSERT_EQ(7u, starts.size());
  for (long y : {0L, 16L}) EXPECT_EQ(std::vector<double>{0.0}, starts[y]) << y;
  EXPECT_EQ((std::vector<double>{0.0, 0.0}), starts[96L]);  // bottom and last separator
  for (long y : {32L, 48L, 80L}) EXPECT_EQ(std::vector<double>{4.0}, starts[y]) << y;
  EXPECT_EQ((std::vector<double>{4.0, 0.0}), starts[64L]);  // first window's bottom
  CUIntArray colours;
  LoadHourColours(colours);
  AcDbObjectIdArray texts;
  GetObjIdArrOnLayer("KD_RZ_WINFX", texts, "TEXT");
  std::map<std::string, std::pair<double, int>> at;  // text: y, colour
  for (int i = 0; i < texts.length(); ++i) {
    AcDbText* t = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(t, texts[i], AcDb::kForRead));
    at[U(t->textStringConst())] = {t->alignmentPoint().y, t->colorIndex()};
    t->close();
  }
  EXPECT_NEAR(-4.0, at["C1"].first, 1e-9);  // centre of rows 1..3
  EXPECT_NEAR(-8.0, at["C2"].first, 1e-9);
  EXPECT_EQ((int)colours[0], at["C1-1"].second);
  EXPECT_EQ((int)colours[3], at["C1-2"].second);
  EXPECT_EQ((int)colours[3], at["C1-3"].second);
  EXPECT_EQ(0, at["C2-2"].second);  // incomplete row
  // Widths 10 + 12 + 23 = 45 cells: the 14-byte title gets 15 blanks each side.
  const std::string pad(15, ' ');
  EXPECT_EQ(1u, at.count(pad + u8"窗户比较分析表" + pad));
}

}  // namespace

namespace {

// Shaded minutes of every storey as the run found them before its shaded
// steps came from one run over all storeys: the incidence limit, then every
// record at every step, last shaders first.
void PlainCompareMinutes(CMlPtArray& points, const CBuildingRecordArray& buildings,
                         const CRoofRecordArray& roofs, const CAnalysisParams& params,
                         const CAnalysisParams& fresh, const CSolarStepArray& steps) {
  const double kPi = 3.14159265358979323846;
  const double minAngle = fresh.m_dMinIncidenceDeg * kPi * (1.0 / 180.0);
  const bool incidence = fresh.m_bIncidenceCheck && fresh.m_dMinIncidenceDeg > 1e-7;
  int lastBuilding = -1, lastRoof = -1;
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
    const CSolarStep& step = steps[s];
    const int m = (int)(step.m_dMinute + 0.5);
    for (INT_PTR p = 0; p < points.GetSize(); ++p) {
      CMlPt& point = points[p];
      for (INT_PTR k = 0; k < point.storeys.GetSize(); ++k) {
        CMlPtFloor& floor = point.storeys[k];
        const AcGePoint3d test(point.basePoint.x, point.basePoint.y,
                               floor.elevation * params.m_dUnitScale);
        bool shaded = false;
        if (incidence) {
          const double a = std::fmod(std::fabs(step.m_dShadowAzimuth - point.facingAngle), kPi);
          shaded = a < minAngle - 1e-7 || a > kPi - minAngle + 1e-7;
        }
        if (!shaded && lastBuilding >= 0) shaded = buildings[lastBuilding].IsPointShaded(test, step);
        if (!shaded && lastRoof >= 0) shaded = roofs[lastRoof].IsPointShaded(test, step);
        for (int b = 0; !shaded && b < (int)buildings.GetSize(); ++b) {
          if (b == lastBuilding || !buildings[b].IsPointShaded(test, step)) continue;
          shaded = true;
          lastBuilding = b;
        }
        for (int r = 0; !shaded && r < (int)roofs.GetSize(); ++r) {
          if (r == lastRoof || !roofs[r].IsPointShaded(test, step)) continue;
          shaded = true;
          lastRoof = r;
        }
        if (shaded) floor.shadedMinutes.Add(m);
      }
    }
  }
}

std::vector<int> Minutes(const CMlPtFloor& f) {
  return std::vector<int>(f.shadedMinutes.GetData(),
                          f.shadedMinutes.GetData() + f.shadedMinutes.GetSize());
}

}  // namespace

// Window ends along a wall shaded by turns by boxes and roof faces, at
// one-minute steps, with and without the incidence limit: every storey's
// shaded minutes are those of the plain run; one tick per step, and a false
// tick ends the run.
TEST_F(WindowCompareTest, RunMatchesThePlainRun) {
  g_pMainDlg->m_strInterval = "1";
  g_pMainDlg->UpdateData(FALSE);
  ASSERT_EQ(RTNORM, CheckPanelQuietly());
  const AcDbObjectIdArray ids = AddShadingSite();
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  ASSERT_EQ(6, ReadObstructionRecords(ids, buildings, roofs));
  CAnalysisParams params;
  ASSERT_TRUE(GetAnalysisParams(params));
  CSolarStepArray steps;
  ASSERT_TRUE(BuildSolarStepTable(params, steps));
  ASSERT_EQ(481, steps.GetSize());
  CMlPtArray start;
  std::vector<AcGePoint3d> pts;
  for (int i = 0; i < 7; ++i) {
    CMlPt p(i + 1, AcGePoint3d(-6 + 2 * i, 0, 0), 4, 3.0, 0.9, 0.0);
    p.facingAngle = i == 6 ? kSouth + 0.6 : kSouth;
    start.Add(p);
    for (INT_PTR k = 0; k < p.storeys.GetSize(); ++k)
      pts.emplace_back(p.basePoint.x, p.basePoint.y, p.storeys[k].elevation);
  }
  for (bool b : ShadingRecords(buildings, roofs, steps, pts)) EXPECT_TRUE(b);

  for (double limit : {0.0, 25.0}) {
    CAnalysisParams fresh = params;
    fresh.m_bIncidenceCheck = limit > 0;
    fresh.m_dMinIncidenceDeg = limit;
    CMlPtArray fast, plain;
    fast.Copy(start);
    plain.Copy(start);
    int ticks = 0;
    ASSERT_TRUE(RunComparePoints(fast, buildings, roofs, params, fresh, steps, false, [&] {
      ++ticks;
      return true;
    }));
    EXPECT_EQ(481, ticks);
    PlainCompareMinutes(plain, buildings, roofs, params, fresh, steps);
    long shaded = 0;
    for (INT_PTR p = 0; p < fast.GetSize(); ++p) {
      EXPECT_EQ(1, fast[p].flag);
      for (INT_PTR k = 0; k < fast[p].storeys.GetSize(); ++k) {
        EXPECT_EQ(Minutes(plain[p].storeys[k]), Minutes(fast[p].storeys[k]))
            << limit << " point " << p << " storey " << k;
        shaded += plain[p].storeys[k].shadedMinutes.GetSize();
      }
    }
    const long all = (long)pts.size() * steps.GetSize();
    EXPECT_GT(shaded, all / 10) << limit;
    EXPECT_LT(shaded, all * 9 / 10) << limit;
  }

  CMlPtArray broken;
  broken.Copy(start);
  int ticks = 0;
  EXPECT_FALSE(RunComparePoints(broken, buildings, roofs, params, params, steps, true,
                                [&] { return ++ticks < 3; }));
  EXPECT_EQ(3, ticks);
  EXPECT_EQ(0, broken[0].flag);
}

namespace {

TEST_F(WindowCompareTest, TypedControlMinutesStayAsTypedAndOneLeftUnusableIsShownAgain) {
  Run({"KDWINCMP"});
  CWindowCompareDlg* dlg = g_pWindowCompareDlg;
  ASSERT_NE(nullptr, dlg);
  dlg->m_comboOptions.EnableWindow(TRUE);
  Run({"@dlg CWindowCompareDlg choose 222 #1"});
  // Emptied and retyped: no box while typing, the text as typed.
  std::string out = Run({"@dlg CWindowCompareDlg key delete 571", "@dlg CWindowCompareDlg type 571 0480"});
  EXPECT_EQ(std::string::npos, out.find(u8"请输入")) << out;
  CString text;
  dlg->GetDlgItemText(571, text);
  EXPECT_EQ("0480", text);
  EXPECT_EQ(480, dlg->m_nControlMinutes);
  // A check box clicked keeps the typed text too.
  Run({"@dlg CWindowCompareDlg check 574 1"});
  dlg->GetDlgItemText(571, text);
  EXPECT_EQ("0480", text);
  // Left empty: told once, the minutes in use shown again.
  out = Run({"@dlg CWindowCompareDlg set 571 \"\""});
  EXPECT_NE(std::string::npos, out.find(u8"控制时间应在0到10000分钟之间,请重新输入!")) << out;
  dlg->GetDlgItemText(571, text);
  EXPECT_EQ("480", text);
  EXPECT_EQ(480, dlg->m_nControlMinutes);
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

namespace {

long g_compareFailAt = 0;
void FailingSelEntCmd() {
  g_failIn = g_compareFailAt;
  c_kdSelEnt();
  g_failIn = 0;
}
void FailingTableCmd() {
  g_failIn = g_compareFailAt;
  c_WincompareTable();
  g_failIn = 0;
}
void FailingAnalyseCmd() {
  g_failIn = g_compareFailAt;
  g_pWindowCompareDlg->Analyse();
  g_failIn = 0;
}

// An analysis that runs short anywhere gives the window's parameters back as
// they were: the next run and the table read them.
TEST_F(WindowCompareTest, AFailedAnalysisLeavesTheParametersAsTheyWere) {
  Scene();
  Run({"KDWINCMP"});
  CWindowCompareDlg* dlg = g_pWindowCompareDlg;
  ASSERT_NE(nullptr, dlg);
  Pick(1);
  AddBox(-6, -30, 6, -20, 0, 60);
  Pick(2);
  Pick(3);
  ASSERT_EQ(0, dlg->m_bCentreRule);
  acedRegCmds->addCommand("KD_WC_TEST", "KDFAILANALYSE", "KDFAILANALYSE", ACRX_CMD_MODAL, FailingAnalyseCmd);
  int failed = 0;
  // Points close together: the window of the run that changes them is short.
  for (g_compareFailAt = 1; g_compareFailAt < 1000000; g_compareFailAt += 1 + g_compareFailAt / 16) {
    dlg->m_params.m_bMinRunCheck = false;
    dlg->m_params.m_nMinRunMinutes = 25;
    const std::string out = Run({"KDFAILANALYSE"});
    g_failIn = 0;
    EXPECT_FALSE(dlg->m_params.m_bMinRunCheck) << g_compareFailAt << "\n" << out;
    EXPECT_EQ(25, dlg->m_params.m_nMinRunMinutes) << g_compareFailAt << "\n" << out;
    if (!Has(out, u8"内存不足")) break;  // it ran through
    ++failed;
  }
  EXPECT_GE(failed, 3);
}

// Whichever allocation of a pick or of the table fails, the command's guard
// ends it and the window it hid itself for is shown again.
TEST_F(WindowCompareTest, AFailedAllocationInAPickOrTheTableShowsTheWindowAgain) {
  Scene();
  Run({"KDWINCMP"});
  CWindowCompareDlg* dlg = g_pWindowCompareDlg;
  ASSERT_NE(nullptr, dlg);
  Pick(1);
  Pick(3);
  acedRegCmds->addCommand("KD_WC_TEST", "KDFAILSEL", "KDFAILSEL", ACRX_CMD_MODAL, FailingSelEntCmd);
  acedRegCmds->addCommand("KD_WC_TEST", "KDFAILWCTABLE", "KDFAILWCTABLE", ACRX_CMD_MODAL, FailingTableCmd);
  struct Case {
    const char* command;
    std::vector<std::string> answers;
  };
  for (const Case& c : {Case{"KDFAILSEL", {"A", "ALL", ""}}, Case{"KDFAILWCTABLE", {"0,0"}}}) {
    int guarded = 0, stopped = 0;  // failures, those that ended the command
    for (g_compareFailAt = 1; g_compareFailAt < 1000000; g_compareFailAt = g_compareFailAt * 3 / 2 + 1) {
      dlg->m_nSelectMode = 1;
      std::vector<std::string> lines{c.command};
      lines.insert(lines.end(), c.answers.begin(), c.answers.end());
      const std::string out = Run(lines);
      g_failIn = 0;
      if (!Has(out, u8"内存不足")) break;  // it ran through
      ++guarded;
      if (Has(out, std::string(u8"内存不足，命令 ") + c.command + u8" 已中止")) ++stopped;
      EXPECT_TRUE(dlg->IsWindowVisible()) << c.command << " " << g_compareFailAt << "\n" << out;
      if (!dlg->IsWindowVisible()) dlg->ShowWindow(SW_SHOW);
    }
    EXPECT_GE(guarded, 3) << c.command;
    EXPECT_GE(stopped, 1) << c.command;
  }
}

}  // namespace
#endif

namespace {

// A window past the plan limit is named by its number and left out of the
// comparison; the others are compared as before.
TEST_F(WindowCompareTest, AWindowPastThePlanLimitIsNamedAndLeftOut) {
  Scene();
  AddWindowGroup(3, kMaxPlanCoordinate * 1.0000001, 0, 1);
  Run({"KDWINCMP"});
  CWindowCompareDlg* dlg = g_pWindowCompareDlg;
  ASSERT_NE(nullptr, dlg);
  Pick(1);
  Pick(3);
  ASSERT_EQ(3, dlg->m_windows.GetSize());
  const std::string out = Run({"KDWCANALYSE"});
  EXPECT_TRUE(Has(out, u8"计算点<3>超出可计算的范围，已跳过！")) << out;
  EXPECT_FALSE(Has(out, u8"计算点<1>")) << out;
  EXPECT_FALSE(Has(out, u8"计算点<2>")) << out;
  for (INT_PTR i = 0; i < dlg->m_beforePoints.GetSize(); ++i)
    EXPECT_LT(std::fabs(dlg->m_beforePoints[i].basePoint.x), kMaxPlanCoordinate) << i;
  EXPECT_GT(dlg->m_beforePoints.GetSize(), 0);
}

}  // namespace
