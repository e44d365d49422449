// The Word report: the texts written into the templates' custom properties,
// the late-bound call AutoWrap, and the generation of the report from the four
// templates of the install folder in its work folder TamberTemp.
#pragma once

#include <OleDispatchDriver.h>

#include <utility>
#include <vector>

#include "ReportDlg.h"

typedef std::vector<std::pair<CString, CString>> CReportProperties;

struct ReportScheme {
  int check;  // ReportCheck
  const char* name;
};
// The schemes in page order.
extern const ReportScheme kReportSchemes[8];

// "%d°%d′%.3f″" with seconds above 0, else "%d°%d′" with minutes, else "%d°".
CString ReportDmsText(int degrees, int minutes, float seconds);
// Start and end as "8:05 - 16:00" (seconds not shown).
CString ReportValidTime(const CReportData& d);
// m_szDahan, m_szDongzhi, m_szOrtherTermday of a term index.
void ReportTermTexts(int termIndex, CString& dahan, CString& dongzhi, CString& other);
// The header's 25 properties and a scheme page's (without m_szScheme), in writing order.
CReportProperties ReportHeaderProperties(const CReportData& d);
CReportProperties ReportSchemeProperties(const CReportData& d);
// The report's file name: the reporting unit, with what a file name cannot
// hold ("\\", "/", ":", "*", "?", "\"", "<", ">", "|") as "_", + "日照分析报告书.doc";
// a number above 1 goes before the extension: "<unit>日照分析报告书(2).doc".
CString ReportFileName(const CString& reportUnit, int number = 1);

// Calls the member name of an object late bound; args in the order Invoke
// takes them (last first). Failures are shown ("AutoWrap()") and returned.
HRESULT AutoWrapArgs(int autoType, VARIANT* pvResult, IDispatch* pDisp, const OLECHAR* ptName, int cArgs,
                     VARIANT* args);
template <class... A>
HRESULT AutoWrap(int autoType, VARIANT* pvResult, IDispatch* pDisp, const OLECHAR* ptName, int cArgs, A... args) {
  VARIANT list[sizeof...(A) + 1] = {args...};
  return AutoWrapArgs(autoType, pvResult, pDisp, ptName, cArgs, list);
}

// Button "生成报告": the report from the dialog's (validated) fields; true
// when Word was left showing it. The report takes its plain name unless
// another running process holds it (its planner is shown that report): then
// the first numbered name no one holds. The name stays this process's while
// it runs. A template that Word cannot open is named by its path.
bool GenerateWordReport(const CReportData& d, const CString& installPath);

// At start: the work copies and writers' files that processes no longer
// running left in the work folder are removed; answers how many.
int RemoveEndedReportWork(const CString& installPath);
