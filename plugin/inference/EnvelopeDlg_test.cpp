// The envelope window in-process: opening, its edits and states, picks
// through its buttons, a run on the worker delivered through the pump
// (pause, continue, stop), the outputs, report, export, closing, import,
// continuing after an import and the refusals of damaged projects; the
// window points' shading against the old step loop.
#include "EnvelopeDlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "DrawingRoutines.h"
#include "DxfCheck.h"
#include "InferenceEntries.h"
#include "MainDialog.h"
#include "ModelessRegistry.h"
#include "PanelTestSupport.h"
#include "PlotFile.h"
#include "ShiftSiteSupport.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

using namespace engine_test;

namespace {

int g_lastResult = 0;
void CalVolumeCmd() { g_lastResult = c_CalVolume(); }
void DefPlotCmd() { g_lastResult = c_DefPlot(); }
void SelCmd() { g_lastResult = c_kdGeneSelEnt(); }
void DrawPlotCmd() { g_lastResult = c_DrawPlot(); }
void DrawTextCmd() { g_lastResult = c_DrawGeneText(); }
void DrawTableCmd() { g_lastResult = c_DrawGeneTable(); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

AcDbObjectId AddWindowGroup(int number, double x, double y, int storeys) {
  AcDbBlockReference* ref = new AcDbBlockReference(AcGePoint3d(x, y, 0), AcDbObjectId());
  CWindowGroup g;
  g.m_strAppName = "KD_TAMBERWIN";
  g.m_nNumber = number;
  g.m_nFloorCount = storeys;
  g.m_dHeightDiff = 0.3;
  g.m_dFloorHeight = 3;
  g.m_dSillHeight = 0.9;
  g.m_dWindowWidth = 1.5;
  g.m_dWindowHeight = 1.5;
  g.m_dAngle = -1.5707963267948966;
  g.m_idBlock = AddEntity(ref, "KD_RZ_WINGRP");
  WriteWindowGroupXdata(g);
  return g.m_idBlock;
}

AcGePoint3dArray Rect(double x0, double y0, double x1, double y1) {
  AcGePoint3dArray r;
  for (auto p : {AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y0, 0), AcGePoint3d(x1, y1, 0), AcGePoint3d(x0, y1, 0)}) r.append(p);
  return r;
}

bool Enabled(int id) { return g_pEnvelopeDlg->GetDlgItem(id)->IsWindowEnabled() != FALSE; }

std::string EnabledSet() {
  std::string s;
  for (int id : {526, 535, 532, 531, 545, 4, 542, 541, 547, 546, 536, 584})
    s += std::to_string(id) + (Enabled(id) ? "+ " : "- ");
  return s;
}

// A 100 x 10 m plot (250 cells) south of a two-storey window; a far shed as
// the existing building; winter, 08:00-16:00 at 5 minutes, continuous.
class EnvelopeDlgTest : public PanelHostTest {
 protected:
  EnvelopeDlgTest() : PanelHostTest("envelope") {}
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    SetEnvelopeClock([] { return (time_t)1700000000; });
    SetDayPeriod(g_pMainDlg, true, 0);
    g_pMainDlg->m_date = COleDateTime(2026, 12, 22, 0, 0, 0);
    g_pMainDlg->UpdateData(FALSE);
    ASSERT_EQ(RTNORM, CheckPanelQuietly());
    const struct {
      const char* name;
      void (*fn)();
    } cmds[] = {{"CALVOLUME", CalVolumeCmd}, {"DEFPLOT", DefPlotCmd},       {"KDGENESELENT", SelCmd},
                {"DRAWPLOT", DrawPlotCmd},   {"DRAWGENETEXT", DrawTextCmd}, {"DRAWGENETABLE", DrawTableCmd}};
    for (const auto& c : cmds) acedRegCmds->addCommand("KD_ENV_TEST", c.name, c.name, ACRX_CMD_MODAL, c.fn);
    plot_ = AddPline({{-40, 0}, {60, 0}, {60, 10}, {-40, 10}}, true, 0, 0, "0");
    shed_ = AddBox(200, 200, 205, 205, 0, 3);
    window_ = AddWindowGroup(1, 10, 30, 2);
  }
  void TearDown() override {
    DestroyEnvelopeDlg();
    SetEnvelopeClock(nullptr);
    acedRegCmds->removeGroup("KD_ENV_TEST");
    PanelHostTest::TearDown();
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  std::string Working() { return (const char*)WorkingFilePath(); }
  // Pumps until the condition holds (the worker's effects are delivered).
  template <class F>
  bool PumpUntil(F f, int ms = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      headless::Pump();
      if (f()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void PickAll() {
    Run({"DEFPLOT", "-40,5", "", "50"});
    Run({"@dlg CEnvelopeDlg click 582", "", "-40,5", ""});
    Run({"@dlg CEnvelopeDlg click 537", "", "200,202", ""});
    Run({"@dlg CEnvelopeDlg click 566", "", "10,30", ""});
  }
  bool RunUntilLines(int lines, int ms = 30000) {
    return PumpUntil([&] { return g_pEnvelopeDlg->m_list.GetCount() >= lines; }, ms);
  }
  bool StopAndSettle() {
    Run({"@dlg CEnvelopeDlg click 532"});
    return PumpUntil([] { return !g_pEnvelopeDlg->m_search.HasWorker() && g_pEnvelopeDlg->m_state == CEnvelopeDlg::kIdle; });
  }
  AcDbObjectId plot_, shed_, window_;
};

}  // namespace

TEST_F(EnvelopeDlgTest, OpensOnceWithItsDefaultsAndKeepsThePreparationOnTinyChanges) {
  Run({"CALVOLUME"});
  ASSERT_NE(nullptr, g_pEnvelopeDlg);
  CEnvelopeDlg* dlg = g_pEnvelopeDlg;
  EXPECT_EQ(RTNORM, g_lastResult);
  EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
  EXPECT_TRUE(IsModelessWindowRegistered(&g_pEnvelopeDlg));
  Run({"CALVOLUME"});
  EXPECT_EQ(RTERROR, g_lastResult);
  EXPECT_EQ(dlg, g_pEnvelopeDlg);
  EXPECT_EQ(120, dlg->m_nRequired);
  EXPECT_EQ(2.0, dlg->m_dSpacing);
  CString label;
  dlg->GetDlgItemText(540, label);
  EXPECT_EQ(CString("最小连续时间:"), label);
  EXPECT_EQ("526+ 535- 532- 531- 545- 4- 542- 541+ 547- 546- 536+ 584+ ", EnabledSet());

  dlg->m_bPrepared = true;
  dlg->SetDlgItemText(584, "2.00000001");
  EXPECT_TRUE(dlg->m_bPrepared);
  dlg->SetDlgItemText(584, "2.5");
  EXPECT_FALSE(dlg->m_bPrepared);
  dlg->SetDlgItemText(584, "20000");
  const std::string out = Run({"@dlg CEnvelopeDlg click 526"});
  EXPECT_TRUE(Has(out, headless::GbkToUtf8("请输入一个在 0 和 10000 之间的数字。"))) << out;
  EXPECT_FALSE(dlg->m_search.HasWorker());

  // Output buttons do nothing without a selected line.
  dlg->SetDlgItemText(584, "2");
  dlg->OnOutput3D();
  EXPECT_EQ(0, dlg->m_outputCells.GetSize());

  Run({"@dlg CEnvelopeDlg key escape"});
  EXPECT_EQ(nullptr, g_pEnvelopeDlg);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

TEST_F(EnvelopeDlgTest, PicksRunsOutputsExportsAndImports) {
  Run({"CALVOLUME"});
  ASSERT_NE(nullptr, g_pEnvelopeDlg);
  PickAll();
  CEnvelopeDlg* dlg = g_pEnvelopeDlg;
  ASSERT_EQ(1, dlg->m_plotIds.length());
  ASSERT_EQ(1, dlg->m_buildingIds.length());
  ASSERT_EQ(1, dlg->m_windowIds.length());
  EXPECT_EQ(1, dlg->m_windowGroups.GetSize());
  CString height;
  ASSERT_TRUE(GetXdata(plot_, "PLOTHEIGHT", 10001, 1000, height));
  EXPECT_EQ(CString("50.000000"), height);
  // A, picking the listed building again: one object, one repeated.
  std::string out = Run({"@dlg CEnvelopeDlg click 537", "A", "200,202", ""});
  EXPECT_TRUE(Has(out, u8"共选择<1>个对象，<1>个重复!")) << out;
  EXPECT_EQ(1, dlg->m_buildingIds.length());

  // A run: the pass counter and the list come through the pump.
  Run({"@dlg CEnvelopeDlg click 526"});
  EXPECT_EQ("526- 535+ 532+ 531- 545- 4- 542- 541- 547- 546- 536- 584+ ", EnabledSet());
  ASSERT_TRUE(RunUntilLines(2));
  ASSERT_TRUE(dlg->m_bPrepared);
  EXPECT_EQ(250, dlg->m_plotSet.m_cells.GetSize());
  EXPECT_EQ(4, dlg->m_plotSet.m_cells[0].m_points.length());
  Run({"@dlg CEnvelopeDlg click 535"});
  EXPECT_EQ(CEnvelopeDlg::kPaused, dlg->m_state);
  ASSERT_TRUE(PumpUntil([&] { return !dlg->m_search.m_bBusy.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  headless::Pump();
  const int paused = dlg->m_list.GetCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  headless::Pump();
  EXPECT_EQ(paused, dlg->m_list.GetCount());
  Run({"@dlg CEnvelopeDlg click 526"});
  ASSERT_TRUE(RunUntilLines(paused + 1));
  ASSERT_TRUE(StopAndSettle());
  EXPECT_EQ("526+ 535- 532- 531+ 545+ 4+ 542+ 541+ 547+ 546+ 536+ 584+ ", EnabledSet());
  const int n = dlg->m_list.GetCount();
  CEnvelopeGenerationArray gens;
  dlg->m_search.CopyGenerations(gens);
  ASSERT_EQ(n, gens.GetSize());
  CString line;
  dlg->m_list.GetText(0, line);
  EXPECT_EQ(GenerationLine(1, gens[0].m_dVolume), line);
  int inFile = 0;
  CPlotFile(Working().c_str()).ReadMaxGeneration(inFile);
  EXPECT_EQ(n, inFile);
  // Every cell under the window's rays: lower than the plot's 50 m.
  EXPECT_LT(gens[0].m_dVolume, 100 * 10 * 50);

  // Outputs of line 0: walls, plan and table on KD_RZ_BLT.
  dlg->m_list.SetCurSel(0);
  out = Run({"@dlg CEnvelopeDlg click 531"});
  EXPECT_TRUE(Has(out, u8"输出完成!")) << out;
  AcDbObjectIdArray faces;
  EXPECT_EQ(1000, GetObjIdArrOnLayer("KD_RZ_BLT", faces, "3DFACE"));
  out = Run({"@dlg CEnvelopeDlg click 545", "300,300"});
  AcDbObjectIdArray plan, labels;
  EXPECT_EQ(250, GetObjIdArrOnLayer("KD_RZ_BLT", plan, "LWPOLYLINE")) << out;
  EXPECT_EQ(250, GetObjIdArrOnLayer("KD_RZ_BLT", labels, "TEXT"));
  out = Run({"@dlg CEnvelopeDlg click 4", "500,500"});
  AcDbObjectIdArray texts;
  EXPECT_EQ(250 + 1 + 2 + 2 * n, GetObjIdArrOnLayer("KD_RZ_BLT", texts, "TEXT")) << out;
  EXPECT_TRUE(dlg->IsWindowVisible());

  // The report: one "%d|%.2f" row per generation.
  const std::string report = install_ + "report.dat";
  Run({"@file " + report, "@dlg CEnvelopeDlg click 542"});
  const std::string rows = Slurp(report);
  char first[64];
  snprintf(first, sizeof first, "1|%.2f\r\n", gens[0].m_dVolume);
  EXPECT_EQ(0u, rows.find(first)) << rows;
  EXPECT_EQ((size_t)n, (size_t)std::count(rows.begin(), rows.end(), '\n'));

  // Export, close (the working file goes), reopen and import.
  const std::string project = install_ + "project.dat";
  Run({"@file " + project, "@dlg CEnvelopeDlg click 547"});
  const std::string exported = Slurp(project);
  EXPECT_EQ(0u, exported.find("#BASE|-40.000000|0.000000|60.000000|10.000000|50.000000|0\r\n#INTERFACE|1|1|1|2.000000|120|0\r\n"))
      << exported.substr(0, 200);
  EXPECT_TRUE(Has(exported, "#PTARRBEGIN\r\n4|50|-40#0|60#0|60#10|-40#10\r\n#PTARREND"));
  std::vector<double> volumes;
  for (INT_PTR i = 0; i < gens.GetSize(); ++i) volumes.push_back(gens[i].m_dVolume);
  // Another host's working file in the same install folder is not this window's.
  const std::string other = install_ + "PlotInfo.1.dat";
  std::ofstream(other) << "#BASE|0|0|1|1|1|1\r\n";
  EXPECT_NE(other, Working());
  Run({"@dlg CEnvelopeDlg close"});
  ASSERT_EQ(nullptr, g_pEnvelopeDlg);
  EXPECT_FALSE(std::ifstream(Working()).good());
  EXPECT_TRUE(std::ifstream(other).good());
  std::remove(other.c_str());

  Run({"CALVOLUME"});
  dlg = g_pEnvelopeDlg;
  ASSERT_NE(nullptr, dlg);
  Run({"@file " + project, "@dlg CEnvelopeDlg click 541"});
  ASSERT_TRUE(dlg->m_bImported);
  ASSERT_EQ(n, dlg->m_list.GetCount());
  dlg->m_search.CopyGenerations(gens);
  for (int g = 0; g < n; ++g) EXPECT_NEAR(volumes[g], gens[g].m_dVolume, 0.01);
  EXPECT_EQ("526+ 535- 532- 531+ 545+ 4+ 542+ 541+ 547+ 546+ 536- 584- ", EnabledSet());
  CString label;
  dlg->GetDlgItemText(540, label);
  EXPECT_EQ(CString("最小连续日照时间:"), label);
  out = Run({"@dlg CEnvelopeDlg click 537"});
  EXPECT_TRUE(Has(out, u8"当前为导入工程，不能选择实体")) << out;

  // Continue, stop, continue again: the list and the working file go back
  // to the imported generations and new ones follow them.
  out = Run({"@dlg CEnvelopeDlg click 526"});
  {
    const bool more = RunUntilLines(n + 1, 3000);
    CString counter;
    dlg->GetDlgItemText(585, counter);
    ASSERT_TRUE(more) << out << (const char*)counter << " worker " << dlg->m_search.HasWorker() << " state " << dlg->m_state;
  }
  ASSERT_TRUE(StopAndSettle());
  EXPECT_FALSE(Enabled(536));
  // Analyse called here, without the pump: the worker's lines wait in the queue.
  dlg->OnAnalyse();
  EXPECT_EQ(n, dlg->m_list.GetCount());
  ASSERT_TRUE(RunUntilLines(n + 1));
  ASSERT_TRUE(StopAndSettle());
  CPlotCellArray cells;
  ASSERT_TRUE(CPlotFile(Working().c_str()).ReadGeneration(n + 1, cells));
  CPlotCellArray listed;
  ASSERT_TRUE(dlg->m_search.GenerationCells(n, listed));
  ASSERT_EQ(listed.GetSize(), cells.GetSize());
  for (INT_PTR k = 0; k < cells.GetSize(); ++k) EXPECT_NEAR(listed[k].m_dHeight, cells[k].m_dHeight, 1e-6);

  // The fixture's window insert has no block behind it: not part of what is checked.
  AcDbObjectIdArray fixture;
  fixture.append(window_);
  EraseSs(fixture);
  const std::string dxf = install_ + "envelope.dxf";
  ASSERT_EQ(Acad::eOk, host_->Database()->dxfOut(dxf.c_str()));
  EXPECT_EQ("", KdDxfCheck(dxf));
}

TEST_F(EnvelopeDlgTest, FailedThreadLeavesTheWindowIdle) {
  Run({"CALVOLUME"});
  PickAll();
  CEnvelopeSearch::s_bRefuseThreads = true;
  const std::string out = Run({"@dlg CEnvelopeDlg click 526"});
  CEnvelopeSearch::s_bRefuseThreads = false;
  EXPECT_TRUE(Has(out, u8"创建线程失败!")) << out;
  EXPECT_TRUE(Enabled(526));
  EXPECT_TRUE(Enabled(541));
  EXPECT_FALSE(Enabled(532));
}

TEST_F(EnvelopeDlgTest, PreparationRefusals) {
  Run({"CALVOLUME"});
  std::string out = Run({"@dlg CEnvelopeDlg click 526"});
  EXPECT_TRUE(Has(out, u8"请选择现状建筑物!")) << out;
  EXPECT_TRUE(Enabled(526));
  Run({"@dlg CEnvelopeDlg click 537", "", "200,202", ""});
  out = Run({"@dlg CEnvelopeDlg click 526"});
  EXPECT_TRUE(Has(out, u8"请选择包络体基底!")) << out;
  // A spacing the project file cannot keep: refused with the edit selected.
  for (const char* spacing : {"0", "2.0000004"}) {
    Run({std::string("@dlg CEnvelopeDlg set 584 ") + spacing});
    out = Run({"@dlg CEnvelopeDlg click 526"});
    EXPECT_TRUE(Has(out, *spacing == '0' ? u8"网格间距必须大于0!" : u8"网格间距最多保留6位小数！")) << out;
    EXPECT_EQ(584, CWnd::GetFocus() != nullptr ? CWnd::GetFocus()->GetDlgCtrlID() : 0);
    EXPECT_FALSE(g_pEnvelopeDlg->m_search.HasWorker());
  }
  Run({"@dlg CEnvelopeDlg set 584 2"});
  // R with an empty pick empties the list.
  Run({"@dlg CEnvelopeDlg click 537", "R", ""});
  EXPECT_EQ(0, g_pEnvelopeDlg->m_buildingIds.length());
  EXPECT_EQ(0, g_pEnvelopeDlg->m_nBuildingCount);
  Run({"@dlg CEnvelopeDlg click 537", "", "200,202", ""});
  // Mode 3, D with nothing picked: RTERROR, the window shown again.
  out = Run({"@dlg CEnvelopeDlg click 582", "D", ""});
  EXPECT_EQ(RTERROR, g_lastResult);
  EXPECT_TRUE(g_pEnvelopeDlg->IsWindowVisible());
}

// Damaged projects: a message; the list and the working file stay.
TEST_F(EnvelopeDlgTest, DamagedProjectsChangeNothing) {
  Run({"CALVOLUME"});
  PickAll();
  Run({"@dlg CEnvelopeDlg click 526"});
  ASSERT_TRUE(RunUntilLines(2));
  ASSERT_TRUE(StopAndSettle());
  CEnvelopeDlg* dlg = g_pEnvelopeDlg;
  const std::string good = install_ + "good.dat";
  Run({"@file " + good, "@dlg CEnvelopeDlg click 547"});
  const std::string text = Slurp(good);
  const std::string working = Slurp(Working());
  const int lines = dlg->m_list.GetCount();
  ASSERT_GE(lines, 2);
  auto cut = [](const std::string& t, const std::string& from) { return t.substr(0, t.find(from)); };
  auto replace = [](std::string t, const std::string& a, const std::string& b) {
    t.replace(t.find(a), a.size(), b);
    return t;
  };
  // Projects written before the generation count.
  const std::string count = "#PLOTCOUNT|" + std::to_string(lines) + "\r\n";
  const std::string old = replace(text, count, "");
  const struct {
    const char* name;
    std::string content;
    const char* message;
    const char* where;  // the file and line named, or nothing
  } cases[] = {
      {"no generation", cut(old, "#PTBEGIN"), u8"导入工程至少要包含一代信息!", ""},
      {"cut after the first generation", cut(text, "#PLOTBEGIN|2"), u8"文件导入不成功!", u8"bad.dat: 文件不完整"},
      {"cut inside a height block", cut(text, "#PLOTEND"), u8"导入第一代数据出错!", u8"文件不完整"},
      {"negative point count", replace(text, "4|50|", "-4|50|"), u8"不能导入地块的范围信息!", u8"bad.dat 第5行: 数目与内容不符"},
      {"point count beyond its fields", replace(text, "4|50|", "9|50|"), u8"不能导入地块的范围信息!", u8"bad.dat 第5行"},
      {"step 0", replace(text, "|0|5\r\n", "|0|0\r\n"), u8"文件导入不成功!", u8"数值超出范围"},
      {"last generation without heights", cut(old, "#PLOTBEGIN|2") + "#PLOTBEGIN|2\r\n#PLOTEND\r\n",
       u8"导入第2代数据出错!", ""},
      {"no interface", replace(text, "#INTERFACE", "#NOTHING"), u8"不能读包络体推算界面上的参数!", ""},
      {"spacing not a number", replace(text, "|2.000000|120|", "|nan|120|"), u8"不能读包络体推算界面上的参数!",
       u8"bad.dat 第2行: 数值无效"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = install_ + "bad.dat";
    std::ofstream(path, std::ios::binary) << c.content;
    const std::string out = Run({"@file " + path, "@dlg CEnvelopeDlg click 541"});
    EXPECT_TRUE(Has(out, c.message)) << out;
    EXPECT_TRUE(Has(out, c.where)) << out << c.content.substr(0, 300);
    EXPECT_FALSE(dlg->m_bImported);
    EXPECT_EQ(lines, dlg->m_list.GetCount());
    EXPECT_EQ(working, Slurp(Working()));
    EXPECT_TRUE(Enabled(541));
    EXPECT_TRUE(Enabled(547));
  }
  // A cancelled dialog changes nothing either.
  Run({"@file cancel", "@dlg CEnvelopeDlg click 541"});
  EXPECT_EQ(lines, dlg->m_list.GetCount());
}

TEST_F(EnvelopeDlgTest, DefPlotMarksClosedPolylinesWithTheirHeight) {
  const AcDbObjectId open = AddPline({{100, 0}, {110, 0}, {110, 5}}, false, 0, 0, "0");
  const AcDbObjectId second = AddPline({{200, 0}, {210, 0}, {210, 5}, {200, 5}}, true, 0, 0, "0");
  const std::string out = Run({"DEFPLOT", "-40,5", "105,0", "200,2", "", ""});
  EXPECT_TRUE(Has(out, u8"有1多段线没有闭合!")) << out;
  EXPECT_TRUE(Has(out, u8"输入包络体最大高度(m)<100>")) << out;
  EXPECT_EQ(RTNORM, g_lastResult);
  for (AcDbObjectId id : {plot_, second}) {
    CString text, layer;
    int colour = 0;
    ASSERT_TRUE(GetXdata(id, "PLOTHEIGHT", 10001, 1000, text));
    EXPECT_EQ(CString("100.000000"), text);
    GetEntData(id, 8, layer);
    GetEntData(id, 62, colour);
    EXPECT_EQ(CString("KD_RZ_PLOT"), layer);
    EXPECT_EQ(2, colour);
  }
  CString none;
  EXPECT_FALSE(GetXdata(open, "PLOTHEIGHT", 10001, 1000, none));
  Run({"DEFPLOT", ""});
  EXPECT_EQ(RTERROR, g_lastResult);
}

// A polyline whose extended data has no room left for its height is named
// and stays as it was (its layer and colour); the other becomes a plot.
TEST_F(EnvelopeDlgTest, DefPlotLeavesAPolylineWhoseHeightCannotBeWrittenAsItWas) {
  const AcDbObjectId full = AddPline({{200, 0}, {210, 0}, {210, 5}, {200, 5}}, true, 0, 0, "0");
  int key = 1;
  for (int size : {200, 20, 1})
    while (SetXdata(full, "KD_FILL", key, 1000, std::string(size_t(size), 'x').c_str())) ++key;
  const std::string out = Run({"DEFPLOT", "-40,5", "200,2", "", ""});
  EXPECT_TRUE(Has(out, u8"多段线<" + std::string(HandleText(full)) + u8">的包络体最大高度 100.000000 米数据有误，未写入！"))
      << out;
  CString text, layer;
  EXPECT_FALSE(GetXdata(full, "PLOTHEIGHT", 10001, 1000, text));
  GetEntData(full, 8, layer);
  EXPECT_EQ(CString("0"), layer);
  ASSERT_TRUE(GetXdata(plot_, "PLOTHEIGHT", 10001, 1000, text));
  EXPECT_EQ(CString("100.000000"), text);
  GetEntData(plot_, 8, layer);
  EXPECT_EQ(CString("KD_RZ_PLOT"), layer);
}

// Plot heights follow the drawing unit; a plot without its height is refused
// and counted.
TEST_F(EnvelopeDlgTest, PlotSetInMetresAndMillimetres) {
  Run({"DEFPLOT", "-40,5", "", "100"});
  const AcDbObjectId bare = AddPline({{200, 0}, {210, 0}, {210, 5}, {200, 5}}, true, 0, 0, "0");
  CPlotSet set;
  AcDbObjectIdArray ids;
  ids.append(plot_);
  ids.append(bare);
  headless::BeginCapture();
  EXPECT_FALSE(set.SetPlots(ids));
  EXPECT_TRUE(Has(headless::EndCapture(), u8"有1个地块无法分析!"));
  ASSERT_EQ(1, set.m_plotIds.length());
  EXPECT_EQ(100.0, set.m_maxHeights[0]);
  // A spacing that would make 10^9 cells is refused before meshing.
  CSolarStepArray none;
  EXPECT_FALSE(set.BuildCells(none, 0.001));
  EXPECT_EQ(0, set.m_cells.GetSize());
  EXPECT_TRUE(set.BuildCells(none, 2.0));
  g_pMainDlg->m_nUnitScale = 1000;
  ids.removeAll();
  ids.append(plot_);
  EXPECT_TRUE(set.SetPlots(ids));
  EXPECT_EQ(100000.0, set.m_maxHeights[0]);
  CSolarStepArray steps;
  // 2 m mesh at 2000 drawing units.
  set.BuildCells(steps, 2.0);
  EXPECT_EQ(2000.0, set.m_dSpacing);
  g_pMainDlg->m_nUnitScale = 1;
}

// A plot height that is no number of 0 to 1000 m refuses its plot; a typed
// one above 1000 m is asked again.
TEST_F(EnvelopeDlgTest, PlotHeightsBeyondTheirRangeAreRefused) {
  for (const char* bad : {"inf", "nan", "1e300", "-5", "abc", "2000", ""}) {
    SCOPED_TRACE(bad);
    SetXdata(plot_, "PLOTHEIGHT", 10001, 1000, bad);
    CPlotSet set;
    AcDbObjectIdArray ids;
    ids.append(plot_);
    headless::BeginCapture();
    EXPECT_FALSE(set.SetPlots(ids));
    EXPECT_TRUE(Has(headless::EndCapture(), u8"有1个地块无法分析!"));
    EXPECT_EQ(0, set.m_maxHeights.GetSize());
  }
  const std::string out = Run({"DEFPLOT", "-40,5", "", "5000", "60"});
  EXPECT_TRUE(Has(out, u8"包络体最大高度不能大于1000米!")) << out;
  CString height;
  ASSERT_TRUE(GetXdata(plot_, "PLOTHEIGHT", 10001, 1000, height));
  EXPECT_EQ(CString("60.000000"), height);
}

// Labels in whole metres cut down, whatever the unit, coloured by band.
TEST_F(EnvelopeDlgTest, PlanLabelsAndTheirColours) {
  std::ofstream(install_ + "colorDef.dat", std::ios::binary) << "COLORBEGIN|1|3|1\r\nCOLORBEGIN|2|3|6\r\n";
  for (double u : {1.0, 1000.0}) {
    SCOPED_TRACE(u);
    g_pMainDlg->m_nUnitScale = (int)u;
    Run({"CALVOLUME"});
    CEnvelopeDlg* dlg = g_pEnvelopeDlg;
    ASSERT_NE(nullptr, dlg);
    std::string out = Run({"DRAWGENETEXT"});
    EXPECT_TRUE(Has(out, u8"不能输出到平面!")) << out;
    EXPECT_EQ(RTERROR, g_lastResult);
    const double heights[] = {35.999, 3, 6};
    for (int i = 0; i < 3; ++i) {
      CPlotCell c(Rect(i * 2 * u, 0, (i + 1) * 2 * u, 2 * u), 40 * u);
      c.m_dHeight = heights[i] * u;
      dlg->m_outputCells.Add(c);
    }
    ASSERT_TRUE(CPlotFile(Working().c_str()).WriteBase(AcGePoint3d(0, 0, 0), AcGePoint3d(6 * u, 2 * u, 0), 40 * u, false, false));
    AcDbObjectIdArray before;
    GetObjIdArrOnLayer("KD_RZ_BLT", before, "TEXT");
    out = Run({"DRAWGENETEXT", "1000,1000"});
    EXPECT_EQ(RTNORM, g_lastResult) << out;
    AcDbObjectIdArray texts;
    GetObjIdArrOnLayer("KD_RZ_BLT", texts, "TEXT");
    ASSERT_EQ(before.length() + 3, texts.length());
    const char* want[] = {"35", "3", "6"};
    const int colours[] = {0, 6, 0};
    for (int i = 0; i < 3; ++i) {
      CString text;
      int colour = -1;
      GetEntData(texts[before.length() + i], 1, text);
      GetEntData(texts[before.length() + i], 62, colour);
      EXPECT_EQ(CString(want[i]), text);
      EXPECT_EQ(colours[i], colour) << i;
    }
    Run({"@dlg CEnvelopeDlg close"});
    ASSERT_EQ(nullptr, g_pEnvelopeDlg);
  }
  g_pMainDlg->m_nUnitScale = 1;
}

// The plan's labels are half the spacing its generation was found with,
// whatever the spacing edit holds since: a text being typed, a refused one or
// another spacing.
TEST_F(EnvelopeDlgTest, PlanLabelsTakeTheGenerationsSpacingWhateverTheEditHolds) {
  for (double u : {1.0, 1000.0}) {
    g_pMainDlg->m_nUnitScale = (int)u;
    Run({"CALVOLUME"});
    CEnvelopeDlg* dlg = g_pEnvelopeDlg;
    ASSERT_NE(nullptr, dlg);
    dlg->m_dGridSpacing = 3;  // as a run or an import leaves it
    CPlotCell c(Rect(0, 0, 3 * u, 3 * u), 40 * u);
    c.m_dHeight = 12 * u;
    dlg->m_outputCells.Add(c);
    ASSERT_TRUE(CPlotFile(Working().c_str()).WriteBase(AcGePoint3d(0, 0, 0), AcGePoint3d(3 * u, 3 * u, 0), 40 * u, false, false));
    for (const char* shown : {"", ".", "0", "-", "7", "3"}) {
      SCOPED_TRACE(std::string(shown) + " at unit " + std::to_string(u));
      dlg->SetDlgItemText(584, shown);
      AcDbObjectIdArray before, after;
      GetObjIdArrOnLayer("KD_RZ_BLT", before, "TEXT");
      const std::string out = Run({"DRAWGENETEXT", "1000,1000"});
      EXPECT_EQ(RTNORM, g_lastResult) << out;
      GetObjIdArrOnLayer("KD_RZ_BLT", after, "TEXT");
      ASSERT_EQ(before.length() + 1, after.length());
      double height = 0;
      GetEntData(after[before.length()], 40, height);
      EXPECT_EQ(1.5 * u, height);
    }
    Run({"@dlg CEnvelopeDlg close"});
    ASSERT_EQ(nullptr, g_pEnvelopeDlg);
  }
  g_pMainDlg->m_nUnitScale = 1;
}

// Heights beyond any whole-number type are labelled by their whole part; a
// working file that cannot be read is named in the box.
TEST_F(EnvelopeDlgTest, PlanLabelsOfAnyHeightAndAnUnreadableWorkingFile) {
  Run({"CALVOLUME"});
  CEnvelopeDlg* dlg = g_pEnvelopeDlg;
  ASSERT_NE(nullptr, dlg);
  CPlotCell c(Rect(0, 0, 2, 2), 1e300);
  c.m_dHeight = 1e300;
  dlg->m_outputCells.Add(c);
  std::remove(Working().c_str());
  std::string out = Run({"DRAWGENETEXT", "1000,1000"});
  EXPECT_TRUE(Has(out, u8"不能读包络体基底信息!\n" + Working())) << out;
  ASSERT_TRUE(CPlotFile(Working().c_str()).WriteBase(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 2, 0), 40, false, false));
  AcDbObjectIdArray before;
  GetObjIdArrOnLayer("KD_RZ_BLT", before, "TEXT");
  out = Run({"DRAWGENETEXT", "1000,1000"});
  EXPECT_EQ(RTNORM, g_lastResult) << out;
  AcDbObjectIdArray texts;
  GetObjIdArrOnLayer("KD_RZ_BLT", texts, "TEXT");
  ASSERT_EQ(before.length() + 1, texts.length());
  CString text;
  GetEntData(texts[before.length()], 1, text);
  // 1e300 in thousands, its whole part: nearly 300 digits.
  EXPECT_GT(text.GetLength(), 290) << (LPCSTR)text;
  EXPECT_EQ(text, text.SpanIncluding("0123456789")) << (LPCSTR)text;
  Run({"@dlg CEnvelopeDlg close"});
}

// The unload stops the worker, destroys the window and deletes the working file.
TEST_F(EnvelopeDlgTest, UnloadStopsTheRunAndRemovesTheWorkingFile) {
  Run({"CALVOLUME"});
  PickAll();
  Run({"@dlg CEnvelopeDlg click 526"});
  ASSERT_TRUE(RunUntilLines(1));
  ASSERT_TRUE(std::ifstream(Working()).good());
  EXPECT_GE(WorkerThreadCount(), 1);
  StopWorkerThreads();
  DestroyModelessWindows();
  EXPECT_EQ(nullptr, g_pEnvelopeDlg);
  EXPECT_FALSE(std::ifstream(Working()).good());
  EXPECT_EQ(0, WorkerThreadCount());
}

// ---- The window points' shading against the old step loop ----

namespace {

// The old loop, kept here as the reference: step by step, the last shading
// building and roof (of any point) tried first.
void OldShadeWindowFloors(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                          const CSolarStepArray& steps, double scale, CMlPtArray& points) {
  int lastBuilding = -1, lastRoof = -1;
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
    const CSolarStep& step = steps[s];
    for (INT_PTR p = 0; p < points.GetSize(); ++p)
      for (INT_PTR f = 0; f < points[p].storeys.GetSize(); ++f) {
        CMlPtFloor& floor = points[p].storeys[f];
        const AcGePoint3d pt(points[p].basePoint.x, points[p].basePoint.y, floor.elevation * scale);
        bool shaded = false;
        if (lastBuilding >= 0 && buildings[lastBuilding].IsPointShaded(pt, step)) shaded = true;
        if (!shaded && lastRoof >= 0 && roofs[lastRoof].IsPointShaded(pt, step)) shaded = true;
        for (INT_PTR b = 0; !shaded && b < buildings.GetSize(); ++b)
          if (b != lastBuilding && buildings[b].IsPointShaded(pt, step)) {
            shaded = true;
            lastBuilding = (int)b;
          }
        for (INT_PTR r = 0; !shaded && r < roofs.GetSize(); ++r)
          if (r != lastRoof && roofs[r].IsPointShaded(pt, step)) {
            shaded = true;
            lastRoof = (int)r;
          }
        if (shaded) floor.shadedMinutes.Add((int)step.m_dMinute);
      }
  }
}

std::string FloorMinutes(const CMlPtArray& points) {
  std::string text;
  for (INT_PTR p = 0; p < points.GetSize(); ++p)
    for (INT_PTR f = 0; f < points[p].storeys.GetSize(); ++f) {
      text += std::to_string(p) + "/" + std::to_string(f) + ":";
      const CArray<int, int>& m = points[p].storeys[f].shadedMinutes;
      for (INT_PTR k = 0; k < m.GetSize(); ++k) text += " " + std::to_string(m[k]);
      text += "\n";
    }
  return text;
}

}  // namespace

// Columns north of gabled and plain blocks, storeys from the ground to above
// the ridges, so that different blocks shade at different steps and roof
// faces shade storeys above the walls; steps between whole minutes (the
// minutes are truncated); millimetre drawings too.
TEST(EnvelopeShading, WindowFloorsMatchTheOldStepLoop) {
  CShiftInputs site;
  shift_test::SiteSize size;
  size.columns = 6, size.rows = 3, size.roofedBlocks = 3, size.stepMinutes = 10;
  shift_test::BuildSite(site, size);
  for (INT_PTR s = 0; s < site.steps.GetSize(); ++s) site.steps[s].m_dMinute += 0.7;
  for (double scale : {1.0, 1000.0}) {
    SCOPED_TRACE(scale);
    CBuildingRecordArray buildings;
    CRoofRecordArray roofs;
    buildings.Copy(site.existing);
    roofs.Copy(site.roofs);
    auto scaled = [scale](AcGePoint3d p) { return AcGePoint3d(p.x * scale, p.y * scale, p.z * scale); };
    for (INT_PTR i = 0; i < buildings.GetSize(); ++i) {
      CBuildingRecord& b = buildings[i];
      for (int k = 0; k < b.m_outline.length(); ++k) b.m_outline[k] = scaled(b.m_outline[k]);
      b.m_dHeight *= scale;
      b.m_circle = AcGeCircArc2d(AcGePoint2d(b.m_circle.center().x * scale, b.m_circle.center().y * scale),
                                 b.m_circle.radius() * scale);
    }
    for (INT_PTR i = 0; i < roofs.GetSize(); ++i) {
      CRoofRecord& r = roofs[i];
      for (int k = 0; k < r.m_points.length(); ++k) r.m_points[k] = scaled(r.m_points[k]);
      r.m_circle = AcGeCircArc2d(AcGePoint2d(r.m_circle.center().x * scale, r.m_circle.center().y * scale),
                                 r.m_circle.radius() * scale);
    }
    CMlPtArray columns;
    int key = 1;
    for (int i = 0; i < 6; ++i)
      for (double x = i * 50.0 - 3; x <= i * 50.0 + 33; x += 4)
        for (double y : {14.0, 20.0, 72.5}) {
          CMlPt column(key++, AcGePoint3d(x * scale, y * scale, 0), 5, 2.5, 0.4, 0.3);
          columns.Add(column);
        }
    CMlPtArray expected;
    expected.Copy(columns);
    OldShadeWindowFloors(buildings, roofs, site.steps, scale, expected);
    ShadeWindowFloors(buildings, roofs, site.steps, scale, columns);
    EXPECT_EQ(FloorMinutes(expected), FloorMinutes(columns));
    // Roof faces shade where no block does, and several blocks shade.
    std::set<int> shaders;
    int roofOnly = 0;
    for (INT_PTR p = 0; p < columns.GetSize(); ++p)
      for (INT_PTR f = 0; f < columns[p].storeys.GetSize(); ++f)
        for (INT_PTR s = 0; s < site.steps.GetSize(); ++s) {
          const AcGePoint3d at(columns[p].basePoint.x, columns[p].basePoint.y,
                               columns[p].storeys[f].elevation * scale);
          int first = -1;
          for (INT_PTR b = 0; b < buildings.GetSize() && first < 0; ++b)
            if (buildings[b].IsPointShaded(at, site.steps[s])) first = (int)b;
          if (first >= 0) shaders.insert(first);
          bool roof = false;
          for (INT_PTR r = 0; r < roofs.GetSize() && !roof; ++r) roof = roofs[r].IsPointShaded(at, site.steps[s]);
          if (first < 0 && roof) ++roofOnly;
        }
    EXPECT_GE(shaders.size(), 4u);
    EXPECT_GT(roofOnly, 0);
  }
  // No columns, no records.
  CMlPtArray none;
  ShadeWindowFloors(site.existing, site.roofs, site.steps, 1.0, none);
  CMlPtArray one;
  CMlPt column(1, AcGePoint3d(0, 20, 0), 2, 3, 0.9, 0);
  one.Add(column);
  ShadeWindowFloors(CBuildingRecordArray(), CRoofRecordArray(), site.steps, 1.0, one);
  EXPECT_EQ("0/0:\n0/1:\n", FloorMinutes(one));
}

TEST_F(EnvelopeDlgTest, TheSearchStopsWhenItsDrawingCloses) {
  Run({"CALVOLUME"});
  PickAll();
  Run({"@dlg CEnvelopeDlg click 526"});
  ASSERT_TRUE(RunUntilLines(1));
  ASSERT_TRUE(g_pEnvelopeDlg->m_search.HasWorker());
  const std::string working = Working();
  Run({"@new", "@doc 1", "@close"});
  EXPECT_EQ(nullptr, g_pEnvelopeDlg);
  EXPECT_EQ(0, WorkerThreadCount());
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pEnvelopeDlg));
  EXPECT_NE(0, access(working.c_str(), F_OK));
}

// The working file cannot grow (a file size limit, which holds for root as
// well) while a search runs: the search thread writes its first generation in
// vain. Its failure line and box reach the command line through the window's
// thread only (nothing of them is shown while the worker's posts wait), and
// the process lives on with SIGXFSZ left at its default: the worker changes
// no handler of the process.
TEST_F(EnvelopeDlgTest, AWorkingFileThatCannotGrowIsToldThroughTheWindowsThread) {
  Run({"CALVOLUME"});
  PickAll();
  struct sigaction before {};
  ASSERT_EQ(0, sigaction(SIGXFSZ, nullptr, &before));
  ASSERT_EQ(SIG_DFL, before.sa_handler);
  rlimit old{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
  rlimit small = old;
  small.rlim_cur = 400;  // the base line fits, a generation does not
  // The click starts the worker, which waits at its first post; then it runs
  // to its end while this thread pumps nothing.
  headless::StepWorkers(true);
  headless::BeginCapture();
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  Run({"@dlg CEnvelopeDlg click 526"});
  headless::StepWorkers(false);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (g_pEnvelopeDlg->m_search.HasWorker() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const bool ended = !g_pEnvelopeDlg->m_search.HasWorker();
  const std::string whileWaiting = headless::EndCapture();
  headless::BeginCapture();
  PumpUntil([] { return g_pEnvelopeDlg->m_state == CEnvelopeDlg::kIdle; });
  setrlimit(RLIMIT_FSIZE, &old);
  const std::string delivered = headless::EndCapture();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(Has(whileWaiting, u8"无法写文件")) << whileWaiting;
  EXPECT_FALSE(Has(whileWaiting, u8"写第1代数据出错!")) << whileWaiting;
  const size_t line = delivered.find(u8"\n无法写文件!");
  ASSERT_NE(std::string::npos, line) << delivered;
  EXPECT_NE(std::string::npos, delivered.find(u8"写第1代数据出错!", line)) << delivered;
  EXPECT_EQ(0, g_pEnvelopeDlg->m_list.GetCount());
  struct sigaction after {};
  ASSERT_EQ(0, sigaction(SIGXFSZ, nullptr, &after));
  EXPECT_EQ(SIG_DFL, after.sa_handler);
}

// An export writes the spacing and minutes its generations were found with,
// whatever was typed into the edits since; a pick does not start while a
// typed value is refused.
TEST_F(EnvelopeDlgTest, ExportKeepsTheRunsValuesAndRefusedValuesStartNoPick) {
  Run({"CALVOLUME"});
  PickAll();
  Run({"@dlg CEnvelopeDlg click 526"});
  ASSERT_TRUE(RunUntilLines(2));
  ASSERT_TRUE(StopAndSettle());
  Run({"@dlg CEnvelopeDlg set 584 3.5", "@dlg CEnvelopeDlg set 536 90"});
  const std::string project = install_ + "typed.dat";
  Run({"@file " + project, "@dlg CEnvelopeDlg click 547"});
  EXPECT_TRUE(Has(Slurp(project), "\r\n#INTERFACE|1|1|1|2.000000|120|0\r\n")) << Slurp(project).substr(0, 200);
  Run({"@dlg CEnvelopeDlg set 536 5.5"});
  const int mode = g_pEnvelopeDlg->m_nSelectMode;
  const std::string out = Run({"@dlg CEnvelopeDlg click 537"});
  EXPECT_EQ(mode, g_pEnvelopeDlg->m_nSelectMode);
  EXPECT_TRUE(Has(out, u8"请输入一个整数。")) << out;
  EXPECT_FALSE(Has(out, u8"选择")) << out;
  EXPECT_EQ(120, g_pEnvelopeDlg->m_nRequired);  // nothing typed was taken
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

namespace {

long g_envFailAt = 0;
int (*g_envFailBody)() = nullptr;
void FailingEnvelopeCmd() {
  g_failIn = g_envFailAt;
  g_lastResult = g_envFailBody();
  g_failIn = 0;
}

// Whichever allocation of a pick, the plan labels or the table fails, the
// command's guard ends it and the window it hid is shown again.
TEST_F(EnvelopeDlgTest, AFailedAllocationInAPickOrAnOutputShowsTheWindowAgain) {
  Run({"CALVOLUME"});
  CEnvelopeDlg* dlg = g_pEnvelopeDlg;
  ASSERT_NE(nullptr, dlg);
  // One generation of two cells in the working file and the output.
  CPlotCellArray cells;
  cells.Add(CPlotCell(Rect(0, 0, 10, 10), 20));
  cells.Add(CPlotCell(Rect(10, 0, 20, 10), 30));
  CPlotFile file(WorkingFilePath());
  ASSERT_TRUE(file.WriteBase(AcGePoint3d(), AcGePoint3d(20, 10, 0), 50, true, false));
  ASSERT_TRUE(file.WriteGeneration(1, cells, true, true));
  dlg->m_outputCells.Copy(cells);
  acedRegCmds->addCommand("KD_ENV_TEST", "KDENVFAIL", "KDENVFAIL", ACRX_CMD_MODAL, FailingEnvelopeCmd);
  struct Case {
    const char* name;
    int (*body)();
    std::vector<std::string> answers;
  };
  for (const Case& c : {Case{"pick", c_kdGeneSelEnt, {"A", "200,202", ""}}, Case{"plan", c_DrawGeneText, {"300,300"}},
                        Case{"table", c_DrawGeneTable, {"500,500"}}}) {
    g_envFailBody = c.body;
    int guarded = 0;
    for (g_envFailAt = 1; g_envFailAt < 1000000; g_envFailAt = g_envFailAt * 3 / 2 + 1) {
      dlg->m_nSelectMode = 1;
      std::vector<std::string> lines{"KDENVFAIL"};
      lines.insert(lines.end(), c.answers.begin(), c.answers.end());
      const std::string out = Run(lines);
      g_failIn = 0;
      if (!Has(out, u8"内存不足")) break;  // it ran through
      ++guarded;
      EXPECT_TRUE(dlg->IsWindowVisible()) << c.name << " " << g_envFailAt << "\n" << out;
      if (!dlg->IsWindowVisible()) dlg->ShowWindow(SW_SHOW);
    }
    EXPECT_GE(guarded, 3) << c.name;
    EXPECT_TRUE(dlg->IsWindowVisible()) << c.name;
  }
}

}  // namespace
#endif
