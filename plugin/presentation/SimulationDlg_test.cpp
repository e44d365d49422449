#include "SimulationDlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <signal.h>

#include "AnalysesTestSupport.h"
#include "AviRecorder.h"
#include "DocEvents.h"
#include "FileSizeLimitTesting.h"
#include "LostRendererTesting.h"
#include "ModelessRegistry.h"
#include "PlantedBesideTesting.h"
#include "SimulationCommands.h"
#include "TestDrawing.h"
#include "WindowGroup.h"
#include "acedhost.h"
#include "dbents.h"
#include "rxregsvc.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

TEST(SimulationRules, TimeBarLabels) {
  struct Case {
    int start, end, hours;
    std::vector<std::string> labels;
  } cases[] = {
      {480, 960, 8, {"8:00", "9:00", "10:00", "11:00", "12:00", "13:00", "14:00", "15:00", "16:00"}},
      {510, 960, 8, {"8:30", "9:30", "10:30", "11:30", "12:30", "13:30", "14:30", "", "16:00"}},
      {480, 510, 1, {"", "8:30"}},  // the one label before the end is left empty
      {480, 600, 2, {"8:00", "9:00", "10:00"}},
  };
  for (const Case& c : cases) {
    CStringArray labels;
    EXPECT_EQ(c.hours, BuildTimeLabels(c.start, c.end, labels)) << c.start;
    ASSERT_EQ((INT_PTR)c.labels.size(), labels.GetSize()) << c.start;
    for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(c.labels[i], (LPCSTR)labels[(INT_PTR)i]) << c.start;
  }
}

TEST(SimulationRules, StepEditAndStatusTexts) {
  struct Case {
    const char* text;
    int minutes;
  } cases[] = {{"0", 1},  {"", 1},       {"61", 60},   {"7", 6},     {"25", 20},  {"45", 30},
               {"-5", 1}, {"10", 10},    {"60", 60},   {" 7 ", 6},   {"+15", 15}, {"1e1", 10},
               {"1 5", 1}, {"abc", 1},   {"99999999999999999999", 60}, {"0.5", 1}};
  for (const Case& c : cases) EXPECT_EQ(c.minutes, CorrectStepMinutes(c.text)) << c.text;
  EXPECT_EQ(u8"北京时:  8:00 - 16:05", U(PeriodStatusText(true, 480, 965)));
  EXPECT_EQ(u8"太阳时:  7:43 - 15:43", U(PeriodStatusText(false, 463, 943)));
}

TEST(SimulationRules, BmpHeaderAndVideoFrameSizes) {
  BITMAPFILEHEADER f;
  BITMAPINFOHEADER i;
  FillBmpHeaders(800, 600, f, i);
  EXPECT_EQ(0x4D42, f.bfType);
  // Copies: the file header is packed, its fields not aligned for a reference.
  EXPECT_EQ(54u + 800 * 600 * 3, DWORD(f.bfSize));
  EXPECT_EQ(54u, DWORD(f.bfOffBits));
  EXPECT_EQ(40u, i.biSize);
  EXPECT_EQ(1, i.biPlanes);
  EXPECT_EQ(24, i.biBitCount);
  EXPECT_EQ(0u, i.biCompression + i.biSizeImage + i.biClrUsed);
  EXPECT_EQ(14u, sizeof f);
  CSolarStep step;
  for (auto c : {std::make_pair(485.9, "8-05"), std::make_pair(960.0, "16-00"), std::make_pair(600.0, "10-00")}) {
    step.m_dMinute = c.first;
    EXPECT_EQ(c.second, StepPictureName(step));
  }
  CAviRecorder rec;
  EXPECT_EQ(30, rec.m_nFramesPerSecond);
  EXPECT_EQ("Untitled.avi", rec.m_strFileName);
  rec.SetFrameSize(803, 602);
  EXPECT_EQ(800, rec.m_format.biWidth);
  EXPECT_EQ(600, rec.m_format.biHeight);
  EXPECT_EQ((DWORD)((800 * 24 + 31) / 32 * 4 * 600), rec.m_format.biSizeImage);
}

void EmluatorCmd() { RunSimulationCommand(); }
void ImportCmd() { ImportRenderModel(); }
void SelectCmd() { SelectRenderModel(); }

// A 20 x 10 block 18 high at the origin, a round tower of radius 5 and height 9
// east of it, and a window group of three storeys south of the block.
class SimulationDlgTest : public PanelHostTest {
 protected:
  SimulationDlgTest() : PanelHostTest("simulation") {}
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    SetDayPeriod(g_pMainDlg, true, 0);
    g_pMainDlg->m_strInterval = "10";
    g_pMainDlg->m_date = COleDateTime(2026, 12, 22, 0, 0, 0);
    g_pMainDlg->UpdateData(FALSE);
    acedRegCmds->addCommand("KD_SIM_TEST", "KDEMLUATOR", "KDEMLUATOR", ACRX_CMD_MODAL, EmluatorCmd);
    acedRegCmds->addCommand("KD_SIM_TEST", "KDINPUTRENDERMODEL", "KDINPUTRENDERMODEL", ACRX_CMD_MODAL, ImportCmd);
    acedRegCmds->addCommand("KD_SIM_TEST", "KDSELECTRENDERMODEL", "KDSELECTRENDERMODEL", ACRX_CMD_MODAL, SelectCmd);
    block_ = AddBox(0, 0, 20, 10, 0, 18);
    AcDbCircle* c = new AcDbCircle(AcGePoint3d(50, 5, 0), AcGeVector3d::kZAxis, 5);
    c->setThickness(9);
    tower_ = AddEntity(c, engine_names::kBuildingLayer);
    CWindowGroup g;
    g.m_strAppName = "KD_TAMBERWIN";
    g.m_nNumber = 7;
    g.m_nFloorCount = 3;
    g.m_dHeightDiff = 0.45;
    g.m_dFloorHeight = 3.0;
    g.m_dSillHeight = 0.9;
    g.m_dWindowWidth = 1.5;
    g.m_dWindowHeight = 1.8;
    g.m_dAngle = -1.5707963267948966;
    g.m_ptInsert = AcGePoint3d(10, 0, 0);
    g.m_idBlock = AddEntity(new AcDbBlockReference(AcGePoint3d(10, 0, 0), AcDbObjectId()), "KD_RZ_WINGRP");
    WriteWindowGroupXdata(g);
  }
  void TearDown() override {
    CloseSimulationDlg();
    acedRegCmds->removeGroup("KD_SIM_TEST");
    PanelHostTest::TearDown();
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  // Opens the window and imports the scene.
  CSimulationDlg* Open() {
    Run({"KDEMLUATOR", "@timer CSimulationDlg"});
    return g_pSimulationDlg;
  }
  AcDbObjectId block_, tower_;
};

TEST_F(SimulationDlgTest, OpensImportsTheSceneAndCloses) {
  CSimulationDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  EXPECT_TRUE(IsModelessWindowRegistered(&g_pSimulationDlg));
  EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
  EXPECT_TRUE(dlg->m_bReady);
  EXPECT_EQ(u8"北京时:  8:00 - 16:00", U(dlg->m_statusBar.GetPaneText(2)));
  EXPECT_EQ(u8"就绪", U(dlg->m_statusBar.GetPaneText(0)));
  EXPECT_EQ(48, dlg->m_timeBar.GetRangeMax());
  EXPECT_EQ(9, dlg->m_timeBar.m_labels.GetSize());
  EXPECT_FALSE(dlg->m_progress.IsWindowVisible());
  CSimGLView* v = dlg->m_pView;
  ASSERT_NE(nullptr, v);
  ASSERT_EQ(49, v->m_steps.GetSize());
  // Both buildings, the window group; the scene centred on the origin.
  ASSERT_EQ(2u, v->m_meshes.size());
  EXPECT_EQ(block_, v->m_meshes[0].m_nSource);
  EXPECT_EQ(tower_, v->m_meshes[1].m_nSource);
  EXPECT_EQ(30u, v->m_meshes[1].m_vertices.size());  // the circle's 15 points, ring closed
  EXPECT_DOUBLE_EQ(27.5, v->m_dHalfExtent);
  EXPECT_DOUBLE_EQ(27.5, v->m_dInitialHalfExtent);
  EXPECT_DOUBLE_EQ(-27.5, v->m_sceneMin.x);
  EXPECT_DOUBLE_EQ(-5, v->m_sceneMin.y);
  EXPECT_DOUBLE_EQ(18, v->m_sceneMax.z);
  EXPECT_DOUBLE_EQ(18, v->m_dSceneTop);
  double minX = 1e9;
  for (const CVector3d& p : v->m_meshes[0].m_vertices) minX = std::min(minX, p.x);
  EXPECT_DOUBLE_EQ(-27.5, minX);
  ASSERT_EQ(1u, v->m_windows.size());
  const CSimWindowGroup& w = v->m_windows[0];
  EXPECT_EQ(7, w.m_nNumber);
  EXPECT_DOUBLE_EQ(-17.5, w.m_insert.x);
  ASSERT_EQ(3u, w.m_floors.size());
  EXPECT_NEAR(1.35, w.m_floors[0].m_dElevation, 1e-9);
  EXPECT_NEAR(4.35, w.m_floors[1].m_dElevation, 1e-9);
  EXPECT_NEAR(7.35, w.m_floors[2].m_dElevation, 1e-9);
  EXPECT_DOUBLE_EQ(1.8, w.m_floors[2].m_dHeight);
  // The plan view becomes a view from the south at 45 degrees.
  EXPECT_DOUBLE_EQ(-1, v->m_eye.y);
  EXPECT_DOUBLE_EQ(1, v->m_eye.z);

  // The document messages reach it: hidden when the last drawing closes,
  // shown again with a new one.
  ASSERT_EQ(dlg, DocWindow(kDocWndSimulation));
  OnDocumentToBeDestroyed(host_->Document());
  EXPECT_FALSE(dlg->IsWindowVisible());
  OnDocumentCreated(host_->Document());
  EXPECT_TRUE(dlg->IsWindowVisible());

  // The time bar moves the view's step.
  Run({"@dlg CSimulationDlg set 32931 12"});
  EXPECT_EQ(12, v->m_nCurrentStep);
  Run({"@dlg CSimulationDlg close"});
  EXPECT_EQ(nullptr, g_pSimulationDlg);
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pSimulationDlg));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  // The unload destroys an open window and its context.
  dlg = Open();
  ASSERT_NE(nullptr, dlg);
  HGLRC rc = dlg->m_pView->m_hRC;
  EXPECT_GE(DestroyModelessWindows(), 1);
  EXPECT_EQ(nullptr, g_pSimulationDlg);
  int pw = -1, ph = -1;
  EXPECT_TRUE(KdGlReadContextPixels(rc, &pw, &ph).empty());
}

TEST_F(SimulationDlgTest, GesturesZoomPanAndOrbit) {
  CSimulationDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  CSimGLView* v = dlg->m_pView;
  CSize size = dlg->ViewSize();
  const std::string centre = std::to_string(size.cx / 2) + "," + std::to_string(size.cy / 2);
  // Only a delta of 120 zooms; 240 only redraws.
  double half = v->m_dHalfExtent;
  Run({"@mouse CSimulationDlg 1000 " + centre + " wheel 240"});
  EXPECT_DOUBLE_EQ(half, v->m_dHalfExtent);
  CVector3d target = v->m_target;
  Run({"@mouse CSimulationDlg 1000 " + centre + " wheel 120"});
  EXPECT_DOUBLE_EQ(half / 1.5, v->m_dHalfExtent);
  EXPECT_DOUBLE_EQ(v->m_dHalfExtent, v->m_dPanBase);
  // At the centre the pan is (-1, 1) pixels: -1 along x.
  EXPECT_NEAR(target.x - half * 0.00486, v->m_target.x, 1e-9);
  // Wheel back away from the centre: 15 pixels away from the cursor.
  target = v->m_target;
  double base = v->m_dPanBase;
  Run({"@mouse CSimulationDlg 1000 " + std::to_string(size.cx / 2 + 40) + "," + std::to_string(size.cy / 2) +
       " wheel -120"});
  EXPECT_NEAR(target.x - 15 * base * 0.00486, v->m_target.x, 1e-9);
  EXPECT_DOUBLE_EQ(half, v->m_dHalfExtent);

  // Realtime zoom: up by a pixel or more zooms in by 1.01.
  Run({"@dlg CSimulationDlg click 608", "@mouse CSimulationDlg 1000 100,100 ldown",
       "@mouse CSimulationDlg 1000 100,90 move"});
  EXPECT_DOUBLE_EQ(half / 1.01, v->m_dHalfExtent);
  Run({"@mouse CSimulationDlg 1000 100,95 move", "@mouse CSimulationDlg 1000 100,95 lup"});
  EXPECT_DOUBLE_EQ(half, v->m_dHalfExtent);
  Run({"@mouse CSimulationDlg 1000 100,50 move"});  // no button: nothing
  EXPECT_DOUBLE_EQ(half, v->m_dHalfExtent);

  // Window zoom: two clicks, the smaller ratio times 1.4.
  Run({"@dlg CSimulationDlg click 607", "@mouse CSimulationDlg 1000 10,10 ldown",
       "@mouse CSimulationDlg 1000 10,10 lup", "@mouse CSimulationDlg 1000 60,30 move"});
  EXPECT_TRUE(dlg->m_overlay.band);
  EXPECT_EQ(CRect(10, 10, 60, 30), dlg->m_overlay.rect);
  Run({"@mouse CSimulationDlg 1000 60,30 ldown", "@mouse CSimulationDlg 1000 60,30 lup"});
  EXPECT_NEAR(std::min(50.0 / size.cx, 20.0 / size.cy) * half * 1.4, v->m_dHalfExtent, 1e-9);

  // Zoom to extents restores the scene's half-extent.
  Run({"@dlg CSimulationDlg click 609"});
  EXPECT_DOUBLE_EQ(27.5, v->m_dHalfExtent);

  // Orbit: the overlay circle and boxes; a drag keeps the distance to the target.
  Run({"@dlg CSimulationDlg click 612"});
  EXPECT_TRUE(dlg->m_overlay.orbit);
  EXPECT_EQ(2 * std::min(size.cx, size.cy) / 5, dlg->m_overlay.radius);
  EXPECT_EQ(14, dlg->m_overlay.boxes[0].Width());
  EXPECT_EQ(14, dlg->m_overlay.boxes[3].Height());
  double d = (v->m_eye - v->m_target).Length();
  CVector3d eye = v->m_eye;
  Run({"@mouse CSimulationDlg 1000 100,100 ldown", "@mouse CSimulationDlg 1000 80,100 move",
       "@mouse CSimulationDlg 1000 80,100 lup"});
  EXPECT_NEAR(d, (v->m_eye - v->m_target).Length(), 1e-9);
  EXPECT_GT(v->m_eye.x, eye.x);

  // A right click with a mode set only clears it; the next opens the menu.
  std::string out = Run({"@mouse CSimulationDlg 1000 50,50 rdown"});
  EXPECT_EQ(0, dlg->m_nViewMode);
  EXPECT_FALSE(Has(out, "[popup menu]")) << out;
  out = Run({"@popup 32771", "@mouse CSimulationDlg 1000 50,50 rdown"});
  EXPECT_TRUE(Has(out, u8"[popup menu] 32771 实时平移(&P)")) << out;
  EXPECT_EQ(1, dlg->m_nViewMode);
}

TEST_F(SimulationDlgTest, StepEditRefreshAndSelection) {
  CSimulationDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  CSimGLView* v = dlg->m_pView;
  Run({"@dlg CSimulationDlg set 211 7", "@timer CSimulationDlg"});
  CString text;
  dlg->m_stepEdit.GetWindowText(text);
  EXPECT_EQ("6", text);
  EXPECT_EQ(81, v->m_steps.GetSize());
  EXPECT_EQ(80, dlg->m_timeBar.GetRangeMax());
  EXPECT_TRUE(dlg->m_bReady);
  // Only the block picked: the tower and the window group hidden but kept.
  std::string out = Run({"@dlg CSimulationDlg click 616", "0,5", ""});
  EXPECT_TRUE(Has(out, u8"回车退出 / 请选择建筑物,屋顶及窗户:")) << out;
  ASSERT_EQ(2u, v->m_meshes.size());
  EXPECT_TRUE(v->m_meshes[0].m_bVisible);
  EXPECT_FALSE(v->m_meshes[1].m_bVisible);
  EXPECT_FALSE(v->m_windows[0].m_bVisible);
  EXPECT_TRUE(dlg->IsWindowVisible());
  // Enter alone changes nothing.
  Run({"@dlg CSimulationDlg click 616", ""});
  EXPECT_FALSE(v->m_meshes[1].m_bVisible);
  // A new import shows everything again.
  Run({"@dlg CSimulationDlg click 615", "@timer CSimulationDlg"});
  EXPECT_TRUE(v->m_meshes[1].m_bVisible);
}

TEST_F(SimulationDlgTest, WithoutAViewEveryUseIsSafe) {
  CSimulationDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  delete dlg->m_pView;
  dlg->m_pView = nullptr;
  std::string out = Run({"@mouse CSimulationDlg 1000 50,50 wheel 120", "@dlg CSimulationDlg click 609",
                         "@dlg CSimulationDlg click 606", "@mouse CSimulationDlg 1000 50,50 ldown",
                         "@mouse CSimulationDlg 1000 60,50 move", "@mouse CSimulationDlg 1000 60,50 lup",
                         "@dlg CSimulationDlg click 613", "@dlg CSimulationDlg click 614",
                         "@dlg CSimulationDlg click 201", "@dlg CSimulationDlg set 32931 3",
                         "@timer CSimulationDlg"});
  EXPECT_FALSE(Has(out, "[file dialog]")) << out;
  dlg->MoveWindow(0, 0, 500, 400);
  Run({"@dlg CSimulationDlg close"});
  EXPECT_EQ(nullptr, g_pSimulationDlg);
}

TEST_F(SimulationDlgTest, WindowPanesInMillimetreDrawings) {
  CSimulationDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  g_pMainDlg->m_nUnitScale = 1000;
  Run({"KDINPUTRENDERMODEL"});
  g_pMainDlg->m_nUnitScale = 1;
  ASSERT_EQ(1u, dlg->m_pView->m_windows.size());
  const CSimWindowGroup& w = dlg->m_pView->m_windows[0];
  ASSERT_EQ(3u, w.m_floors.size());
  EXPECT_NEAR(1350, w.m_floors[0].m_dElevation, 1e-6);
  EXPECT_NEAR(7350, w.m_floors[2].m_dElevation, 1e-6);
  EXPECT_NEAR(1500, w.m_floors[0].m_dWidth, 1e-9);
  EXPECT_NEAR(1800, w.m_floors[0].m_dHeight, 1e-9);
}

TEST_F(SimulationDlgTest, AnEmptySceneKeepsAHalfExtentOfOne) {
  CSimulationDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  AcDbObjectIdArray all;
  all.append(block_);
  all.append(tower_);
  ASSERT_TRUE(EraseSs(all));
  Run({"KDINPUTRENDERMODEL"});
  EXPECT_TRUE(dlg->m_pView->m_meshes.empty());
  EXPECT_DOUBLE_EQ(1, dlg->m_pView->m_dHalfExtent);
  EXPECT_TRUE(dlg->m_bReady);
}

// A video is made beside its file: one that fails at a frame or while it is
// finished (the disk full) keeps the previous file, names the file in the
// message and leaves nothing else in the folder.
TEST_F(SimulationDlgTest, AVideoNotWrittenWholeKeepsThePreviousFile) {
  ASSERT_NE(nullptr, Open());
  const std::string folder = ::testing::TempDir() + "kd_sim_video";
  const std::string path = folder + "/day.avi";
  ASSERT_EQ(0, system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()));
  auto read = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto listing = [&] {
    std::string names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names += e.path().filename().string() + " ";
    return names;
  };
  const std::vector<std::string> video = {"@file " + path, "@answer yes", "@dlg CSimulationDlg click 614"};
  std::ofstream(path) << "old";
  KdAviFailWritesAfter(3);
  std::string out = Run(video);
  KdAviFailWritesAfter(-1);
  EXPECT_TRUE(Has(out, u8"无法写入视频文件 " + path + u8" :\n写入视频帧失败, 视频文件未生成!")) << out;
  EXPECT_EQ("old", read());
  EXPECT_EQ("day.avi ", listing());

  out = Run(video);
  EXPECT_TRUE(Has(out, u8"生成AVI文件完毕!")) << out;
  const size_t whole = read().size();
  ASSERT_GT(whole, 1000u);

  std::ofstream(path) << "old";
  {
    FileSizeLimit full(whole - 1);  // every frame fits, the index does not
    out = Run(video);
  }
  EXPECT_TRUE(Has(out, u8"无法写入视频文件 " + path + u8" :\n文件未能写完, 视频文件未生成!")) << out;
  EXPECT_EQ("old", read());
  EXPECT_EQ("day.avi ", listing());

  // This process's own name held beside the file: the video takes another.
  planted::WritesPastHeldNames(
      "day.avi",
      [&](const std::string& target) {
        const std::string said = Run({"@file " + target, "@answer yes", "@dlg CSimulationDlg click 614"});
        return Has(said, u8"生成AVI文件完毕!");
      },
      [&](const std::string& target) { EXPECT_EQ(whole, planted::Slurp(target).size()); });
}

// A frame whose renderer was lost is not taken as a picture: the frame told
// the loss, so the picture ends as told, with no failure of its own; the
// video asked next is drawn on a new context, the window not reopened.
TEST_F(SimulationDlgTest, AVideoAfterALostFrameIsDrawnOnANewContext) {
  CSimulationDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  ASSERT_NE(nullptr, dlg->m_pView);
  KillRenderer(dlg->m_pView->m_hRC);
  dlg->m_pView->RenderFrame();
  const std::string picture = ::testing::TempDir() + "kd_sim_lost.bmp";
  bool endedAsTold = false;
  try {
    dlg->WriteGLViewBmp(picture.c_str());
  } catch (CUserException* e) {
    e->Delete();
    endedAsTold = true;
  }
  EXPECT_TRUE(endedAsTold);
  const std::string path = ::testing::TempDir() + "kd_sim_lost.avi";
  const std::string out = Run({"@file " + path, "@answer yes", "@dlg CSimulationDlg click 614"});
  EXPECT_TRUE(Has(out, u8"生成AVI文件完毕!")) << out;
  EXPECT_TRUE(dlg->WriteGLViewBmp(picture.c_str()));
  std::remove(path.c_str());
  std::remove(picture.c_str());
}

TEST_F(SimulationDlgTest, EndNotAfterStartRefusesToOpen) {
  g_pMainDlg->m_timeEnd = g_pMainDlg->m_timeStart;
  g_pMainDlg->UpdateData(FALSE);
  std::string out = Run({"KDEMLUATOR"});
  EXPECT_EQ(nullptr, g_pSimulationDlg);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  EXPECT_TRUE(Has(out, u8"结束北京时(太阳时)必须大于开始北京时(太阳时)!")) << out;
}

}  // namespace

TEST_F(SimulationDlgTest, TheStepBeingTypedIsNeverRewrittenAndTheStepLeftIsTheOneInUse) {
  CSimulationDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  CSimGLView* v = dlg->m_pView;
  ASSERT_NE(nullptr, v);
  // Typed key by key: "45" stays as typed (the old rules made it 30, or 51
  // after an emptied edit showed 1 with the caret before it).
  Run({"@dlg CSimulationDlg key delete 211", "@dlg CSimulationDlg type 211 45"});
  CString text;
  dlg->m_stepEdit.GetWindowText(text);
  EXPECT_EQ("45", text);
  EXPECT_EQ(4, dlg->m_params.m_nStep);  // the last step shown as it is used
  // Left: the step rules show 30, and 30 is the step in use.
  Run({"@dlg CSimulationDlg key tab 211", "@timer CSimulationDlg"});
  dlg->m_stepEdit.GetWindowText(text);
  EXPECT_EQ("30", text);
  EXPECT_EQ(30, dlg->m_params.m_nStep);
  EXPECT_EQ(17, v->m_steps.GetSize());  // 08:00-16:00 every 30 minutes
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

namespace {

long g_simFailAt = 0;
void FailingSelectCmd() {
  g_failIn = g_simFailAt;
  SelectRenderModel();
  g_failIn = 0;
}

}  // namespace

// Whichever allocation of the pick fails, the command's guard ends it and
// the window it hid is shown again.
TEST_F(SimulationDlgTest, AFailedAllocationInThePickShowsTheWindowAgain) {
  CSimulationDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  acedRegCmds->addCommand("KD_SIM_TEST", "KDSIMFAIL", "KDSIMFAIL", ACRX_CMD_MODAL, FailingSelectCmd);
  int guarded = 0;
  for (g_simFailAt = 1; g_simFailAt < 1000000; g_simFailAt = g_simFailAt * 3 / 2 + 1) {
    const std::string out = Run({"KDSIMFAIL", "0,5", ""});
    g_failIn = 0;
    if (!Has(out, u8"内存不足")) break;  // it ran through
    ++guarded;
    EXPECT_TRUE(dlg->IsWindowVisible()) << g_simFailAt << "\n" << out;
    if (!dlg->IsWindowVisible()) dlg->ShowWindow(SW_SHOW);
  }
  EXPECT_GE(guarded, 3);
  EXPECT_TRUE(dlg->IsWindowVisible());
}

// Memory running short while a picture is taken is no failure of its file:
// each allocation in turn failing throws std::bad_alloc, for the window's
// guard, never a false that would name the file.
TEST_F(SimulationDlgTest, APictureWithoutMemoryIsOutOfMemory) {
  CSimulationDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  const std::string path = ::testing::TempDir() + "kd_sim_picture.bmp";
  ASSERT_TRUE(dlg->WriteGLViewBmp(path.c_str()));
  int failed = 0;
  for (long n = 1;; ++n) {
    g_failIn = n;
    bool written = false, threw = false;
    try {
      written = dlg->WriteGLViewBmp(path.c_str());
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    if (g_failIn.exchange(0) > 0) {  // it ran through
      EXPECT_TRUE(written);
      break;
    }
    EXPECT_TRUE(threw) << "allocation " << n;
    ++failed;
  }
  EXPECT_GE(failed, 1);
  std::remove(path.c_str());
}
#endif
