#include "WindowDefine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FileSizeLimitTesting.h"
#include "GeomHelpers.h"
#include "TextSpec.h"
#include "WindowTestSupport.h"
#include "ModelessRegistry.h"
#include "headless.h"
#include "acedhost.h"
#include "kdhostfailures.h"

using namespace window_test;
using building_test::Has;
using building_test::OnLayer;
using building_test::TextOf;
using engine_test::AddEntity;

namespace {

std::vector<unsigned char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::string ControlText(int id) {
  CString text;
  g_pWinDefineDlg->GetDlgItemText(id, text);
  return std::string((const char*)text);
}

class WindowDefineTest : public WindowHost {};

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(WindowDefineFile, LayoutAndShortFiles) {
  std::string path = ::testing::TempDir() + "defwindow_test.dat";
  CWindowDefineParams p;
  p.m_dFloorHeight = 3.3;
  p.m_nFloorCount = 12;
  p.m_dSillHeight = 0.6;
  p.m_dWindowWidth = 2.0;
  p.m_dHeightDiff = 0.3;
  p.m_dWindowHeight = 1.5;
  ASSERT_TRUE(WriteDefWindowFile(path.c_str(), p));

  // 44 bytes, no header: double, int32, then four doubles, little-endian.
  std::vector<unsigned char> bytes = FileBytes(path);
  ASSERT_EQ(44u, bytes.size());
  auto real = [&](size_t at) {
    double v;
    std::memcpy(&v, &bytes[at], 8);
    return v;
  };
  EXPECT_EQ(3.3, real(0));
  EXPECT_EQ(std::vector<unsigned char>({12, 0, 0, 0}),
            std::vector<unsigned char>(bytes.begin() + 8, bytes.begin() + 12));
  EXPECT_EQ(0.6, real(12));
  EXPECT_EQ(2.0, real(20));
  EXPECT_EQ(0.3, real(28));
  EXPECT_EQ(1.5, real(36));

  CWindowDefineParams back;
  back.m_nFloorCount = 0;
  ASSERT_TRUE(ReadDefWindowFile(path.c_str(), back));
  EXPECT_EQ(12, back.m_nFloorCount);
  EXPECT_EQ(1.5, back.m_dWindowHeight);

  // A cut file or no file leaves the values as they were.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), 40);
  CWindowDefineParams untouched;
  headless::BeginCapture();
  EXPECT_FALSE(ReadDefWindowFile(path.c_str(), untouched));
  EXPECT_NE("", headless::EndCapture());  // named
  headless::BeginCapture();
  EXPECT_FALSE(ReadDefWindowFile((path + ".missing").c_str(), untouched));
  EXPECT_EQ("", headless::EndCapture());  // missing: silent
  EXPECT_EQ(7, untouched.m_nFloorCount);
  EXPECT_EQ(3.0, untouched.m_dFloorHeight);
  EXPECT_EQ(1.8, untouched.m_dWindowHeight);

  // A value out of range leaves them as they were too.
  struct Bad {
    const char* what;
    void (*spoil)(CWindowDefineParams&);
  } bad[] = {
      {"2000000000 floors", [](CWindowDefineParams& q) { q.m_nFloorCount = 2000000000; }},
      {"no floor", [](CWindowDefineParams& q) { q.m_nFloorCount = 0; }},
      {"floor height inf", [](CWindowDefineParams& q) { q.m_dFloorHeight = INFINITY; }},
      {"sill NaN", [](CWindowDefineParams& q) { q.m_dSillHeight = std::nan(""); }},
      {"width below 0", [](CWindowDefineParams& q) { q.m_dWindowWidth = -0.5; }},
      {"difference 1e73", [](CWindowDefineParams& q) { q.m_dHeightDiff = 1e73; }},
      {"window height 1001", [](CWindowDefineParams& q) { q.m_dWindowHeight = 1001; }},
      // What "定义" refuses (the floor rule) is not kept either.
      {"floor height 3.0005", [](CWindowDefineParams& q) { q.m_dFloorHeight = 3.0005; }},
      {"width 0.01", [](CWindowDefineParams& q) { q.m_dWindowWidth = 0.01; }},
  };
  for (const Bad& b : bad) {
    CWindowDefineParams spoilt = p;
    b.spoil(spoilt);
    // The writer refuses what its reader would; the file made by hand.
    EXPECT_FALSE(WriteDefWindowFile(path.c_str(), spoilt)) << b.what;
    std::ofstream(path, std::ios::binary) << kDefWindowCodec.format(spoilt);
    CWindowDefineParams kept;
    headless::BeginCapture();
    EXPECT_FALSE(ReadDefWindowFile(path.c_str(), kept)) << b.what;
    EXPECT_EQ(headless::GbkToUtf8("\n文件") + path + headless::GbkToUtf8("不能使用，将使用默认值\n"), headless::EndCapture())
        << b.what;
    EXPECT_EQ(7, kept.m_nFloorCount) << b.what;
    EXPECT_EQ(3.0, kept.m_dFloorHeight) << b.what;
  }
}

TEST(WindowDefineAngles, LabelsNeverReadUpsideDown) {
  struct Case {
    double deg, want;
  } cases[] = {{0, 0}, {90, 90}, {120, 120}, {120.5, 300.5}, {200, 20},
               {270, 90}, {299.9, 119.9}, {300, 300}, {359, 359}};
  for (const Case& c : cases)
    EXPECT_NEAR(c.want, UprightLabelAngle(c.deg * kPi / 180) * 180 / kPi, 1e-9) << c.deg;
}

TEST_F(WindowDefineTest, DialogDefaultsNumberAndSettingsCarryOver) {
  AddGroup(41, 100);
  AddGroup(3, 110);
  ASSERT_TRUE(OpenWinDefineDlg());
  // No settings file: the defaults; the number edit proposes the largest + 1.
  EXPECT_EQ("7", ControlText(CWinDefineDlg::IDC_FLOOR_COUNT));
  EXPECT_EQ(3.0, g_pWinDefineDlg->m_dFloorHeight);
  EXPECT_EQ(0.45, g_pWinDefineDlg->m_dHeightDiff);
  EXPECT_EQ(0.9, g_pWinDefineDlg->m_dSillHeight);
  EXPECT_EQ(1.5, g_pWinDefineDlg->m_dWindowWidth);
  EXPECT_EQ(1.8, g_pWinDefineDlg->m_dWindowHeight);
  EXPECT_EQ(42, g_pWinDefineDlg->GetWindowNumber());

  // Typed values reach the file when the dialog closes with "退出".
  std::string out = m_host.Run({"@dlg CWinDefineDlg set 212 9", "@dlg CWinDefineDlg set 214 1.2",
                                "@dlg CWinDefineDlg click IDCANCEL"});
  EXPECT_EQ(nullptr, g_pWinDefineDlg) << out;
  CWindowDefineParams saved;
  ASSERT_TRUE(ReadDefWindowFile(SettingsFile().c_str(), saved));
  EXPECT_EQ(9, saved.m_nFloorCount);
  EXPECT_EQ(1.2, saved.m_dSillHeight);

  ASSERT_TRUE(OpenWinDefineDlg());
  EXPECT_EQ(9, g_pWinDefineDlg->m_nFloorCount);
  EXPECT_EQ("9", ControlText(CWinDefineDlg::IDC_FLOOR_COUNT));

  // A full disk: the previous file stays whole and the failure is told.
  const std::vector<unsigned char> before = FileBytes(SettingsFile());
  {
    FileSizeLimit full(8);
    out = m_host.Run(std::vector<std::string>{"@dlg CWinDefineDlg set 212 4", "@dlg CWinDefineDlg click IDCANCEL"});
  }
  EXPECT_EQ(nullptr, g_pWinDefineDlg);
  EXPECT_EQ(before, FileBytes(SettingsFile()));
  EXPECT_TRUE(Has(out, u8"defwindow.dat保存失败!")) << out;
  ASSERT_TRUE(OpenWinDefineDlg());

  // "定义" types WINDEFINE, which asks for the building; Enter ends it.
  out = m_host.Run(std::vector<std::string>{"@dlg CWinDefineDlg click 3", ""});
  EXPECT_TRUE(Has(out, u8"选择窗户所在的建筑物:")) << out;
  // Enter in an edit neither closes the dialog nor starts a command.
  out = m_host.Run(std::vector<std::string>{"@dlg CWinDefineDlg key enter 212"});
  EXPECT_NE(nullptr, g_pWinDefineDlg);
  EXPECT_FALSE(Has(out, u8"选择窗户所在的建筑物:")) << out;
}

TEST_F(WindowDefineTest, ObjectsOfEachKindBecomeGroupsThatReadBackTheirFacing) {
  struct Case {
    const char* what;
    AcDbEntity* (*make)();
    const char* pick;
    const char* angle;
    AcGePoint3d at;
  } cases[] = {
      {"line", [] { return (AcDbEntity*)new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0)); },
       "1,0", "90", AcGePoint3d(2, 0, 0)},
      {"circle", [] { return (AcDbEntity*)new AcDbCircle(AcGePoint3d(5, 5, 0), AcGeVector3d::kZAxis, 1); },
       "6,5", "270", AcGePoint3d(5, 5, 0)},
      {"polyline",
       [] {
         AcDbPolyline* pl = new AcDbPolyline;
         AcGePoint2d pts[] = {{10, 0}, {14, 0}, {14, 2}, {10, 2}};
         for (unsigned i = 0; i < 4; ++i) pl->addVertexAt(i, pts[i]);
         pl->setClosed(true);
         return (AcDbEntity*)pl;
       },
       "12,0", "200", AcGePoint3d(12, 1, 0)},
      {"arc", [] { return (AcDbEntity*)new AcDbArc(AcGePoint3d(20, 0, 0), 2, 0, kPi); }, "22,0", "0",
       AcGePoint3d(20, 1, 0)},
  };
  AddGroup(41, 100);
  for (const Case& c : cases) AddEntity(c.make(), "WIN");

  int n = 42;
  for (const Case& c : cases) {
    std::string out = m_host.Run({"DEFINEWIN", c.pick, c.angle});
    EXPECT_TRUE(Has(out, u8"输入窗户的角度:")) << c.what << out;
    std::vector<CWindowGroup> groups = Groups();
    ASSERT_EQ(size_t(n - 40), groups.size()) << c.what << out;
    const CWindowGroup& g = groups.back();
    double facing = std::atof(c.angle) * kPi / 180;
    EXPECT_EQ(n, g.m_nNumber) << c.what;
    EXPECT_EQ(7, g.m_nFloorCount);
    EXPECT_EQ(1.8, g.m_dWindowHeight);
    // Written with the facing typed, read back with it from the block.
    EXPECT_NEAR(facing, NormalizeAngle(g.m_dAngle), 1e-9) << c.what;
    EXPECT_TRUE(g.m_ptInsert.isEqualTo(c.at)) << c.what;
    AcDbBlockReference* ref = OpenBlock(g.m_idBlock);
    ASSERT_NE(nullptr, ref);
    EXPECT_DOUBLE_EQ(1.5, ref->scaleFactors().sx);
    EXPECT_DOUBLE_EQ(1.0, ref->scaleFactors().sy);
    EXPECT_NEAR(NormalizeAngle(facing + kPi / 2), ref->rotation(), 1e-9) << c.what;
    ref->close();

    // The label: "C<n>", 1.9 along the facing, 1.8 high, colour 7, upright.
    AcDbObjectIdArray labels = Labels();
    ASSERT_EQ(n - 41, labels.length());
    AcDbObjectId label = labels[labels.length() - 1];
    EXPECT_STREQ(CString("C") + std::to_string(n).c_str(), TextOf(label));
    AcDbText* text = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(text, label, AcDb::kForRead));
    EXPECT_TRUE(text->alignmentPoint().isEqualTo(Polar(c.at, facing, 1.9), AcGeTol()));
    EXPECT_DOUBLE_EQ(1.8, text->height());
    double want = UprightLabelAngle(NormalizeAngle(facing - kPi / 2));
    EXPECT_NEAR(want, text->rotation(), 1e-9) << c.what;
    EXPECT_EQ(7, text->colorIndex());
    text->close();
    ++n;
  }
  // 90 degrees: label along x; 270 degrees: the half turn brings it to 0.
  AcDbObjectIdArray labels = Labels();
  double r[2] = {0, 0};  // rotation 0 leaves out group 50
  for (int i = 0; i < 2; ++i) GetEntData(labels[i], 50, r[i]);
  EXPECT_NEAR(0, r[0], 1e-9);
  EXPECT_NEAR(0, r[1], 1e-9);
}

TEST_F(WindowDefineTest, RefusedObjectsAndAngles) {
  AddEntity(new AcDbPoint(AcGePoint3d(0, 0, 0)), "WIN");
  AddEntity(new AcDbLine(AcGePoint3d(10, 0, 0), AcGePoint3d(14, 0, 0)), "WIN");
  const int refused = kdhost::RefusedLines();
  const size_t failures = kdhost::FailuresTold().size();
  std::string out = m_host.Run(std::vector<std::string>{"DEFINEWIN", "0,0"});
  EXPECT_TRUE(Has(out, u8"选择的实体有误,不能进行转换!")) << out;
  // The same kind chosen by class ends the run: a refusal, no failure.
  out += m_host.Run(std::vector<std::string>{"DEFINEWIN", "D", "0,0", "ALL", ""});
  EXPECT_TRUE(Has(out, u8"程序出错退出")) << out;
  EXPECT_EQ(refused + 2, kdhost::RefusedLines()) << out;
  EXPECT_EQ(failures, kdhost::FailuresTold().size()) << out;
  // Escape at the angle prompt makes nothing.
  out += m_host.Run({"DEFINEWIN", "12,0", "^C"});
  EXPECT_TRUE(Groups().empty()) << out;
  EXPECT_EQ(0, Labels().length());
  EXPECT_NE(nullptr, g_pWinDefineDlg);  // the dialog stays open
}

TEST_F(WindowDefineTest, ClassSelectionTakesTheSampleKindAndLayerOnly) {
  for (int i = 0; i < 3; ++i)
    AddEntity(new AcDbLine(AcGePoint3d(i * 10, 0, 0), AcGePoint3d(i * 10 + 2, 0, 0)), "WIN");
  AddEntity(new AcDbLine(AcGePoint3d(0, 20, 0), AcGePoint3d(2, 20, 0)), "OTHER");
  AddEntity(new AcDbCircle(AcGePoint3d(40, 0, 0), AcGeVector3d::kZAxis, 1), "WIN");
  std::string out = m_host.Run({"DEFINEWIN", "D", "1,0", "ALL", "", "0", "90", "180"});
  EXPECT_TRUE(Has(out, u8"该类图形为WIN层的LINE,请选择编辑范围:")) << out;
  std::vector<CWindowGroup> groups = Groups();
  ASSERT_EQ(3u, groups.size()) << out;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(i + 1, groups[i].m_nNumber);
    EXPECT_NEAR(i * kPi / 2, NormalizeAngle(groups[i].m_dAngle), 1e-9);
    EXPECT_TRUE(groups[i].m_ptInsert.isEqualTo(AcGePoint3d(i * 10 + 1, 0, 0)));
  }
}

TEST_F(WindowDefineTest, ClassSelectionOfInsertsKeepsToTheSampleBlock) {
  // Inserts of one block on one layer: the other block's insert is left out.
  CString metres = CString("kdwinm=") + m_dir.c_str() + "kdwinm.dwg";
  CString millimetres = CString("kdwinmm=") + m_dir.c_str() + "kdwinmm.dwg";
  AcDbObjectId ids[3];
  ASSERT_TRUE(InsertWindowBlock(metres, AcGePoint3d(50, 0, 0), 1, 0, ids[0]));
  ASSERT_TRUE(InsertWindowBlock(metres, AcGePoint3d(60, 0, 0), 1, 0, ids[1]));
  ASSERT_TRUE(InsertWindowBlock(millimetres, AcGePoint3d(70, 0, 0), 0.001, 0, ids[2]));
  for (const AcDbObjectId& id : ids) SetLayer(id, "WIN");
  std::string out = m_host.Run({"DEFINEWIN", "D", "50.5,0", "ALL", "", "90", "90"});
  std::vector<CWindowGroup> groups = Groups();
  ASSERT_EQ(2u, groups.size()) << out;
  EXPECT_TRUE(groups[1].m_ptInsert.isEqualTo(AcGePoint3d(60, 0, 0)));
}

TEST_F(WindowDefineTest, MillimetreDrawingUsesTheMillimetreBlock) {
  m_panel.m_nUnitScale = 1000;
  AddEntity(new AcDbCircle(AcGePoint3d(5000, 5000, 0), AcGeVector3d::kZAxis, 500), "WIN");
  std::string out = m_host.Run({"DEFINEWIN", "5500,5000", "90"});
  std::vector<CWindowGroup> groups = Groups();
  ASSERT_EQ(1u, groups.size()) << out;
  AcDbBlockReference* ref = OpenBlock(groups[0].m_idBlock);
  ASSERT_NE(nullptr, ref);
  AcDbBlockTableRecord* rec = nullptr;
  const char* name = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(rec, ref->blockTableRecord(), AcDb::kForRead));
  rec->getName(name);
  EXPECT_STREQ("kdwinmm", name);
  rec->close();
  EXPECT_DOUBLE_EQ(1.5, ref->scaleFactors().sx);
  ref->close();
  AcDbText* text = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(text, Labels()[0], AcDb::kForRead));
  EXPECT_DOUBLE_EQ(1800, text->height());
  EXPECT_TRUE(text->alignmentPoint().isEqualTo(AcGePoint3d(5000, 6900, 0), AcGeTol()));
  text->close();
}

TEST_F(WindowDefineTest, KeepFocusCommitsTypedValuesWhenTheCursorLeaves) {
  ASSERT_TRUE(OpenWinDefineDlg());
  CWinDefineDlg* dlg = g_pWinDefineDlg;
  CRect r;
  dlg->GetWindowRect(&r);
  dlg->SetDlgItemText(CWinDefineDlg::IDC_FLOOR_COUNT, "11");
  SetCursorPos(r.CenterPoint().x, r.CenterPoint().y);
  EXPECT_EQ(1, dlg->SendMessage(WM_HOST_KEEPFOCUS, 0, 0));
  EXPECT_EQ(7, dlg->m_nFloorCount);  // inside: nothing committed
  SetCursorPos(r.right + 50, r.bottom + 50);
  EXPECT_EQ(1, dlg->SendMessage(WM_HOST_KEEPFOCUS, 0, 0));
  EXPECT_EQ(11, dlg->m_nFloorCount);
  EXPECT_EQ(0, dlg->SendMessage(WM_HOST_KEEPFOCUS, 0, 0));
  // Values a window group's record would not keep are not taken, without a
  // word (the route that uses them tells), the last good ones kept and the
  // edit's text left as typed.
  const struct {
    int id;
    const char* text;
  } refused[] = {{CWinDefineDlg::IDC_FLOOR_COUNT, "1001"}, {CWinDefineDlg::IDC_FLOOR_HEIGHT, "1000.5"},
                 {CWinDefineDlg::IDC_WINDOW_WIDTH, "5000"}};
  for (const auto& c : refused) {
    SetCursorPos(r.CenterPoint().x, r.CenterPoint().y);
    dlg->SendMessage(WM_HOST_KEEPFOCUS, 0, 0);
    dlg->SetDlgItemText(c.id, c.text);
    SetCursorPos(r.right + 50, r.bottom + 50);
    headless::BeginCapture();
    dlg->SendMessage(WM_HOST_KEEPFOCUS, 0, 0);
    const std::string out = headless::EndCapture();
    EXPECT_FALSE(Has(out, u8"之间的")) << c.text << out;
    EXPECT_EQ(c.text, ControlText(c.id));
    EXPECT_EQ(11, dlg->m_nFloorCount) << c.text;
    EXPECT_EQ(3.0, dlg->m_dFloorHeight) << c.text;
    EXPECT_EQ(1.5, dlg->m_dWindowWidth) << c.text;
    dlg->SetDlgItemText(c.id, c.id == CWinDefineDlg::IDC_FLOOR_COUNT ? "11" : c.id == CWinDefineDlg::IDC_FLOOR_HEIGHT ? "3" : "1.5");
  }
}

TEST_F(WindowDefineTest, MissingBlockFileTagsNothing) {
  std::remove((m_dir + "kdwinm.dxf").c_str());
  AcDbObjectId line = AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0)), "WIN");
  std::string out = m_host.Run({"DEFINEWIN", "1,0", "90"});
  EXPECT_TRUE(Has(out, u8"不能插入窗户图块")) << out;
  CString layer, header;
  GetEntData(line, 8, layer);
  EXPECT_STREQ("WIN", layer);  // the picked object is not taken for the block
  EXPECT_FALSE(GetXdata(line, "KD_TAMBERWIN", 10000, 1000, header));
  EXPECT_TRUE(Groups().empty());
  EXPECT_EQ(0, Labels().length());
}

// Keys typed into the width edit are the width kept: the edit is never shown
// again while it is typed (1.5 became 51 when it was).
TEST_F(WindowDefineTest, TypedWidthIsTheWidthTaken) {
  ASSERT_TRUE(OpenWinDefineDlg());
  const struct {
    const char* typed;
    double taken;
  } cases[] = {{"1.5", 1.5}, {"1.05", 1.05}, {"2.", 2}, {"0.125", 0.125}, {"1000", 1000},
               {"1000.001", 1000}};  // refused: the last good value stays
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string out = m_host.Run(std::string("@dlg CWinDefineDlg set 215 ") + c.typed);
    EXPECT_FALSE(Has(out, "@dlg")) << out;
    EXPECT_EQ(c.typed, ControlText(CWinDefineDlg::IDC_WINDOW_WIDTH));
    EXPECT_EQ(c.taken, g_pWinDefineDlg->m_dWindowWidth);
  }
  // Key by key, the caret stays where the keys left it.
  m_host.Run({"@dlg CWinDefineDlg set 215 3", "@dlg CWinDefineDlg type 215 1", "@dlg CWinDefineDlg key end",
              "@dlg CWinDefineDlg type 215 .05"});
  EXPECT_EQ("1.05", ControlText(CWinDefineDlg::IDC_WINDOW_WIDTH));
  EXPECT_EQ(1.05, g_pWinDefineDlg->m_dWindowWidth);
  EXPECT_TRUE(CloseWinDefineDlg());
  CWindowDefineParams saved;
  ASSERT_TRUE(ReadDefWindowFile(SettingsFile().c_str(), saved));
  EXPECT_EQ(1.05, saved.m_dWindowWidth);
}

// A value refused at 退出 or the close box keeps the window open with its edit
// selected, told once naming the field, nothing written; no valid value typed
// before it is lost, and "定义" starts nothing meanwhile.
TEST_F(WindowDefineTest, ARefusedValueKeepsTheWindowOpenAndLosesNoOtherValue) {
  const struct {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {CWinDefineDlg::IDC_FLOOR_COUNT, "0", u8"层数: 请输入一个在 1 和 1000 之间的整数。"},
      {CWinDefineDlg::IDC_FLOOR_COUNT, "1001", u8"层数: 请输入一个在 1 和 1000 之间的整数。"},
      {CWinDefineDlg::IDC_FLOOR_COUNT, "abc", u8"层数: 请输入一个在 1 和 1000 之间的整数。"},
      {CWinDefineDlg::IDC_FLOOR_COUNT, "\"\"", u8"层数: 请输入一个在 1 和 1000 之间的整数。"},
      {CWinDefineDlg::IDC_FLOOR_COUNT, "5.5", u8"层数: 请输入一个在 1 和 1000 之间的整数。"},
      {CWinDefineDlg::IDC_FLOOR_HEIGHT, "-1", u8"层高: 请输入一个在 0 和 1000 之间的数字。"},
      {CWinDefineDlg::IDC_FLOOR_HEIGHT, "1000.001", u8"层高: 请输入一个在 0 和 1000 之间的数字。"},
      {CWinDefineDlg::IDC_HEIGHT_DIFF, "\"\"", u8"室内外高差: 请输入一个在 0 和 1000 之间的数字。"},
      {CWinDefineDlg::IDC_SILL_HEIGHT, "nan", u8"窗台高: 请输入一个在 0 和 1000 之间的数字。"},
      {CWinDefineDlg::IDC_WINDOW_WIDTH, "inf", u8"窗宽: 请输入一个在 0 和 1000 之间的数字。"},
      {CWinDefineDlg::IDC_WINDOW_WIDTH, "1e308", u8"窗宽: 请输入一个在 0 和 1000 之间的数字。"},
      {CWinDefineDlg::IDC_WINDOW_HEIGHT, "\"\"", u8"窗高: 请输入一个在 0 和 1000 之间的数字。"},
  };
  for (const char* closer : {"@dlg CWinDefineDlg close", "@dlg CWinDefineDlg click IDCANCEL"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(closer) + " " + std::to_string(c.id) + " " + c.text);
      std::remove(SettingsFile().c_str());
      ASSERT_TRUE(OpenWinDefineDlg());
      // A valid value typed before the refused one.
      const int other = c.id == CWinDefineDlg::IDC_FLOOR_HEIGHT ? CWinDefineDlg::IDC_SILL_HEIGHT
                                                                : CWinDefineDlg::IDC_FLOOR_HEIGHT;
      std::string out = m_host.Run({"@dlg CWinDefineDlg set " + std::to_string(other) + " 2.5",
                                    "@dlg CWinDefineDlg set " + std::to_string(c.id) + " " + c.text,
                                    "@dlg CWinDefineDlg click 3", closer});
      ASSERT_NE(nullptr, g_pWinDefineDlg) << out;
      EXPECT_FALSE(Has(out, u8"选择窗户所在的建筑物")) << out;  // 定义 started nothing
      // Told once for 定义 and once for the close, and no other box.
      EXPECT_EQ(2, Count(out, c.message)) << out;
      EXPECT_EQ(2, Count(out, u8"请输入")) << out;
      EXPECT_FALSE(std::ifstream(SettingsFile()).good());
      CWnd* focus = CWnd::GetFocus();
      ASSERT_NE(nullptr, focus);
      EXPECT_EQ(c.id, focus->GetDlgCtrlID());
      // Put right, the close saves the value typed before.
      out = m_host.Run({"@dlg CWinDefineDlg set " + std::to_string(c.id) + " 7", closer});
      EXPECT_EQ(nullptr, g_pWinDefineDlg) << out;
      CWindowDefineParams saved;
      ASSERT_TRUE(ReadDefWindowFile(SettingsFile().c_str(), saved));
      EXPECT_EQ(2.5, other == CWinDefineDlg::IDC_FLOOR_HEIGHT ? saved.m_dFloorHeight : saved.m_dSillHeight);
    }
  }
}

// 定义 takes a floor height and a window width by the rule of a window
// group's floor (the one 同层修改 and the lay-out use): a floor of 0 or a
// window 1 cm wide is told once, its edit selected, and starts nothing; the
// close still keeps it (the file takes it).
TEST_F(WindowDefineTest, DefiningRefusesAFloorValueNoGroupFloorTakes) {
  const struct {
    int id;
    const char* text;
    const char* message;
  } cases[] = {{CWinDefineDlg::IDC_FLOOR_HEIGHT, "0", u8"层高必须为大于零的实数!"},
               {CWinDefineDlg::IDC_WINDOW_WIDTH, "0.01", u8"窗宽必须为大于等于 0.02 的实数!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(OpenWinDefineDlg());
    std::string out = m_host.Run({"@dlg CWinDefineDlg set " + std::to_string(c.id) + " " + c.text,
                                  "@dlg CWinDefineDlg click 3"});
    EXPECT_FALSE(Has(out, u8"选择窗户所在的建筑物")) << out;
    EXPECT_EQ(1, Count(out, c.message)) << out;
    CWnd* focus = CWnd::GetFocus();
    ASSERT_NE(nullptr, focus);
    EXPECT_EQ(c.id, focus->GetDlgCtrlID());
    m_host.Run({"@dlg CWinDefineDlg set " + std::to_string(c.id) + " 3", "@dlg CWinDefineDlg click IDCANCEL"});
    EXPECT_EQ(nullptr, g_pWinDefineDlg);
  }
}

// The unload cannot stay open: it saves every valid value typed, and a
// refused one keeps its last good value, named on the command line.
TEST_F(WindowDefineTest, TheUnloadSavesWhatCanBeTaken) {
  ASSERT_TRUE(OpenWinDefineDlg());
  m_host.Run({"@dlg CWinDefineDlg set 213 2.5", "@dlg CWinDefineDlg set 212 0", "@dlg CWinDefineDlg set 215 1.25",
              "@dlg CWinDefineDlg set 519 \"\""});
  headless::BeginCapture();
  DestroyModelessWindows();
  const std::string out = headless::EndCapture();
  EXPECT_EQ(nullptr, g_pWinDefineDlg);
  EXPECT_FALSE(Has(out, "[AutoCAD]")) << out;  // no box
  EXPECT_TRUE(Has(out, u8"层数\"0\"未保存")) << out;
  CWindowDefineParams saved;
  ASSERT_TRUE(ReadDefWindowFile(SettingsFile().c_str(), saved));
  EXPECT_EQ(7, saved.m_nFloorCount);
  EXPECT_EQ(2.5, saved.m_dFloorHeight);
  EXPECT_EQ(1.25, saved.m_dWindowWidth);
  EXPECT_EQ(1.8, saved.m_dWindowHeight);
}
