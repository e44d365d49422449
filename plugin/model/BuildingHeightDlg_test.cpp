#include "BuildingHeightDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildingTestSupport.h"
#include "acedhost.h"
#include "DocEvents.h"
#include "HeightLabel.h"
#include "MainDialog.h"
#include "ModelEntries.h"
#include "ModelessRegistry.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "acdocman.h"
#include "acedads.h"
#include "headless.h"

using namespace building_test;
using engine_test::AddBox;
using engine_test::AddPline;

namespace {

// A group's value; the host leaves out groups at their default 0.
double Group(const AcDbObjectId& id, short group) {
  double v = 0;
  GetEntData(id, group, v);
  return v;
}

std::string ControlText(int id) {
  CString text;
  g_pBuildingHeightDlg->GetDlgItemText(id, text);
  return std::string((const char*)text);
}

bool Highlighted(const AcDbObjectId& id) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return false;
  bool on = ent->isHighlighted();
  ent->close();
  return on;
}

class BuildingHeightDlgTest : public PanelHost {
 protected:
  void SetUp() override {
    PanelHost::SetUp();
    acedRegCmds->addCommand("KD_BH_TEST", "XGJZWG", "XGJZWG", ACRX_CMD_MODAL, XGJZWG);
    acedRegCmds->addCommand("KD_BH_TEST", "DYJZWG", "DYJZWG", ACRX_CMD_MODAL, DYJZWG);
    SetSysVar("CLAYER", "0");
  }
  void TearDown() override {
    CloseBuildingHeightDlg();
    PanelHost::TearDown();
  }
};

}  // namespace

TEST_F(BuildingHeightDlgTest, LookUpInMillimetresThenModifyUnderTheLock) {
  m_panel.m_nUnitScale = 1000;
  AcDbObjectId box = AddBox(0, 0, 20000, 10000, 1500, 18000);
  AcDbObjectId other = AddBox(30000, 0, 50000, 10000, 0, 9000);
  engine_test::MarkDrawingUnits(box);
  AcDbObjectId text;
  ASSERT_TRUE(MakeHeightLabel(box, nullptr, 18, 1.5, &text));
  SetSysVar("CLAYER", "0");

  // The look-up opens the window and shows metres; the building being
  // looked at is highlighted, the one before it no longer, none at the end.
  std::vector<std::string> seen;
  headless::RegisterVerb("kdhl", [&](const std::string&, std::string&) {
    seen.push_back(std::to_string(Highlighted(other)) + std::to_string(Highlighted(box)));
    return true;
  });
  std::string out = m_host.Run({"XGJZWG", "50000,5000", "@kdhl", "20000,5000", "@kdhl", ""});
  EXPECT_TRUE(Has(out, u8"请选择建筑物:")) << out;
  ASSERT_NE(nullptr, g_pBuildingHeightDlg);
  EXPECT_EQ(box, g_pBuildingHeightDlg->m_building);
  EXPECT_EQ("18", ControlText(CJzwHeight::IDC_HEIGHT));
  EXPECT_EQ("1.5", ControlText(CJzwHeight::IDC_BASE));
  EXPECT_EQ((std::vector<std::string>{"10", "01"}), seen);
  EXPECT_FALSE(Highlighted(box));
  // Unmarked values are metres already.
  m_host.Run({"XGJZWG", "50000,5000", ""});
  EXPECT_EQ("9000", ControlText(CJzwHeight::IDC_HEIGHT));
  m_host.Run({"XGJZWG", "20000,5000", ""});
  CString layer;
  GetSysVar("CLAYER", layer);
  EXPECT_EQ("0", std::string(layer));

  const struct {
    const char* height;
    const char* base;
    double thickness, elevation;
    const char* label;
  } cases[] = {
      {"24", "0", 24000, 0, "24.000"},
      {"24", "3", 24000, 3000, "24.000(3.000)"},
      // Any height a building definition takes (600 m was the limit once).
      {"700", "3", 700000, 3000, "700.000(3.000)"},
      {"12.5", "0", 12500, 0, "12.500"},
  };
  AcAp::DocLockMode lockBefore = acDocManager->curDocument()->myLockMode();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    AcGePoint3d before;
    GetEntData(text, 10, before);
    out = m_host.Run({std::string("@dlg CJzwHeight set 245 ") + c.height,
                      std::string("@dlg CJzwHeight set 212 ") + c.base, "@dlg CJzwHeight click 244"});
    EXPECT_EQ(c.thickness, Group(box, 39));
    EXPECT_EQ(c.elevation, Group(box, 38));
    EXPECT_EQ(c.label, std::string(TextOf(text)));
    EXPECT_FALSE(Has(out, "@dlg")) << out;
    // Texts are rewritten in place.
    AcGePoint3d after;
    GetEntData(text, 10, after);
    EXPECT_TRUE(before.isEqualTo(after));
    // The lock is released again.
    EXPECT_EQ(lockBefore, acDocManager->curDocument()->myLockMode());
  }
}

TEST_F(BuildingHeightDlgTest, ModifyNeedsABuildingOnTheBuildingLayer) {
  // Anything with a thickness can be looked up; only buildings are changed.
  AcDbObjectId plain = AddBox(0, 0, 20, 10, 1, 6, "0");
  std::string out = m_host.Run({"XGJZWG", "20,5", "", "@dlg CJzwHeight set 245 9",
                                "@dlg CJzwHeight click 244"});
  EXPECT_TRUE(Has(out, u8"实体还未定义，请先定义为建筑物！")) << out;
  EXPECT_EQ(6, Group(plain, 39));
  EXPECT_EQ(1, Group(plain, 38));

  // An entity without thickness is no building: told and asked again (a
  // refused line), and the window keeps its building.
  engine_test::AddRegion({{100, 0, 0}, {120, 0, 0}, {120, 10, 0}}, "0");
  const int refused = kdhost::RefusedLines();
  out = m_host.Run({"XGJZWG", "120,5", ""});
  EXPECT_TRUE(Has(out, u8"未选中指定实体，请重选!")) << out;
  size_t first = out.find(u8"请选择建筑物:");
  ASSERT_NE(std::string::npos, first) << out;
  EXPECT_NE(std::string::npos, out.find(u8"请选择建筑物:", first + 1)) << out;
  EXPECT_EQ(refused + 1, kdhost::RefusedLines()) << out;
  EXPECT_EQ(plain, g_pBuildingHeightDlg->m_building);

  // The held building erased: the button does nothing.
  AcDbObjectIdArray gone;
  gone.append(plain);
  EraseSs(gone);
  out = m_host.Run("@dlg CJzwHeight click 244");
  EXPECT_FALSE(Has(out, u8"实体还未定义")) << out;
}

TEST_F(BuildingHeightDlgTest, DefineOpensTheWindowWithZeroValues) {
  AcDbObjectId fresh = AddBox(0, 0, 20, 10, 2, 5, "0");
  AcDbObjectId unlabelled = AddBox(30, 0, 50, 10, 1, 4, "KD_RZ_LK");
  AcDbObjectId point = AddPline({{70, 5}, {70, 5}, {70, 5}}, true, 0, 3, "0");
  AcDbObjectId window = AddBox(80, 0, 90, 10, 0, 3, "KD_RZ_WINGRP");
  SetSysVar("CLAYER", "0");
  std::string out = m_host.Run({"DYJZWG", "-10,-10", "100,30", ""});
  EXPECT_TRUE(Has(out, u8"选择要定义的建筑物:")) << out;
  ASSERT_NE(nullptr, g_pBuildingHeightDlg);
  // The outline of a single point passes.
  EXPECT_TRUE(Has(out, u8"已成功定义 3 个建筑物高度!")) << out;
  for (const AcDbObjectId& id : {fresh, unlabelled, point}) {
    EXPECT_EQ(0, Group(id, 39));
    EXPECT_EQ(0, Group(id, 38));
    CString mark, layer;
    EXPECT_TRUE(GetXdata(id, "KDENTVER", 10001, 1000, mark));
    GetEntData(id, 8, layer);
    EXPECT_EQ("KD_RZ_LK", std::string(layer));
  }
  EXPECT_EQ(3, Group(window, 39));  // window groups are never selected
  // Only the outline that was not a building yet is labelled.
  AcDbObjectIdArray texts = OnLayer("KD_RZ_JZBG", "TEXT");
  ASSERT_EQ(1, texts.length());
  EXPECT_TRUE(LabelBelongsTo(texts[0], BuildingHandleText(fresh)));
  EXPECT_EQ("0.000", std::string(TextOf(texts[0])));
  CString layer;
  GetSysVar("CLAYER", layer);
  EXPECT_EQ("0", std::string(layer));
  EXPECT_EQ(1, GetSysVar("CMDECHO"));
}

TEST_F(BuildingHeightDlgTest, DefineButtonUsesTheWindowsValuesAndUpdatesLabels) {
  m_panel.m_nUnitScale = 1000;
  AcDbObjectId labelled = AddBox(0, 0, 20000, 10000, 0, 9000);
  engine_test::MarkDrawingUnits(labelled);
  AcDbObjectId text;
  ASSERT_TRUE(MakeHeightLabel(labelled, nullptr, 9, 0, &text));
  AcDbObjectId fresh = AddBox(30000, 0, 50000, 10000, 0, 0, "0");
  SetSysVar("CLAYER", "0");
  ASSERT_TRUE(OpenBuildingHeightDlg());
  std::string out = m_host.Run({"@dlg CJzwHeight set 245 12", "@dlg CJzwHeight set 212 3",
                                "@dlg CJzwHeight click 246", "-1000,-1000", "60000,20000", ""});
  EXPECT_TRUE(Has(out, u8"已成功定义 2 个建筑物高度!")) << out;
  for (const AcDbObjectId& id : {labelled, fresh}) {
    EXPECT_EQ(12000, Group(id, 39));
    EXPECT_EQ(3000, Group(id, 38));
  }
  EXPECT_EQ("12.000(3.000)", std::string(TextOf(text)));
  AcGePoint3d p;
  GetEntData(text, 10, p);
  EXPECT_EQ(3000, p.z);
  AcDbObjectIdArray texts = OnLayer("KD_RZ_JZBG", "TEXT");
  ASSERT_EQ(2, texts.length());
  EXPECT_EQ("12.000(3.000)", std::string(TextOf(texts[1])));
  EXPECT_TRUE(LabelBelongsTo(texts[1], BuildingHandleText(fresh)));
}

// An outline whose extended data has no room for the unit mark keeps its
// values: written in millimetres without the mark, they would read a thousand
// times too high. The outline is named and counted as not defined.
TEST_F(BuildingHeightDlgTest, DefineWritesNoValuesWithoutTheUnitMark) {
  m_panel.m_nUnitScale = 1000;
  AcDbObjectId full = AddBox(0, 0, 20000, 10000, 0, 0, "0");
  // 17 bytes of the application and its key: 16360 more leave no room for
  // the mark's 25.
  ASSERT_TRUE(SetXdata(full, "KDFULL", 10001, 1000, std::string(16360, 'x').c_str()));
  char handle[32] = "";
  full.handle().getIntoAsciiBuffer(handle, sizeof handle);
  SetSysVar("CLAYER", "0");
  ASSERT_TRUE(OpenBuildingHeightDlg());
  std::string out = m_host.Run({"@dlg CJzwHeight set 245 12", "@dlg CJzwHeight set 212 3",
                                "@dlg CJzwHeight click 246", "-1000,-1000", "30000,20000", ""});
  EXPECT_TRUE(Has(out, std::string(u8"建筑物<") + handle + u8">的单位标记数据有误，未写入！")) << out;
  EXPECT_TRUE(Has(out, u8"有 1 个建筑物高度没定义成功!")) << out;
  EXPECT_EQ(0, Group(full, 39));
  EXPECT_EQ(0, Group(full, 38));
}

TEST_F(BuildingHeightDlgTest, DefineStopsAtOverlapsAndCrossings) {
  const struct {
    std::vector<AcGePoint2d> pts;
    const char* message;
  } cases[] = {
      {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, u8"建筑物可能有自交情况，无法定义建筑物！"},
      {{{0, 0}, {10, 0}, {5, 0}, {5, 5}}, u8"定义建筑物出错，可能是图形出现重合线！"},
  };
  for (const auto& c : cases) {
    AcDbObjectId pl = AddPline(c.pts, true, 0, 0, "0");
    std::string out = m_host.Run({"DYJZWG", "-20,-20", "30,30", ""});
    EXPECT_TRUE(Has(out, c.message)) << out;
    EXPECT_FALSE(Has(out, u8"已成功定义")) << out;
    EXPECT_EQ(0, OnLayer("KD_RZ_LK").length());
    EXPECT_EQ(1, GetSysVar("CMDECHO"));
    AcDbObjectIdArray gone;
    gone.append(pl);
    EraseSs(gone);
  }
}

TEST_F(BuildingHeightDlgTest, OneWindowClosedByItsButtonsDocumentsAndUnload) {
  const char* closers[] = {"@dlg CJzwHeight click 2", "@dlg CJzwHeight close", "doc", "unload"};
  for (const char* closer : closers) {
    SCOPED_TRACE(closer);
    EXPECT_EQ(RTNORM, c_gjzg());
    CJzwHeight* dlg = g_pBuildingHeightDlg;
    ASSERT_NE(nullptr, dlg);
    EXPECT_TRUE(dlg->IsWindowVisible());
    CString caption;
    dlg->GetWindowText(caption);
    EXPECT_EQ(u8"建筑物高", headless::GbkToUtf8((const char*)caption));
    EXPECT_EQ(dlg->m_hIcon, (HICON)dlg->SendMessage(WM_GETICON, 1, 0));
    // Hidden or minimised, c:gjzg brings the same window back.
    dlg->ShowWindow(SW_HIDE);
    EXPECT_EQ(RTNORM, c_gjzg());
    EXPECT_EQ(dlg, g_pBuildingHeightDlg);
    EXPECT_TRUE(dlg->IsWindowVisible());
    dlg->ShowWindow(SW_MINIMIZE);
    c_gjzg();
    EXPECT_FALSE(dlg->IsIconic());

    // A value refused: the window's own ways out say so, naming the field,
    // and keep the window open with the edit selected; the reactor and the
    // unload close without a word (the window keeps nothing).
    dlg->SetDlgItemText(CJzwHeight::IDC_HEIGHT, "abc");
    bool own = closer[0] == '@';
    headless::BeginCapture();
    if (std::string(closer) == "doc")
      OnDocumentCreated(acDocManager->curDocument());
    else if (std::string(closer) == "unload")
      DestroyModelessWindows();
    std::string out = headless::EndCapture();
    if (own) {
      out = m_host.Run(std::string(closer));
      ASSERT_EQ(dlg, g_pBuildingHeightDlg) << out;
      EXPECT_EQ(CJzwHeight::IDC_HEIGHT, CWnd::GetFocus()->GetDlgCtrlID());
      // 700 m (beyond the old 600) is a height the window takes.
      out += m_host.Run(std::vector<std::string>{"@dlg CJzwHeight set 245 700", closer});
    }
    EXPECT_EQ(own, Has(out, u8"建筑高度: 请输入一个在 0 和 10000000 之间的数字。")) << out;
    EXPECT_EQ(nullptr, g_pBuildingHeightDlg);
    EXPECT_FALSE(IsModelessWindowRegistered(&g_pBuildingHeightDlg));
    EXPECT_EQ(nullptr, DocWindow(kDocWndBuildingHeight));
    EXPECT_TRUE(CloseBuildingHeightDlg());
  }
}

// While a value is refused the buttons that use the values act on nothing:
// "修改" changes no building and "定义" starts no definition; told once each,
// naming the field.
TEST_F(BuildingHeightDlgTest, ARefusedValueModifiesAndDefinesNothing) {
  AcDbObjectId box = AddBox(0, 0, 20, 10, 0, 9);
  m_host.Run({"XGJZWG", "20,5", ""});
  ASSERT_NE(nullptr, g_pBuildingHeightDlg);
  const struct {
    int id;
    const char* text;
    const char* message;
  } cases[] = {{CJzwHeight::IDC_HEIGHT, "", u8"建筑高度: 请输入一个在 0 和 10000000 之间的数字。"},
               {CJzwHeight::IDC_HEIGHT, ".", u8"建筑高度: 请输入一个在 0 和 10000000 之间的数字。"},
               {CJzwHeight::IDC_BASE, "", u8"架空高度: 请输入一个在 0 和 10000000 之间的数字。"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    m_host.Run(std::vector<std::string>{"@dlg CJzwHeight set 245 12", "@dlg CJzwHeight set 212 3"});
    std::string out = m_host.Run(std::vector<std::string>{
        "@dlg CJzwHeight set " + std::to_string(c.id) + " \"" + c.text + "\"", "@dlg CJzwHeight click 244",
        "@dlg CJzwHeight click 246"});
    EXPECT_EQ(9, Group(box, 39)) << out;
    EXPECT_EQ(0, Group(box, 38)) << out;
    EXPECT_FALSE(Has(out, u8"选择要定义的建筑物")) << out;
    size_t first = out.find(c.message);
    ASSERT_NE(std::string::npos, first) << out;
    EXPECT_NE(std::string::npos, out.find(c.message, first + 1)) << out;
    EXPECT_EQ(c.id, CWnd::GetFocus()->GetDlgCtrlID());
  }
}

TEST_F(BuildingHeightDlgTest, FailedCreationLeavesNoWindow) {
  headless::BeginCapture();
  EXPECT_FALSE(OpenBuildingHeightDlg(9999));
  std::string out = headless::EndCapture();
  EXPECT_TRUE(Has(out, u8"不能创建对话框.")) << out;
  EXPECT_EQ(nullptr, g_pBuildingHeightDlg);
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pBuildingHeightDlg));
}

TEST_F(BuildingHeightDlgTest, KeepFocusAnswersThePreviousStateAndReadsValuesOutside) {
  ASSERT_TRUE(OpenBuildingHeightDlg());
  CJzwHeight* dlg = g_pBuildingHeightDlg;
  CRect r;
  dlg->GetWindowRect(&r);
  dlg->SetDlgItemText(CJzwHeight::IDC_HEIGHT, "7");
  const struct {
    bool inside;
    LRESULT answer;
    double height;
  } steps[] = {{false, 1, 7}, {false, 0, 7}, {true, 0, 7}, {true, 1, 7}};
  for (const auto& s : steps) {
    if (s.inside)
      SetCursorPos(r.CenterPoint().x, r.CenterPoint().y);
    else
      SetCursorPos(r.right + 50, r.bottom + 50);
    EXPECT_EQ(s.answer, dlg->SendMessage(WM_HOST_KEEPFOCUS, 0, 0));
    EXPECT_EQ(s.height, dlg->m_dHeight);
  }
}

TEST_F(BuildingHeightDlgTest, TheWindowBelongsToTheDrawingOfItsBuilding) {
  m_host.Run("@new");
  AcDbObjectId second = AddBox(0, 0, 20, 10, 0, 9);
  m_host.Run("@doc 1");
  AcDbObjectId first = AddBox(0, 0, 20, 10, 0, 6);
  m_host.Run({"XGJZWG", "20,5", ""});
  ASSERT_NE(nullptr, g_pBuildingHeightDlg);
  // In the other drawing "修改" would change the first drawing's building.
  std::string out = m_host.Run({"@doc 2", "@dlg CJzwHeight set 245 12", "@dlg CJzwHeight click 244"});
  EXPECT_TRUE(Has(out, u8"”属于图形")) << out;
  EXPECT_EQ(6, Group(first, 39));
  EXPECT_EQ(9, Group(second, 39));
  // A building picked there: the window follows it.
  m_host.Run({"XGJZWG", "20,5", "", "@dlg CJzwHeight set 245 12", "@dlg CJzwHeight click 244"});
  EXPECT_EQ(12, Group(second, 39));
  out = m_host.Run(std::vector<std::string>{"@doc 1", "@dlg CJzwHeight click 244"});
  EXPECT_TRUE(Has(out, u8"”属于图形")) << out;
  EXPECT_EQ(6, Group(first, 39));
  // The first drawing closes: the window stays; then with its own drawing it goes.
  m_host.Run("@close");
  ASSERT_NE(nullptr, g_pBuildingHeightDlg);
  m_host.Run("@close");
  EXPECT_EQ(nullptr, g_pBuildingHeightDlg);
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pBuildingHeightDlg));
}

namespace {
size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}
}  // namespace

// Opened on one drawing, the window refuses every event while another is
// current, with the box naming its drawing: its buttons (the ones that type
// commands too), typing into its edits, Enter; its ways out pass. The
// building keeps its height and the other drawing gets nothing.
TEST_F(BuildingHeightDlgTest, AnotherDrawingCurrentRefusesEveryEventButClosing) {
  AcDbObjectId box = AddBox(0, 0, 20, 10, 0, 18);
  m_host.Run({"XGJZWG", "20,5", ""});
  ASSERT_NE(nullptr, g_pBuildingHeightDlg);
  const std::string box1 = u8"窗口“建筑物高”属于图形" +
                           headless::GbkToUtf8(acDocManager->curDocument()->docTitle()) +
                           u8",请切换到该图形后再操作!";
  m_host.Run("@new");
  AcDbDatabase* other = acDocManager->curDocument()->database();
  struct Case {
    std::vector<std::string> lines;
    size_t boxes;
  } cases[] = {
      {{"@dlg CJzwHeight click 244"}, 1},         // modify
      {{"@dlg CJzwHeight click 243", ""}, 1},     // look up
      {{"@dlg CJzwHeight click 246", ""}, 1},     // define
      {{"@dlg CJzwHeight click 247", ""}, 1},     // label
      {{"@dlg CJzwHeight type 245 25"}, 2},       // each key typed
      {{"@dlg CJzwHeight key enter 212"}, 1},     // Enter
      {{"@timer"}, 0},
  };
  for (const Case& c : cases) {
    const std::string out = m_host.Run(c.lines);
    EXPECT_EQ(c.boxes, CountOf(out, box1)) << c.lines[0] << "\n" << out;
    ASSERT_NE(nullptr, g_pBuildingHeightDlg) << c.lines[0];
  }
  EXPECT_EQ(18, Group(box, 39));
  // The other drawing, still current, holds nothing.
  ASSERT_EQ(other, acDocManager->curDocument()->database());
  ads_name all;
  EXPECT_NE(RTNORM, acedSSGet("X", nullptr, nullptr, nullptr, all));
  // Closing passes (its values are only read).
  const std::string out = m_host.Run("@dlg CJzwHeight key escape");
  EXPECT_EQ(0u, CountOf(out, box1)) << out;
  EXPECT_EQ(nullptr, g_pBuildingHeightDlg);
  EXPECT_EQ(18, Group(box, 39));
}
