// The settings windows typed as a person types, closed by each way out, and
// reopened in the next run of cadhost: the height colour table, 参数设置,
// 文字设置, the report and the city picker.
#include <gtest/gtest.h>

#include <afx.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "Codec.h"
#include "ReportDlg.h"

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string FileBytes(const std::string& path) {
  std::string bytes;
  return KdReadFileBytes(path.c_str(), bytes) ? bytes : "none";
}

// OK refuses a value by name with the window kept open, told once a try, and
// keeps what was typed last. Every other way out — 取消/退出, the close box,
// the drawing closing and quitting — writes nothing: the files stay byte for
// byte and the next run shows what OK kept.
TEST(SettingsWindowsInCadhost, OkKeepsTypedValuesAndEveryOtherRouteWritesNothing) {
  CadhostRun first = RunCadhost(
      {
          "calvolume",
          "@dlg CEnvelopeDlg click 649",
          "@dlg CColorTableDlg type 590 -0.5",
          "@dlg CColorTableDlg click IDOK",
          "@dlg CColorTableDlg type 590 1e308",
          "@dlg CColorTableDlg click IDOK",
          "@dlg CColorTableDlg set 590 2.5",
          "@dlg CColorTableDlg click IDOK",
          "setmpointdis",
          "@dlg CSelDis check 487 1",
          "@dlg CSelDis type 486 0.004",
          "@dlg CSelDis click IDOK",
          "@dlg CSelDis set 486 0.25",
          "@dlg CSelDis click IDOK",
          "startfont",
          u8"@dlg 文字设置 type 230 0.04",
          u8"@dlg 文字设置 click IDOK",
          u8"@dlg 文字设置 set 231 \"A|B\"",
          u8"@dlg 文字设置 set 230 4.5",
          u8"@dlg 文字设置 click IDOK",
          u8"@dlg 文字设置 set 231 MYSTYLE",
          u8"@dlg 文字设置 click IDOK",
      },
      {SourceFile("samples/site.dxf")});
  // Each refused OK is a refused line.
  ASSERT_EQ(6, first.exitCode) << first.output;
  EXPECT_EQ(2u, Count(first.output, u8"层高大于0且小于最大高度！")) << first.output;
  EXPECT_EQ(1u, Count(first.output, u8"最小入射角最多两位小数!")) << first.output;
  EXPECT_EQ(1u, Count(first.output, u8"标题字高: 请输入一个在 0.1 和 1000000 之间、最多一位小数的数字。")) << first.output;
  EXPECT_EQ(1u, Count(first.output, u8"字型名不能为空")) << first.output;
  EXPECT_EQ(std::string::npos, first.output.find(u8"创建字型失败")) << first.output;
  const std::vector<std::string> files = {"colorDef.dat", "sysset.dat", "kdfont.dat"};
  std::vector<std::string> kept;
  for (const std::string& f : files) kept.push_back(FileBytes(first.install + f));

  // Valid values typed, then each way out but OK.
  CadhostRun discard = RunCadhost(
      {
          "calvolume",
          "@dlg CEnvelopeDlg click 649",
          "@dlg CColorTableDlg type 590 7",
          "@dlg CColorTableDlg close",
          "@dlg CEnvelopeDlg click 649",
          "@dlg CColorTableDlg set 589 50",
          "@dlg CColorTableDlg click IDCANCEL",
          "setmpointdis",
          "@dlg CSelDis type 486 30",
          "@dlg CSelDis click IDCANCEL",
          "setmpointdis",
          "@dlg CSelDis type 486 31",
          "@dlg CSelDis close",
          "startfont",
          u8"@dlg 文字设置 type 230 9.5",
          u8"@dlg 文字设置 click IDCANCEL",
          "startfont",
          u8"@dlg 文字设置 type 230 8.5",
          u8"@dlg 文字设置 close",
          "setmpointdis",
          "@dlg CSelDis type 486 40",
          "startfont",
          u8"@dlg 文字设置 type 230 7.5",
          "@close",
          "@open " + SourceFile("samples/site.dxf"),
          "setmpointdis",
          "@dlg CSelDis type 486 50",
          "startfont",
          u8"@dlg 文字设置 type 230 6.5",
      },
      {SourceFile("samples/site.dxf")}, "", true);
  ASSERT_EQ(0, discard.exitCode) << discard.output;
  EXPECT_EQ(std::string::npos, discard.output.find("[AutoCAD]")) << discard.output;
  for (size_t k = 0; k < files.size(); ++k) EXPECT_EQ(kept[k], FileBytes(discard.install + files[k])) << files[k];

  CadhostRun next = RunCadhost(
      {
          "calvolume",
          "@dlg CEnvelopeDlg click 649",
          "@dlg CColorTableDlg dump",
          "@dlg CColorTableDlg click IDCANCEL",
          "setmpointdis",
          "@dlg CSelDis dump",
          "startfont",
          u8"@dlg 文字设置 dump",
      },
      {SourceFile("samples/site.dxf")}, "", true);
  ASSERT_EQ(0, next.exitCode) << next.output;
  for (const char* shown : {"589 Edit \"100\"\n", "590 Edit \"2.5\"\n", "486 Edit \"0.25\"\n", "230 Edit \"4.5\"\n",
                            "231 Edit \"MYSTYLE\"\n"})
    EXPECT_NE(std::string::npos, next.output.find(shown)) << shown << "\n" << next.output;
  EXPECT_EQ(std::string::npos, next.output.find("[AutoCAD]")) << next.output;
}

std::string R(const std::string& rest) { return u8"@dlg 日照分析报告书 " + rest; }

// The report: a € in a text is refused by its field, not at the save; the
// longitude's last seconds (59.999, kept as a float) are saved and read back.
// The city picker adds a city under a province only.
TEST(SettingsWindowsInCadhost, ReportAndCityRefuseWhatTheirFilesCannotKeep) {
  const std::vector<std::string> fields = {R("set 357 100001"), R("set 367 200002"), R("set 243 120"),
                                           R("set 428 08:00"), R("set 429 16:00"), R(u8"choose 424 大寒"),
                                           R("set 237 \"116 23 59.999\"")};
  // The install folder RunCadhost makes for this test.
  const std::string install = testing::TempDir() + "kd_e2e_" + std::to_string(::getpid()) +
                              "_ReportAndCityRefuseWhatTheirFilesCannotKeep/install/";
  std::vector<std::string> script = {"tamberreport"};
  script.insert(script.end(), fields.begin(), fields.end());
  for (const std::string& line : {R(u8"set 353 规划€院"), R("click 420"), R(u8"set 353 规划院"),
                                  "@file " + install + "TamberReport.srp", R("click 420"), R("click IDCANCEL"),
                                  std::string("@dlg Ctamberdlg click 226"),
                                  std::string(u8"@dlg \"主要城市 [纬度] [经度]\" click 32803"),
                                  std::string(u8"@dlg \"主要城市 [纬度] [经度]\" click IDCANCEL")})
    script.push_back(line);
  CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")});
  ASSERT_EQ(6, run.exitCode) << run.output;
  EXPECT_EQ(1u, Count(run.output, u8"委托方单位含有不能保存的字符!")) << run.output;
  EXPECT_EQ(1u, Count(run.output, u8"数据成功保存!")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"数据保存失败!")) << run.output;
  EXPECT_EQ(1u, Count(run.output, u8"请先选择要添加城市的省份!")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"请输入城市地理位置")) << run.output;
  std::string bytes;
  ASSERT_TRUE(KdReadFileBytes((run.install + "TamberReport.srp").c_str(), bytes)) << run.output;
  CReportData d;
  ASSERT_TRUE(KdArchiveLoad(bytes, [&](CArchive& ar) { ASSERT_EQ(CReportData::kLoaded, d.Load(ar)); }));
  EXPECT_EQ(116, d.lonDeg);
  EXPECT_EQ(23, d.lonMin);
  EXPECT_EQ(59.999f, d.lonSec);
  EXPECT_STREQ("\xB9\xE6\xBB\xAE\xD4\xBA", (LPCSTR)d.texts[kTxtClientUnit]);  // 规划院
}

// The city list's 确定 after 编辑 → 确定, with a burst of 5 allocations failing
// at points through it (its file's bytes built while memory is short): the
// act fails told with 内存不足, and the host runs on to its end.
TEST(SettingsWindowsInCadhost, ACityListFailingAsItStoresEndsWithItsMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the failing allocator's verbs are left out of the sanitizer builds";
#else
  const std::string preload = "LD_PRELOAD=" + KdShellQuoted(KdBuildDir() + "/tests/libfailing_new_preload.so");
  for (const int n : {400, 500, 600}) {
    SCOPED_TRACE(n);
    const std::vector<std::string> script = {"@dlg Ctamberdlg click 226", "@dlg CCityDlg choose 227 #0/#0",
                                             "@dlg CCityDlg click 32801", "@dlg CCityInputDlg click IDOK",
                                             "@failalloc " + std::to_string(n) + " burst 5",
                                             "@dlg CCityDlg click IDOK", "@failalloc off"};
    const CadhostRun run = RunCadhostThrough(preload, script, {SourceFile("samples/site.dxf")});
    EXPECT_TRUE(run.exitCode == 5 || run.exitCode == 6 || run.exitCode == 7) << run.exitCode << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find(u8"内存不足")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("failalloc: 5 failed")) << run.output;
  }
#endif
}

}  // namespace

// What U takes back is not used after it: 文字设置's 确定 makes its text
// style on a drawing that lacked it and makes it current; U takes the style
// back and the current one with it, so the grid isochrones labelled next name
// a style the drawing has (the outside reader keeps every text's style).
TEST(SettingsWindowsInCadhost, ATextStyleUTookBackIsNotUsedAfter) {
  std::vector<std::string> script;
  bool font = false;
  for (const std::string& line : ReadLines(SourceFile("samples/isochrones.scr"))) {
    if (line == "STARTFONT") {
      font = true;
      script.insert(script.end(), {"STARTFONT", u8"@dlg 文字设置 click IDOK", "U"});
    }
    if (line == "dsx") break;
    if (!font || line.rfind("@dlg Ctamberdlg", 0) == 0) script.push_back(line);
  }
  script.insert(script.end(), {"dsx", "ALL", "", "0,20", "40,38", "1.35", "1", "60"});
  const std::string saved = ::testing::TempDir() + "kd_style_undone.dxf";
  std::remove(saved.c_str());
  const CadhostRun run = RunCadhost(script, {SourceFile("samples/height-site.dxf")}, saved);
  EXPECT_EQ(0, run.exitCode) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
  const std::string dxf = FileBytes(saved);
  EXPECT_LT(100u, Count(dxf, "\nTEXT\n")) << "the grid's labels";
  EXPECT_EQ(0u, Count(dxf, "TAMBERTXT"));
  EXPECT_EQ("", DxfCheck(saved));
  std::remove(saved.c_str());
}
