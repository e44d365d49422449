#include "LayWindowDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "DocEvents.h"
#include "FileSizeLimitTesting.h"
#include "ModelessRegistry.h"
#include "WindowFreeLayoutTestSupport.h"
#include "acdocman.h"

using namespace winlayout_test;

namespace {

class LayWindowDlgTest : public LayoutTest {
 protected:
  LayWindowDlgTest() : LayoutTest("laywindow") {}
  std::string Control(int id) {
    CString text;
    g_pLayWindowDlg->GetDlgItemText(id, text);
    return Utf8(text);
  }
  bool Enabled(int id) { return g_pLayWindowDlg->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  std::string FileBytes() {
    std::ifstream f(SettingsFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
};

template <typename T>
std::string Bytes(T v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// WindowPara.dat: mode, floor height, floor count, sill, width, difference, window height.
std::string ParaFile(int mode, double floorHeight, int floors, double sill, double windowHeight) {
  return Bytes(mode) + Bytes(floorHeight) + Bytes(floors) + Bytes(sill) + Bytes(1.2) + Bytes(0.3) + Bytes(windowHeight);
}

TEST_F(LayWindowDlgTest, OpensWithDefaultsOrTheFileAndOnlyOnce) {
  // A missing file, a short one and one with a value out of what the edits
  // or the buttons accept all give the defaults.
  struct Case {
    const char* what;
    std::string file;  // empty: no file
  } cases[] = {{"missing", ""},
               {"short", std::string(20, '\x01')},
               {"mode 2", ParaFile(2, 3.5, 5, 1.0, 2.0)},
               {"2000000000 floors", ParaFile(1, 3.5, 2000000000, 1.0, 2.0)},
               {"no floor", ParaFile(1, 3.5, 0, 1.0, 2.0)},
               {"floor height NaN", ParaFile(1, std::nan(""), 5, 1.0, 2.0)},
               {"sill below 0", ParaFile(1, 3.5, 5, -1.0, 2.0)},
               {"window height 1e73", ParaFile(1, 3.5, 5, 1.0, 1e73)},
               // Values the lay-out buttons refuse (the floor rule).
               {"floor height 3.0005", ParaFile(1, 3.0005, 5, 1.0, 2.0)},
               {"floor height 0", ParaFile(1, 0, 5, 1.0, 2.0)},
               {"window height 1.8000000001", ParaFile(1, 3.5, 5, 1.0, 1.8000000001)}};
  AddWindowGroup(4, 50, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(SettingsFile().c_str());
    if (!c.file.empty()) std::ofstream(SettingsFile(), std::ios::binary) << c.file;
    const std::string out = Run({"bzch"});
    ASSERT_NE(nullptr, g_pLayWindowDlg);
    // A file that exists is named when its defaults are used.
    EXPECT_EQ(!c.file.empty(), out.find(u8"\n文件" + SettingsFile() + u8"不能使用，将使用默认值") != std::string::npos)
        << out;
    CLayWindow* first = g_pLayWindowDlg;
    EXPECT_EQ(0, first->m_nMode);
    EXPECT_EQ(2, first->m_nFloorCount);
    EXPECT_EQ(3.0, first->m_dFloorHeight);
    EXPECT_EQ(0.9, first->m_dSillHeight);
    EXPECT_EQ(1.5, first->m_dWindowWidth);
    EXPECT_EQ(0.45, first->m_dHeightDiff);
    EXPECT_EQ(1.8, first->m_dWindowHeight);
    EXPECT_EQ(5, first->GetWindowNumber());  // largest number 4 + 1
    EXPECT_EQ("2", Control(CLayWindow::IDC_FLOOR_COUNT));
    EXPECT_TRUE(Enabled(CLayWindow::IDC_WINDOW_WIDTH));
    EXPECT_TRUE(first->IsWindowVisible());
    EXPECT_FALSE(first->GetDlgItem(CLayWindow::IDC_INDEPENDENT)->IsWindowVisible());
    EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
    // A second bzch makes no second dialog.
    Run({"bzch"});
    EXPECT_EQ(first, g_pLayWindowDlg);
    DestroyLayWindowDlg();
  }
}

TEST_F(LayWindowDlgTest, ExitWritesTheFileAndTheNextOpeningRestoresIt) {
  Run({"bzch"});
  ASSERT_NE(nullptr, g_pLayWindowDlg);
  Run({"@dlg CLayWindow set 212 5", "@dlg CLayWindow set 213 2.8", "@dlg CLayWindow set 214 1.2",
       "@dlg CLayWindow set 215 2.1", "@dlg CLayWindow set 216 0.3", "@dlg CLayWindow set 519 1.6",
       "@dlg CLayWindow check 287"});
  EXPECT_FALSE(Enabled(CLayWindow::IDC_WINDOW_WIDTH));
  g_pLayWindowDlg->m_bIndependent = 1;  // the hidden box can only be set from code
  Run({"@dlg CLayWindow click 2"});
  EXPECT_EQ(nullptr, g_pLayWindowDlg);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  EXPECT_EQ(Bytes<int>(1) + Bytes(2.8) + Bytes<int>(5) + Bytes(1.2) + Bytes(2.1) + Bytes(0.3) +
                Bytes(1.6),
            FileBytes());

  Run({"bzch"});
  ASSERT_NE(nullptr, g_pLayWindowDlg);
  EXPECT_EQ(1, g_pLayWindowDlg->m_nMode);
  EXPECT_EQ(5, g_pLayWindowDlg->m_nFloorCount);
  EXPECT_EQ(2.8, g_pLayWindowDlg->m_dFloorHeight);
  EXPECT_EQ(2.1, g_pLayWindowDlg->m_dWindowWidth);
  EXPECT_EQ(1.6, g_pLayWindowDlg->m_dWindowHeight);
  EXPECT_EQ(0, g_pLayWindowDlg->m_bIndependent);
  EXPECT_FALSE(Enabled(CLayWindow::IDC_WINDOW_WIDTH));
  EXPECT_EQ("2.1", Control(CLayWindow::IDC_WINDOW_WIDTH));

  // A full disk: the previous file stays whole and the failure is told.
  const std::string before = FileBytes();
  std::string out;
  {
    FileSizeLimit full(8);
    out = Run({"@dlg CLayWindow set 212 7", "@dlg CLayWindow click 2"});
  }
  EXPECT_EQ(nullptr, g_pLayWindowDlg);
  EXPECT_EQ(before, FileBytes());
  EXPECT_NE(std::string::npos, out.find(u8"WindowPara.dat保存失败!")) << out;

}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A refused value: the lay-out buttons start nothing and 退出 and the close
// box keep the window open with its edit selected, each told once naming
// the field, nothing written. The unload cannot stay open: it saves the valid
// values typed (left open at quit, they were lost) and keeps the last good
// value of a refused one.
TEST_F(LayWindowDlgTest, RefusedValuesStartNothingAndNoWayOutLosesValidOnes) {
  const struct {
    int id;
    const char* typed;  // by keys, as the edit takes them
    const char* message;
  } cases[] = {
      {CLayWindow::IDC_FLOOR_COUNT, "0", u8"层数: 请输入一个在 1 和 1000 之间的整数。"},
      {CLayWindow::IDC_FLOOR_COUNT, "\"\"", u8"层数: 请输入一个在 1 和 1000 之间的整数。"},
      {CLayWindow::IDC_FLOOR_HEIGHT, ".", u8"层高: 请输入一个在 0 和 1000 之间的数字。"},
      {CLayWindow::IDC_WINDOW_HEIGHT, "\"\"", u8"窗高: 请输入一个在 0 和 1000 之间的数字。"},
      {CLayWindow::IDC_NUMBER, "\"\"", u8"编号: 请输入一个在 1 和 9999999 之间的整数。"},
  };
  for (const char* closer : {"@dlg CLayWindow close", "@dlg CLayWindow click IDCANCEL"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(closer) + " " + std::to_string(c.id) + " " + c.typed);
      std::remove(SettingsFile().c_str());
      Run({"bzch"});
      ASSERT_NE(nullptr, g_pLayWindowDlg);
      const int other = c.id == CLayWindow::IDC_FLOOR_HEIGHT ? CLayWindow::IDC_SILL_HEIGHT : CLayWindow::IDC_FLOOR_HEIGHT;
      std::string out = Run({"@dlg CLayWindow set " + std::to_string(other) + " 2.5",
                             "@dlg CLayWindow set " + std::to_string(c.id) + " " + c.typed, "@dlg CLayWindow click 484",
                             "@dlg CLayWindow click 3", closer});
      // Only the refused close is printed, a refused line (the number is no
      // value the close keeps: it closes).
      const std::string refusedClose = std::string(closer) + ": CLayWindow refused it";
      EXPECT_EQ(c.id == CLayWindow::IDC_NUMBER ? 0 : 1, Count(out, refusedClose)) << out;
      EXPECT_EQ(Count(out, "@dlg"), Count(out, refusedClose)) << out;
      EXPECT_FALSE(Has(out, u8"选择窗户所在")) << out;  // no lay-out started
      EXPECT_FALSE(Has(out, u8"未保存")) << out;
      // Each button told once; the number is no value the close keeps.
      const int boxes = c.id == CLayWindow::IDC_NUMBER ? 2 : 3;
      EXPECT_EQ(boxes, Count(out, c.message)) << out;
      EXPECT_EQ(boxes, Count(out, u8"请输入")) << out;
      if (c.id != CLayWindow::IDC_NUMBER) {
        ASSERT_NE(nullptr, g_pLayWindowDlg) << out;
        EXPECT_FALSE(std::ifstream(SettingsFile()).good());
        CWnd* focus = CWnd::GetFocus();
        ASSERT_NE(nullptr, focus);
        EXPECT_EQ(c.id, focus->GetDlgCtrlID());
        out = Run({"@dlg CLayWindow set " + std::to_string(c.id) + " 7", closer});
      }
      EXPECT_EQ(nullptr, g_pLayWindowDlg) << out;
      CLayWindowSettings saved;
      CString why;
      ASSERT_TRUE(kWindowParaCodec.parse(FileBytes(), saved, why)) << (const char*)why;
      EXPECT_EQ(2.5, other == CLayWindow::IDC_FLOOR_HEIGHT ? saved.params.m_dFloorHeight
                                                             : saved.params.m_dSillHeight);
    }
  }

  // The placement mode does not change while a value is refused.
  Run({"bzch"});
  std::string out = Run({"@dlg CLayWindow set 212 0", "@dlg CLayWindow check 287"});
  EXPECT_EQ(1, Count(out, u8"层数: 请输入一个在 1 和 1000 之间的整数。")) << out;
  EXPECT_EQ(0, g_pLayWindowDlg->m_nMode);
  EXPECT_TRUE(g_pLayWindowDlg->IsDlgButtonChecked(CLayWindow::IDC_MODE_MIDDLE));
  EXPECT_FALSE(g_pLayWindowDlg->IsDlgButtonChecked(CLayWindow::IDC_MODE_ENDS));
  EXPECT_TRUE(Enabled(CLayWindow::IDC_WINDOW_WIDTH));
  Run({"@dlg CLayWindow set 212 2"});
  DestroyLayWindowDlg();

  // The unload: the valid values are saved, a refused one keeps its last good value.
  std::remove(SettingsFile().c_str());
  Run({"bzch"});
  Run({"@dlg CLayWindow set 213 2.5", "@dlg CLayWindow set 215 1.25", "@dlg CLayWindow check 287",
       "@dlg CLayWindow set 212 0"});
  headless::BeginCapture();
  DestroyModelessWindows();
  out = headless::EndCapture();
  EXPECT_EQ(nullptr, g_pLayWindowDlg);
  EXPECT_FALSE(Has(out, u8"请输入")) << out;
  CLayWindowSettings saved;
  CString why;
  ASSERT_TRUE(kWindowParaCodec.parse(FileBytes(), saved, why)) << (const char*)why;
  EXPECT_EQ(1, saved.mode);
  EXPECT_EQ(2, saved.params.m_nFloorCount);
  EXPECT_EQ(2.5, saved.params.m_dFloorHeight);
  EXPECT_EQ(1.25, saved.params.m_dWindowWidth);
}

TEST_F(LayWindowDlgTest, ButtonsRefuseAFlatFloorAndEnterDoesNothing) {
  Run({"bzch"});
  ASSERT_NE(nullptr, g_pLayWindowDlg);
  struct Case {
    int button;
  } cases[] = {{CLayWindow::IDC_LAY_EXACT}, {CLayWindow::IDC_LAY_FREE}};
  for (const Case& c : cases) {
    std::string out = Run({"@dlg CLayWindow set 213 0", "@answer ok",
                           "@dlg CLayWindow click " + std::to_string(c.button)});
    EXPECT_TRUE(Has(out, u8"层高必须大于零!")) << out;
    EXPECT_FALSE(Has(out, u8"回车")) << out;  // no command prompt
  }
  // A window narrower than any floor of a group takes: refused where the
  // edit gives the width (middle point), and at the switch to the ends
  // (WindowPara.dat keeps the width for the middle point): the mode stays.
  const struct {
    const char* width;
    int mode;
    bool starts;
  } widths[] = {{"0.01", CLayWindow::IDC_MODE_MIDDLE, false},
                {"0.02", CLayWindow::IDC_MODE_MIDDLE, true},
                {"0.01", CLayWindow::IDC_MODE_ENDS, false}};
  for (const auto& w : widths) {
    SCOPED_TRACE(std::string(w.width) + " mode " + std::to_string(w.mode));
    std::string out = Run({"@dlg CLayWindow set 213 3", std::string("@dlg CLayWindow set 215 ") + w.width,
                           "@dlg CLayWindow check " + std::to_string(CLayWindow::IDC_MODE_MIDDLE),
                           "@dlg CLayWindow check " + std::to_string(w.mode),
                           "@dlg CLayWindow click " + std::to_string(CLayWindow::IDC_LAY_FREE), "^C"});
    EXPECT_EQ(!w.starts, Has(out, u8"窗宽必须为大于等于 0.02 的实数!")) << out;
    EXPECT_EQ(w.starts, Has(out, u8"选择窗户所在")) << out;
  }
  std::string out = Run({"@dlg CLayWindow set 213 3", "@dlg CLayWindow key enter 213"});
  EXPECT_NE(nullptr, g_pLayWindowDlg);
  EXPECT_FALSE(Has(out, u8"选择窗户所在")) << out;
  EXPECT_TRUE(kdhost::IsQuiescent());
}

TEST_F(LayWindowDlgTest, IndependentWindowBoxTurnsTheSillLabelAndTheFloorEdits) {
  Run({"bzch"});
  ASSERT_NE(nullptr, g_pLayWindowDlg);
  CLayWindow* dlg = g_pLayWindowDlg;
  for (int on : {1, 0}) {
    SCOPED_TRACE(on);
    dlg->CheckDlgButton(CLayWindow::IDC_INDEPENDENT, on);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CLayWindow::IDC_INDEPENDENT, BN_CLICKED));
    EXPECT_EQ(on, dlg->m_bIndependent);
    EXPECT_EQ(on ? u8"窗台绝对高（米）：" : u8"窗台高（米）：", Control(CLayWindow::IDC_SILL_LABEL));
    for (int id : {CLayWindow::IDC_FLOOR_COUNT, CLayWindow::IDC_FLOOR_HEIGHT,
                   CLayWindow::IDC_HEIGHT_DIFF})
      EXPECT_EQ(on == 0, Enabled(id)) << id;
  }
}

TEST_F(LayWindowDlgTest, DocumentMessagesShowAndHideIt) {
  Run({"bzch"});
  ASSERT_NE(nullptr, g_pLayWindowDlg);
  ASSERT_EQ(g_pLayWindowDlg, DocWindow(kDocWndLayWindow));
  ASSERT_EQ(1, acDocManager->documentCount());
  g_pLayWindowDlg->SendMessage(WM_DOC_TO_BE_DESTROYED);
  EXPECT_FALSE(g_pLayWindowDlg->IsWindowVisible());
  g_pLayWindowDlg->SendMessage(WM_DOC_CREATED);
  EXPECT_TRUE(g_pLayWindowDlg->IsWindowVisible());
  // With a second document open, closing one keeps it up.
  kdhost::NewDocument();
  g_pLayWindowDlg->SendMessage(WM_DOC_TO_BE_DESTROYED);
  EXPECT_TRUE(g_pLayWindowDlg->IsWindowVisible());
}

TEST_F(LayWindowDlgTest, AFailedCreationLeavesNoPointer) {
  std::string out;
  headless::BeginCapture();
  EXPECT_EQ(0, OpenLayWindowDlg(9999));
  out = headless::EndCapture();
  EXPECT_EQ(nullptr, g_pLayWindowDlg);
  EXPECT_TRUE(Has(out, "Unable to create the dialog.")) << out;
}

}  // namespace
