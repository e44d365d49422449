#include "ReportWord.h"

#include <OfficeFileChecks.h>
#include <WordAutomation.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "FileSizeLimitTesting.h"
#include "PanelTestSupport.h"
#include "headless.h"

namespace fs = std::filesystem;

namespace {

std::string U(const CString& gbk) { return headless::GbkToUtf8((LPCSTR)gbk); }

TEST(ReportTexts, AnglesTimesAndTerms) {
  struct Dms {
    int d, m;
    float s;
    const char* text;
  } dms[] = {{116, 30, 0, "116°30′"}, {116, 0, 0, "116°"}, {39, 54, 27.5f, "39°54′27.500″"}, {0, 0, 0.25f, "0°0′0.250″"}};
  for (const Dms& c : dms) EXPECT_STREQ(c.text, ReportDmsText(c.d, c.m, c.s)) << c.text;

  CReportData d;
  struct Time {
    short sh, sm, eh, em;
    const char* text;
  } times[] = {{8, 5, 16, 0, "8:05 - 16:00"}, {9, 10, 15, 59, "9:10 - 15:59"}, {0, 0, 23, 9, "0:00 - 23:09"}};
  for (const Time& t : times) {
    d.startHour = t.sh, d.startMinute = t.sm, d.startSecond = 59, d.endHour = t.eh, d.endMinute = t.em;
    EXPECT_STREQ(t.text, ReportValidTime(d));
  }

  struct Term {
    int index;
    const char *dahan, *dongzhi, *other;
  } terms[] = {{1, "■ 大寒", "□ 冬至", "□ 其它"},  {23, "□ 大寒", "■ 冬至", "□ 其它"},
               {12, "□ 大寒", "□ 冬至", "■ 小暑"}, {0, "□ 大寒", "□ 冬至", "■ 小寒"},
               {22, "□ 大寒", "□ 冬至", "■ 大雪"}, {24, "□ 大寒", "□ 冬至", "□ 其它"},
               {-1, "□ 大寒", "□ 冬至", "□ 其它"}};
  for (const Term& t : terms) {
    CString a, b, c;
    ReportTermTexts(t.index, a, b, c);
    EXPECT_STREQ(t.dahan, a) << t.index;
    EXPECT_STREQ(t.dongzhi, b) << t.index;
    EXPECT_STREQ(t.other, c) << t.index;
  }
}

TEST(ReportTexts, HeaderMarksAndDescription) {
  CReportData d;
  d.checks[kChkEDraw] = 1;
  d.checks[kChkJudge] = 1;
  d.texts[kTxtOtherPurpose] = "复核";
  d.description = "一\r\n二\n三\r";
  CReportProperties p = ReportHeaderProperties(d);
  ASSERT_EQ(25u, p.size());
  auto value = [&](const char* name) {
    for (auto& kv : p)
      if (kv.first == name) return kv.second;
    return CString("?");
  };
  EXPECT_STREQ("■ 电子图", value("m_bChkEDraw"));
  EXPECT_STREQ("□ 工程图纸", value("m_bChkPaper"));
  EXPECT_STREQ("■ 司法鉴定", value("m_bChk_Judge"));
  EXPECT_STREQ("□ 其它", value("m_bChkOther"));
  EXPECT_STREQ("一二三", value("m_szAppend"));
  d.checks[kChkOther] = 1;
  EXPECT_STREQ("■ 复核", ReportHeaderProperties(d)[23].second);
  // Statistics and conclusion marks of a scheme page.
  struct Marks {
    int statistics, conclusion;
    const char *seg, *add, *meet, *notMeet;
  } marks[] = {{0, 0, "■ 连续", "□ 累计", "■ 满足", "□ 不满足"},
               {1, 1, "□ 连续", "■ 累计", "□ 满足", "■ 不满足"},
               {-1, -1, "□ 连续", "■ 累计", "□ 满足", "□ 不满足"}};
  for (const Marks& m : marks) {
    d.statistics = m.statistics, d.conclusion = m.conclusion;
    CReportProperties s = ReportSchemeProperties(d);
    ASSERT_EQ(17u, s.size());
    EXPECT_STREQ(m.seg, s[10].second);
    EXPECT_STREQ(m.add, s[11].second);
    EXPECT_STREQ(m.meet, s[14].second);
    EXPECT_STREQ(m.notMeet, s[15].second);
  }
}

TEST(ReportTexts, FileNameKeepsTheUnitInOneFolder) {
  struct Case {
    const char *unit, *name;
  } cases[] = {{"规划院", "规划院日照分析报告书.doc"},
               {"..\\x/y", ".._x_y日照分析报告书.doc"},
               {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h日照分析报告书.doc"},
               {"乗倈", "乗倈日照分析报告书.doc"},  // trail bytes 0x5C and 0x7C stay
               {"", "日照分析报告书.doc"}};
  for (const Case& c : cases) EXPECT_STREQ(c.name, ReportFileName(c.unit)) << c.name;
  EXPECT_STREQ("规划院日照分析报告书(2).doc", ReportFileName("规划院", 2));
}

TEST(ReportAutoWrap, NullObjectIsRefused) {
  headless::BeginCapture();
  EXPECT_EQ(E_POINTER, AutoWrap(DISPATCH_METHOD, NULL, nullptr, L"Update", 0));
  EXPECT_NE(std::string::npos, headless::EndCapture().find("[Error] NULL IDispatch passed to AutoWrap()"));
}

// Generation in an install folder holding the shipped templates.
class ReportWordTest : public PanelHostTest {
 protected:
  ReportWordTest() : PanelHostTest("reportword") { clear_install_ = true; }
  void PrepareInstall() override {
    for (const char* ext : {".srh", ".src", ".sra", ".srb"})
      fs::copy_file(std::string(getenv("KD_SOURCE_DIR")) + "/install/TamberReport" + ext,
                    install_ + "TamberReport" + ext, fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    unsetenv("KDTAMBER_NO_OFFICE");
    PanelHostTest::TearDown();
  }
  CReportData Data() {
    CReportData d;
    for (int i = 0; i < kReportTextCount; ++i) d.texts[i].Format("文%d", i);
    d.texts[kTxtCity] = " 北京 ";
    d.reportUnit = "规划院";
    d.termIndex = 23;
    d.anaMonth = 12, d.anaDay = 22, d.rptYear = 2024, d.rptMonth = 3, d.rptDay = 5;
    d.startHour = 8, d.endHour = 16, d.lonDeg = 116, d.lonMin = 30, d.latDeg = 39, d.latMin = 54;
    d.statistics = 0, d.conclusion = 0;
    d.description = "第一行\r\n第二行";
    return d;
  }
  std::string Generate(const CReportData& d, bool expectDone) {
    headless::BeginCapture();
    EXPECT_EQ(expectDone, GenerateWordReport(d, install_.c_str()));
    return headless::EndCapture();
  }
  std::vector<std::string> WorkFiles() {
    std::vector<std::string> names;
    if (fs::exists(install_ + "TamberTemp"))
      for (auto& e : fs::directory_iterator(install_ + "TamberTemp")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Report(const char* name = "规划院日照分析报告书.doc") {
    return install_ + "TamberTemp/" + headless::GbkToUtf8(name);
  }
};

// Header, the ticked scheme pages in scheme order, appendix; every field
// shows its value; the work copies are gone and Word was left showing it.
TEST_F(ReportWordTest, HeaderSchemePagesInOrderAndAppendix) {
  CReportData d = Data();
  d.checks[kChkWindow] = 1;  // page 5
  d.checks[kChkShadow] = 1;  // page 0
  std::string out = Generate(d, true);
  EXPECT_NE(std::string::npos, out.find("[Word] visible: ")) << out;
  EXPECT_EQ(std::string::npos, out.find("AutoWrap()")) << out;
  EXPECT_EQ(std::vector<std::string>{fs::path(Report()).filename().string()}, WorkFiles());
  oleauto::OfficeContent read = oleauto::ReadOfficeFile(Report());
  ASSERT_TRUE(read.ok) << read.text;
  EXPECT_NE(0, oleauto::ConvertsWithSoffice(Report(), "txt"));
  std::vector<std::string> order;
  for (const std::string& l : read.lines)
    if (l.rfind("field m_szOwner", 0) == 0 || l.rfind("field m_szScheme", 0) == 0 || l.find(u8"附录") != std::string::npos ||
        l == "page break")
      order.push_back(l);
  std::vector<std::string> want = {u8"field m_szOwner: 规划院", "page break", u8"field m_szScheme: 阴影分析",
                                   "page break", u8"field m_szScheme: 窗户分析", "page break",
                                   u8"paragraph [center]: 附录"};
  EXPECT_EQ(want, order) << read.text;
  for (const auto& p : ReportHeaderProperties(d))
    EXPECT_TRUE(read.Has("field " + U(p.first) + ": " + U(p.second))) << U(p.first) << "\n" << read.text;
  for (const auto& p : ReportSchemeProperties(d)) {
    if (p.first != "m_szCompany2") {
      EXPECT_EQ(2u, read.Starting("field " + U(p.first) + ": " + U(p.second)).size()) << U(p.first);
    }
  }
  EXPECT_EQ(4u, read.Starting(u8"field m_szCompany2: 文4").size());  // header, both pages, appendix
  EXPECT_TRUE(read.Has(u8"field m_szCity: 北京"));
  EXPECT_TRUE(read.Has(u8"field m_szLongitude: 116°30′"));
  EXPECT_TRUE(read.Has(u8"field m_szValidTime: 8:00 - 16:00"));
  EXPECT_TRUE(read.Starting("property ").empty()) << read.text;
  EXPECT_EQ(std::string::npos, read.text.find("Error!")) << read.text;
  // Quantities with their units, and numbered pages.
  EXPECT_EQ(2u, read.Starting(u8"paragraph [left]: 日照标准(分钟)：文15").size()) << read.text;
  EXPECT_EQ(2u, read.Starting(u8"paragraph [left]: 分析高度(米)：文8").size()) << read.text;
  EXPECT_TRUE(read.Has(u8"footer [center]: 第 1 页  共 1 页")) << read.text;
  EXPECT_TRUE(read.Has("field code PAGE")) << read.text;
  EXPECT_TRUE(read.Has("field code NUMPAGES")) << read.text;
}

// What ends the command early and what it leaves.
TEST_F(ReportWordTest, FailuresLeaveNoWorkFiles) {
  CReportData d = Data();
  d.checks[kChkShadow] = 1;
  // No scheme: header and appendix only.
  CReportData none = Data();
  Generate(none, true);
  oleauto::OfficeContent read = oleauto::ReadOfficeFile(Report());
  ASSERT_TRUE(read.ok) << read.text;
  EXPECT_TRUE(read.Starting("field m_szScheme").empty());
  EXPECT_EQ(1u, read.Starting("field m_szOwner").size());
  EXPECT_EQ(1u, read.Starting(u8"paragraph [center]: 附录").size());
  fs::remove_all(install_ + "TamberTemp");

  // No Word: the message in front, the two copies deleted.
  setenv("KDTAMBER_NO_OFFICE", "Word.Application", 1);
  std::string out = Generate(d, false);
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("打开 Word 失败!请确认您机器上安装了Microsoft Word2000 以上版本!")))
      << out;
  EXPECT_TRUE(WorkFiles().empty());
  unsetenv("KDTAMBER_NO_OFFICE");

  // Word fails on the body template: the template is named; the work copies
  // made so far are gone and the report made before stays.
  fs::create_directories(install_ + "TamberTemp");
  std::ofstream(Report()) << "the report made before";
  fs::copy_file(install_ + "TamberReport.srb", install_ + "body.keep");
  std::ofstream(install_ + "TamberReport.srb") << "not a document";
  out = Generate(d, false);
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("报告模板文件 ") + install_ + "TamberReport.srb")) << out;
  EXPECT_EQ(std::vector<std::string>{fs::path(Report()).filename().string()}, WorkFiles());
  EXPECT_EQ("the report made before", Text(Report()));
  fs::rename(install_ + "body.keep", install_ + "TamberReport.srb");

  // The disk full: the copy that cannot be written is named; nothing stays.
  {
    FileSizeLimit full(1000);
    out = Generate(d, false);
  }
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("无法写入文件 ") + install_ + "TamberTemp/TamberRptHeader." +
                                        std::to_string(getpid()) + ".doc !"))
      << out;
  EXPECT_EQ(std::vector<std::string>{fs::path(Report()).filename().string()}, WorkFiles());
  EXPECT_EQ("the report made before", Text(Report()));
  fs::remove_all(install_ + "TamberTemp");

  // A missing template: the message, no work file.
  fs::remove(install_ + "TamberReport.sra");
  out = Generate(d, false);
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("TAMBER日照分析程序被破坏，请重新安装软件！"))) << out;
  EXPECT_TRUE(WorkFiles().empty());
}

// A work copy Word cannot save (the disk filling while the header is saved,
// its template read whole) is named as the file not written, not as a
// damaged template; nothing stays but the report made before.
TEST_F(ReportWordTest, AWorkCopyNotSavedIsNamedAsTheFileNotWritten) {
  CReportData d = Data();
  d.description.Empty();
  for (unsigned i = 0; i < 2000; ++i) d.description.AppendFormat("第%u行 %08x\r\n", i, i * 2654435761u);
  fs::create_directories(install_ + "TamberTemp");
  std::ofstream(Report()) << "the report made before";
  std::string out;
  {
    FileSizeLimit full(3000);  // the templates are copied whole, the filled header is larger
    out = Generate(d, false);
  }
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("无法写入文件 ") + install_ + "TamberTemp/TamberRptHeader." +
                                        std::to_string(getpid()) + ".doc !"))
      << out;
  EXPECT_EQ(std::string::npos, out.find(headless::GbkToUtf8("已损坏"))) << out;
  EXPECT_EQ(std::vector<std::string>{fs::path(Report()).filename().string()}, WorkFiles());
  EXPECT_EQ("the report made before", Text(Report()));
}

// Files and links found at the work copies' names are passed by: the report
// is made whole, the files they lead to are not written, and they stay as
// they were, at the run's end and at the next start.
TEST_F(ReportWordTest, WorkCopiesPassByFilesAndLinksOfTheirNames) {
  CReportData d = Data();
  d.checks[kChkShadow] = 1;
  const std::string work = install_ + "TamberTemp/", pid = "." + std::to_string(getpid());
  fs::create_directories(work);
  std::ofstream(install_ + "other.txt") << "another's file";
  std::ofstream(work + "TamberRptHeader" + pid + ".doc") << "held";
  fs::create_symlink(install_ + "other.txt", work + "TamberRptBody" + pid + ".doc");
  fs::create_symlink(install_ + "nowhere.txt", work + "XTamberRpt0" + pid + ".doc");
  fs::create_symlink(install_ + "other.txt", work + "TamberRptAppend" + pid + ".doc");
  std::ofstream(work + "TamberRptAppend" + pid + "-2.doc") << "held too";
  const std::vector<std::string> planted = WorkFiles();
  std::string out = Generate(d, true);
  ASSERT_TRUE(oleauto::ReadOfficeFile(Report()).ok) << out;
  const auto read = oleauto::ReadOfficeFile(Report());
  EXPECT_EQ(1u, read.Starting(u8"paragraph [center]: 附录").size()) << read.text;
  EXPECT_EQ("another's file", Text(install_ + "other.txt"));
  EXPECT_FALSE(fs::exists(install_ + "nowhere.txt"));
  EXPECT_EQ("held", Text(work + "TamberRptHeader" + pid + ".doc"));
  EXPECT_EQ("held too", Text(work + "TamberRptAppend" + pid + "-2.doc"));
  std::vector<std::string> want = planted;
  want.push_back(fs::path(Report()).filename().string());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, WorkFiles());
  RemoveEndedReportWork(install_.c_str());  // this process's names: none of them made by it
  EXPECT_EQ(want, WorkFiles());
  EXPECT_EQ("held", Text(work + "TamberRptHeader" + pid + ".doc"));
  fs::remove_all(work);
}

// Every template Word cannot read is named by its own path, not by the work
// copy made from it (gone with the run); nothing is left in the work folder.
TEST_F(ReportWordTest, ADamagedTemplateIsNamedByItsPath) {
  CReportData d = Data();
  d.checks[kChkShadow] = 1;
  for (const char* ext : {".srh", ".src", ".sra", ".srb"}) {
    for (const char* content : {"", "PK\x03\x04 cut short", "not a document"}) {
      SCOPED_TRACE(std::string(ext) + " " + content);
      const std::string file = install_ + "TamberReport" + ext;
      fs::copy_file(file, install_ + "keep", fs::copy_options::overwrite_existing);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
      const std::string out = Generate(d, false);
      EXPECT_NE(std::string::npos,
                out.find(headless::GbkToUtf8("报告模板文件 ") + file + headless::GbkToUtf8(" 已损坏，请重新安装软件！")))
          << out;
      EXPECT_EQ(std::string::npos, out.find("TamberRpt")) << out;  // no work copy named
      EXPECT_TRUE(WorkFiles().empty()) << out;
      fs::rename(install_ + "keep", file);
      fs::remove_all(install_ + "TamberTemp");
    }
  }
}

// A template is read whole or the report stops naming it: each member of
// each template damaged in turn (its data no longer matching its CRC: the
// body's footer, the custom properties, the parts Word reads no text from)
// ends the run with the template's path; no report, no work copy.
TEST_F(ReportWordTest, EveryPartOfEachTemplateDamagedInTurnIsNamed) {
  CReportData d = Data();
  d.checks[kChkShadow] = 1;
  for (const char* ext : {".srh", ".src", ".sra", ".srb"}) {
    const std::string file = install_ + "TamberReport" + ext;
    const std::string whole = Text(file);
    for (const std::string& member : oleauto::ZipMembers(file)) {
      SCOPED_TRACE(std::string(ext) + " " + member);
      const std::string damaged = oleauto::WithBadCrc(whole, member);
      ASSERT_NE(whole, damaged);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
      const std::string out = Generate(d, false);
      EXPECT_NE(std::string::npos,
                out.find(headless::GbkToUtf8("报告模板文件 ") + file + headless::GbkToUtf8(" 已损坏，请重新安装软件！")))
          << out;
      EXPECT_EQ(std::string::npos, out.find("IDispatch")) << out;
      EXPECT_TRUE(WorkFiles().empty()) << out;
      std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
      fs::remove_all(install_ + "TamberTemp");
    }
  }
}

// A report of the same name made before, by this host or another, is never
// written over: each report takes the first name no file has; with every
// numbered name taken the report is refused by name and nothing is left.
TEST_F(ReportWordTest, AReportMadeBeforeIsNotWrittenOver) {
  CReportData d = Data();
  fs::create_directories(install_ + "TamberTemp");
  std::ofstream(Report()) << "made before";
  std::ofstream(Report("规划院日照分析报告书(3).doc")) << "made before 3";
  std::string out = Generate(d, true);
  const std::string second = Report("规划院日照分析报告书(2).doc");
  EXPECT_NE(std::string::npos, out.find("[Word] visible: " + second)) << out;
  EXPECT_TRUE(oleauto::ReadOfficeFile(second).ok);
  out = Generate(d, true);
  const std::string fourth = Report("规划院日照分析报告书(4).doc");
  EXPECT_NE(std::string::npos, out.find("[Word] visible: " + fourth)) << out;
  EXPECT_TRUE(oleauto::ReadOfficeFile(fourth).ok);
  EXPECT_EQ("made before", Text(Report()));
  EXPECT_EQ("made before 3", Text(Report("规划院日照分析报告书(3).doc")));

  for (int n = 5; n <= 999; ++n)
    std::ofstream(install_ + "TamberTemp/" + headless::GbkToUtf8((LPCSTR)ReportFileName("规划院", n))) << n;
  const std::vector<std::string> before = WorkFiles();
  out = Generate(d, false);
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("无法写入文件 ") + Report("规划院日照分析报告书(999).doc")))
      << out;
  EXPECT_EQ(std::string::npos, out.find("[Word]")) << out;
  EXPECT_EQ(before, WorkFiles());
}

// A reporting unit whose report name the file system cannot hold (80
// Chinese characters) is refused before anything is written; 60 fit.
TEST_F(ReportWordTest, AUnitTooLongForAFileNameWritesNothing) {
  CReportData d = Data();
  d.checks[kChkShadow] = 1;
  d.reportUnit.Empty();
  for (int i = 0; i < 80; ++i) d.reportUnit += "院";
  std::string out = Generate(d, false);
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("报告单位太长, 报告文件名超出了文件系统的限制!"))) << out;
  EXPECT_FALSE(fs::exists(install_ + "TamberTemp"));
  EXPECT_EQ(std::string::npos, out.find("[Word]")) << out;
  d.reportUnit = d.reportUnit.Left(120);
  out = Generate(d, true);
  EXPECT_EQ(std::vector<std::string>{fs::path(Report(d.reportUnit + "日照分析报告书.doc")).filename().string()},
            WorkFiles())
      << out;
}

// A scheme template without m_szHeight: one AutoWrap message for "Item",
// the page is still made. A reporting unit with separators stays in the
// work folder.
TEST_F(ReportWordTest, MissingPropertyAndUnitWithSeparators) {
  {
    Word::_Application app;
    ASSERT_TRUE(app.CreateDispatch("Word.Application"));
    Word::Documents docs(app.GetDocuments());
    COleVariant name((install_ + "TamberReport.src").c_str()), zero((short)0), one((short)1), empty("");
    Word::_Document doc(docs.Open(&name, &zero, &zero, &zero, &empty, &empty, &zero, &empty, &empty, &zero, &zero, &one));
    COleDispatchDriver props(doc.GetCustomDocumentProperties());
    VARIANT item;
    ASSERT_EQ(S_OK, AutoWrap(DISPATCH_PROPERTYGET, &item, props.m_lpDispatch, L"Item", 1, COleVariant("m_szHeight")));
    ASSERT_EQ(S_OK, AutoWrap(DISPATCH_METHOD, NULL, item.pdispVal, L"Delete", 0));
    VariantClear(&item);
    doc.Save();
    doc.Close(&zero, &one, &zero);
  }
  CReportData d = Data();
  d.checks[kChkIsochrone] = 1;
  d.reportUnit = "..\\x/y";
  std::string out = Generate(d, true);
  size_t first = out.find("[AutoWrap()] IDispatch::Invoke(\"Item\"=00000000) failed w/err 0x80020009");
  EXPECT_NE(std::string::npos, first) << out;
  EXPECT_EQ(std::string::npos, out.find("[AutoWrap()]", first + 1)) << out;
  std::string report = Report(".._x_y日照分析报告书.doc");
  oleauto::OfficeContent read = oleauto::ReadOfficeFile(report);
  ASSERT_TRUE(read.ok) << read.text;
  EXPECT_TRUE(read.Has(u8"field m_szScheme: 等时线")) << read.text;
  EXPECT_TRUE(read.Has(u8"field m_szOwner: ..\\x/y")) << read.text;  // the properties keep the text
  EXPECT_EQ(std::vector<std::string>{fs::path(report).filename().string()}, WorkFiles());
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

// Allocations failing at points spread over a report: the failure goes on as
// memory, never told as a damaged template or a file that cannot be written,
// and the work folder is left empty: no name taken, no work copy, nothing
// beside them. The next report takes the plain name.
TEST_F(ReportWordTest, AFailedAllocationLeavesNoNameAndNoWorkCopy) {
  CReportData d = Data();
  d.checks[kChkShadow] = 1;
  int failed = 0;
  for (long at = 1; at < 100000000; at = at * 5 / 4 + 1) {
    headless::BeginCapture();
    bool made = false;
    g_failIn = at;
    try {
      made = GenerateWordReport(d, install_.c_str());
    } catch (const std::bad_alloc&) {
      ++failed;
    }
    const bool ranThrough = g_failIn.exchange(0) > 0;
    const std::string out = headless::EndCapture();
    if (ranThrough) {
      EXPECT_TRUE(made) << out;
      EXPECT_EQ(std::vector<std::string>{headless::GbkToUtf8("规划院日照分析报告书.doc")}, WorkFiles());
      break;
    }
    EXPECT_EQ(std::string::npos, out.find(headless::GbkToUtf8("报告模板文件"))) << at << "\n" << out;
    EXPECT_EQ(std::string::npos, out.find(headless::GbkToUtf8("无法写入文件"))) << at << "\n" << out;
    // Nothing left, or the report saved whole before showing it failed.
    const bool savedWhole = WorkFiles() == std::vector<std::string>{headless::GbkToUtf8("规划院日照分析报告书.doc")} &&
                            oleauto::ReadOfficeFile(Report()).ok;
    EXPECT_TRUE(made || WorkFiles().empty() || savedWhole) << at;
    fs::remove_all(install_ + "TamberTemp");
  }
  EXPECT_GE(failed, 10);
}

// A report saved whole stays when showing it fails: memory short at each of
// the run's last allocations (Word's showing among them) leaves either the
// report shown, or no report, or the report saved whole, never one removed
// after its save.
TEST_F(ReportWordTest, AReportSavedWholeStaysWhenShowingItFails) {
  CReportData d = Data();
  auto generate = [&](long failAt, bool& made) {
    headless::BeginCapture();
    made = false;
    g_failIn = failAt;
    try {
      made = GenerateWordReport(d, install_.c_str());
    } catch (const std::bad_alloc&) {
    }
    const long left = g_failIn.exchange(0);
    const std::string out = headless::EndCapture();
    return std::make_pair(left, out);
  };
  bool made = false;
  generate(0, made);  // what a first run allocates once
  fs::remove_all(install_ + "TamberTemp");
  const long kMany = 1L << 40;
  const long count = kMany - generate(kMany, made).first;  // the run's allocations
  ASSERT_TRUE(made);
  fs::remove_all(install_ + "TamberTemp");
  int keptUnshown = 0;
  for (long at = count; at > 0 && at > count - 30; --at) {
    const std::string out = generate(at, made).second;
    const bool shown = out.find("[Word] visible: ") != std::string::npos;
    if (!made && !shown && !WorkFiles().empty()) {
      EXPECT_EQ(std::vector<std::string>{headless::GbkToUtf8("规划院日照分析报告书.doc")}, WorkFiles()) << at;
      EXPECT_TRUE(oleauto::ReadOfficeFile(Report()).ok) << at;
      ++keptUnshown;
    }
    fs::remove_all(install_ + "TamberTemp");
  }
  EXPECT_GT(keptUnshown, 0);
}
#endif
