#include "CityDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "acedhost.h"
#include "headless.h"
#include "radove60.h"

namespace {

std::string U(const char* gbk) { return headless::GbkToUtf8(gbk); }
// Script lines to the picker and the entry, by caption (literals are GBK).
std::string City(const std::string& rest) { return U("@dlg \"主要城市 [纬度] [经度]\" ") + rest; }
std::string Input(const std::string& rest) { return U("@dlg 请输入城市地理位置 ") + rest; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CityDlgTest : public PanelHostTest {
 protected:
  CityDlgTest() : PanelHostTest("city") {}
  void PrepareInstall() override { std::remove(File().c_str()); }
  std::string File() const { return install_ + "citypos.dat"; }
  // Runs the picker with the script lines; answers what was shown.
  std::string RunPicker(const std::vector<std::string>& lines, INT_PTR* result = nullptr) {
    kdhost::FeedLines(lines);
    headless::BeginCapture();
    INT_PTR r = OpenCityDlg();
    if (result) *result = r;
    return headless::EndCapture();
  }
};

// A picker kept open: the test inspects its tree, then a script closes it.
class OpenPicker : public CCityDlg {
 public:
  std::function<void(CCityDlg&)> check;
  BOOL OnInitDialog() override {
    CCityDlg::OnInitDialog();
    if (check) check(*this);
    return TRUE;
  }
};

TEST_F(CityDlgTest, BuiltInListAndChoosingBeijing) {
  int provinces = 0, cities = 0;
  OpenPicker dlg;
  dlg.check = [&](CCityDlg& d) {
    for (HTREEITEM p = d.m_tree.GetRootItem(); p; p = d.m_tree.GetNextSiblingItem(p), ++provinces)
      for (HTREEITEM c = d.m_tree.GetChildItem(p); c; c = d.m_tree.GetNextSiblingItem(c)) ++cities;
  };
  kdhost::FeedLines({City("close")});
  dlg.DoModal();
  EXPECT_EQ(33, provinces);
  EXPECT_EQ(111, cities);

  std::string out = RunPicker({City(U("choose 227 \"北 京/北 京 39°57′ 116°19′\"")), City("click IDOK")});
  int h, d, m;
  float s;
  g_pMainDlg->m_editLatitude.GetDms(&h, &d, &m, &s);
  EXPECT_EQ(39, d) << out;
  EXPECT_EQ(57, m);
  EXPECT_EQ(0.0f, s);
  g_pMainDlg->m_editLongitude.GetDms(&h, &d, &m, &s);
  EXPECT_EQ(116, d);
  EXPECT_EQ(19, m);
  EXPECT_STREQ("北京", g_pMainDlg->m_strCity);
  CString shown;
  g_pMainDlg->GetDlgItemText(IDC_CITY_NAME, shown);
  EXPECT_STREQ("北京", shown);
  EXPECT_FALSE(FileExist(File().c_str()));  // no change, nothing stored

  // A province changes nothing.
  g_pMainDlg->m_strCity = "X";
  RunPicker({City(U("choose 227 \"河 北\"")), City("click IDOK")});
  EXPECT_STREQ("X", g_pMainDlg->m_strCity);
}

// A city text is taken only as the entry writes it; a bad field is named.
TEST(CityText, TakesWhatTheEntryWritesAndNamesABadField) {
  struct {
    const char* text;
    const char* name;  // or the fault
    int n[4];
  } cases[] = {
      {"北 京 39°57′ 116°19′", "北京", {39, 57, 116, 19}},
      {"承 德  40°58′ 117°56′", "承德", {40, 58, 117, 56}},
      {"新城 90°0′  180°00′ ", "新城", {90, 0, 180, 0}},
      {"上 海 3l°12′ 121°26′", "纬度的度数有误", {0, 0, 0, 0}},
      {"上 海 31°12′ 999°26′", "经度的度数有误", {0, 0, 0, 0}},
      {"上 海 31°12′ 200°26′", "经度的度数有误", {0, 0, 0, 0}},
      {"乙 -30°10′ 120°00′", "纬度的度数有误", {0, 0, 0, 0}},
      {"上 海 30°1e308′ 121°26′", "纬度的分数有误", {0, 0, 0, 0}},
      {"上 海 31°72′ 121°26′", "纬度的分数有误", {0, 0, 0, 0}},  // the minutes, not the degrees
      {"上 海 31°12′ 121°60′", "经度的分数有误", {0, 0, 0, 0}},
      {"乌鲁木齐 43°47′ 87°37", "经度的分数有误", {0, 0, 0, 0}},  // the final sign missing
      {"上 海 31°12′x 121°26′", "纬度的分数有误", {0, 0, 0, 0}},
      {"上 海 31 12′ 121°26′", "纬度的度数有误", {0, 0, 0, 0}},
      {"上 海 90°30′ 121°26′", "纬度超出90度", {0, 0, 0, 0}},
      {"上 海 31°12′ 180°01′", "经度超出180度", {0, 0, 0, 0}},
      {"上海2 31°12′ 121°26′", "城市名有误", {0, 0, 0, 0}},
      {"31°12′ 121°26′", "缺少城市名、纬度或经度", {0, 0, 0, 0}},
      {"无数字", "缺少城市名、纬度或经度", {0, 0, 0, 0}},
  };
  for (auto& c : cases) {
    CString name;
    int n[4];
    const CString fault = ReadCityText(c.text, &name, n);
    if (fault.IsEmpty()) {
      EXPECT_STREQ(c.name, name) << c.text;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(c.n[k], n[k]) << c.text;
    } else {
      EXPECT_STREQ(c.name, fault) << c.text;
    }
  }
}

TEST_F(CityDlgTest, LoadsDepthsRelativeToTheFirstLine) {
  std::ofstream(File(), std::ios::binary) << "\tA\r\n\t\tB 1°2′ 3°4′\r\n\r\n\t\t\t\t\tC 5°6′ 7°8′\r\n\tD\r\n";
  std::string tree;
  OpenPicker dlg;
  dlg.check = [&](CCityDlg& d) {
    std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM i, int depth) {
      for (; i; i = d.m_tree.GetNextSiblingItem(i)) {
        tree += std::to_string(depth) + std::string(d.m_tree.GetItemText(i)) + "|";
        walk(d.m_tree.GetChildItem(i), depth + 1);
      }
    };
    walk(d.m_tree.GetRootItem(), 0);
  };
  kdhost::FeedLines({City("close")});
  dlg.DoModal();
  EXPECT_EQ("0A|1B 1°2′ 3°4′|2C 5°6′ 7°8′|0D|", tree);
}

// A city line of the file with a bad field is refused by its line, naming
// the field; the panel keeps its values.
TEST_F(CityDlgTest, CityWithABadFieldIsRefusedByItsLine) {
  std::ofstream(File(), std::ios::binary)
      << "P\r\n\tFar 95°10′ 100°20′\r\n\t上 海 3l°12′ 121°26′\r\n\r\n\t上 海 31°12′ 999°26′\r\n"
      << "\t乙 -30°10′ 120°00′\r\n\t上 海 31°72′ 121°26′\r\n";
  const struct {
    const char* item;
    int line;
    const char* fault;
  } cases[] = {{"Far 95°10′ 100°20′", 2, "纬度的度数有误"},
               {"上 海 3l°12′ 121°26′", 3, "纬度的度数有误"},
               {"上 海 31°12′ 999°26′", 5, "经度的度数有误"},
               {"乙 -30°10′ 120°00′", 6, "纬度的度数有误"},
               {"上 海 31°72′ 121°26′", 7, "纬度的分数有误"}};
  for (const auto& c : cases) {
    g_pMainDlg->m_strCity = "X";
    std::string out = RunPicker({City(U("choose 227 \"P/") + U(c.item) + "\""), City("click IDOK")});
    const std::string message =
        File() + U(" 第") + std::to_string(c.line) + U("行“") + U(c.item) + U("”: ") + U(c.fault) + U("，未采用!");
    EXPECT_NE(std::string::npos, out.find(message)) << c.item << "\n" << out;
    EXPECT_STREQ("X", g_pMainDlg->m_strCity) << c.item;
    CString text;
    g_pMainDlg->m_editLatitude.GetWindowText(text);
    EXPECT_STREQ("39:57:00.000", text) << c.item;
    g_pMainDlg->m_editLongitude.GetWindowText(text);
    EXPECT_STREQ("116:19:00.000", text) << c.item;
  }
}

TEST_F(CityDlgTest, AddEditDeleteAndStore) {
  // The entry refuses digits in the name and a missing value; the latitude edit
  // itself refuses a digit that takes it above 90.
  std::string out = RunPicker({City(U("choose 227 \"北 京/北 京 39°57′ 116°19′\"")), City("click 32803"),
                               Input(U("set 211 北京2")), Input("set 231 39"), Input("set 233 57"),
                               Input("set 230 116"), Input("set 232 19"), Input("click IDOK"),
                               Input(U("set 211 \" 新城 \"")), Input("set 231 \"\""), Input("click IDOK"),
                               Input("set 231 95"), Input("set 231 39"),
                               Input("click IDOK"), City("click IDOK")});
  EXPECT_NE(std::string::npos, out.find(U("城市名称不能输入数字!"))) << out;
  EXPECT_NE(std::string::npos, out.find(U("请输入全部数据!"))) << out;
  EXPECT_NE(std::string::npos, out.find(U("set 231 95: control 231 of CCityInputDlg shows \"9\" after typing \"95\""))) << out;
  std::string file = ReadFile(File());
  EXPECT_NE(std::string::npos, file.find("\t北 京 39°57′ 116°19′\r\n\t新城 39°57′  116°19′\r\n上 海\r\n")) << file;

  // Edit the new city, delete 北 京, and try both on a province.
  out = RunPicker({City(U("choose 227 \"北 京/新城 39°57′  116°19′\"")), City("click 32801"),
                   Input(U("set 211 老城")), Input("click IDOK"),
                   City(U("choose 227 \"北 京/北 京 39°57′ 116°19′\"")), City("click 32802"),
                   City(U("choose 227 \"上 海\"")), City("click 32801"), City("click 32802"),
                   City("click IDOK")});
  EXPECT_NE(std::string::npos, out.find(U("该项不能编辑!"))) << out;
  EXPECT_NE(std::string::npos, out.find(U("该项不能删除!"))) << out;
  EXPECT_EQ(0u, ReadFile(File()).find("北 京\r\n\t老城 39°57′  116°19′\r\n上 海\r\n")) << ReadFile(File());

  // Cancel discards a change.
  RunPicker({City(U("choose 227 \"北 京/老城 39°57′  116°19′\"")), City("click 32802"), City("click IDCANCEL")});
  EXPECT_NE(std::string::npos, ReadFile(File()).find("老城"));
}

// A city goes under a province: with nothing selected 添加 is refused (no
// entry opens) and the file keeps no top-level city; a name with a character
// the report cannot keep (€, GBK 0x80) is refused in the entry by name.
TEST_F(CityDlgTest, AddNeedsAProvinceAndANameTheReportKeeps) {
  std::ofstream(File(), std::ios::binary) << "北 京\r\n\t北 京 39°57′ 116°19′\r\n";
  const std::string before = ReadFile(File());
  std::string out = RunPicker({City("click 32803"), City("click IDOK")});
  EXPECT_NE(std::string::npos, out.find(U("请先选择要添加城市的省份!"))) << out;
  EXPECT_EQ(std::string::npos, out.find(U("请输入城市地理位置"))) << out;
  EXPECT_EQ(before, ReadFile(File()));

  out = RunPicker({City(U("choose 227 \"北 京\"")), City("click 32803"), Input(U("set 211 新\x80城")),
                   Input("set 231 39"), Input("set 233 57"), Input("set 230 116"), Input("set 232 19"),
                   Input("click IDOK"), Input(U("set 211 新城")), Input("click IDOK"), City("click IDOK")});
  EXPECT_NE(std::string::npos, out.find(U("城市名称含有不能使用的字符!"))) << out;
  EXPECT_EQ("北 京\r\n\t北 京 39°57′ 116°19′\r\n\t新城 39°57′  116°19′\r\n", ReadFile(File()));
}

TEST(CityText, NamesTheReportKeeps) {
  struct Case {
    const char* name;
    bool kept;
  } cases[] = {{"北京", true}, {"New York", true}, {"新\x80城", false}, {"A\tB", false},
               {"\xB1", false}, {"\xB1\x7F", false}, {"", true}};
  for (const Case& c : cases) EXPECT_EQ(c.kept, IsCityNameText(c.name)) << U(c.name);
}

TEST_F(CityDlgTest, ShippedTableIsTheBuiltInList) {
  // Storing the built-in list gives the file shipped in install/.
  OpenPicker dlg;
  dlg.check = [&](CCityDlg& d) { ASSERT_TRUE(KdWriteSettingsFile(kCityCodec, d.TreeValue(), File().c_str())); };
  kdhost::FeedLines({City("close")});
  dlg.DoModal();
  std::string shipped = ReadFile(std::string(getenv("KD_SOURCE_DIR")) + "/install/citypos.dat");
  EXPECT_EQ(ReadFile(File()), shipped);
}

}  // namespace
