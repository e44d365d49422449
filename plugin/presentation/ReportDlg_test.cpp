#include "ReportDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "ReportTesting.h"
#include "acedhost.h"
#include "headless.h"

namespace {

std::string U(const char* gbk) { return headless::GbkToUtf8(gbk); }

// Bytes of the framework's archive, written by hand.
struct Bytes {
  std::string b;
  Bytes& I32(int v) {
    for (int i = 0; i < 4; ++i) b += (char)((unsigned)v >> (8 * i));
    return *this;
  }
  Bytes& I16(int v) {
    b += (char)(v & 0xFF);
    b += (char)((v >> 8) & 0xFF);
    return *this;
  }
  Bytes& F32(float f) {
    char raw[4];
    memcpy(raw, &f, 4);
    b.append(raw, 4);
    return *this;
  }
  Bytes& Str(const std::string& gbk) {
    if (gbk.size() < 255) {
      b += (char)gbk.size();
    } else {
      b += '\xFF';
      I16((int)gbk.size());
    }
    b += gbk;
    return *this;
  }
};

CReportData Sample() {
  CReportData d;
  for (int i = 0; i < kReportCheckCount; ++i) d.checks[i] = i % 3 == 0;
  for (int i = 0; i < kReportTextCount; ++i) d.texts[i].Format("t%d", i);
  d.texts[kTxtCity] = "北京";
  d.texts[kTxtHeight] = "1.5";
  d.texts[kTxtClientZip] = "100001";
  d.texts[kTxtContractorZip] = "200002";
  d.conclusion = 1;
  d.statistics = 0;
  d.description = "说明\r\n第二行";
  d.conclusionText = "满足要求";
  d.termIndex = 23;
  d.rptYear = 2024, d.rptMonth = 3, d.rptDay = 5, d.anaYear = 2023, d.anaMonth = 12, d.anaDay = 22;
  d.startHour = 8, d.startMinute = 5, d.startSecond = 7, d.endHour = 16, d.endMinute = 0, d.endSecond = 0;
  d.lonDeg = 116, d.lonMin = 30, d.latDeg = 39, d.latMin = 54;
  d.lonSec = 1.5f, d.latSec = 0;
  d.reportUnit = "规划院";
  return d;
}

std::string Stored(const CReportData& d) { return StoredReportBytes(d); }

// 0: read, 1: another program's header, 2: refused (short or damaged), with the problem.
int Loaded(CReportData& d, const std::string& bytes, std::string* problem = nullptr) {
  CMemFile file((BYTE*)bytes.data(), (UINT)bytes.size());
  CArchive ar(&file, CArchive::load);
  CString why;
  int result = d.Load(ar, &why);
  if (problem) *problem = U(why);
  return result;
}

TEST(ReportParameterFile, LayoutByteForByte) {
  CReportData d = Sample();
  Bytes want;
  want.Str("TAMBER_REPORT_DATA_300");
  for (int i = 0; i < kReportCheckCount; ++i) want.I32(i % 3 == 0);
  for (int i = 0; i < kReportTextCount; ++i)
    want.Str(i == kTxtCity            ? std::string("北京")
             : i == kTxtHeight        ? std::string("1.5")
             : i == kTxtClientZip     ? std::string("100001")
             : i == kTxtContractorZip ? std::string("200002")
                                      : "t" + std::to_string(i));
  want.I32(1).I32(0).Str("说明\r\n第二行").Str("满足要求").I32(23);
  for (int v : {2024, 3, 5, 2023, 12, 22, 8, 5, 7, 16, 0, 0}) want.I16(v);
  want.I32(116).I32(30).I32(39).I32(54).F32(1.5f).F32(0).Str("规划院");
  EXPECT_EQ(want.b, Stored(d));

  // A 300-character unit (600 bytes) takes the 0xFF + 16-bit prefix and comes back.
  CString unit;
  for (int i = 0; i < 300; ++i) unit += "院";
  d.reportUnit = unit;
  std::string bytes = Stored(d);
  EXPECT_EQ(std::string("\xFF\x58\x02", 3), bytes.substr(bytes.size() - 603, 3));
  CReportData back;
  ASSERT_EQ(0, Loaded(back, bytes));
  EXPECT_EQ(bytes, Stored(back));

  // Another program's file and a cut one leave the record as it was.
  CReportData kept = Sample();
  EXPECT_EQ(1, Loaded(kept, Bytes().Str("OTHER_DATA").I32(1).b));
  EXPECT_EQ(2, Loaded(kept, bytes.substr(0, bytes.size() - 10)));
  EXPECT_EQ(Stored(Sample()), Stored(kept));
}

// A file with a value its control cannot hold is refused whole, naming the
// value's place in the file (the header is the first) and its name.
TEST(ReportParameterFile, DamagedValuesAreRefusedByPlaceAndName) {
  struct Case {
    std::function<void(CReportData&)> damage;
    const char* problem;
  } cases[] = {
      {[](CReportData& d) { d.checks[kChkHeightInfer] = 2; }, "第5项(高度推算)的值 2 不合法"},
      {[](CReportData& d) { d.texts[kTxtCity] = "北\x01京"; }, "第18项(城市)的文字不合法"},
      {[](CReportData& d) { d.texts[kTxtClientZip] = "10\n0001"; }, "第35项(委托方邮编)的文字不合法"},
      // What 保存 refuses whatever the other fields hold.
      {[](CReportData& d) { d.texts[kTxtClientZip] = "abcdef"; }, "第35项(委托方邮编)的值 abcdef 不合法"},
      {[](CReportData& d) { d.texts[kTxtContractorZip] = "10000"; }, "第36项(受托方邮编)的值 10000 不合法"},
      {[](CReportData& d) { d.texts[kTxtHeight] = "9999"; }, "第24项(分析高度)的值 9999 不合法"},
      {[](CReportData& d) { d.texts[kTxtHeight] = "1 2"; }, "第24项(分析高度)的值 1 2 不合法"},
      {[](CReportData& d) { d.conclusion = 5; }, "第37项(结论)的值 5 不合法"},
      {[](CReportData& d) { d.statistics = -2; }, "第38项(连续/累计日照)的值 -2 不合法"},
      {[](CReportData& d) { d.description = "a\x07"; }, "第39项(项目说明)的文字不合法"},
      {[](CReportData& d) { d.termIndex = 24; }, "第41项(节气)的值 24 不合法"},
      {[](CReportData& d) { d.rptMonth = 13; }, "第43项(报告日期(月))的值 13 不合法"},
      {[](CReportData& d) { d.anaYear = 0; }, "第45项(分析日(年))的值 0 不合法"},
      {[](CReportData& d) { d.anaMonth = 2, d.anaDay = 29; }, "第47项(分析日(日))的值 29 不合法"},
      {[](CReportData& d) { d.startHour = 24; }, "第48项(开始时间(时))的值 24 不合法"},
      {[](CReportData& d) { d.endSecond = 60; }, "第53项(结束时间(秒))的值 60 不合法"},
      {[](CReportData& d) { d.lonDeg = 181; }, "第54项(经度(度))的值 181 不合法"},
      {[](CReportData& d) { d.lonDeg = 180; }, "第55项(经度(分))的值 30 不合法"},
      {[](CReportData& d) { d.latDeg = -1; }, "第56项(纬度(度))的值 -1 不合法"},
      {[](CReportData& d) { d.lonSec = std::nanf(""); }, "第58项(经度(秒))的值 1.#QNAN 不合法"},
      {[](CReportData& d) { d.lonSec = -0.5f; }, "第58项(经度(秒))的值 -0.5 不合法"},
      {[](CReportData& d) { d.latSec = HUGE_VALF; }, "第59项(纬度(秒))的值 1.#INF 不合法"},
      {[](CReportData& d) { d.reportUnit = "规划\xD4"; }, "第60项(报告单位)的文字不合法"},
  };
  for (const Case& c : cases) {
    CReportData bad = Sample();
    c.damage(bad);
    CReportData kept = Sample();
    kept.reportUnit = "kept";
    std::string problem;
    EXPECT_EQ(2, Loaded(kept, Stored(bad), &problem)) << c.problem;
    EXPECT_EQ(U(c.problem), problem);
    EXPECT_EQ("kept", std::string(kept.reportUnit)) << c.problem;
  }
  // Cut short: where the file ends.
  std::string whole = Stored(Sample()), problem;
  CReportData d;
  for (auto cut : {std::make_pair(size_t(0), "第1项(文件头)处文件不完整"), std::make_pair(size_t(25), "第2项(规划审批)处文件不完整"),
                   std::make_pair(whole.size() - 1, "第60项(报告单位)处文件不完整")}) {
    EXPECT_EQ(2, Loaded(d, whole.substr(0, cut.first), &problem)) << cut.first;
    EXPECT_EQ(U(cut.second), problem) << cut.first;
  }
  // The edges that hold: 180° and 90° exactly, the last day of February in a leap year.
  CReportData edge = Sample();
  edge.lonDeg = 180, edge.lonMin = 0, edge.lonSec = 0, edge.latDeg = 90, edge.latMin = 0, edge.latSec = 0;
  edge.anaYear = 2024, edge.anaMonth = 2, edge.anaDay = 29;
  EXPECT_EQ(0, Loaded(d, Stored(edge), &problem)) << problem;
  // Seconds as the edits show them: their last, 59.999 (59.99900055 as a
  // float), read back, and any other as the thousandth shown (a float the
  // earlier steps left, more digits); 60.000 (59.9999) no edit shows.
  edge = Sample();
  edge.lonSec = 59.999f;
  for (const auto& s : {std::make_pair(std::nextafter(30.123f, 0.0f), 30.123f), std::make_pair(30.019989f, 30.02f),
                        std::make_pair(30.12345f, 30.123f)}) {
    edge.latSec = s.first;
    ASSERT_EQ(0, Loaded(d, Stored(edge), &problem)) << problem;
    EXPECT_EQ(59.999f, d.lonSec);
    EXPECT_EQ(s.second, d.latSec) << s.first;
  }
  edge.latSec = 59.9999f;
  EXPECT_EQ(2, Loaded(d, Stored(edge), &problem));
}

TEST(ReportParameterFile, TermIndexByName) {
  struct Case {
    const char* name;
    int index;
  } cases[] = {{"冬至", 23}, {"大寒", 1}, {"立春", 2}, {"小寒", 0}, {"", -1}, {"冬至 ", -1}, {"春节", -1}};
  for (const Case& c : cases) EXPECT_EQ(c.index, ReportTermIndex(c.name)) << U(c.name);
}

// The dialog on a real panel, driven by script lines. Each test starts on an
// empty install folder: a TamberReport.srp another test saved there would be
// loaded at the dialog's start and change its caption and fields.
class ReportDlgTest : public PanelHostTest {
 protected:
  ReportDlgTest() : PanelHostTest("report") { clear_install_ = true; }
  std::string File(const char* name) const { return install_ + name; }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs the dialog with the lines (its caption "日照分析报告书" unless the
  // unit changes it) and cancels it; the focused control at the end and the
  // dialog's fields through look.
  std::string Run(const std::vector<std::string>& lines, std::function<void(CReportDlg&)> look = nullptr) {
    struct Looked : CReportDlg {
      std::function<void(CReportDlg&)> look;
      void OnCancel() override {
        if (look) look(*this);
        CReportDlg::OnCancel();
      }
    } dlg;
    dlg.look = look;
    std::vector<std::string> all;
    for (const std::string& l : lines) all.push_back(l);
    all.push_back(D("key escape"));
    kdhost::FeedLines(all);
    headless::BeginCapture();
    EXPECT_NE(-1, dlg.DoModal());
    return headless::EndCapture();
  }
  static std::string D(const std::string& rest) { return U("@dlg 日照分析报告书 ") + rest; }
  static int Focused(CReportDlg& d) {
    CWnd* f = CWnd::GetFocus();
    return f && f->GetParent() == &d ? f->GetDlgCtrlID() : 0;
  }
};

// Each check of the typed values refuses with its message naming the value
// and the focus on its control, and nothing is saved; blanks in a zip code
// go. The period is 8:00 - 16:00 (480 minutes) unless a case sets the end.
TEST_F(ReportDlgTest, ValidationRefusesWithFocusOrSaves) {
  struct Case {
    const char *clientZip, *contractorZip, *height, *standard, *end, *term;
    const char* message;
    int focus;
  } cases[] = {
      {"10 00 01", "200000", "", "120", "16:00", "冬至", "数据成功保存!", 0},
      {"10a", "200000", "1", "120", "16:00", "冬至", "委托方邮编不合法!", 357},
      {"", "200000", "1", "120", "16:00", "冬至", "委托方邮编不合法!", 357},
      {"1", "200000", "1", "120", "16:00", "冬至", "委托方邮编不合法!", 357},
      {"100001", "1234567", "1", "120", "16:00", "冬至", "受托方邮编不合法!", 367},
      {"100001", "2 0x", "1", "120", "16:00", "冬至", "受托方邮编不合法!", 367},
      {"100001", "200000", "1.2.3", "120", "16:00", "冬至", "分析高度不合法!", 244},
      {"100001", "200000", "-1.5", "120", "16:00", "冬至", "分析高度不合法!", 244},
      {"100001", "200000", "9000", "120", "16:00", "冬至", "分析高度不合法!", 244},
      {"100001", "200000", "", "120", "07:00", "冬至", "结束时间不合法!", CReportDlg::IDC_END_TIME},
      {"100001", "200000", "", "", "16:00", "冬至", "控制标准不合法!", 243},
      {"100001", "200000", "", "0", "16:00", "冬至", "控制标准不合法!", 243},
      {"100001", "200000", "", "600", "16:00", "冬至", "控制标准不合法!", 243},
      {"100001", "200000", "", "480", "16:00", "", "节气不合法!", CReportDlg::IDC_TERM},
      // Numbers are read as every typed number: blanks around them only.
      {"100001", "200000", "1 20", "120", "16:00", "冬至", "分析高度不合法!", 244},
      {"100001", "200000", "1 .3 5", "120", "16:00", "冬至", "分析高度不合法!", 244},
      {"100001", "200000", "+120", "1e0", "16:00", "冬至", "数据成功保存!", 0},
      {"100001", "200000", "", "4 80", "16:00", "冬至", "控制标准不合法!", 243},
      {"100001", "200000", " 8848", "480 ", "16:00", "大寒", "数据成功保存!", 0},
  };
  std::string saved = File("saved.srp");
  for (const Case& c : cases) {
    std::remove(saved.c_str());
    int focus = -1;
    std::vector<std::string> lines = {D(std::string("set 357 ") + U(c.clientZip)),
                                      D(std::string("set 367 ") + U(c.contractorZip)),
                                      D(std::string("set 244 ") + U(c.height)),
                                      D(std::string("set 243 ") + U(c.standard)),
                                      D("set 428 08:00"),
                                      D(std::string("set 429 ") + c.end)};
    if (*c.term) lines.push_back(D(std::string("choose 424 ") + U(c.term)));
    lines.push_back("@file " + saved);
    lines.push_back(D("click 420"));
    bool whole = true;  // a refused edit has its whole text selected
    std::string out = Run(lines, [&](CReportDlg& d) {
      focus = c.focus ? Focused(d) : 0;
      if (focus && focus != CReportDlg::IDC_END_TIME && focus != CReportDlg::IDC_TERM) {
        int from = -1, to = -1;
        ((CEdit*)d.GetDlgItem(focus))->GetSel(from, to);
        whole = from == 0 && to == d.GetDlgItem(focus)->GetWindowTextLength();
      }
    });
    EXPECT_NE(std::string::npos, out.find(U(c.message))) << U(c.message) << "\n" << out;
    EXPECT_EQ(c.focus, focus) << U(c.message);
    EXPECT_TRUE(whole) << U(c.message);
    EXPECT_EQ(c.focus == 0, std::ifstream(saved).good()) << U(c.message);
  }
  // The first file was overwritten by the last case; its texts have no blanks.
  CReportData d;
  std::string bytes = Read(saved);
  ASSERT_EQ(0, Loaded(d, bytes));
  EXPECT_STREQ("100001", d.texts[kTxtClientZip]);
  EXPECT_STREQ("480", d.texts[kTxtStandard]);
  EXPECT_STREQ("8848", d.texts[kTxtHeight]);
  EXPECT_EQ(1, d.termIndex);
  // The term box is a list: a name not among the 24 cannot be entered.
  std::string out = Run({D(U("set 424 夏季"))});
  EXPECT_NE(std::string::npos, out.find(U("no item \"夏季\""))) << out;
}

// A text the parameter file cannot keep (a €, GBK 0x80) is refused when the
// window's values are read, naming its field, with the focus on it and
// nothing saved; a longitude of 59.999 seconds (the edit's last) is saved
// and read back.
TEST_F(ReportDlgTest, ValuesTheFileCannotKeepAreRefusedByName) {
  struct Case {
    const char* set;  // a script line's rest
    const char* message;
    int focus;
  } cases[] = {
      {"set 353 规划\x80院", "委托方单位含有不能保存的字符!", 353},
      {"set 236 北\x80京", "城市含有不能保存的字符!", 236},
      {"set 393 说明\x80", "项目说明含有不能保存的字符!", 393},
      {"set 430 设计\x80院", "报告单位含有不能保存的字符!", 430},
      {"set 237 \"116 23 59.999\"", "数据成功保存!", 0},
  };
  const std::string saved = File("saved.srp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::remove(saved.c_str());
    int focus = -1;
    // The report unit is typed last: it changes the caption.
    const std::string last = c.focus == 430 ? U("@dlg \"设计\x80院日照分析报告书\" click 420") : D("click 420");
    std::vector<std::string> lines = {D("set 357 100001"), D("set 367 200000"), D("set 243 120"),
                                      D("set 428 08:00"),  D("set 429 16:00"),  D(U("choose 424 大寒")),
                                      D(U(c.set)),         "@file " + saved,    last};
    std::string out = Run(lines, [&](CReportDlg& d) { focus = c.focus ? Focused(d) : 0; });
    EXPECT_NE(std::string::npos, out.find(U(c.message))) << out;
    EXPECT_EQ(std::string::npos, out.find(U("数据保存失败!"))) << out;
    EXPECT_EQ(c.focus, focus);
    EXPECT_EQ(c.focus == 0, std::ifstream(saved).good());
  }
  CReportData d;
  ASSERT_EQ(0, Loaded(d, Read(saved)));
  EXPECT_EQ(116, d.lonDeg);
  EXPECT_EQ(23, d.lonMin);
  EXPECT_EQ(59.999f, d.lonSec);
}

// Opening: a missing file, a cut file, a damaged one and another
// program's file change nothing and say so, naming the file (and the value
// that is wrong); a good file fills the controls. The install folder's
// TamberReport.srp is loaded at start; a damaged one is reported then.
TEST_F(ReportDlgTest, OpenAndStartLoad) {
  CReportData d = Sample();
  std::string good = Stored(d);
  CReportData late = Sample();
  late.endHour = 25;
  std::ofstream(File("good.srp"), std::ios::binary) << good;
  std::ofstream(File("cut.srp"), std::ios::binary) << good.substr(0, 100);
  std::ofstream(File("late.srp"), std::ios::binary) << Stored(late);
  std::ofstream(File("other.srp"), std::ios::binary) << Bytes().Str("OTHER").b;
  struct Case {
    const char* file;
    const char* message;  // after the file's name; nullptr: none
    bool filled;
  } cases[] = {{"none.srp", nullptr, false},
               {"cut.srp", "第22项(委托方E-mail)处文件不完整", false},
               {"late.srp", "第51项(结束时间(时))的值 25 不合法", false},
               {"other.srp", "不是报告参数文件", false},
               {"good.srp", nullptr, true}};
  for (const Case& c : cases) {
    CString unit, term, project;
    std::string out = Run({"@file " + File(c.file), D("click 421")}, [&](CReportDlg& dlg) {
      dlg.GetDlgItemText(CReportDlg::IDC_REPORT_UNIT, unit);
      dlg.m_comboTerm.GetWindowText(term);
      dlg.GetWindowText(project);
    });
    if (c.message) {
      EXPECT_NE(std::string::npos, out.find(U("读取数据错误!\n") + File(c.file) + "\n" + U(c.message)))
          << c.file << "\n" << out;
    } else if (!c.filled) {
      EXPECT_NE(std::string::npos, out.find(U("文件不存在!\n") + File(c.file))) << out;
    } else {
      EXPECT_EQ(std::string::npos, out.find("[AutoCAD]")) << c.file << "\n" << out;
    }
    EXPECT_EQ(c.filled ? U("规划院") : "", U(unit)) << c.file;
    EXPECT_EQ(c.filled ? U("冬至") : "", U(term)) << c.file;
    EXPECT_EQ(U("日照分析报告书"), U(project)) << c.file;  // the caption follows typing only
  }
  // A damaged file in the install folder is reported when the dialog opens.
  std::ofstream(File("TamberReport.srp"), std::ios::binary) << Stored(late);
  std::string out = Run({});
  EXPECT_NE(std::string::npos, out.find(U("读取数据错误!\n") + File("TamberReport.srp"))) << out;
  // Loaded at start from the install folder: the pickers and the DMS edits too.
  std::ofstream(File("TamberReport.srp"), std::ios::binary) << good;
  CReportData shown;
  kdhost::FeedLines({U("@dlg 规划院日照分析报告书 click IDCANCEL")});
  struct Looked : CReportDlg {
    CReportData* out;
    void OnCancel() override {
      Validate();
      *out = m_data;
      CReportDlg::OnCancel();
    }
  } dlg;
  dlg.out = &shown;
  headless::BeginCapture();
  dlg.DoModal();
  headless::EndCapture();
  EXPECT_EQ(good, Stored(shown));
}

// Fetching from the panel: city without blanks, location with its parts,
// date, term, times, standard and statistics.
TEST_F(ReportDlgTest, FetchTakesThePanelParameters) {
  g_pMainDlg->m_editLongitude.SetDms(0, 116, 30, 0);
  g_pMainDlg->m_editLatitude.SetDms(0, 39, 54, 27.5f);
  g_pMainDlg->m_dtpDate.SetTime(COleDateTime(2024, 1, 20, 0, 0, 0));
  g_pMainDlg->m_comboSolarTerm.SetWindowText("大寒");
  g_pMainDlg->m_dtpStart.SetTime(COleDateTime(1899, 12, 30, 8, 5, 0));
  g_pMainDlg->m_dtpEnd.SetTime(COleDateTime(1899, 12, 30, 16, 0, 0));
  g_pMainDlg->SetDlgItemText(IDC_CONTINUOUS_STD, "120");
  g_pMainDlg->m_nStatMode = 1;
  g_pMainDlg->SetDlgItemText(IDC_CITY_NAME, "  北京 ");  // after the location, which clears it
  CReportData d;
  std::string out = Run({D("set 357 100001"), D("set 367 100002"), D("click 422")}, [&](CReportDlg& dlg) {
    EXPECT_TRUE(dlg.Validate());
    d = dlg.m_data;
  });
  EXPECT_STREQ("北京", d.texts[kTxtCity]) << out;
  EXPECT_EQ(116, d.lonDeg);
  EXPECT_EQ(30, d.lonMin);
  EXPECT_EQ(54, d.latMin);
  EXPECT_FLOAT_EQ(27.5f, d.latSec);
  EXPECT_EQ(2024, d.anaYear);
  EXPECT_EQ(20, d.anaDay);
  EXPECT_EQ(1, d.termIndex);
  EXPECT_EQ(5, d.startMinute);
  EXPECT_EQ(16, d.endHour);
  EXPECT_STREQ("120", d.texts[kTxtStandard]);
  EXPECT_EQ(1, d.statistics);
  // A panel day that is no solar term leaves no term chosen: refused, not taken for "小暑".
  g_pMainDlg->m_comboSolarTerm.SetWindowText("今天不是节气");
  bool valid = true;
  out = Run({D("set 357 100001"), D("set 367 100002"), D("click 422")},
            [&](CReportDlg& dlg) { valid = dlg.Validate(); });
  EXPECT_FALSE(valid);
  EXPECT_NE(std::string::npos, out.find(U("节气不合法!"))) << out;

  // What the report cannot keep stays the report's own and is named: a city
  // with a €, and a longitude beyond the report's edit.
  g_pMainDlg->m_comboSolarTerm.SetWindowText("大寒");
  g_pMainDlg->SetDlgItemText(IDC_CITY_NAME, "新\x80城");
  g_pMainDlg->m_editLongitude.m_fSeconds = 60.5f;
  out = Run({D("set 357 100001"), D("set 367 100002"), D(U("set 236 上海")), D("click 422")}, [&](CReportDlg& dlg) {
    EXPECT_TRUE(dlg.Validate());
    d = dlg.m_data;
  });
  EXPECT_NE(std::string::npos, out.find(U("主面板的城市、经度不能提取，报告保留原值!"))) << out;
  EXPECT_STREQ("上海", d.texts[kTxtCity]);
  EXPECT_EQ(0, d.lonDeg);
  EXPECT_EQ(0.0f, d.lonSec);
  EXPECT_EQ(54, d.latMin);  // the rest is taken
  EXPECT_EQ(1, d.termIndex);
  g_pMainDlg->m_editLongitude.m_fSeconds = 0;
}

}  // namespace
