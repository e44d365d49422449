// The position inference window in-process: opening through the panel's
// body, wzts.dat, the picks with their repeats, heights and Esc, the label
// switching lines and windows, the direction by two points, the checks of an
// analysis, an analysis with its output and log entry, and closing.
#include "KdDirs.h"
#include "PositionInferenceDlg.h"

#include <gtest/gtest.h>

#include <atomic>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AnalysesTestSupport.h"
#include "DxfCheck.h"
#include "FailurePointsTesting.h"
#include "FileSizeLimitTesting.h"
#include "InferenceEntries.h"
#include "InferenceLimits.h"
#include "MainDialog.h"
#include "ModelessRegistry.h"
#include "PanelHooks.h"
#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "TypedClickTesting.h"
#include "WindowGroup.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

int LispSelect() { return acedRetInt(c_wztsSelect()), RTNORM; }
int LispOutput() { return acedRetInt(c_wztsOutput()), RTNORM; }
int LispLog() { return acedRetInt(save_wzts_log()), RTNORM; }

const TestLispFn kFns[] = {{"c:wztsSelect", LispSelect}, {"c:wztsOutput", LispOutput}, {"save_wzts_log", LispLog}};
AcRx::AppRetCode TestEntry(AcRx::AppMsgCode msg, void*) { return ServeLispTable(kFns, msg); }

struct Settings {
  int standard;
  double interval, precision;
  int maxShift;
  double direction;
  int twoWay, lineMode;
};

void WriteSettings(const std::string& path, const Settings& s) {
  std::ofstream f(path, std::ios::binary);
  f.write((const char*)&s.standard, 4);
  f.write((const char*)&s.interval, 8);
  f.write((const char*)&s.precision, 8);
  f.write((const char*)&s.maxShift, 4);
  f.write((const char*)&s.direction, 8);
  f.write((const char*)&s.twoWay, 4);
  f.write((const char*)&s.lineMode, 4);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<AcDbObjectId> Inserts(const char* name) {
  std::vector<AcDbObjectId> out;
  AcDbObjectIdArray all;
  GetObjIdArrOnLayer("*", all, "INSERT");
  for (int i = 0; i < all.length(); ++i) {
    CString block;
    if (GetEntData(all[i], 2, block) && block.CompareNoCase(name) == 0) out.push_back(all[i]);
  }
  return out;
}

double ScaleOf(const AcDbObjectId& id) {
  AcDbBlockReference* ref = nullptr;
  if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return 0;
  const double x = ref->scaleFactors().sx;
  ref->close();
  return x;
}

class WztsTest : public PanelHostTest {
 protected:
  WztsTest() : PanelHostTest("wzts") { clear_install_ = true; }
  void PrepareInstall() override {
    std::ifstream block(KdSourceDir() + "/install/darrow.dxf", std::ios::binary);
    std::ofstream(install_ + "darrow.dxf", std::ios::binary) << block.rdbuf();
    WriteSysset(install_);
  }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    SetDayPeriod(g_pMainDlg, true, 0);
    ASSERT_EQ(RTNORM, CheckPanelQuietly());
    ASSERT_TRUE(kdhost::LoadApplication("wztstest", TestEntry));
    RegisterPositionInference();
    SetSysVar("CLAYER", "0");
  }
  void TearDown() override {
    if (g_pPositionInferenceDlg) g_pPositionInferenceDlg->m_bBusy = 0;
    ClosePositionInferenceDlg();
    PanelHostTest::TearDown();
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  CWztsDlg* Open() {
    headless::BeginCapture();
    EXPECT_EQ(RTNORM, RunPanelBody(kBodyPositionInference) == 1 ? RTNORM : RTERROR);
    opened_ = headless::EndCapture();
    return g_pPositionInferenceDlg;
  }
  std::string opened_;  // what opening printed
  // A pick through the window's button (it types wztsSelect).
  std::string Pick(int button, const std::vector<std::string>& answers) {
    std::vector<std::string> lines = {"@dlg CWztsDlg click " + std::to_string(button)};
    lines.insert(lines.end(), answers.begin(), answers.end());
    return Run(lines);
  }
  // An existing block north with a sample line along its south facade, a
  // proposed block south of it.
  void Site() {
    existing_ = AddBox(0, 40, 30, 52, 0, 18);
    line_ = AddLine(AcGePoint3d(0, 39.9, 0), AcGePoint3d(30, 39.9, 0), 0, "0");
    proposed_ = AddBox(10, 25, 20, 35, 0, 30);
  }
  // The site's three picks; east-west shifts up to 60 m at 5 m.
  void PickSite() {
    Pick(592, {"R", "0,46", ""});
    Pick(565, {"R", "10,30", ""});
    Pick(602, {"R", "15,39.9", "", "", ""});
    Run({"@dlg CWztsDlg set 595 0", "@dlg CWztsDlg set 584 60", "@dlg CWztsDlg set 597 5"});
  }
  // The site picked in an open window and analysed; the window (null when it
  // did not open), with what the analysis printed in out.
  CWztsDlg* AnalyseSite(std::string& out) {
    Site();
    CWztsDlg* dlg = Open();
    if (dlg == nullptr) return nullptr;
    PickSite();
    out = Run({"@dlg CWztsDlg click 601"});
    return dlg;
  }
  AcDbObjectId existing_, line_, proposed_;
};

}  // namespace

TEST_F(WztsTest, OpensOnceHidesThePanelAndSavesItsSettingsOnClose) {
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
  EXPECT_TRUE(IsModelessWindowRegistered(&g_pPositionInferenceDlg));
  EXPECT_EQ(1, OpenPositionInferenceDlg());
  EXPECT_EQ(dlg, g_pPositionInferenceDlg);
  CString caption;
  dlg->GetWindowText(caption);
  EXPECT_EQ(u8"建筑物位置推算(连续)", U(caption));
  // Tooltip of the label.
  NMTTDISPINFOA info{};
  info.hdr.hwndFrom = dlg->m_labelExistingKind.m_hWnd;
  info.hdr.idFrom = (UINT_PTR)dlg->m_labelExistingKind.m_hWnd;
  info.uFlags = TTF_IDISHWND;
  info.hdr.code = TTN_NEEDTEXTA;
  dlg->SendMessage(WM_NOTIFY, CWztsDlg::IDC_EXISTING_KIND, (LPARAM)&info);
  ASSERT_NE(nullptr, info.lpszText);
  EXPECT_EQ(u8"点击此处可切换选择采样线和窗户", headless::GbkToUtf8(info.lpszText));
  // Refused while busy; afterwards the defaults go to wzts.dat (40 bytes).
  dlg->m_bBusy = 1;
  dlg->SendMessage(WM_CLOSE);
  EXPECT_EQ(dlg, g_pPositionInferenceDlg);
  EXPECT_EQ(0, ClosePositionInferenceDlg());
  dlg->m_bBusy = 0;
  dlg->SendMessage(WM_CLOSE);
  EXPECT_EQ(nullptr, g_pPositionInferenceDlg);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  const std::string saved = ReadFile(install_ + "wzts.dat");
  ASSERT_EQ(40u, saved.size());
  Settings s;
  std::memcpy(&s.standard, saved.data(), 4);
  std::memcpy(&s.interval, saved.data() + 4, 8);
  std::memcpy(&s.precision, saved.data() + 12, 8);
  std::memcpy(&s.maxShift, saved.data() + 20, 4);
  std::memcpy(&s.direction, saved.data() + 24, 8);
  std::memcpy(&s.twoWay, saved.data() + 32, 4);
  std::memcpy(&s.lineMode, saved.data() + 36, 4);
  EXPECT_EQ(120, s.standard);
  EXPECT_EQ(1.0, s.interval);
  EXPECT_EQ(1.0, s.precision);
  EXPECT_EQ(100, s.maxShift);
  EXPECT_EQ(90.0, s.direction);
  EXPECT_EQ(1, s.twoWay);
  EXPECT_EQ(1, s.lineMode);
  // Without the window the typed functions answer an error.
  EXPECT_EQ(RTERROR, c_wztsSelect());
  EXPECT_EQ(RTERROR, c_wztsOutput());
  EXPECT_EQ(RTERROR, save_wzts_log());
}

TEST_F(WztsTest, SavedWindowModeAndShiftComeBackAndTheLabelSwitchesCounts) {
  WriteSettings(install_ + "wzts.dat", {120, 1.0, 1.0, 50, 90.0, 1, 0});
  g_pMainDlg->m_nStatMode = 1;
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  CString text;
  dlg->GetWindowText(text);
  EXPECT_EQ(u8"建筑物位置推算(累计)", U(text));
  dlg->GetDlgItemText(CWztsDlg::IDC_EXISTING_KIND, text);
  EXPECT_EQ(u8"现状窗户：", U(text));
  dlg->GetDlgItemText(CWztsDlg::IDC_MAX_SHIFT, text);
  EXPECT_EQ("50", U(text));
  dlg->m_nExistingLineCount = 3;
  dlg->m_nExistingWindowCount = 5;
  Run({"@dlg CWztsDlg click 604"});
  dlg->GetDlgItemText(CWztsDlg::IDC_EXISTING_KIND, text);
  EXPECT_EQ(u8"现状采样线：", U(text));
  EXPECT_EQ(3, (int)dlg->GetDlgItemInt(CWztsDlg::IDC_EXISTING_SIDE_COUNT));
  Run({"@dlg CWztsDlg click 604"});
  EXPECT_EQ(5, (int)dlg->GetDlgItemInt(CWztsDlg::IDC_EXISTING_SIDE_COUNT));
  EXPECT_EQ(0, dlg->m_nLineMode);
}

TEST_F(WztsTest, AWindowThatCannotBeCreatedIsFreed) {
  headless::BeginCapture();
  EXPECT_EQ(0, OpenPositionInferenceDlg(9999));
  const std::string out = headless::EndCapture();
  EXPECT_TRUE(Has(out, "Unable to create the dialog.")) << out;
  EXPECT_EQ(nullptr, g_pPositionInferenceDlg);
  EXPECT_EQ(RTERROR, c_wztsOutput());
}

TEST_F(WztsTest, PicksKeepKindsApartAndTakeHeightsPassByPass) {
  Site();
  const AcDbObjectId second = AddLine(AcGePoint3d(0, 60, 0), AcGePoint3d(30, 60, 0), 0, "0");
  const AcDbObjectId third = AddLine(AcGePoint3d(0, 70, 0), AcGePoint3d(30, 70, 0), 0, "0");
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  Pick(565, {"R", "10,30", ""});  // the proposed block
  ASSERT_EQ(1, dlg->m_proposedBuildingIds.length());
  // Existing buildings: the proposed one is not taken and reported repeated.
  std::string out = Pick(592, {"", "ALL", ""});
  EXPECT_TRUE(Has(out, u8"共选择<2>个对象,<1>个重复!")) << out;
  ASSERT_EQ(1, dlg->m_existingBuildingIds.length());
  EXPECT_EQ(existing_, dlg->m_existingBuildingIds[0]);
  EXPECT_EQ(1, (int)dlg->GetDlgItemInt(CWztsDlg::IDC_EXISTING_COUNT));
  // Existing lines in three passes: 1.35, 4.5, then Enter keeps 4.5; the
  // first line picked again takes the later height.
  out = Pick(602, {"R", "15,39.9", "", "", "0,60", "", "4.5", "0,70", "", "", "15,39.9", "", "^C"});
  EXPECT_TRUE(Has(out, u8"输入受影面高度(米)<1.35>")) << out;
  EXPECT_TRUE(Has(out, u8"输入受影面高度(米)<4.5>")) << out;
  ASSERT_EQ(3, dlg->m_existingLineIds.length());
  EXPECT_EQ(line_, dlg->m_existingLineIds[0]);
  EXPECT_EQ(second, dlg->m_existingLineIds[1]);
  EXPECT_EQ(third, dlg->m_existingLineIds[2]);
  EXPECT_EQ(4.5, dlg->m_existingLineHeights[1]);
  EXPECT_EQ(4.5, dlg->m_existingLineHeights[2]);
  EXPECT_EQ(1.35, dlg->m_existingLineHeights[0]);  // Esc dropped the re-pick
  EXPECT_EQ(3, (int)dlg->GetDlgItemInt(CWztsDlg::IDC_EXISTING_SIDE_COUNT));
  // Plane heights outside 0 to 1000 m are asked again.
  out = Pick(602, {"A", "15,39.9", "", "1e308", "-1", "2", ""});
  EXPECT_TRUE(Has(out, u8"受影面高度应在0到1000米之间,请重新输入!")) << out;
  EXPECT_EQ(2.0, dlg->m_existingLineHeights[0]);
  // A proposed line already an existing one is dropped.
  Pick(603, {"", "0,60", "", "", ""});
  EXPECT_EQ(0, dlg->m_proposedLineIds.length());
  // Esc at the keyword keeps everything and shows the window again.
  out = Pick(592, {"^C"});
  EXPECT_EQ(1, dlg->m_existingBuildingIds.length());
  EXPECT_EQ(3, dlg->m_existingLineIds.length());
  EXPECT_TRUE(dlg->IsWindowVisible());
  // The direction by a base point and a direction point.
  Pick(567, {"0,0", "-1,1"});
  EXPECT_EQ(135.0, dlg->m_dDirection);
  Pick(567, {"0,0", "10,1"});
  EXPECT_EQ(5.711, dlg->m_dDirection);
}

TEST_F(WztsTest, WindowsArePickedWithTheirGroups) {
  CWindowGroup g;
  g.m_strAppName = "KD_TAMBERWIN";
  g.m_nNumber = 1;
  g.m_nFloorCount = 3;
  g.m_dFloorHeight = 3.0;
  g.m_dSillHeight = 0.9;
  g.m_dWindowWidth = 1.5;
  g.m_dWindowHeight = 1.5;
  g.m_idBlock = AddEntity(new AcDbBlockReference(AcGePoint3d(5, 5, 0), AcDbObjectId()), "KD_RZ_WINGRP");
  WriteWindowGroupXdata(g);
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  Run({"@dlg CWztsDlg click 604"});  // window mode
  Pick(602, {"", "ALL", ""});
  ASSERT_EQ(1, dlg->m_existingWindowIds.length());
  ASSERT_EQ(1, dlg->m_windowGroups.GetSize());
  EXPECT_EQ(3, dlg->m_windowGroups[0].m_nFloorCount);
  EXPECT_EQ(1, (int)dlg->GetDlgItemInt(CWztsDlg::IDC_EXISTING_SIDE_COUNT));
  EXPECT_EQ(0, dlg->m_existingLineIds.length());
}

TEST_F(WztsTest, EachCheckShowsItsMessageAndChangesNothing) {
  Site();
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  struct Case {
    const char* text;
    std::vector<std::string> set;  // "@dlg" lines before the analysis
    bool proposed, lines;
  } cases[] = {
      {u8"请选择拟建建筑物!", {}, false, true},
      {u8"现状采样线和拟建采样线至少需要选择一类!", {}, true, false},
      {u8"日照标准必须大于0!", {"@dlg CWztsDlg set 571 0"}, true, true},
      {u8"沿线采样间隔必须大于0！", {"@dlg CWztsDlg set 551 0"}, true, true},
      {u8"推算精度必须大于0！", {"@dlg CWztsDlg set 597 0"}, true, true},
      {u8"最大平移距离必须大于0！", {"@dlg CWztsDlg set 584 0"}, true, true},
      {u8"推算精度必须小于最大平移距离!", {"@dlg CWztsDlg set 584 5", "@dlg CWztsDlg set 597 6"}, true, true},
      {u8"沿线采样间隔不能小于0.01米！", {"@dlg CWztsDlg set 551 0.001"}, true, true},
      {u8"推算精度太小：最大平移距离不能超过推算精度的1000000倍！", {"@dlg CWztsDlg set 597 0.00001"}, true, true},
      {u8"日照标准(600分钟)不能大于分析时段的480分钟！", {"@dlg CWztsDlg set 571 600"}, true, true},
      // Values the edits do not take by typing, as a pasted text brings them:
      // no number to the exchange.
      {u8"请输入一个数字。", {"=597 nan"}, true, true},
      {u8"请输入一个数字。", {"=551 nan"}, true, true},
      {u8"请输入一个数字。", {"=595 nan"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dlg->m_nProposedCount = c.proposed ? 1 : 0;
    dlg->m_nExistingLineCount = c.lines ? 1 : 0;
    dlg->UpdateData(FALSE);
    Run({"@dlg CWztsDlg set 571 120", "@dlg CWztsDlg set 551 1", "@dlg CWztsDlg set 597 1",
         "@dlg CWztsDlg set 584 100"});
    for (const std::string& line : c.set) {
      if (line[0] == '=')
        dlg->SetDlgItemText(atoi(line.c_str() + 1), line.substr(line.find(' ') + 1).c_str());
      else
        Run({line});
    }
    dlg->m_strForward = "x";
    const std::string out = Run({"@dlg CWztsDlg click 601"});
    EXPECT_TRUE(Has(out, c.text)) << out;
    EXPECT_FALSE(Has(out, "wztsOutput")) << out;
    EXPECT_FALSE(Has(out, "save_wzts_log")) << out;
    EXPECT_EQ(0, dlg->m_bBusy);
    EXPECT_TRUE(dlg->GetDlgItem(CWztsDlg::IDC_ANALYSE)->IsWindowVisible());
  }
  dlg->SetDlgItemText(CWztsDlg::IDC_DIRECTION, "90");
  // Window mode asks for windows.
  Run({"@dlg CWztsDlg set 584 100", "@dlg CWztsDlg click 604"});
  dlg->m_nProposedCount = 1;
  dlg->UpdateData(FALSE);
  EXPECT_TRUE(Has(Run({"@dlg CWztsDlg click 601"}), u8"现状窗户和拟建采样线至少需要选择一类!"));
}

// A click on the kind label takes what was typed first, with the window's
// checks of its values: a refused value shows its message and the last good
// one comes back; the kind changes all the same.
TEST_F(WztsTest, KindClickTakesTypedValuesWithTheirChecks) {
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  // Standard, interval, precision, maximum shift, direction.
  const std::vector<typed_test::Case> cases = {
      {571, "90", nullptr, {90, 1, 1, 100, 90}},
      {551, "2", nullptr, {90, 2, 1, 100, 90}},
      {584, "60", nullptr, {90, 2, 1, 60, 90}},
      {595, "45", nullptr, {90, 2, 1, 60, 45}},
      {597, "0.5", nullptr, {90, 2, 0.5, 60, 45}},
      {551, "0", u8"沿线采样间隔必须大于0！", {90, 2, 0.5, 60, 45}},
      {571, "0", u8"日照标准必须大于0!", {90, 2, 0.5, 60, 45}},
      {597, "100", u8"推算精度必须小于最大平移距离!", {90, 2, 0.5, 60, 45}},
      {584, "", u8"请输入一个整数。", {90, 2, 0.5, 60, 45}},
  };
  const bool lineMode = dlg->m_nLineMode != 0;
  typed_test::ExpectClickTakesTyped(
      *dlg, [&](const std::string& line) { return Run({line}); }, "@dlg CWztsDlg click 604", {571, 551, 597, 584, 595},
      [&] {
        return std::vector<double>{double(dlg->m_nStandard), dlg->m_dInterval, dlg->m_dPrecision,
                                   double(dlg->m_nMaxShift), dlg->m_dDirection};
      },
      cases);
  EXPECT_EQ(cases.size() % 2 == 1 ? !lineMode : lineMode, dlg->m_nLineMode != 0);  // every click changed the kind
}

// A number typed reads one way on every route: the click that commits (the
// exchange), the host's keep-focus question (taken quietly) and the routes
// that cannot stay open (each edit read alone).
TEST_F(WztsTest, EveryRouteReadsATypedNumberTheSameWay) {
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  const struct {
    const char* text;
    double value;  // NAN: no number
  } cases[] = {
      {".0", 0},   {"-0", 0},    {"-.0", 0},      {"+1", 1},   {" 1", 1},  {"1.", 1},
      {"1e2", 100}, {"0x10", NAN}, {u8"１", NAN}, {"1,5", NAN}, {"", NAN}, {"inf", NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const bool number = !std::isnan(c.value);
    // The forced routes' reading.
    dlg->SetDlgItemText(CWztsDlg::IDC_DIRECTION, headless::Utf8ToGbk(c.text).c_str());
    double alone = -1;
    EXPECT_EQ(number, ReadEditReal(*dlg, CWztsDlg::IDC_DIRECTION, alone));
    if (number) {
      EXPECT_EQ(c.value, alone);
    }
    // The keep-focus answer, the cursor outside the window.
    dlg->m_dDirection = 90;
    SetCursorPos(-5000, -5000);
    dlg->SendMessage(WM_HOST_KEEPFOCUS);
    EXPECT_EQ(number ? c.value : 90, dlg->m_dDirection);
    // The click that commits.
    dlg->m_dDirection = 90;
    const std::string out = Run({"@dlg CWztsDlg click 604"});
    EXPECT_EQ(!number, Has(out, u8"请输入一个数字。")) << out;
    EXPECT_EQ(number ? c.value : 90, dlg->m_dDirection) << out;
  }
}

// The keep-focus answer takes what was typed quietly; the next click still
// checks it, and a refused value gives back the last one checked.
TEST_F(WztsTest, AKeepFocusAnswerLeavesTheChecksToTheNextClick) {
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  Run({"@dlg CWztsDlg set 551 2", "@dlg CWztsDlg click 604"});
  ASSERT_EQ(2, dlg->m_dInterval);
  dlg->SetDlgItemText(CWztsDlg::IDC_INTERVAL, "0");
  SetCursorPos(-5000, -5000);
  dlg->SendMessage(WM_HOST_KEEPFOCUS);
  const std::string out = Run({"@dlg CWztsDlg click 604"});
  EXPECT_TRUE(Has(out, u8"沿线采样间隔必须大于0！")) << out;
  EXPECT_EQ(2, dlg->m_dInterval);
}

TEST_F(WztsTest, DamagedSettingsFileGivesTheDefaults) {
  // One value out of its edit's range or refused by the analysis (or a
  // short file), and every value is the window's default, not only the bad
  // one.
  const double nan = NAN, inf = INFINITY;
  const Settings good = {90, 2.0, 3.0, 50, 45.0, 0, 0};
  std::vector<Settings> files;
  for (int field = 0; field < 12; ++field) {
    Settings s = good;
    switch (field) {
      case 0: s.precision = nan; break;
      case 1: s.interval = inf; break;
      case 2: s.standard = -1; break;
      case 3: s.direction = 400; break;
      case 4: s.twoWay = 2; break;
      case 5: s.lineMode = 5; break;
      case 6: s.maxShift = 20000; break;
      case 7: s.precision = 1e5; break;
      case 8: s.direction = nan; break;
      // Values the analysis refuses.
      case 9: s.interval = 0.0004; break;
      case 10: s.standard = 0; break;
      case 11: s.maxShift = 0; break;
    }
    files.push_back(s);
  }
  for (size_t k = 0; k <= files.size(); ++k) {
    SCOPED_TRACE(k);
    if (k < files.size()) {
      WriteSettings(install_ + "wzts.dat", files[k]);
    } else {
      WriteSettings(install_ + "wzts.dat", good);
      const std::string whole = ReadFile(install_ + "wzts.dat");
      std::ofstream(install_ + "wzts.dat", std::ios::binary) << whole.substr(0, 30);
    }
    CWztsDlg* dlg = Open();
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(120, dlg->m_nStandard);
    EXPECT_EQ(1.0, dlg->m_dInterval);
    EXPECT_EQ(1.0, dlg->m_dPrecision);
    EXPECT_EQ(100, dlg->m_nMaxShift);
    EXPECT_EQ(90.0, dlg->m_dDirection);
    EXPECT_EQ(1, dlg->m_bTwoWay);
    EXPECT_EQ(1, dlg->m_nLineMode);
    EXPECT_TRUE(Has(opened_, u8"文件" + install_ + u8"wzts.dat不能使用，将使用默认值")) << opened_;
    dlg->m_strSettingsFile = "other.dat";  // the next case's file stays
    ClosePositionInferenceDlg();
  }
  // A good file and a missing one: not a word.
  WriteSettings(install_ + "wzts.dat", good);
  ASSERT_NE(nullptr, Open());
  EXPECT_EQ(90, g_pPositionInferenceDlg->m_nStandard);
  EXPECT_FALSE(Has(opened_, u8"将使用默认值")) << opened_;
  g_pPositionInferenceDlg->m_strSettingsFile = "other.dat";
  ClosePositionInferenceDlg();
  std::remove((install_ + "wzts.dat").c_str());
  ASSERT_NE(nullptr, Open());
  EXPECT_FALSE(Has(opened_, u8"将使用默认值")) << opened_;
}

TEST_F(WztsTest, SettingsThatCannotBeWrittenKeepThePreviousFile) {
  WriteSettings(install_ + "wzts.dat", {90, 2.0, 3.0, 50, 45.0, 0, 0});
  const std::string before = ReadFile(install_ + "wzts.dat");
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  Run({"@dlg CWztsDlg set 584 60"});
  std::string out;
  {
    FileSizeLimit full(10);
    out = Run({"@dlg CWztsDlg close"});
  }
  EXPECT_EQ(nullptr, g_pPositionInferenceDlg);
  EXPECT_TRUE(Has(out, u8"文件" + install_ + u8"wzts.dat保存失败!")) << out;  // a failure box
  EXPECT_EQ(before, ReadFile(install_ + "wzts.dat"));
}

TEST_F(WztsTest, ErasedPicksAreDroppedBeforeTheAnalysis) {
  Site();
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  PickSite();
  ASSERT_EQ(1, dlg->m_nProposedCount);
  auto erase = [](const AcDbObjectId& id) {
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(ent, id, AcDb::kForWrite));
    ent->erase();
    ent->close();
  };
  erase(line_);
  std::string out = Run({"@dlg CWztsDlg click 601"});
  EXPECT_TRUE(Has(out, u8"现状采样线<")) << out;
  EXPECT_TRUE(Has(out, u8"现状采样线和拟建采样线至少需要选择一类!")) << out;
  EXPECT_EQ(0, dlg->m_nExistingSideCount);
  erase(proposed_);
  out = Run({"@dlg CWztsDlg click 601"});
  EXPECT_TRUE(Has(out, u8"拟建建筑物<")) << out;
  EXPECT_TRUE(Has(out, u8"已被删除，不参与分析。")) << out;
  EXPECT_TRUE(Has(out, u8"请选择拟建建筑物!")) << out;
  EXPECT_FALSE(Has(out, "save_wzts_log")) << out;
  EXPECT_EQ(0, dlg->m_proposedBuildingIds.length());
}

TEST_F(WztsTest, AProposedBlockOnAnExistingOneStopsTheAnalysis) {
  Site();
  const AcDbObjectId across = AddBox(25, 45, 35, 48, 0, 10);  // crosses the existing block
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  Pick(592, {"R", "0,46", ""});
  Pick(565, {"R", "35,46", ""});
  Pick(602, {"R", "15,39.9", "", "", ""});
  ASSERT_EQ(across, dlg->m_proposedBuildingIds[0]);
  const std::string out = Run({"@dlg CWztsDlg click 601"});
  EXPECT_TRUE(Has(out, u8"拟建建筑物与现状建筑物相交!")) << out;
  EXPECT_FALSE(Has(out, "wztsOutput")) << out;
  EXPECT_EQ(0, dlg->m_bBusy);
  EXPECT_EQ("", U(dlg->m_strForward));
}

TEST_F(WztsTest, AnAnalysisDrawsArrowsAndCopiesAndIsLogged) {
  std::string out;
  CWztsDlg* dlg = AnalyseSite(out);
  ASSERT_NE(nullptr, dlg);
  EXPECT_EQ(0, dlg->m_bBusy);
  EXPECT_FALSE(dlg->m_progress.IsWindowVisible());
  // The status-bar meter of the long runs shows the progress.
  EXPECT_TRUE(Has(out, u8"[进度] 正在分析，请稍候...")) << out;
  const std::string forward = U(dlg->m_strForward), backward = U(dlg->m_strBackward);
  EXPECT_NE(std::string::npos, forward.find(" - ")) << out;
  EXPECT_NE(std::string::npos, backward.find(" - ")) << out;
  EXPECT_GT(dlg->m_dForwardStart, 5.0);
  EXPECT_EQ(60.0, dlg->m_dForwardEnd);
  EXPECT_EQ(1, LogCount("位置推算"));
  // One arrow at the proposed block's first point, along the direction.
  std::vector<AcDbObjectId> arrows = Inserts("darrow");
  ASSERT_EQ(1u, arrows.size());
  CString layer;
  GetEntData(arrows[0], 8, layer);
  EXPECT_EQ("KD_RZ_TSFX", U(layer));
  AcGePoint3d at;
  GetEntData(arrows[0], 10, at);
  EXPECT_EQ(AcGePoint3d(10, 25, 0), at);  // the outline's first vertex
  // Copies: start (colour 6) and end (colour 1) both ways.
  AcDbObjectIdArray copies;
  GetObjIdArrOnLayer("KD_RZ_TSFX", copies, "LWPOLYLINE");
  ASSERT_EQ(4, copies.length());
  int colours[2] = {0, 0};
  for (int i = 0; i < copies.length(); ++i) {
    int c = 0;
    GetEntData(copies[i], 62, c);
    colours[c == 6 ? 0 : 1] += c == 6 || c == 1;
  }
  EXPECT_EQ(2, colours[0]);
  EXPECT_EQ(2, colours[1]);
  // Output again: one arrow; a forward range from 0 gives only its end copy.
  dlg->m_dForwardStart = 0;
  dlg->m_dForwardEnd = 12;
  dlg->m_bTwoWay = 0;
  dlg->m_dDirection = 90;
  CString before;
  GetSysVar("CLAYER", before);
  EXPECT_EQ(RTNORM, c_wztsOutput());
  arrows = Inserts("darrow");
  ASSERT_EQ(1u, arrows.size());
  double rotation = 0;
  GetEntData(arrows[0], 50, rotation);
  EXPECT_NEAR(M_PI / 2, rotation, 1e-9);  // along the direction
  EXPECT_EQ(1.0, ScaleOf(arrows[0]));
  GetObjIdArrOnLayer("KD_RZ_TSFX", copies, "LWPOLYLINE");
  ASSERT_EQ(5, copies.length());
  int c = 0;
  GetEntData(copies[4], 62, c);
  EXPECT_EQ(1, c);
  AcGePoint3dArray pts;
  GetEntPtb(copies[4], pts);
  EXPECT_NEAR(37, pts[0].y, 1e-9);  // 12 m north
  // The current layer is back.
  CString current;
  GetSysVar("CLAYER", current);
  EXPECT_EQ(U(before), U(current));
  // In a millimetre drawing the arrow is scaled by 1000.
  g_pMainDlg->m_nUnitScale = 1000;
  EXPECT_EQ(RTNORM, c_wztsOutput());
  g_pMainDlg->m_nUnitScale = 1;
  arrows = Inserts("darrow");
  ASSERT_EQ(1u, arrows.size());
  EXPECT_EQ(1000.0, ScaleOf(arrows[0]));
  const std::string saved = ::testing::TempDir() + "wzts_out.dxf";
  std::string error;
  ASSERT_TRUE(kdhost::SaveDocument(host_->Document(), saved, error)) << error;
  EXPECT_EQ("", KdDxfCheck(saved));
}

TEST_F(WztsTest, TheBreakKeyCancelsWithoutOutputOrLog) {
  Site();
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  PickSite();
  const std::string out = Run({"@dlg CWztsDlg click 601", "@break"});
  EXPECT_FALSE(Has(out, "wztsOutput")) << out;
  EXPECT_FALSE(Has(out, "save_wzts_log")) << out;
  EXPECT_EQ(0, dlg->m_bBusy);
  EXPECT_EQ("", U(dlg->m_strForward));
  EXPECT_EQ("", U(dlg->m_strBackward));
  EXPECT_TRUE(dlg->GetDlgItem(CWztsDlg::IDC_EXIT)->IsWindowVisible());
  EXPECT_EQ(0, LogCount("位置推算"));
  EXPECT_EQ(0u, Inserts("darrow").size());
}

namespace {

int Boxes(const std::string& out) {
  int n = 0;
  for (size_t at = out.find("] -> "); at != std::string::npos; at = out.find("] -> ", at + 1)) ++n;
  return n;
}

int FocusedControl() {
  CWnd* focus = CWnd::GetFocus();
  return focus != nullptr ? focus->GetDlgCtrlID() : 0;
}

}  // namespace

// 退出, the close box and Esc take every typed value; one they refuse keeps
// the window open with its edit selected after one box, wzts.dat untouched.
TEST_F(WztsTest, CloseRoutesTakeTypedValuesOrStayOpenOnARefusedOne) {
  const Settings saved{90, 2.0, 3.0, 50, 45.0, 0, 1};
  const struct {
    int control;
    const char* typed;
    const char* message;
  } refused[] = {
      {571, "", u8"请输入一个整数。"},       {571, "5.5", u8"请输入一个整数。"},
      {551, "", u8"请输入一个数字。"},       {551, "0", u8"沿线采样间隔必须大于0！"},
      {597, "0", u8"推算精度必须大于0！"},   {584, "5.5", u8"请输入一个整数。"},
      {595, "", u8"请输入一个数字。"},
      // What the analysis refuses whatever the other fields hold.
      {597, "0.0000001", u8"推算精度太小：最大平移距离不能超过推算精度的1000000倍！"},
      {571, "1441", u8"日照标准(1441分钟)不能大于一天的1440分钟！"},
  };
  for (const char* route : {"click 2", "close", "key escape"}) {
    for (const auto& r : refused) {
      SCOPED_TRACE(std::string(route) + ": " + std::to_string(r.control) + "=" + r.typed);
      WriteSettings(install_ + "wzts.dat", saved);
      const std::string before = ReadFile(install_ + "wzts.dat");
      ASSERT_NE(nullptr, Open());
      const int other = r.control == 551 ? 597 : 551;
      Run({"@dlg CWztsDlg set " + std::to_string(other) + " 2.5",
           "@dlg CWztsDlg set " + std::to_string(r.control) + " " + r.typed});
      std::string out = Run({std::string("@dlg CWztsDlg ") + route});
      EXPECT_NE(nullptr, g_pPositionInferenceDlg);
      EXPECT_TRUE(Has(out, r.message)) << out;
      EXPECT_EQ(1, Boxes(out)) << out;
      EXPECT_EQ(r.control, FocusedControl());
      EXPECT_EQ(before, ReadFile(install_ + "wzts.dat"));
      Run({"@dlg CWztsDlg set " + std::to_string(r.control) + " 7"});
      out = Run({std::string("@dlg CWztsDlg ") + route});
      EXPECT_EQ(nullptr, g_pPositionInferenceDlg) << out;
      Settings expected = saved;
      (other == 551 ? expected.interval : expected.precision) = 2.5;
      switch (r.control) {
        case 571: expected.standard = 7; break;
        case 551: expected.interval = 7; break;
        case 597: expected.precision = 7; break;
        case 584: expected.maxShift = 7; break;
        default: expected.direction = 7; break;
      }
      WriteSettings(install_ + "expected.dat", expected);
      EXPECT_EQ(ReadFile(install_ + "expected.dat"), ReadFile(install_ + "wzts.dat"));
      ClosePositionInferenceDlg();
    }
  }
}

// The drawing closing and the unload cannot stay open: every value wzts.dat
// keeps is taken, a refused one keeps its saved value, named on a line.
TEST_F(WztsTest, DrawingClosingAndUnloadSaveEveryValueTheyCanTake) {
  for (bool drawing : {true, false}) {
    SCOPED_TRACE(drawing ? "drawing closes" : "unload");
    WriteSettings(install_ + "wzts.dat", {90, 2.0, 3.0, 50, 45.0, 0, 1});
    ASSERT_NE(nullptr, Open());
    Run({"@dlg CWztsDlg set 571 100", "@dlg CWztsDlg set 551 0", "@dlg CWztsDlg set 584 ",
         "@dlg CWztsDlg set 595 30.5", "@dlg CWztsDlg check 598 1"});
    std::string out;
    if (drawing) {
      out = Run({"@new", "@doc 1", "@close"});
    } else {
      headless::BeginCapture();
      DestroyModelessWindows();
      out = headless::EndCapture();
    }
    EXPECT_EQ(nullptr, g_pPositionInferenceDlg);
    WriteSettings(install_ + "expected.dat", {100, 2.0, 3.0, 50, 30.5, 1, 1});
    EXPECT_EQ(ReadFile(install_ + "expected.dat"), ReadFile(install_ + "wzts.dat"));
    EXPECT_TRUE(Has(out, u8"沿线采样间隔(米)\"0\"未保存：沿线采样间隔必须大于0！")) << out;
    EXPECT_TRUE(Has(out, u8"最大平移距离(米)\"\"未保存：请输入一个整数。")) << out;
  }
}

// The pick buttons and 分析 start nothing while a typed value is refused.
TEST_F(WztsTest, RefusedValuesStartNoPickAndNoAnalysis) {
  ASSERT_NE(nullptr, Open());
  for (const char* button : {"592", "565", "602", "603", "567", "601"}) {
    SCOPED_TRACE(button);
    Run({"@dlg CWztsDlg set 584 5.5"});
    const std::string out = Run({std::string("@dlg CWztsDlg click ") + button});
    EXPECT_EQ(1, Boxes(out)) << out;
    EXPECT_FALSE(Has(out, u8"选择")) << out;
    EXPECT_EQ(584, FocusedControl());
    EXPECT_EQ(100, g_pPositionInferenceDlg->m_nMaxShift);
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

namespace {

long g_wzFailAt = 0;
void FailingSelectCommand() {
  g_failIn = g_wzFailAt;
  c_wztsSelect();
  g_failIn = 0;
}

// Whichever allocation of a pick fails, the window it hid itself for is
// shown again.
TEST_F(WztsTest, AFailedAllocationInAPickShowsTheWindowAgain) {
  Site();
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  acedRegCmds->addCommand("KD_WZ_TEST", "KDWZFAIL", "KDWZFAIL", ACRX_CMD_MODAL, FailingSelectCommand);
  int guarded = 0;
  for (g_wzFailAt = 1; g_wzFailAt < 1000000; g_wzFailAt = g_wzFailAt * 3 / 2 + 1) {
    dlg->m_nSelectMode = 1;
    dlg->ShowWindow(SW_HIDE);
    const std::string out = Run({"KDWZFAIL", "R", "0,46", ""});
    g_failIn = 0;
    if (!Has(out, u8"内存不足")) break;  // it ran through
    ++guarded;
    EXPECT_TRUE(dlg->IsWindowVisible()) << g_wzFailAt << "\n" << out;
    if (!dlg->IsWindowVisible()) dlg->ShowWindow(SW_SHOW);
  }
  EXPECT_GE(guarded, 2);
  acedRegCmds->removeGroup("KD_WZ_TEST");
}

// Closed by each route while memory runs short at any point, wzts.dat is as
// it was or holds every typed value; the window is gone whole with the panel
// shown, or stays whole and registered.
TEST_F(WztsTest, AClosingThatRunsShortKeepsTheSettingsFileWhole) {
  acedRegCmds->addCommand("KD_WZ_TEST", "KDWZCLOSE", "KDWZCLOSE", ACRX_CMD_MODAL, failure_points::RunRouteArmed);
  WriteSettings(install_ + "expected.dat", {100, 2.0, 3.0, 50, 30.5, 0, 1});
  failure_points::ExpectClosesWhole<CWztsDlg>(
      failure_points::CloseRoutes(g_pPositionInferenceDlg, CWztsDlg::IDC_EXIT),
      [&] {
        WriteSettings(install_ + "wzts.dat", {90, 2.0, 3.0, 50, 45.0, 0, 1});
        EXPECT_NE(nullptr, Open());
        Run({"@dlg CWztsDlg set 571 100", "@dlg CWztsDlg set 595 30.5"});
        return ReadFile(install_ + "wzts.dat");
      },
      [&](const std::string& line) { return Run({line}); }, "KDWZCLOSE", install_ + "wzts.dat",
      ReadFile(install_ + "expected.dat"), g_pPositionInferenceDlg, g_pMainDlg,
      [] { ClosePositionInferenceDlg(); });
  acedRegCmds->removeGroup("KD_WZ_TEST");
}

// Opened while memory runs short at any point, the window is made whole and
// registered, or not at all; the next opening then makes it as usual.
TEST_F(WztsTest, AnOpeningThatRunsShortMakesTheWindowWholeOrNotAtAll) {
  acedRegCmds->addCommand("KD_WZ_TEST", "KDWZOPEN", "KDWZOPEN", ACRX_CMD_MODAL, failure_points::RunRouteArmed);
  failure_points::Route() = [] { RunPanelBody(kBodyPositionInference); };
  const int failed = failure_points::Sweep(
      [] {}, [&] { return Run({"KDWZOPEN"}); },
      [&](bool, const std::string& out) {
        if (CWztsDlg* dlg = g_pPositionInferenceDlg) {
          EXPECT_TRUE(::IsWindow(dlg->m_hWnd)) << out;
          EXPECT_TRUE(IsModelessWindowRegistered(&g_pPositionInferenceDlg)) << out;
          // Its initialisation ran to the end: the edits show the settings.
          EXPECT_EQ(dlg->m_nStandard, (int)dlg->GetDlgItemInt(571)) << out;
          ClosePositionInferenceDlg();
        } else {
          EXPECT_FALSE(IsModelessWindowRegistered(&g_pPositionInferenceDlg)) << out;
        }
        ASSERT_NE(nullptr, Open()) << opened_;
        EXPECT_TRUE(g_pPositionInferenceDlg->IsWindowVisible());
        ClosePositionInferenceDlg();
      },
      // Memory told as memory, the window's own allocation too.
      [](const std::string& out) { return Has(out, u8"内存不足"); });
  EXPECT_GE(failed, 2);
  failure_points::Route() = nullptr;
  acedRegCmds->removeGroup("KD_WZ_TEST");
}

// The arrows and the log entry of an analysis are one step: wherever it runs
// short, the drawing keeps the earlier arrow without a new entry, or the new
// arrow with it.
TEST_F(WztsTest, ArrowsAndTheirLogEntryStandOrFailTogether) {
  std::string out;
  CWztsDlg* dlg = AnalyseSite(out);
  ASSERT_NE(nullptr, dlg);
  EXPECT_FALSE(Has(out, "save_wzts_log")) << out;
  ASSERT_EQ(1, LogCount("位置推算")) << out;
  ASSERT_EQ(1u, Inserts("darrow").size());
  acedRegCmds->addCommand("KD_WZ_TEST", "KDWZSTEP", "KDWZSTEP", ACRX_CMD_MODAL, failure_points::RunRouteArmed);
  failure_points::ExpectStepStandsWithItsEntry(
      [&](const std::string& line) { return Run({line}); }, "KDWZSTEP", [] { c_wztsOutput(); }, dlg->m_bLogPending,
      [] { return LogCount("位置推算"); }, [] { return Inserts("darrow")[0]; }, [] { return Inserts("darrow").size(); });
  acedRegCmds->removeGroup("KD_WZ_TEST");
}

// An analysis that runs short of memory at any point leaves the window idle:
// its buttons shown, not busy, so that it closes and runs again.
TEST_F(WztsTest, AnAnalysisThatRunsShortLeavesTheWindowIdle) {
  Site();
  CWztsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  PickSite();
  const int failed = failure_points::SweepButton(
      dlg, CWztsDlg::IDC_ANALYSE, [&](const std::vector<std::string>& lines) { return Run(lines); },
      [&](const std::string& out) {
        ASSERT_EQ(dlg, g_pPositionInferenceDlg) << out;
        EXPECT_EQ(0, dlg->m_bBusy) << out;
        EXPECT_TRUE(dlg->GetDlgItem(CWztsDlg::IDC_EXIT)->IsWindowVisible()) << out;
        EXPECT_TRUE(dlg->GetDlgItem(CWztsDlg::IDC_ANALYSE)->IsWindowEnabled()) << out;
      });
  EXPECT_LT(3, failed);
}

}  // namespace
#endif
