#include "ReportWord.h"

#include <WordAutomation.h>
#include <headless.h>
#include <kdfiles.h>
#include <unistd.h>

#include <cstdio>
#include <list>

#include "FileNameLimits.h"
#include "WorkFiles.h"
#include "WorkFolder.h"
#include "radove60.h"

const ReportScheme kReportSchemes[8] = {{kChkShadow, "阴影分析"},    {kChkSinglePoint, "单点分析"},
                                        {kChkMultiArea, "多点区域"},  {kChkMultiLine, "多点沿线"},
                                        {kChkIsochrone, "等时线"},    {kChkWindow, "窗户分析"},
                                        {kChkHeightInfer, "高度推算"}, {kChkPosition, "位置推算"}};

namespace {

const char* const kTemplates[4] = {"TamberReport.srh", "TamberReport.src", "TamberReport.sra", "TamberReport.srb"};

// Numbered names a report may take beside its plain one.
const int kMaxReportNumber = 999;

// Names a work copy tries when files or links hold the ones before.
const int kWorkCopyTries = 100;

CString Mark(bool ticked, const char* text) { return CString(ticked ? "■ " : "□ ") + text; }

CString ClockText(int hour, int minute) {
  CString s;
  if (minute == 0)
    s.Format("%d:00", hour);
  else if (minute < 10)
    s.Format("%d:0%d", hour, minute);
  else
    s.Format("%d:%d", hour, minute);
  return s;
}

CString WithoutLineEnds(CString s) {
  s.Remove('\r');
  s.Remove('\n');
  return s;
}

void ShowAutoWrapError(const CString& text) {
  ::MessageBox(NULL, text, "AutoWrap()", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace

CString ReportDmsText(int degrees, int minutes, float seconds) {
  CString s;
  if (seconds > 0)
    s.Format("%d°%d′%.3f″", degrees, minutes, seconds);
  else if (minutes != 0)
    s.Format("%d°%d′", degrees, minutes);
  else
    s.Format("%d°", degrees);
  return s;
}

CString ReportValidTime(const CReportData& d) {
  return ClockText(d.startHour, d.startMinute) + " - " + ClockText(d.endHour, d.endMinute);
}

void ReportTermTexts(int termIndex, CString& dahan, CString& dongzhi, CString& other) {
  dahan = Mark(termIndex == 1, "大寒");
  dongzhi = Mark(termIndex == 23, "冬至");
  if (termIndex == 0 || (termIndex >= 2 && termIndex <= 22))
    other = CString("■ ") + kReportTerms[termIndex];
  else
    other = Mark(false, "其它");
}

CReportProperties ReportHeaderProperties(const CReportData& d) {
  const CString* t = d.texts;
  const int* c = d.checks;
  CString other = c[kChkOther] ? CString("■ ") + t[kTxtOtherPurpose] : Mark(false, "其它");
  return {{"m_szOwner", d.reportUnit},
          {"m_szCompany2", t[kTxtContractorUnit]},
          {"m_szAddress2", t[kTxtContractorAddress]},
          {"m_szZip2", t[kTxtContractorZip]},
          {"m_szMan2", t[kTxtContractorContact]},
          {"m_szTel2", t[kTxtContractorTel]},
          {"m_szEmail2", t[kTxtContractorEmail]},
          {"m_szPName", t[kTxtProjectName]},
          {"m_szCompany", t[kTxtClientUnit]},
          {"m_szAddress", t[kTxtClientAddress]},
          {"m_szZip", t[kTxtClientZip]},
          {"m_szMan", t[kTxtClientContact]},
          {"m_szTel", t[kTxtClientTel]},
          {"m_szEmail", t[kTxtClientEmail]},
          {"m_szEast", t[kTxtEast]},
          {"m_szWest", t[kTxtWest]},
          {"m_szSouth", t[kTxtSouth]},
          {"m_szNorth", t[kTxtNorth]},
          {"m_bChkEDraw", Mark(c[kChkEDraw], "电子图")},
          {"m_bChkPaper", Mark(c[kChkPaper], "工程图纸")},
          {"m_bChkSketch", Mark(c[kChkSketch], "草图")},
          {"m_bChkApprove", Mark(c[kChkApprove], "规划审批")},
          {"m_bChk_Judge", Mark(c[kChkJudge], "司法鉴定")},
          {"m_bChkOther", other},
          {"m_szAppend", WithoutLineEnds(d.description)}};
}

CReportProperties ReportSchemeProperties(const CReportData& d) {
  CString city = d.texts[kTxtCity], date, rptDate, dahan, dongzhi, other;
  city.Trim();
  date.Format("%d月%d日", d.anaMonth, d.anaDay);
  rptDate.Format("%d 年 %d 月 %d 日", d.rptYear, d.rptMonth, d.rptDay);
  ReportTermTexts(d.termIndex, dahan, dongzhi, other);
  return {{"m_szCity", city},
          {"m_szLongitude", ReportDmsText(d.lonDeg, d.lonMin, d.lonSec)},
          {"m_szLatitude", ReportDmsText(d.latDeg, d.latMin, d.latSec)},
          {"m_szDate", date},
          {"m_szRptDate", rptDate},
          {"m_szDahan", dahan},
          {"m_szDongzhi", dongzhi},
          {"m_szOrtherTermday", other},
          {"m_szValidTime", ReportValidTime(d)},
          {"m_szStandard", d.texts[kTxtStandard]},
          {"m_iRadSegtime", Mark(d.statistics == 0, "连续")},
          {"m_iRadAddtime", Mark(d.statistics != 0, "累计")},
          {"m_szHeight", d.texts[kTxtHeight]},
          {"m_szConclusion", d.conclusionText},
          {"m_iRadMeet", Mark(d.conclusion == 0, "满足")},
          {"m_iRadNotMeet", Mark(d.conclusion == 1, "不满足")},
          {"m_szCompany2", d.texts[kTxtContractorUnit]}};
}

CString ReportFileName(const CString& reportUnit, int number) {
  std::string name = (LPCSTR)reportUnit;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char ch = (unsigned char)name[i];
    if (ch >= 0x81 && ch <= 0xFE && i + 1 < name.size()) {
      ++i;  // a two-byte character: its trail byte is never a separator
      continue;
    }
    if (std::string("\\/:*?\"<>|").find((char)ch) != std::string::npos) name[i] = '_';
  }
  CString tail = "日照分析报告书.doc";
  if (number > 1) tail.Format("日照分析报告书(%d).doc", number);
  return CString(name.c_str()) + tail;
}

HRESULT AutoWrapArgs(int autoType, VARIANT* pvResult, IDispatch* pDisp, const OLECHAR* ptName, int cArgs,
                     VARIANT* args) {
  if (!pDisp) {
    ::MessageBox(NULL, "NULL IDispatch passed to AutoWrap()", "Error", MB_OK | MB_ICONSTOP);
    return E_POINTER;
  }
  std::string name = oleauto::WideToGbk(ptName).substr(0, 256);
  DISPID id = 0;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(ptName)};
  HRESULT hr = pDisp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    CString text;
    text.Format("IDispatch::GetIDsOfNames(\"%s\") failed w/err0x%08lx", name.c_str(), (unsigned long)hr);
    ShowAutoWrapError(text);
    return hr;
  }
  std::vector<VARIANT> list(args, args + (cArgs > 0 ? cArgs : 0));
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params = {list.data(), nullptr, (UINT)list.size(), 0};
  if (autoType & DISPATCH_PROPERTYPUT) {
    params.cNamedArgs = 1;
    params.rgdispidNamedArgs = &put;
  }
  EXCEPINFO info;
  hr = pDisp->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, (WORD)autoType, &params, pvResult, &info, nullptr);
  if (FAILED(hr)) {
    CString text;
    text.Format("IDispatch::Invoke(\"%s\"=%08lx) failed w/err 0x%08lx", name.c_str(), (unsigned long)id,
                (unsigned long)hr);
    ShowAutoWrapError(text);
  }
  return hr;
}

namespace {

// Opens a work copy, writes the properties (and the scheme name), updates the
// fields, deletes the properties it wrote (not the scheme name), saves, closes.
// writing: the work copy being saved while Word saves it, empty after.
void FillDocument(Word::Documents& docs, const CString& path, const CReportProperties& props, const char* scheme,
                  CString& writing) {
  COleVariant name(path), zero((short)0), one((short)1), empty("");
  Word::_Document doc(docs.Open(&name, &zero, &zero, &zero, &empty, &empty, &zero, &empty, &empty, &zero, &zero,
                                &one));
  COleDispatchDriver collection(doc.GetCustomDocumentProperties());
  auto put = [&](const CString& key, const CString& value) {
    VARIANT item;
    if (FAILED(AutoWrap(DISPATCH_PROPERTYGET, &item, collection.m_lpDispatch, L"Item", 1, COleVariant(key))) ||
        item.vt != VT_DISPATCH)
      return false;
    AutoWrap(DISPATCH_PROPERTYPUT, NULL, item.pdispVal, L"Value", 1, COleVariant(value));
    VariantClear(&item);
    return true;
  };
  std::vector<CString> written;
  for (const auto& p : props)
    if (put(p.first, p.second)) written.push_back(p.first);
  if (scheme) put("m_szScheme", scheme);
  COleDispatchDriver fields(doc.GetFields());
  AutoWrap(DISPATCH_METHOD, NULL, fields.m_lpDispatch, L"Update", 0);
  for (const CString& key : written) {
    VARIANT item;
    if (FAILED(AutoWrap(DISPATCH_PROPERTYGET, &item, collection.m_lpDispatch, L"Item", 1, COleVariant(key))) ||
        item.vt != VT_DISPATCH)
      continue;
    AutoWrap(DISPATCH_METHOD, NULL, item.pdispVal, L"Delete", 0);
    VariantClear(&item);
  }
  writing = path;
  doc.Save();
  writing.Empty();
  doc.Close(&zero, &one, &zero);
}

// The work copies carry the process's id, so two processes making a report
// at once never share one.
const char* const kHeaderStem = "TamberRptHeader";
const char* const kAppendStem = "TamberRptAppend";
const char* const kBodyStem = "TamberRptBody";

CString SchemeStem(int i) {
  CString s;
  s.Format("XTamberRpt%d", i);
  return s;
}

CString WorkCopy(const CString& work, const CString& stem) { return work + ProcessFileName(stem, ".doc"); }

}  // namespace

// Only the work copies their marks record as made go: a file that merely has
// the name of one is left alone.
int RemoveEndedReportWork(const CString& installPath) { return RemoveEndedProcessFiles(WorkFolderPath(installPath)); }

bool GenerateWordReport(const CReportData& d, const CString& installPath) {
  const CString work = WorkFolderPath(installPath);
  if (!FileNameFits(work + ReportFileName(d.reportUnit))) {  // before anything is written
    AfxMessageBox("报告单位太长, 报告文件名超出了文件系统的限制!", MB_OK | MB_ICONSTOP);
    return false;
  }
  CReportProperties header = ReportHeaderProperties(d), scheme = ReportSchemeProperties(d);
  if (FAILED(CoInitialize(NULL))) {
    AfxMessageBox("初始化对象失败!", MB_OK | MB_ICONSTOP);
    return false;
  }
  struct ComUse {
    ~ComUse() { CoUninitialize(); }
  } comUse;
  for (const char* t : kTemplates)
    if (!FileExist(installPath + t)) {
      AfxMessageBox("TAMBER日照分析程序被破坏，请重新安装软件！", MB_OK | MB_ICONSTOP);
      return false;
    }
  if (!EnsureWorkFolder(work)) return false;
  // The report takes the first free name, plain or numbered, by creating it:
  // a report made before, by this host or another, is never written over.
  // The name goes again with a report not made, whatever ends the run.
  CTakenName taken;
  if (taken.Take([&](int n) { return work + ReportFileName(d.reportUnit, n); }, 1, kMaxReportNumber) <= 0) {
    AfxMessageBox("无法写入文件 " + taken.Path() + " !", MB_OK | MB_ICONSTOP);
    return false;
  }
  const CString report = taken.Path();
  // The work copies of this run, each made new under a name of its own (a
  // file or link found at one is passed by and left alone); none outlives it.
  std::list<CTakenName> copies;
  auto copy = [&](const char* from, const CString& stem, CString& to) {
    copies.emplace_back();
    int fd = -1;
    const auto nameOf = [&](int n) {
      if (n == 1) return WorkCopy(work, stem);
      CString tail;
      tail.Format("-%d.doc", n);
      return work + ProcessFileName(stem, tail);
    };
    const bool taken = copies.back().TakeOpen(nameOf, 1, kWorkCopyTries, fd) > 0;
    to = copies.back().Path();
    bool done = false;
    if (taken) {
      if (FILE* in = fopen(KdPath(installPath + from).c_str(), "rbe")) {  // input: written by other programs
        char buf[65536];
        size_t n;
        done = true;
        while (done && (n = fread(buf, 1, sizeof buf, in)) > 0) done = KdWriteAll(fd, buf, n);
        done = done && !ferror(in);
        fclose(in);
      }
      done = close(fd) == 0 && done;
    }
    if (done) return true;
    AfxMessageBox("无法写入文件 " + to + " !", MB_OK | MB_ICONSTOP);
    return false;
  };
  // The template behind the work copy being read: Word's failure names it;
  // a work copy that cannot be saved is named as the file not written.
  const char* reading = nullptr;
  CString writing;
  CString headerDoc, appendDoc, pages[8];
  if (!copy(kTemplates[0], kHeaderStem, headerDoc) || !copy(kTemplates[2], kAppendStem, appendDoc)) return false;

  Word::_Application app;
  if (!app.CreateDispatch("Word.Application")) {
    AfxMessageBox("打开 Word 失败!请确认您机器上安装了Microsoft Word2000 以上版本!",
                  MB_OK | MB_SETFOREGROUND | MB_ICONSTOP);
    return false;
  }
  try {
    Word::Documents docs(app.GetDocuments());
    reading = kTemplates[0];
    FillDocument(docs, headerDoc, header, nullptr, writing);
    reading = kTemplates[2];
    FillDocument(docs, appendDoc, {{"m_szCompany2", d.texts[kTxtContractorUnit]}}, nullptr, writing);
    reading = kTemplates[1];
    for (int i = 0; i < 8; ++i) {
      if (!d.checks[kReportSchemes[i].check]) continue;
      if (!copy(kTemplates[1], SchemeStem(i), pages[i])) return false;
      FillDocument(docs, pages[i], scheme, kReportSchemes[i].name, writing);
    }
    // The body is filled under a work name and saved as the report at the
    // end, so a failure keeps a report of the same name made before.
    CString body;
    if (!copy(kTemplates[3], kBodyStem, body)) return false;
    COleVariant name(body), zero((short)0), one((short)1), empty("");
    reading = kTemplates[3];
    Word::_Document doc(docs.Open(&name, &zero, &zero, &zero, &empty, &empty, &zero, &empty, &empty, &zero, &zero,
                                  &one));
    reading = nullptr;
    Word::Selection sel(app.GetSelection());
    sel.InsertFile(headerDoc, &empty, &one, &zero, &zero);
    for (int i = 0; i < 8; ++i)
      if (d.checks[kReportSchemes[i].check]) sel.InsertFile(pages[i], &empty, &one, &zero, &zero);
    sel.InsertFile(appendDoc, &empty, &one, &zero, &zero);
    COleVariant target(report);
    doc.SaveAs(&target, &zero, &zero, &empty, &one, &empty, &zero, &zero, &zero, &zero, &zero);
    taken.Keep();  // saved whole: the report stays even when showing it fails
    app.SetVisible(TRUE);
  } catch (COleDispatchException* e) {
    if (!writing.IsEmpty())
      AfxMessageBox("无法写入文件 " + writing + " !", MB_OK | MB_ICONSTOP);
    else if (reading != nullptr)  // the work copy goes with this run: name what it was made from
      AfxMessageBox(CString("报告模板文件 ") + installPath + reading + " 已损坏，请重新安装软件！",
                    MB_OK | MB_ICONSTOP);
    else
      e->ReportError(MB_OK | MB_ICONSTOP);
    e->Delete();
    return false;
  }
  return true;
}
