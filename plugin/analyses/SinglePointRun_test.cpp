// The single-point run end to end in the host: the panel's c:spfx, the
// obstruction selection, picks, markers, number texts, rows and the log.
#include "KdDirs.h"
#include "SinglePointRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "AnalysesEntries.h"
#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "DictStorage.h"
#include "LitIntervals.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "AnalysesTestSupport.h"
#include "PanelTestSupport.h"
#include "SinglePointDlg.h"
#include "TestDrawing.h"
#include "TimeText.h"
#include "acdocman.h"
#include "acedads.h"
#include "acedhost.h"
#include "acutads.h"
#include "dbapserv.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"
#include "DxfCheck.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
}  // namespace
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;
namespace {

// c:spfx with its g_armAt-th allocation failing.
long g_armAt = 0;
int ArmedSpfx() {
  g_failIn = g_armAt;
  return c_spfx();
}
const TestLispFn kFns[] = {{"c:spfx", c_spfx}, {"ptanalyse", ptanalyse}, {"c:armedspfx", ArmedSpfx}};
#else
const TestLispFn kFns[] = {{"c:spfx", c_spfx}, {"ptanalyse", ptanalyse}};
#endif

AcRx::AppRetCode TestEntry(AcRx::AppMsgCode msg, void*) { return ServeLispTable(kFns, msg); }

// The block drawing as shipped.
std::string ShippedBlock() { return KdSourceDir() + "/install/sptamber.dxf"; }

struct Drawn {
  AcDbObjectId id;
  AcGePoint3d position;
  double scale = 0, height = 0;
  CString text, layer, block;
};

// Entities of a type on the result layer, in drawing order.
std::vector<Drawn> OnResultLayer(const char* type) {
  std::vector<Drawn> out;
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer(kSinglePointLayer, ids, type);
  for (int i = 0; i < ids.length(); ++i) {
    Drawn d;
    d.id = ids[i];
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    if (AcDbBlockReference* ref = AcDbBlockReference::cast(ent)) {
      d.position = ref->position();
      d.scale = ref->scaleFactors().sx;
      AcDbBlockTableRecord* rec = nullptr;
      if (acdbOpenObject(rec, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
        const char* name = nullptr;
        rec->getName(name);
        d.block = name;
        rec->close();
      }
    } else if (AcDbText* text = AcDbText::cast(ent)) {
      d.position = text->alignmentPoint();
      d.height = text->height();
      d.text = text->textStringConst();
    }
    ent->close();
    out.push_back(d);
  }
  return out;
}

std::string Key(const AcDbObjectId& id, const char* app, int key) {
  CString value;
  GetXdata(id, app, key, 1000, value);
  return U(value);
}

// What the engine gives a point against the box: "h:mm(hh:mm - hh:mm ...)"
// and "h:mm(hh:mm - hh:mm)".
struct Expected {
  std::string cumulative, longest;
  int total = 0;
};

Expected EngineResult(const AcDbObjectId& box, const AcGePoint3d& pt) {
  CAnalysisParams params;
  EXPECT_TRUE(GetAnalysisParams(params));
  CSolarStepArray steps;
  EXPECT_TRUE(BuildSolarStepTable(params, steps));
  CBuildingRecord record;
  EXPECT_TRUE(record.ReadFromEntity(box));
  CSamplePoint sample;
  sample.m_pt = pt;
  for (INT_PTR i = 0; i < steps.GetSize(); ++i)
    if (record.IsPointShaded(pt, steps[i])) sample.m_shadedMinutes.Add((int)(steps[i].m_dMinute + 0.5));
  EXPECT_TRUE(ComputeLitIntervals(params, steps, sample));
  auto clock = [](int m) {
    CString s;
    s.Format("%02d:%02d", m / 60, m % 60);
    return std::string((LPCSTR)s);
  };
  Expected e;
  e.total = sample.m_nTotalLit;
  e.cumulative = U(FormatMinutes(sample.m_nTotalLit));
  if (sample.m_nTotalLit >= 1) {
    std::string list;
    for (INT_PTR i = 0; i < sample.m_litIntervals.GetSize(); ++i)
      list += (list.empty() ? "" : " ") + clock(sample.m_litIntervals[i].m_nStart) + " - " +
              clock(sample.m_litIntervals[i].m_nEnd);
    e.cumulative += "(" + list + ")";
  }
  e.longest = U(FormatMinutes(sample.m_nLongestLit));
  if (sample.m_nLongestLit >= 1)
    e.longest += "(" + clock(sample.m_longest.m_nStart) + " - " + clock(sample.m_longest.m_nEnd) + ")";
  return e;
}

class SinglePointRunTest : public PanelHostTest {
 protected:
  SinglePointRunTest() : PanelHostTest("sprun") {
    clear_install_ = true;
    open_panel_ = false;  // the test application loads first
  }
  void PrepareInstall() override { ASSERT_EQ(0, system(("cp " + ShippedBlock() + " " + install_).c_str())); }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kdhost::LoadApplication("sptest", TestEntry));
    headless::BeginCapture();
    ASSERT_TRUE(CreateMainDialog());
    headless::EndCapture();
    SetDayPeriod(g_pMainDlg);
  }
  void TearDown() override {
    CloseSinglePointDlg();
    PanelHostTest::TearDown();
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  AcDbDatabase* Db() { return acdbHostApplicationServices()->workingDatabase(); }
  int LogEntries() {
    int n = 0;
    return GetDictInt(headless::Utf8ToGbk(u8"单点分析").c_str(), "NO_Number", &n, Db()) ? n : 0;
  }
  std::string Row(int row, int col) { return U(g_pSinglePointDlg->m_list.GetItemText(row, col)); }
};

TEST_F(SinglePointRunTest, FirstRunMarksNumbersAndLogsAPointLikeTheEngine) {
  AcDbObjectId box = AddBox(-10, -30, 10, -20, 0, 100);
  SetSysVar("clayer", "0");
  SetSysVar("USERI1", 40);  // no marker yet: numbering starts at 1 all the same
  std::string out = Run({"spfx", "ALL", "", "0,0", ""});
  EXPECT_NE(std::string::npos, out.find(u8"回车退出 / 请选择遮挡建筑物及屋顶:")) << out;
  EXPECT_NE(std::string::npos, out.find(u8"回退U / 动态开关D / 指定测试点:")) << out;
  ASSERT_NE(nullptr, g_pSinglePointDlg) << out;
  CSinglePointDlg* dlg = g_pSinglePointDlg;
  Expected want = EngineResult(box, AcGePoint3d(0, 0, 1.35));
  EXPECT_LT(0, want.total);

  ASSERT_EQ(1, dlg->m_list.GetItemCount());
  EXPECT_EQ("1", Row(0, 0));
  EXPECT_EQ(want.cumulative, Row(0, 1));
  EXPECT_EQ(want.longest, Row(0, 2));
  EXPECT_EQ("1.35", Row(0, 3));
  ASSERT_EQ(1, dlg->m_rows.GetSize());
  EXPECT_EQ(1, dlg->m_rows[0].m_nNumber);
  EXPECT_EQ(1, dlg->m_obstructionIds.length());

  std::vector<Drawn> markers = OnResultLayer("INSERT");
  ASSERT_EQ(1u, markers.size());
  EXPECT_EQ(dlg->m_rows[0].m_idMarker, markers[0].id);
  EXPECT_EQ("sptamber", std::string((LPCSTR)markers[0].block));
  EXPECT_TRUE(markers[0].position.isEqualTo(AcGePoint3d(0, 0, 1.35))) << markers[0].position.z;
  EXPECT_DOUBLE_EQ(2.0, markers[0].scale);
  const AcDbObjectId& m = markers[0].id;
  EXPECT_EQ(want.cumulative, Key(m, kSinglePointApp, 10001));
  EXPECT_EQ(want.longest, Key(m, kSinglePointApp, 10002));
  EXPECT_EQ(std::to_string(480 - want.total), Key(m, kSinglePointApp, 10003));
  EXPECT_EQ("8:00", Key(m, kSinglePointApp, 10004));
  EXPECT_EQ("8:00", Key(m, kSinglePointApp, 10005));
  EXPECT_EQ("16:00", Key(m, kSinglePointApp, 10006));
  EXPECT_EQ("BeiJingTime", Key(m, kSinglePointApp, 10007));
  int number = 0;
  EXPECT_TRUE(GetXdata(m, kSinglePointApp, 10701, 1070, number));
  EXPECT_EQ(1, number);

  std::vector<Drawn> texts = OnResultLayer("TEXT");
  ASSERT_EQ(1u, texts.size());
  EXPECT_EQ(dlg->m_rows[0].m_idText, texts[0].id);
  EXPECT_EQ("1", std::string((LPCSTR)texts[0].text));
  EXPECT_TRUE(texts[0].position.isEqualTo(AcGePoint3d(0, 0, 1.35)));
  EXPECT_DOUBLE_EQ(1.5, texts[0].height);
  EXPECT_EQ("1", Key(texts[0].id, kSinglePointNumberApp, 10001));

  EXPECT_EQ(1, GetSysVar("USERI1"));
  CString layer;
  GetSysVar("clayer", layer);
  EXPECT_EQ("0", std::string((LPCSTR)layer));
  EXPECT_EQ(1, GetSysVar("CMDECHO"));
  EXPECT_EQ(1, LogEntries());
  EXPECT_EQ(0, dlg->m_bPicking);
  EXPECT_TRUE(dlg->GetDlgItem(CSinglePointDlg::IDC_PICK)->IsWindowEnabled());
  EXPECT_FALSE(IsSinglePointRunActive());
  EXPECT_FALSE(g_pMainDlg->IsWindowVisible());

  // The markers, texts and their data save clean.
  std::string path = ::testing::TempDir() + "kd_single_point.dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(host_->Document(), path, error)) << error;
  EXPECT_EQ("", KdDxfCheck(path));

  // "选点" again: the same obstructions, no selection prompt, numbers go on;
  // an undone number is not given again.
  out = Run({"@dlg CSinglePointDlg click 1", "5,5", "1,1", "U", "2,2", ""});
  EXPECT_EQ(std::string::npos, out.find(u8"请选择遮挡建筑物及屋顶")) << out;
  ASSERT_EQ(3, dlg->m_list.GetItemCount()) << out;
  EXPECT_EQ("4", Row(0, 0));
  EXPECT_EQ("2", Row(1, 0));
  EXPECT_EQ("1", Row(2, 0));
  EXPECT_EQ(EngineResult(box, AcGePoint3d(2, 2, 1.35)).cumulative, Row(0, 1));
  EXPECT_EQ(4, GetSysVar("USERI1"));
  EXPECT_EQ(3u, OnResultLayer("INSERT").size());
  EXPECT_EQ(2, LogEntries());
  EXPECT_EQ(0, dlg->m_bPicking);

  // Closed and opened again: the selection prompt comes back; the drawing's
  // markers continue the numbering from USERI1.
  Run({"@dlg CSinglePointDlg click 2"});
  ASSERT_EQ(nullptr, g_pSinglePointDlg);
  SetSysVar("USERI1", 7);
  out = Run({"spfx", "ALL", "", "3,3", ""});
  EXPECT_NE(std::string::npos, out.find(u8"请选择遮挡建筑物及屋顶")) << out;
  ASSERT_NE(nullptr, g_pSinglePointDlg);
  EXPECT_EQ("8", Row(0, 0));
}

// A number beyond the 16 bits its marker holds it in: the text shows it but
// carries no number record, and the run names it.
TEST_F(SinglePointRunTest, NumberBeyondSixteenBitsIsNamedNotWritten) {
  AddBox(-10, -30, 10, -20, 0, 100);
  std::string out = Run({"spfx", "ALL", "", "0,0", ""});
  ASSERT_NE(nullptr, g_pSinglePointDlg) << out;
  Run({"@dlg CSinglePointDlg click 2"});
  SetSysVar("USERI1", 32767);
  out = Run({"spfx", "ALL", "", "3,3", ""});
  std::vector<Drawn> texts = OnResultLayer("TEXT");
  ASSERT_EQ(2u, texts.size()) << out;
  EXPECT_EQ("32768", std::string((LPCSTR)texts[1].text));
  CString number;
  EXPECT_FALSE(GetXdata(texts[1].id, kSinglePointNumberApp, 10001, 1000, number)) << (LPCSTR)number;
  EXPECT_NE(std::string::npos, out.find(u8"的编号32768有误，未写入！")) << out;
  EXPECT_EQ("1", Key(texts[0].id, kSinglePointNumberApp, 10001));
}

// In a millimetre drawing the marker is scaled 2000 and the number text is
// 1500 high; both stand 1.35 above the plane and the point is evaluated at
// 1350.
TEST_F(SinglePointRunTest, MillimetreDrawing) {
  g_pMainDlg->m_nUnitScale = 1000;
  AcDbObjectId box = AddBox(-10000, -30000, 10000, -20000, 0, 100000);
  MarkDrawingUnits(box);
  std::string out = Run({"spfx", "ALL", "", "0,0", ""});
  ASSERT_NE(nullptr, g_pSinglePointDlg) << out;
  std::vector<Drawn> markers = OnResultLayer("INSERT");
  ASSERT_EQ(1u, markers.size());
  EXPECT_DOUBLE_EQ(2000.0, markers[0].scale);
  EXPECT_TRUE(markers[0].position.isEqualTo(AcGePoint3d(0, 0, 1.35)));
  std::vector<Drawn> texts = OnResultLayer("TEXT");
  ASSERT_EQ(1u, texts.size());
  EXPECT_DOUBLE_EQ(1500.0, texts[0].height);
  EXPECT_TRUE(texts[0].position.isEqualTo(AcGePoint3d(0, 0, 1.35)));
  EXPECT_EQ(EngineResult(box, AcGePoint3d(0, 0, 1350)).cumulative, Row(0, 1));
}

// The safety margin raises the shown durations; key 10003 counts the unlit
// minutes from the shown total.
TEST_F(SinglePointRunTest, SafetyMarginInTextsAndUnlitMinutes) {
  AcDbObjectId box = AddBox(-10, -30, 10, -20, 0, 100);
  std::string out = Run({"spfx", "ALL", "", ""});
  ASSERT_NE(nullptr, g_pSinglePointDlg) << out;
  out = Run({"@dlg CSinglePointDlg check 495 1", "@dlg CSinglePointDlg set 496 30",
             "@dlg CSinglePointDlg click 1", "0,0", ""});
  ASSERT_EQ(1, g_pSinglePointDlg->m_list.GetItemCount()) << out;
  Expected plain = EngineResult(box, AcGePoint3d(0, 0, 1.35));
  std::string shown = U(FormatMinutes(plain.total + 30));
  EXPECT_EQ(shown, Row(0, 1).substr(0, shown.size()));
  EXPECT_EQ(plain.cumulative.substr(plain.cumulative.find('(')), Row(0, 1).substr(shown.size()));
  std::vector<Drawn> markers = OnResultLayer("INSERT");
  ASSERT_EQ(1u, markers.size());
  EXPECT_EQ(std::to_string(480 - plain.total - 30), Key(markers[0].id, kSinglePointApp, 10003));
}

TEST_F(SinglePointRunTest, EndsWithoutPointsOrBlock) {
  AddBox(-10, -30, 10, -20, 0, 100);
  SetSysVar("clayer", "0");
  // Esc at the first pick: one log entry, no marker. Closing is refused
  // while the pick waits.
  std::string out = Run({"spfx", "ALL", "", "@dlg CSinglePointDlg click 2", "^C"});
  ASSERT_NE(nullptr, g_pSinglePointDlg) << out;
  EXPECT_EQ(0, g_pSinglePointDlg->m_list.GetItemCount());
  EXPECT_TRUE(OnResultLayer("INSERT").empty());
  EXPECT_EQ(1, LogEntries());

  // "绘表" during a pick ends it (the run logs and ends) and types the table
  // command.
  out = Run({"@dlg CSinglePointDlg click 1", "@dlg CSinglePointDlg click 4"});
  EXPECT_NE(std::string::npos, out.find("hrzb")) << out;
  EXPECT_EQ(2, LogEntries());
  EXPECT_EQ(0, g_pSinglePointDlg->m_bPicking);

  // Without the block file: the message, the window ready for "选点", no
  // log entry.
  std::remove((install_ + "sptamber.dxf").c_str());
  out = Run({"@dlg CSinglePointDlg click 1"});
  EXPECT_NE(std::string::npos, out.find(u8"所需要的块文件不存在!\n" + install_ + "sptamber.dwg")) << out;
  ASSERT_NE(nullptr, g_pSinglePointDlg);
  EXPECT_EQ(0, g_pSinglePointDlg->m_bPicking);
  EXPECT_TRUE(g_pSinglePointDlg->GetDlgItem(CSinglePointDlg::IDC_PICK)->IsWindowEnabled());
  EXPECT_EQ(2, LogEntries());
  CString layer;
  GetSysVar("clayer", layer);
  EXPECT_EQ("0", std::string((LPCSTR)layer));
}

// "选点" while the panel's guard refuses: no run starts, and the window can
// still be closed.
TEST_F(SinglePointRunTest, RefusedGuardLeavesTheWindowClosable) {
  AddBox(-10, -30, 10, -20, 0, 100);
  std::string out = Run({"spfx", "ALL", "", ""});
  ASSERT_NE(nullptr, g_pSinglePointDlg) << out;
  g_pMainDlg->m_timeStart = COleDateTime(1899, 12, 30, 15, 0, 0);
  g_pMainDlg->m_timeEnd = COleDateTime(1899, 12, 30, 9, 0, 0);
  g_pMainDlg->UpdateData(FALSE);
  out = Run({"@dlg CSinglePointDlg click 1"});
  EXPECT_NE(std::string::npos, out.find(u8"开始时间应小于结束时间!")) << out;
  EXPECT_EQ(1, LogEntries()) << out;
  ASSERT_NE(nullptr, g_pSinglePointDlg);
  Run({"@dlg CSinglePointDlg click 2"});
  EXPECT_EQ(nullptr, g_pSinglePointDlg);
}

TEST_F(SinglePointRunTest, NothingSelectedShowsThePanelAgain) {
  AddBox(-10, -30, 10, -20, 0, 100);
  std::string out = Run({"spfx", ""});
  EXPECT_EQ(nullptr, g_pSinglePointDlg) << out;
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  EXPECT_EQ(0, LogEntries());
  // Called without the panel's guards and without a panel: the parameters
  // cannot be built.
  DestroyMainDialog();
  headless::BeginCapture();
  EXPECT_EQ(RTNORM, ptanalyse());
  EXPECT_NE(std::string::npos, headless::EndCapture().find(u8"设置基础参数出错!"));
}

// The test height emptied while the run picks: the next pick names the field
// and the picking stops; no point is analysed at 0 m. A run started on an
// empty height does not start; a usable one typed later is the one used.
TEST_F(SinglePointRunTest, UnusableTestHeightIsNamedAndStopsTheRun) {
  AddBox(-10, -30, 10, -20, 0, 100);
  const std::string refused = u8"测试点高应在0到8848米之间,请重新输入!";
  std::string out = Run({"spfx", "ALL", "", "0,0", "@dlg CSinglePointDlg set 278 \"\"", "5,5"});
  ASSERT_NE(nullptr, g_pSinglePointDlg) << out;
  CSinglePointDlg* dlg = g_pSinglePointDlg;
  EXPECT_NE(std::string::npos, out.find(refused)) << out;
  ASSERT_EQ(1, dlg->m_list.GetItemCount()) << out;
  EXPECT_EQ("1.35", Row(0, 3));
  EXPECT_EQ(1u, OnResultLayer("INSERT").size());
  EXPECT_EQ(1, LogEntries());
  EXPECT_EQ(0, dlg->m_bPicking);
  EXPECT_EQ(dlg->GetDlgItem(CSinglePointDlg::IDC_HEIGHT), CWnd::GetFocus());

  out = Run({"@dlg CSinglePointDlg click 1"});
  EXPECT_NE(std::string::npos, out.find(refused)) << out;
  EXPECT_EQ(std::string::npos, out.find(u8"指定测试点")) << out;
  EXPECT_EQ(1, LogEntries());
  EXPECT_EQ(0, dlg->m_bPicking);
  EXPECT_TRUE(dlg->GetDlgItem(CSinglePointDlg::IDC_PICK)->IsWindowEnabled());

  out = Run({"@dlg CSinglePointDlg set 278 2.5", "@dlg CSinglePointDlg click 1", "1,1", ""});
  ASSERT_EQ(2, dlg->m_list.GetItemCount()) << out;
  EXPECT_EQ("2.5", Row(0, 3));
  std::vector<Drawn> markers = OnResultLayer("INSERT");
  ASSERT_EQ(2u, markers.size());
  EXPECT_DOUBLE_EQ(2.5, markers[1].position.z);
  EXPECT_EQ(2, LogEntries());
}

// The host's keep-focus question takes the window's values without a word:
// an emptied safety-minutes edit keeps its last good value and shows no box
// however often the host asks; the height typed is taken. The route that
// uses the values (选点) tells the refusal.
TEST_F(SinglePointRunTest, KeepFocusQuestionTakesValuesWithoutABox) {
  AddBox(-10, -30, 10, -20, 0, 100);
  std::string out = Run({"spfx", "ALL", "", ""});
  ASSERT_NE(nullptr, g_pSinglePointDlg) << out;
  CSinglePointDlg* dlg = g_pSinglePointDlg;
  Run({"@dlg CSinglePointDlg check 495 1", "@dlg CSinglePointDlg set 496 20"});
  dlg->UpdateData(TRUE);
  ASSERT_EQ(20, dlg->m_nSafetyMinutes);
  Run({"@dlg CSinglePointDlg set 496 \"\"", "@dlg CSinglePointDlg set 278 3.5", "@mouse 3000,3000"});
  headless::BeginCapture();
  for (int i = 0; i < 3; ++i) dlg->SendMessage(WM_HOST_KEEPFOCUS);
  EXPECT_EQ("", headless::EndCapture());
  EXPECT_EQ(20, dlg->m_nSafetyMinutes);
  EXPECT_EQ("3.5", std::string((LPCSTR)dlg->m_strTestHeight));

  out = Run({"@dlg CSinglePointDlg click 1"});
  EXPECT_NE(std::string::npos, out.find(u8"安全值: 请输入一个在 -1440 和 1440 之间的整数。")) << out;
}

// A run typed right after the margin's edit, and each pick, take the margin
// the window shows: a whole number of minutes within a day either way; any
// other text is told once and no point is analysed. With the box cleared the
// edit's text is not used.
TEST_F(SinglePointRunTest, RunsTakeTheSafetyMarginTheWindowShows) {
  AcDbObjectId box = AddBox(-10, -30, 10, -20, 0, 100);
  std::string out = Run({"spfx", "ALL", "", ""});
  ASSERT_NE(nullptr, g_pSinglePointDlg) << out;
  CSinglePointDlg* dlg = g_pSinglePointDlg;
  const int plain = EngineResult(box, AcGePoint3d(0, 0, 1.35)).total;
  const char kRefused[] = u8"安全值: 请输入一个在 -1440 和 1440 之间的整数。";
  struct Case {
    const char* shown;
    int check;
    int margin;  // the minutes added; -1 when the text is refused
  } cases[] = {
      {"30", 1, 30},          {"+30", 1, 30},          {" -30 ", 1, -30},     {"1440", 1, 1440},
      {"-1440", 1, -1440},    {"1441", 1, -1},         {"-1441", 1, -1},      {"2147483647", 1, -1},
      {"-2147483648", 1, -1}, {"99999999999999999999", 1, -1}, {"", 1, -1}, {"1e1", 1, -1},
      {"3.0", 1, -1},         {"1 0", 1, -1},          {"2147483647", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.shown + "\" ticked " + std::to_string(c.check));
    Run({std::string("@dlg CSinglePointDlg check 495 ") + (c.check ? "1" : "0")});
    dlg->SetDlgItemText(CSinglePointDlg::IDC_SAFETY_MINUTES, c.shown);
    const int rows = dlg->m_list.GetItemCount();
    out = Run({"spfx", "0,0", ""});
    size_t told = 0;
    for (size_t at = out.find(kRefused); at != std::string::npos; at = out.find(kRefused, at + 1)) ++told;
    if (c.margin == -1) {
      EXPECT_EQ(1u, told) << out;
      EXPECT_EQ(rows, dlg->m_list.GetItemCount()) << out;
      continue;
    }
    EXPECT_EQ(0u, told) << out;
    ASSERT_EQ(rows + 1, dlg->m_list.GetItemCount()) << out;
    const std::string shown = U(FormatMinutes(std::max(0, plain + c.margin)));
    EXPECT_EQ(shown, Row(0, 1).substr(0, shown.size())) << out;
  }
}

TEST(SinglePointTexts, UnlitMinutes) {
  EXPECT_EQ(215, UnlitMinutes(480, "4:25"));
  EXPECT_EQ(0, UnlitMinutes(480, "8:00"));
  EXPECT_EQ(480, UnlitMinutes(480, "0:00"));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A run that runs short of memory at any point: a window it made goes with it
// (no rows of an undone run are left to export) and the panel is shown again;
// a window it found stays, ready for "选点".
TEST_F(SinglePointRunTest, AFailedRunTakesTheWindowItMade) {
  AddBox(-10, -30, 10, -20, 0, 100);
  ASSERT_TRUE(g_pMainDlg->IsWindowVisible());
  int failed = 0;
  for (long n = 1;; n = n * 3 / 2 + 1) {
    g_armAt = n;
    std::string out = Run({"armedspfx", "ALL", "", "0,0", ""});
    g_failIn = 0;
    if (out.find(u8"内存不足") == std::string::npos) {
      ASSERT_NE(nullptr, g_pSinglePointDlg) << n << "\n" << out;
      break;
    }
    ++failed;
    EXPECT_EQ(nullptr, g_pSinglePointDlg) << n << "\n" << out;
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible()) << n << "\n" << out;
    if (g_pSinglePointDlg != nullptr) Run({"@dlg CSinglePointDlg click 2"});
  }
  EXPECT_LT(10, failed);
  CSinglePointDlg* dlg = g_pSinglePointDlg;
  for (long n : {1L, 50L, 300L}) {
    g_armAt = n;
    std::string out = Run({"armedspfx", "5,5", ""});
    g_failIn = 0;
    EXPECT_NE(std::string::npos, out.find(u8"内存不足")) << n << "\n" << out;
    ASSERT_EQ(dlg, g_pSinglePointDlg) << n << "\n" << out;
    EXPECT_EQ(0, dlg->m_bPicking) << n;
    EXPECT_TRUE(dlg->GetDlgItem(CSinglePointDlg::IDC_PICK)->IsWindowEnabled()) << n;
  }
}
#endif

}  // namespace
