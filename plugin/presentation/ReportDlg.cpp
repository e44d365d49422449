/*
 * Runs the dialog that collects the contents of a sunlight analysis report, keeps them in a
 * parameter file and hands them to the Word generator. Its values live in one data record, which
 * plain controls exchange through MFC and which dates, times, term and position reach through a
 * separate pair of methods. Saving and generating first pass validation, which commits the record
 * when all its rules hold. Loading goes through a reader that applies matching limits and replaces
 * the record after a complete read. The id, name and value arrays share one index order, which is
 * also the order of the file.
 */
#include "ReportDlg.h"

#include "Refusal.h"

#include <afxdlgs.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "MainDialog.h"
#include "ReportParamCodec.h"
#include "ReportWord.h"
#include "TypedValues.h"
#include "UnitsAndPaths.h"
#include "radove60.h"
#include "vuruve60.h"

// Position i here belongs to checks[i] and kCheckNames[i]. The order is that of the parameter file
// and not of the ids, so sorting this list would tie boxes to the wrong values.
const int kReportCheckIds[kReportCheckCount] = {382, 385, 379, 392, 383, 386, 387, 384, 380, 390, 389, 388, 381, 391};
// Runs parallel to the texts array and kTextNames, so a new text needs an entry at the same
// position in each of them.
const int kReportTextIds[kReportTextCount] = {356, 366, 236, 353, 364, 418, 234, 235, 244, 354, 365,
                                              415, 394, 419, 416, 243, 355, 368, 417, 357, 367};
// The position in this list is what the parameter file stores as the term: 0 for 小寒, 23 for 冬至.
// Reordering it would change the meaning of saved files.
const char* const kReportTerms[24] = {"小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨",
                                      "立夏", "小满", "芒种", "夏至", "小暑", "大暑", "立秋", "处暑",
                                      "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};

namespace {

// Written as the first value of a parameter file and compared whole on reading. A different string
// makes the file one of another kind, not a damaged one.
const char kVersion[] = "TAMBER_REPORT_DATA_300";
// Both the file looked for in the install folder when the dialog opens and the name suggested when
// saving or opening.
const char kParamFile[] = "TamberReport.srp";
const char kTitleSuffix[] = "日照分析报告书";
const char kFilter[] = "Tamber分析报告参数 (*.srp)|*.srp||";

const DWORD kEdit = ES_AUTOHSCROLL;
const DWORD kPicker = WS_TABSTOP;

// The numeric ids must agree with the id arrays above and with the dialog's constants. WS_GROUP
// matters for the radio buttons: it starts a pair at 395 and at 398, and the next control carrying
// it ends the pair. DDX_Radio counts buttons within such a group.
const AFX_DLGITEM kReportItems[] = {
    // Client
    DLG_GROUPBOX("委托方", IDC_STATIC, 6, 4, 190, 92, 0),
    DLG_LTEXT("单位:", IDC_STATIC, 12, 16, 36, 10, 0),
    DLG_EDITTEXT(353, 50, 14, 140, 12, kEdit),
    DLG_LTEXT("联系人:", IDC_STATIC, 12, 30, 36, 10, 0),
    DLG_EDITTEXT(354, 50, 28, 140, 12, kEdit),
    DLG_LTEXT("地址:", IDC_STATIC, 12, 44, 36, 10, 0),
    DLG_EDITTEXT(356, 50, 42, 140, 12, kEdit),
    DLG_LTEXT("邮编:", IDC_STATIC, 12, 58, 36, 10, 0),
    DLG_EDITTEXT(357, 50, 56, 50, 12, kEdit),
    DLG_LTEXT("电话:", IDC_STATIC, 104, 58, 24, 10, 0),
    DLG_EDITTEXT(355, 130, 56, 60, 12, kEdit),
    DLG_LTEXT("E-mail:", IDC_STATIC, 12, 72, 36, 10, 0),
    DLG_EDITTEXT(234, 50, 70, 140, 12, kEdit),
    // Contractor
    DLG_GROUPBOX("受托方", IDC_STATIC, 200, 4, 190, 92, 0),
    DLG_LTEXT("单位:", IDC_STATIC, 206, 16, 36, 10, 0),
    DLG_EDITTEXT(364, 244, 14, 140, 12, kEdit),
    DLG_LTEXT("联系人:", IDC_STATIC, 206, 30, 36, 10, 0),
    DLG_EDITTEXT(365, 244, 28, 140, 12, kEdit),
    DLG_LTEXT("地址:", IDC_STATIC, 206, 44, 36, 10, 0),
    DLG_EDITTEXT(366, 244, 42, 140, 12, kEdit),
    DLG_LTEXT("邮编:", IDC_STATIC, 206, 58, 36, 10, 0),
    DLG_EDITTEXT(367, 244, 56, 50, 12, kEdit),
    DLG_LTEXT("电话:", IDC_STATIC, 298, 58, 24, 10, 0),
    DLG_EDITTEXT(368, 324, 56, 60, 12, kEdit),
    DLG_LTEXT("E-mail:", IDC_STATIC, 206, 72, 36, 10, 0),
    DLG_EDITTEXT(235, 244, 70, 140, 12, kEdit),
    // Project
    DLG_GROUPBOX("项目", IDC_STATIC, 6, 100, 384, 88, 0),
    DLG_LTEXT("项目名称:", IDC_STATIC, 12, 112, 40, 10, 0),
    DLG_EDITTEXT(419, 54, 110, 330, 12, kEdit),
    DLG_LTEXT("东:", IDC_STATIC, 12, 126, 12, 10, 0),
    DLG_EDITTEXT(418, 26, 124, 70, 12, kEdit),
    DLG_LTEXT("西:", IDC_STATIC, 100, 126, 12, 10, 0),
    DLG_EDITTEXT(417, 114, 124, 70, 12, kEdit),
    DLG_LTEXT("南:", IDC_STATIC, 188, 126, 12, 10, 0),
    DLG_EDITTEXT(416, 202, 124, 70, 12, kEdit),
    DLG_LTEXT("北:", IDC_STATIC, 276, 126, 12, 10, 0),
    DLG_EDITTEXT(415, 290, 124, 94, 12, kEdit),
    DLG_LTEXT("目的:", IDC_STATIC, 12, 142, 24, 10, 0),
    DLG_CHECKBOX("规划审批", 382, 38, 140, 50, 10, 0),
    DLG_CHECKBOX("司法鉴定", 383, 90, 140, 50, 10, 0),
    DLG_CHECKBOX("其它：", 384, 142, 140, 36, 10, 0),
    DLG_EDITTEXT(394, 180, 140, 80, 12, kEdit),
    DLG_LTEXT("资料:", IDC_STATIC, 264, 142, 24, 10, 0),
    DLG_CHECKBOX("电子图", 379, 290, 140, 34, 10, 0),
    DLG_CHECKBOX("工程图纸", 380, 290, 152, 44, 10, 0),
    DLG_CHECKBOX("草图", 381, 340, 140, 30, 10, 0),
    DLG_LTEXT("项目说明:", IDC_STATIC, 12, 158, 40, 10, 0),
    DLG_EDITTEXT(393, 54, 156, 330, 28, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL),
    // Analysis parameters
    DLG_GROUPBOX("分析参数", IDC_STATIC, 6, 192, 384, 74, 0),
    DLG_LTEXT("城市:", IDC_STATIC, 12, 204, 24, 10, 0),
    DLG_EDITTEXT(236, 38, 202, 60, 12, kEdit),
    DLG_LTEXT("经度:", IDC_STATIC, 102, 204, 24, 10, 0),
    DLG_EDITTEXT(237, 128, 202, 80, 12, 0),
    DLG_LTEXT("纬度:", IDC_STATIC, 212, 204, 24, 10, 0),
    DLG_EDITTEXT(238, 238, 202, 80, 12, 0),
    DLG_LTEXT("分析日:", IDC_STATIC, 12, 220, 30, 10, 0),
    DLG_CONTROL("", 427, DATETIMEPICK_CLASS, kPicker, 44, 218, 70, 12),
    DLG_LTEXT("节气:", IDC_STATIC, 118, 220, 24, 10, 0),
    DLG_COMBOBOX(424, 144, 218, 60, 120, CBS_DROPDOWNLIST | WS_VSCROLL),
    DLG_LTEXT("时段:", IDC_STATIC, 208, 220, 24, 10, 0),
    DLG_CONTROL("", 428, DATETIMEPICK_CLASS, kPicker | DTS_TIMEFORMAT, 234, 218, 60, 12),
    DLG_CONTROL("", 429, DATETIMEPICK_CLASS, kPicker | DTS_TIMEFORMAT, 300, 218, 60, 12),
    DLG_LTEXT("标准:", IDC_STATIC, 12, 236, 24, 10, 0),
    DLG_EDITTEXT(243, 38, 234, 40, 12, kEdit),
    DLG_RADIOBUTTON("连续日照", 395, 84, 236, 50, 10, WS_GROUP | WS_TABSTOP),
    DLG_RADIOBUTTON("累计日照", 396, 136, 236, 50, 10, 0),
    DLG_LTEXT("分析高度:", IDC_STATIC, 190, 236, 40, 10, 0),
    DLG_EDITTEXT(244, 232, 234, 40, 12, kEdit),
    DLG_LTEXT("方案:", IDC_STATIC, 12, 252, 24, 10, WS_GROUP),
    DLG_CHECKBOX("阴影分析", 388, 38, 250, 44, 10, 0),
    DLG_CHECKBOX("单点分析", 389, 82, 250, 44, 10, 0),
    DLG_CHECKBOX("多点区域", 385, 126, 250, 44, 10, 0),
    DLG_CHECKBOX("多点沿线", 386, 170, 250, 44, 10, 0),
    DLG_CHECKBOX("等时线", 387, 214, 250, 38, 10, 0),
    DLG_CHECKBOX("窗户分析", 391, 252, 250, 44, 10, 0),
    DLG_CHECKBOX("高度推算", 392, 296, 250, 44, 10, 0),
    DLG_CHECKBOX("位置推算", 390, 340, 250, 44, 10, 0),
    // Conclusion
    DLG_GROUPBOX("结论", IDC_STATIC, 6, 270, 384, 46, 0),
    DLG_RADIOBUTTON("满足", 398, 12, 282, 34, 10, WS_GROUP | WS_TABSTOP),
    DLG_RADIOBUTTON("不满足", 399, 48, 282, 40, 10, 0),
    DLG_EDITTEXT(397, 92, 280, 292, 32, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_GROUP),
    DLG_LTEXT("报告日期:", IDC_STATIC, 12, 324, 40, 10, 0),
    DLG_CONTROL("", 209, DATETIMEPICK_CLASS, kPicker, 54, 322, 70, 12),
    DLG_LTEXT("报告单位:", IDC_STATIC, 130, 324, 40, 10, 0),
    DLG_EDITTEXT(430, 172, 322, 212, 12, kEdit),
    DLG_PUSHBUTTON("存入文件", 420, 6, 340, 56, 14, 0),
    DLG_PUSHBUTTON("打开文件", 421, 66, 340, 56, 14, 0),
    DLG_PUSHBUTTON("提取参数", 422, 126, 340, 56, 14, 0),
    DLG_DEFPUSHBUTTON("生成报告", CReportDlg::IDC_GENERATE, 270, 340, 56, 14, 0),
    DLG_PUSHBUTTON("取 消", IDCANCEL, 334, 340, 56, 14, 0),
};

const AFX_DLGTEMPLATE kReportTemplate = {
    CReportDlg::IDD, kTitleSuffix, 0, 0, 396, 360,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kReportItems)};

// Runs from the constructor, since the template has to be known before the window is created. The
// flag makes further dialogs skip the registration.
void RegisterTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kReportTemplate);
}

// Takes out blanks inside the text too, so a postcode typed as "100 045" becomes "100045".
CString WithoutBlanks(CString s) {
  s.Remove(' ');
  s.Remove('\t');
  return s;
}

// Inner blanks stay, so "1 5" is still seen as malformed and does not turn into 15.
CString WithoutOuterBlanks(CString s) {
  s.Trim(" \t");
  return s;
}

// Names of the values of a parameter file, in file order after the header.
const char* const kCheckNames[kReportCheckCount] = {"规划审批", "多点区域", "电子图",   "高度推算", "司法鉴定",
                                                    "多点沿线", "等时线",   "其它",     "工程图纸", "位置推算",
                                                    "单点分析", "阴影分析", "草图",     "窗户分析"};
const char* const kTextNames[kReportTextCount] = {
    "委托方地址", "受托方地址", "城市",     "委托方单位",   "受托方单位", "东",         "委托方E-mail",
    "受托方E-mail", "分析高度", "委托方联系人", "受托方联系人", "北",       "其它目的",   "项目名称",
    "南",         "控制标准",   "委托方电话", "受托方电话",   "西",         "委托方邮编", "受托方邮编"};

// GBK text without control characters (a multi-line text keeps its line
// ends and tabs) and without a cut character.
bool IsPlainText(const CString& text, bool multiline) {
  // Read as unsigned bytes: where char is signed, the lead bytes of Chinese characters would be
  // negative and miss the range tests.
  const unsigned char* p = (const unsigned char*)(LPCSTR)text;
  const int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    unsigned char c = p[i];
    if (c >= 0x81 && c <= 0xFE) {
      // A lead byte needs a valid trail byte after it. One at the very end of the text is a
      // character cut in half.
      if (i + 1 >= n || p[i + 1] < 0x40 || p[i + 1] == 0x7F || p[i + 1] == 0xFF) return false;
      // Steps over the trail byte, which may look like an ASCII character and must not be judged
      // alone.
      ++i;
    } else if (c >= 0x7F || (c < 0x20 && !(multiline && (c == '\r' || c == '\n' || c == '\t')))) {
      // Reached by the bytes 0x7F, 0x80 and 0xFF, which are neither ASCII text nor lead bytes
      // here, and by control characters the field does not take.
      return false;
    }
  }
  return true;
}

// The rule of a text that holds whatever the other fields hold, the same for
// 保存 and the reader: a postcode has six digits; an analysis height is empty
// or a number of metres up to 8848, read as every typed number is.
bool ReportTextFits(int text, const CString& t) {
  // SpanIncluding gives the leading run of digits, so equality with the whole text means nothing
  // but digits. The length test also refuses an empty postcode.
  if (text == kTxtClientZip || text == kTxtContractorZip)
    return t.GetLength() == 6 && t.SpanIncluding("0123456789") == t;
  if (text == kTxtHeight) {
    double metres = 0;
    return t.IsEmpty() || KdReadTypedDouble(t, 0, 8848, metres);
  }
  return true;
}

// The last seconds the DMS edits show, as float.
const float kMaxSeconds = CDmsEdit::kLonSecondsMax;

// 2000 is a leap year, 1900 is not, 2024 is.
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table, so it must already be known to lie in 1 to 12.
int DaysInMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Reads the values of a parameter file in order, counting them from 1 (the
// header) as lines of the file; the first value outside what its control
// holds stops the reading with its number and name.
class CReportReader {
 public:
  explicit CReportReader(CArchive& ar) : m_ar(ar) {}

  // The item is named before the read, because reading past the end throws and the message must
  // then point at this item. A value outside lo to hi is refused with its number.
  bool Int(int& v, const char* name, int lo, int hi) {
    Next(name);
    m_ar >> v;
    return v >= lo && v <= hi ? true : Refuse(Number(v));
  }
  bool Short(short& v, const char* name, int lo, int hi) {
    Next(name);
    m_ar >> v;
    return v >= lo && v <= hi ? true : Refuse(Number(v));
  }
  // Seconds as the edits show them (CDmsEdit::ReadSeconds), up to hi: the
  // thousandth shown.
  bool Seconds(float& v, const char* name, float hi) {
    Next(name);
    m_ar >> v;
    // The limit is tested on the value as ReadSeconds leaves it. A value that compares with
    // nothing, such as NaN, fails the test and is refused.
    if (CDmsEdit::ReadSeconds(&v) && v <= hi) return true;
    CString s;
    s.Format("%g", (double)v);
    return Refuse(s);
  }
  bool Text(CString& v, const char* name, bool multiline) {
    Next(name);
    m_ar >> v;
    if (IsPlainText(v, multiline)) return true;
    m_problem.Format("第%d项(%s)的文字不合法", m_item, m_name);
    return false;
  }
  // The value just read by its own rule.
  bool Holds(bool holds, const CString& v) { return holds || Refuse(v); }
  // Why the file was refused: a value, or the end of the file at a value.
  CString Problem() const {
    // An empty text means no value was refused, so the read itself failed; the item named last is
    // then where the file broke off.
    if (!m_problem.IsEmpty()) return m_problem;
    CString s;
    s.Format("第%d项(%s)处文件不完整", m_item, m_name);
    return s;
  }

 private:
  // Counting starts at 1 for the header, so the fourteen checks are items 2 to 15, the twenty-one
  // texts are 16 to 36 and the conclusion is 37.
  void Next(const char* name) {
    ++m_item;
    m_name = name;
  }
  static CString Number(int v) {
    CString s;
    s.Format("%d", v);
    return s;
  }
  bool Refuse(const CString& value) {
    m_problem.Format("第%d项(%s)的值 %s 不合法", m_item, m_name, (LPCSTR)value);
    return false;
  }

  CArchive& m_ar;
  int m_item = 1;
  // Holds the pointer and not a copy, so the names passed in must outlive the reader, as string
  // literals do.
  const char* m_name = "文件头";
  CString m_problem;
};

// A date of the pickers: year, month, day.
bool ReadDate(CReportReader& r, short& y, short& m, short& d, const char* year, const char* month, const char* day) {
  // The order of the tests matters: the day's limit is worked out from a year and month already
  // read and accepted. For February 2023 it is 28, for February 2024 it is 29.
  return r.Short(y, year, 1601, 9999) && r.Short(m, month, 1, 12) && r.Short(d, day, 1, DaysInMonth(y, m));
}

bool ReadTime(CReportReader& r, short& h, short& m, short& s, const char* hour, const char* minute,
              const char* second) {
  return r.Short(h, hour, 0, 23) && r.Short(m, minute, 0, 59) && r.Short(s, second, 0, 59);
}

}  // namespace

// This sequence is the file format, as no names or lengths of fields are written apart from the
// strings' own. Load must read the same values in the same order and with the same types, since an
// int takes four bytes and a short two. Both pairs of degrees and minutes come before the two
// seconds.
void CReportData::Store(CArchive& ar) const {
  ar << CString(kVersion);
  for (int c : checks) ar << c;
  for (const CString& t : texts) ar << t;
  ar << conclusion << statistics << description << conclusionText << termIndex;
  ar << rptYear << rptMonth << rptDay << anaYear << anaMonth << anaDay;
  ar << startHour << startMinute << startSecond << endHour << endMinute << endSecond;
  ar << lonDeg << lonMin << latDeg << latMin << lonSec << latSec << reportUnit;
}

CReportData::LoadResult CReportData::Load(CArchive& ar, CString* problem) {
  CReportReader r(ar);
  // Everything is read into a local record, so a file refused half way leaves the caller's values
  // as they were.
  CReportData d;
  bool ok = false;
  try {
    CString version;
    ar >> version;
    // Returns without filling in the problem text; ParseSrp supplies the message for this result.
    if (version != kVersion) return kOtherFile;
    ok = true;
    // The loop stops at the first refusal, which keeps the reader's message about that value.
    for (int i = 0; i < kReportCheckCount && ok; ++i) ok = r.Int(d.checks[i], kCheckNames[i], 0, 1);
    for (int i = 0; i < kReportTextCount && ok; ++i)
      ok = r.Text(d.texts[i], kTextNames[i], false) && r.Holds(ReportTextFits(i, d.texts[i]), d.texts[i]);
    // The chain stops at the first value refused. Degrees have to be read before the minutes and
    // seconds, because their limits depend on them: at 180 degrees, 1 minute is refused, while at
    // 179 it may go up to 59.
    ok = ok && r.Int(d.conclusion, "结论", -1, 1) && r.Int(d.statistics, "连续/累计日照", -1, 1) &&
         r.Text(d.description, "项目说明", true) && r.Text(d.conclusionText, "结论说明", true) &&
         r.Int(d.termIndex, "节气", 0, 23) &&
         ReadDate(r, d.rptYear, d.rptMonth, d.rptDay, "报告日期(年)", "报告日期(月)", "报告日期(日)") &&
         ReadDate(r, d.anaYear, d.anaMonth, d.anaDay, "分析日(年)", "分析日(月)", "分析日(日)") &&
         ReadTime(r, d.startHour, d.startMinute, d.startSecond, "开始时间(时)", "开始时间(分)", "开始时间(秒)") &&
         ReadTime(r, d.endHour, d.endMinute, d.endSecond, "结束时间(时)", "结束时间(分)", "结束时间(秒)") &&
         // At 180° of longitude or 90° of latitude the minutes and seconds are 0.
         r.Int(d.lonDeg, "经度(度)", 0, 180) && r.Int(d.lonMin, "经度(分)", 0, d.lonDeg == 180 ? 0 : 59) &&
         r.Int(d.latDeg, "纬度(度)", 0, 90) && r.Int(d.latMin, "纬度(分)", 0, d.latDeg == 90 ? 0 : 59) &&
         r.Seconds(d.lonSec, "经度(秒)", d.lonDeg == 180 ? 0.0f : kMaxSeconds) &&
         r.Seconds(d.latSec, "纬度(秒)", d.latDeg == 90 ? 0.0f : kMaxSeconds) && r.Text(d.reportUnit, "报告单位", false);
  } catch (CException* e) {  // the file ends early, or cannot be read
    // MFC throws a pointer to the exception, and the handler that ends it must release it. The
    // failure is then reported like a refused value, with the item reached.
    e->Delete();
    ok = false;
  }
  if (!ok) {
    if (problem) *problem = r.Problem();
    return kBadFile;
  }
  *this = d;
  return kLoaded;
}

// Matches the whole name; an empty or unknown one gives -1, which validation turns into a refusal.
int ReportTermIndex(const CString& name) {
  for (int i = 0; i < 24; ++i)
    if (name == kReportTerms[i]) return i;
  return -1;
}

namespace {

// The output is assigned after a complete load, so a failed parse leaves it untouched. The result
// starts as a bad file and is reset to that if the archive reports failure, whatever the record
// itself returned.
bool ParseSrp(const std::string& bytes, CReportData& out, CString& why) {
  CReportData d;
  CReportData::LoadResult r = CReportData::kBadFile;
  CString problem;
  if (!KdArchiveLoad(bytes, [&](CArchive& ar) { r = d.Load(ar, &problem); })) r = CReportData::kBadFile;
  if (r == CReportData::kLoaded) {
    out = d;
    return true;
  }
  why = r == CReportData::kOtherFile ? CString("不是报告参数文件") : problem;
  return false;
}

std::string FormatSrp(const CReportData& d) {
  return KdArchiveBytes([&](CArchive& ar) { d.Store(ar); });
}

// Equal values store the same bytes.
bool SameSrp(const CReportData& a, const CReportData& b) { return FormatSrp(a) == FormatSrp(b); }

// A report parameter file (.srp, TamberReport.srp of the install folder):
// the version and every field within what its control holds (CReportData::Load).
const KdCodec<CReportData> kSrpCodec = {"TamberReport.srp", ParseSrp, FormatSrp, SameSrp};

}  // namespace

void AddReportParamCodec(std::vector<KdCodecEntry>& out) {
  // The report window's fields: boxes, plain texts (lines only where the
  // field takes them), radio choices, a term, valid dates and times, and a
  // position within its edits.
  out.push_back(KdMakeCodecEntry<CReportData>(kSrpCodec, [](std::mt19937_64& random) {
    // Both limits are included, so in(0, 4) can pick each of five entries.
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const char* const words[] = {"日照分析报告", "XX设计院", "A-1", "大寒日8:00-16:00", ""};
    CReportData d;
    for (int& c : d.checks) c = in(0, 1);
    for (CString& t : d.texts) t = words[in(0, 4)];
    const char* const heights[] = {"", "0", "1.5", "100", "8848"};
    // Replaces the word put there by the loop above; "A-1", for one, would fail the height rule on
    // reading.
    d.texts[kTxtHeight] = heights[in(0, 4)];
    // Padded with zeros to the required six digits: 42 becomes 000042.
    d.texts[kTxtClientZip].Format("%06d", in(0, 999999));
    d.texts[kTxtContractorZip].Format("%06d", in(0, 999999));
    d.conclusion = in(-1, 1);
    d.statistics = in(-1, 1);
    // Contains a line break in each record, so the multi-line rule is exercised. The single-line
    // fields get none.
    d.description = CString(words[in(0, 4)]) + "\r\n" + words[in(0, 4)];
    d.conclusionText = words[in(0, 4)];
    d.termIndex = in(0, 23);
    d.rptYear = short(in(1601, 9999));
    d.rptMonth = short(in(1, 12));
    // Up to 28, which is a valid day in each month of any year.
    d.rptDay = short(in(1, 28));
    d.anaYear = short(in(1601, 9999));
    d.anaMonth = short(in(1, 12));
    d.anaDay = short(in(1, 28));
    d.startHour = short(in(0, 23));
    d.startMinute = short(in(0, 59));
    d.startSecond = short(in(0, 59));
    d.endHour = short(in(0, 23));
    d.endMinute = short(in(0, 59));
    d.endSecond = short(in(0, 59));
    d.lonDeg = in(0, 180);
    // Follows the reader's limit: at 180 degrees there is no room for minutes.
    d.lonMin = d.lonDeg == 180 ? 0 : in(0, 59);
    d.latDeg = in(0, 90);
    d.latMin = d.latDeg == 90 ? 0 : in(0, 59);
    // The edits' last seconds among them.
    d.lonSec = d.lonDeg == 180 ? 0.0f
               : in(0, 7) == 0 ? kMaxSeconds
                               : CDmsEdit::ShownSeconds(float(std::uniform_real_distribution<double>(0, 59.999)(random)));
    // In about one record of eight the seconds are the largest the edits show, so the upper limit
    // gets tested. Other values are first brought to the form the edits show, as the reader
    // expects.
    d.latSec = d.latDeg == 90 ? 0.0f
               : in(0, 7) == 0 ? kMaxSeconds
                               : CDmsEdit::ShownSeconds(float(std::uniform_real_distribution<double>(0, 59.999)(random)));
    d.reportUnit = words[in(0, 4)];
    return d;
  }));
}

IMPLEMENT_DYNCREATE(CReportDlg, CAcUiDialog)

BEGIN_MESSAGE_MAP(CReportDlg, CAcUiDialog)
  ON_BN_CLICKED(IDC_SAVE, OnSaveParams)
  ON_BN_CLICKED(IDC_OPEN, OnOpenParams)
  ON_BN_CLICKED(IDC_FETCH, OnFetchParams)
  ON_BN_CLICKED(IDC_GENERATE, OnGenerate)
  ON_BN_CLICKED(384, OnOtherCheck)
  ON_EN_CHANGE(IDC_REPORT_UNIT, OnReportUnitChange)
END_MESSAGE_MAP()

CReportDlg::CReportDlg(CWnd* pParent) : CAcUiDialog(IDD, pParent) { RegisterTemplates(); }

CReportDlg::~CReportDlg() = default;

// Serialize returns nothing, so the outcome of a load is left in m_load and m_strLoadProblem. The
// old problem text is cleared first, as a successful load does not write one.
void CReportDlg::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    m_data.Store(ar);
    return;
  }
  m_strLoadProblem.Empty();
  m_load = m_data.Load(ar, &m_strLoadProblem);
}

// Binds the controls to their members and moves the plain fields. The term, dates, times and
// position are bound here but their values are not exchanged; ShowDerivedFields and
// ReadDerivedFields carry those.
void CReportDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TERM, m_comboTerm);
  DDX_Control(pDX, IDC_LONGITUDE, m_editLon);
  DDX_Control(pDX, IDC_LATITUDE, m_editLat);
  DDX_Control(pDX, IDC_REPORT_DATE, m_dtpReportDate);
  DDX_Control(pDX, IDC_END_TIME, m_dtpEnd);
  DDX_Control(pDX, IDC_ANALYSIS_DATE, m_dtpAnalysisDate);
  DDX_Control(pDX, IDC_START_TIME, m_dtpStart);
  for (int i = 0; i < kReportCheckCount; ++i) DDX_Check(pDX, kReportCheckIds[i], m_data.checks[i]);
  for (int i = 0; i < kReportTextCount; ++i) DDX_Text(pDX, kReportTextIds[i], m_data.texts[i]);
  // The id is the first button of its group. The value is the button's position from 0, or -1 when
  // none is chosen.
  DDX_Radio(pDX, IDC_MEET, m_data.conclusion);
  DDX_Radio(pDX, IDC_CONTINUOUS, m_data.statistics);
  DDX_Text(pDX, IDC_DESCRIPTION, m_data.description);
  DDX_Text(pDX, IDC_CONCLUSION_TEXT, m_data.conclusionText);
  DDX_Text(pDX, IDC_REPORT_UNIT, m_data.reportUnit);
}

// Replaces the record after a successful read and reports a failure itself, so callers need no
// message of their own. The controls are not touched: the caller has to show the new values.
bool CReportDlg::LoadFile(const CString& path) {
  m_load = CReportData::kBadFile;
  m_strLoadProblem = "文件无法读取";
  // Read into a separate record, so that the dialog's own data survives a failed read.
  CReportData d;
  switch (KdReadSettingsFile(kSrpCodec, path, d, &m_strLoadProblem)) {
    case KdFileRead::Read:
      m_data = d;
      m_load = CReportData::kLoaded;
      return true;
    case KdFileRead::Damaged:
    case KdFileRead::Missing:
      break;
  }
  AfxMessageBox("读取数据错误!\n" + path + "\n" + m_strLoadProblem, MB_OK | MB_ICONSTOP);
  return false;
}

BOOL CReportDlg::OnInitDialog() {
  // The base call runs the data exchange, which attaches the control members. The fonts, colours
  // and list entries below need real windows behind them.
  CAcUiDialog::OnInitDialog();
  m_strInstallPath = GetInstallPath();
  // The parameters saved last; none on a fresh install (no message then).
  bool loaded = !m_strInstallPath.IsEmpty() && FileExist(m_strInstallPath + kParamFile) &&
                LoadFile(m_strInstallPath + kParamFile);
  for (CDmsEdit* e : {(CDmsEdit*)&m_editLon, (CDmsEdit*)&m_editLat}) {
    e->SetFont(9, "Courier New");
    e->SetBkColor(RGB(255, 255, 255));
    e->SetTextColor(RGB(0, 0, 0));
  }
  // The list must be filled before ShowDerivedFields, which finds the term by its text.
  for (const char* term : kReportTerms) m_comboTerm.AddString(term);
  m_comboTerm.EnableWindow(TRUE);
  GetDlgItem(kReportTextIds[kTxtOtherPurpose])->EnableWindow(m_data.checks[kChkOther] != 0);
  if (loaded) ShowDerivedFields();
  SetWindowText(m_data.reportUnit + kTitleSuffix);
  // The exchange in the base call ran before the file was loaded, so the loaded fields are sent to
  // the controls here.
  UpdateData(FALSE);
  return TRUE;
}

// Shows the values the data exchange leaves out. The term index is used on the array directly, so
// it must lie in 0 to 23; the callers reach this after a successful load, which has checked it.
void CReportDlg::ShowDerivedFields() {
  m_comboTerm.SetCurSel(m_comboTerm.FindStringExact(-1, kReportTerms[m_data.termIndex]));
  m_dtpAnalysisDate.SetTime(COleDateTime(m_data.anaYear, m_data.anaMonth, m_data.anaDay, 0, 0, 0));
  m_dtpReportDate.SetTime(COleDateTime(m_data.rptYear, m_data.rptMonth, m_data.rptDay, 0, 0, 0));
  // 30 December 1899 is day zero of OLE dates. The picker shows a time, so the date is a
  // placeholder that keeps the value valid.
  m_dtpStart.SetTime(COleDateTime(1899, 12, 30, m_data.startHour, m_data.startMinute, m_data.startSecond));
  m_dtpEnd.SetTime(COleDateTime(1899, 12, 30, m_data.endHour, m_data.endMinute, m_data.endSecond));
  // The file's reader holds the position within the edits: what it took,
  // the edits show; one that refuses is named.
  if (!m_editLon.SetDms(0, m_data.lonDeg, m_data.lonMin, m_data.lonSec))
    RefuseField(IDC_LONGITUDE, "文件中的经度不能显示!");
  else if (!m_editLat.SetDms(0, m_data.latDeg, m_data.latMin, m_data.latSec))
    RefuseField(IDC_LATITUDE, "文件中的纬度不能显示!");
}

// Finds the first text that could not be read back from a file and names its control and label.
// Either output may be null when the caller wants just the answer.
bool ReportTextsFit(const CReportData& d, int* control, const char** name) {
  auto refuse = [&](int id, const char* what) {
    if (control) *control = id;
    if (name) *name = what;
    return false;
  };
  for (int i = 0; i < kReportTextCount; ++i)
    if (!IsPlainText(d.texts[i], false)) return refuse(kReportTextIds[i], kTextNames[i]);
  if (!IsPlainText(d.description, true)) return refuse(CReportDlg::IDC_DESCRIPTION, "项目说明");
  if (!IsPlainText(d.conclusionText, true)) return refuse(CReportDlg::IDC_CONCLUSION_TEXT, "结论说明");
  if (!IsPlainText(d.reportUnit, false)) return refuse(CReportDlg::IDC_REPORT_UNIT, "报告单位");
  return true;
}

void CReportDlg::RefuseField(int id, const CString& message) {
  // A value refused as typed is a warning, as the data exchange's own.
  TellRefusal(message, {MB_OK | MB_ICONEXCLAMATION});
  // Focus moves after the message is closed, so the user lands in the field that was refused.
  CWnd* control = GetDlgItem(id);
  control->SetFocus();
  char kind[16] = "";
  ::GetClassName(control->m_hWnd, kind, sizeof kind);
  // Selecting text is an edit control's operation, so the window class is checked before the cast.
  // A picker or the term list just gets the focus.
  if (_stricmp(kind, "Edit") == 0) ((CEdit*)control)->SetSel(0, -1);  // the whole text, ready to be typed over
}

// Counterpart of ShowDerivedFields. It fills the record it is given, so validation can collect the
// values without changing the dialog's own data yet.
void CReportDlg::ReadDerivedFields(CReportData& d) {
  CString term;
  if (m_comboTerm.GetCurSel() >= 0) m_comboTerm.GetLBText(m_comboTerm.GetCurSel(), term);
  // With nothing selected the text is still empty and the index becomes -1.
  d.termIndex = ReportTermIndex(term);
  COleDateTime t;
  m_dtpAnalysisDate.GetTime(t);
  d.anaYear = (short)t.GetYear(), d.anaMonth = (short)t.GetMonth(), d.anaDay = (short)t.GetDay();
  m_dtpReportDate.GetTime(t);
  d.rptYear = (short)t.GetYear(), d.rptMonth = (short)t.GetMonth(), d.rptDay = (short)t.GetDay();
  m_dtpStart.GetTime(t);
  d.startHour = (short)t.GetHour(), d.startMinute = (short)t.GetMinute(), d.startSecond = (short)t.GetSecond();
  m_dtpEnd.GetTime(t);
  d.endHour = (short)t.GetHour(), d.endMinute = (short)t.GetMinute(), d.endSecond = (short)t.GetSecond();
  int hemisphere = 0;
  m_editLon.GetDms(&hemisphere, &d.lonDeg, &d.lonMin, &d.lonSec);
  m_editLat.GetDms(&hemisphere, &d.latDeg, &d.latMin, &d.latSec);
}

// Gathers the values of all controls in a copy, tests them and commits the copy at the end. The
// first failure is reported at its field and ends the check. The plain fields have already entered
// m_data through the exchange by then, while the dates, times, term and position have not.
bool CReportDlg::Validate() {
  UpdateData(TRUE);
  CReportData d = m_data;
  ReadDerivedFields(d);
  // Seconds since midnight, so the times compare as numbers: 8:00 is 28800 and 16:00 is 57600.
  const int start = d.startHour * 3600 + d.startMinute * 60 + d.startSecond;
  const int end = d.endHour * 3600 + d.endMinute * 60 + d.endSecond;
  // A postcode and a height by their own rule (ReportTextFits); a standard
  // is a number of minutes above 0 that the period can hold, read as every
  // typed number is.
  auto zip = [](const CString& t) { return ReportTextFits(kTxtClientZip, t); };
  auto height = [](const CString& t) { return ReportTextFits(kTxtHeight, t); };
  auto standard = [&](const CString& t) {
    double minutes = 0;
    // From 8:00 to 16:00 a standard of 480 minutes is just accepted, as 480 * 60 = 28800 fills the
    // period; 481 is refused.
    return KdReadRealText(t, minutes) && minutes > 0 && minutes * 60 <= end - start;
  };
  // One test with the field it concerns. A text of -1 marks a rule that ignores its argument and
  // looks at the collected record instead. The rules run in the order listed, so the end time is
  // known to follow the start before the standard is measured against the period.
  struct Rule {
    int text;
    std::function<bool(const CString&)> ok;
    int control;
    const char* message;
    bool number;  // blanks around it go; a postcode loses every blank
  } rules[] = {{kTxtClientZip, zip, 357, "委托方邮编不合法!", false},
               {kTxtContractorZip, zip, 367, "受托方邮编不合法!", false},
               {kTxtHeight, height, 244, "分析高度不合法!", true},
               {-1, [&](const CString&) { return end > start; }, IDC_END_TIME, "结束时间不合法!", false},
               {kTxtStandard, standard, 243, "控制标准不合法!", true},
               {-1, [&](const CString&) { return d.termIndex >= 0; }, IDC_TERM, "节气不合法!", false}};
  for (const Rule& r : rules) {
    CString text;
    if (r.text >= 0) {  // the edit and the field lose their blanks even when refused
      text = r.number ? WithoutOuterBlanks(d.texts[r.text]) : WithoutBlanks(d.texts[r.text]);
      // Both records are changed because the copy is not committed if a later rule refuses.
      m_data.texts[r.text] = d.texts[r.text] = text;
      SetDlgItemText(r.control, text);
    }
    if (!r.ok(text)) {
      RefuseField(r.control, r.message);
      return false;
    }
  }
  // Texts the file cannot keep (a € among them) are refused by their field.
  int id = 0;
  const char* name = nullptr;
  if (!ReportTextsFit(d, &id, &name)) {
    RefuseField(id, CString(name) + "含有不能保存的字符!");
    return false;
  }
  // The position as its edits give it; the file's reader takes it back.
  if (!(d.lonSec <= (d.lonDeg == 180 ? 0.0f : kMaxSeconds))) {
    RefuseField(IDC_LONGITUDE, "经度不合法!");
    return false;
  }
  // Written as a negated comparison so that a value that is not a number is refused as well. At 90
  // degrees the seconds must be 0.
  if (!(d.latSec <= (d.latDeg == 90 ? 0.0f : kMaxSeconds))) {
    RefuseField(IDC_LATITUDE, "纬度不合法!");
    return false;
  }
  // From here on m_data holds the dates, times, term and position that were shown, ready for
  // saving or the report.
  m_data = d;
  return true;
}

void CReportDlg::OnSaveParams() {
  if (!Validate()) return;  // a refused field is not saved either
  // OFN_NOCHANGEDIR keeps browsing from changing the process's current directory, which the host
  // program shares.
  CFileDialog dlg(FALSE, "srp", kParamFile, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, kFilter, this);
  // The structure keeps a pointer into the string, so the path must stay unchanged while the file
  // dialog is open.
  dlg.m_ofn.lpstrInitialDir = m_strInstallPath;
  if (dlg.DoModal() != IDOK) return;
  CString why;
  if (KdWriteSettingsFile(kSrpCodec, m_data, dlg.GetPathName(), &why))
    AfxMessageBox("数据成功保存!", MB_OK | MB_ICONINFORMATION);
  else  // the file that was there stays as it was
    AfxMessageBox("数据保存失败!\n" + dlg.GetPathName() + "\n" + why, MB_OK | MB_ICONSTOP);
}

void CReportDlg::OnOpenParams() {
  CFileDialog dlg(TRUE, "srp", kParamFile, OFN_HIDEREADONLY | OFN_NOCHANGEDIR, kFilter, this);
  dlg.m_ofn.lpstrInitialDir = m_strInstallPath;
  if (dlg.DoModal() != IDOK) return;
  CString path = dlg.GetPathName();
  if (!FileExist(path)) {
    AfxMessageBox("文件不存在!\n" + path, MB_OK | MB_ICONSTOP);
    return;
  }
  if (!LoadFile(path)) return;  // the dialog keeps what it shows
  // Two steps are needed to show a loaded record: this one for the term, dates, times and
  // position, the data exchange for the rest.
  ShowDerivedFields();
  UpdateData(FALSE);
  // The edit for the other purpose follows its check box, whose state may have come from the file.
  GetDlgItem(kReportTextIds[kTxtOtherPurpose])->EnableWindow(m_data.checks[kChkOther] != 0);
}

void CReportDlg::OnFetchParams() {
  // Without a main panel there is nothing to fetch and the dialog stays as it is.
  if (g_pMainDlg == nullptr) return;
  // Takes up what has been typed so far; otherwise the exchange back to the controls at the end
  // would overwrite it with older values.
  UpdateData(TRUE);
  // A value the report cannot take keeps the report's own, and is named.
  CString refused;
  int first = 0;
  // Collects the labels into one list, such as 城市、经度, and remembers the first control, so that
  // several refusals lead to a single message and one field to go to.
  auto refuse = [&](int id, const char* what) {
    refused += refused.IsEmpty() ? "" : "、";
    refused += what;
    if (first == 0) first = id;
  };
  // Whole or nothing: what the act replaces is kept first and put back when
  // it stops half way (no memory).
  const CReportData before = m_data;
  // Whether an angle was shown is kept apart from its numbers, so that an empty edit can be
  // emptied again.
  const bool lonShown = m_editLon.HasAngle(), latShown = m_editLat.HasAngle();
  int lonH = 0, lonD = 0, lonM = 0, latH = 0, latD = 0, latM = 0;
  float lonS = 0, latS = 0;
  m_editLon.GetDms(&lonH, &lonD, &lonM, &lonS);
  m_editLat.GetDms(&latH, &latD, &latM, &latS);
  COleDateTime anaBefore, startBefore, endBefore;
  m_dtpAnalysisDate.GetTime(anaBefore);
  m_dtpStart.GetTime(startBefore);
  m_dtpEnd.GetTime(endBefore);
  const int termBefore = m_comboTerm.GetCurSel();
  try {
    CString city;
    g_pMainDlg->GetDlgItemText(IDC_CITY_NAME, city);
    city.Trim();
    if (IsPlainText(city, false))
      m_data.texts[kTxtCity] = city;
    else
      refuse(kReportTextIds[kTxtCity], "城市");
    int hemisphere = 0, degrees = 0, minutes = 0;
    float seconds = 0;
    g_pMainDlg->m_editLongitude.GetDms(&hemisphere, &degrees, &minutes, &seconds);
    if (!m_editLon.SetDms(hemisphere, degrees, minutes, seconds)) refuse(IDC_LONGITUDE, "经度");
    g_pMainDlg->m_editLatitude.GetDms(&hemisphere, &degrees, &minutes, &seconds);
    if (!m_editLat.SetDms(hemisphere, degrees, minutes, seconds)) refuse(IDC_LATITUDE, "纬度");
    COleDateTime t;
    g_pMainDlg->m_dtpDate.GetTime(t);
    m_dtpAnalysisDate.SetTime(t);
    CString term;
    g_pMainDlg->m_comboSolarTerm.GetWindowText(term);
    m_comboTerm.SetCurSel(m_comboTerm.FindStringExact(-1, term));  // none when the panel's day is no term
    g_pMainDlg->m_dtpStart.GetTime(t);
    m_dtpStart.SetTime(t);
    g_pMainDlg->m_dtpEnd.GetTime(t);
    m_dtpEnd.SetTime(t);
    CString standard;
    g_pMainDlg->GetDlgItemText(IDC_CONTINUOUS_STD, standard);
    if (IsPlainText(standard, false))
      m_data.texts[kTxtStandard] = standard;
    else
      refuse(kReportTextIds[kTxtStandard], "控制标准");
    // This has no control member to set; it reaches the radio buttons through the exchange on the
    // next line.
    m_data.statistics = g_pMainDlg->m_nStatMode;
    UpdateData(FALSE);
  } catch (...) {
    // Undoes each step that may have been taken, without asking how far the fetch got. The data
    // comes back first, and the exchange at the end shows it again.
    m_data = before;
    m_editLon.SetDms(lonH, lonD, lonM, lonS);
    m_editLat.SetDms(latH, latD, latM, latS);
    if (!lonShown) m_editLon.SetWindowText("");  // an edit that showed no angle shows none again
    if (!latShown) m_editLat.SetWindowText("");
    m_dtpAnalysisDate.SetTime(anaBefore);
    m_dtpStart.SetTime(startBefore);
    m_dtpEnd.SetTime(endBefore);
    m_comboTerm.SetCurSel(termBefore);
    UpdateData(FALSE);
    // Passed on after the dialog is back in its former state, so the failure is still handled
    // further out.
    throw;
  }
  // Told after the accepted values are in place. Fields that were refused still hold what they
  // had, so the rest of the fetch stands.
  if (first != 0) RefuseField(first, "主面板的" + refused + "不能提取，报告保留原值!");
}

void CReportDlg::OnGenerate() {
  if (!Validate()) return;
  m_data.texts[kTxtCity].Trim();
  // Changes the record and not the edit, which keeps its line breaks; the next exchange from the
  // controls reads them in again.
  m_data.description.Remove('\r');  // the report's description is one line
  m_data.description.Remove('\n');
  GenerateWordReport(m_data, m_strInstallPath);
}

void CReportDlg::OnOtherCheck() {
  // Brings the box's new state into the record, along with the other plain fields.
  UpdateData(TRUE);
  GetDlgItem(kReportTextIds[kTxtOtherPurpose])->EnableWindow(m_data.checks[kChkOther] != 0);
}

// Keeps the title in step while the unit is being typed. It reads this one edit and leaves the
// record alone.
void CReportDlg::OnReportUnitChange() {
  CString unit;
  GetDlgItemText(IDC_REPORT_UNIT, unit);
  SetWindowText(unit + kTitleSuffix);
}

void RunReportDialog() {
  // The dialog lives on the stack for the length of the modal run, so its values last beyond it
  // only if they were saved to a file.
  CReportDlg dlg(NULL);
  dlg.DoModal();
}
