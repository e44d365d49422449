/*
 * Turns the values of a window, facade or multi-storey comparison analysis into a log record, and
 * turns such a record back into display text and handles to highlight. A writer at the end of the
 * file checks its pointers, fills a local record and hands it to StoreAssayLogEntry with the codec
 * for that record type. ToRb and FromRb of each type form a pair: values carry no names in the
 * chain, so both must visit the same fields in the same order. GetText wraps the text from
 * GetParamText with the header and snapshot held by the base record.
 */
#include "AssayLogRecords.h"

#include <afxwin.h>

#include "DictStorage.h"

namespace {

// Adds to whatever out already holds and doesn't filter duplicates, so callers that want a fresh
// result clear out first.
void AppendAll(AcDbHandleArray& out, const AcDbHandleArray& in) {
  for (int i = 0; i < in.length(); ++i) out.append(in[i]);
}

// Header, snapshot, the parameter lines, an empty line.
CString DetailText(const CAssayLog& record, const CString& params) {
  // Only the header and snapshot come from the base reference; the caller builds params from its
  // own type. The trailing double line break leaves a blank line after the record, which keeps
  // joined texts apart.
  return record.GetHeaderText() + "\r\n" + record.m_para.FormatText() + "\r\n" + params +
         "\r\n\r\n";
}

}  // namespace

// ---- CWindowAssayLog ----

CWindowAssayLog::CWindowAssayLog() : m_dMinIncidence(0.0), m_nLimitIncidence(0) {}

void CWindowAssayLog::FillFromDialog(const CString& kind, Ctamberdlg* panel,
                                     const CWindowAssaySource* window) {
  if (!window) return;
  AcDbHandleArray obstructions, windows;
  IdArrToHandleArr(obstructions, window->m_obstructions);
  IdArrToHandleArr(windows, window->m_windows);
  // The related list is passed empty. The window groups go into m_extra instead, and
  // GetHighlightHandles later joins them to the analysed handles.
  SetCommon(kind, panel, obstructions, AcDbHandleArray());
  m_extra = windows;
  // These inherited fields have no counterpart in the window's values, so they are zeroed to keep
  // a reused record from carrying old numbers.
  m_dFirst = 0.0;
  m_dSecond = 0.0;
  m_nStep = 0;
  m_dMinIncidence = window->m_dMinIncidence;
  m_nLimitIncidence = window->m_nLimitIncidence;
  // Both arrays are cleared because the loop appends. They run in parallel: index i in each
  // describes the same group, so every append to one needs its partner.
  m_heights.removeAll();
  m_numbers.removeAll();
  for (INT_PTR i = 0; i < window->m_groups.GetSize(); ++i) {
    const CWindowGroupValues& g = window->m_groups[i];
    // The stored height is measured from outdoor ground level: an indoor difference of 0.45 and a
    // sill of 0.90 give 1.35. The two parts can't be recovered from the record.
    m_heights.append(g.m_dIndoorDiff + g.m_dSill);
    m_numbers.append(g.m_nNumber);
  }
}

void CWindowAssayLog::ToRb(resbuf** chain) const {
  CGeneralAssayLog::ToRb(chain);
  WriteRbReal(m_dMinIncidence, chain);
  WriteRbInt(m_nLimitIncidence, chain);
  WriteRbRealArr(m_heights, chain);
  WriteRbIntArr(m_numbers, chain);
}

int CWindowAssayLog::FromRb(resbuf** cursor) {
  // Reading stops at the first value that fails and the result is 0. Fields read before that point
  // keep their new values, so a failed record is only partly filled.
  return CGeneralAssayLog::FromRb(cursor) && ReadRbReal(&m_dMinIncidence, cursor) &&
         ReadRbInt(&m_nLimitIncidence, cursor) && ReadRbRealArr(m_heights, cursor) &&
         ReadRbIntArr(m_numbers, cursor);
}

CString CWindowAssayLog::GetParamText() const {
  CString text, line;
  // The flag alone decides. With 0 the angle is still stored but the text reports it as unlimited.
  if (m_nLimitIncidence)
    text.Format("最小有效大阳入射角: %.2f", m_dMinIncidence);
  else
    text = "最小有效大阳入射角:未限定";
  int count = m_heights.length();
  // The arrays are read from the chain separately, so equal lengths aren't guaranteed here. With 5
  // heights and 3 numbers, count becomes 3 and the loop stays inside both.
  if (count != m_numbers.length()) {
    AfxMessageBox("Error!!!", MB_OK | MB_ICONSTOP);
    if (m_numbers.length() < count) count = m_numbers.length();
  }
  if (count > 0) {
    line.Format("\r\n%d 组窗: ", count);
    text += line;
  }
  for (int i = 0; i < count; ++i) {
    line.Format("\r\nC%d 窗高(米): %.2f", m_numbers[i], m_heights[i]);
    text += line;
  }
  return text;
}

CString CWindowAssayLog::GetText() const { return DetailText(*this, GetParamText()); }

void CWindowAssayLog::GetHighlightHandles(AcDbHandleArray& out) const {
  out.removeAll();
  AppendAll(out, m_analysed);
  AppendAll(out, m_extra);
}

// ---- CFacadeAssayLog ----

CFacadeAssayLog::CFacadeAssayLog()
    : m_dBottom(0.0), m_dTop(0.0), m_dSpacing(0.0), m_nStep(0), m_nSecond(0), m_nThird(0) {}

void CFacadeAssayLog::Set(const CString& kind, Ctamberdlg* panel, const AcDbHandleArray& analysed,
                          const AcDbHandleArray& related, const AcGePoint3d& wall1,
                          const AcGePoint3d& wall2, double bottom, double top, double spacing,
                          int step, int second, int third) {
  SetCommon(kind, panel, analysed, related);
  m_wall1 = wall1;
  m_wall2 = wall2;
  m_dBottom = bottom;
  m_dTop = top;
  m_dSpacing = spacing;
  m_nStep = step;
  m_nSecond = second;
  m_nThird = third;
}

void CFacadeAssayLog::ToRb(resbuf** chain) const {
  // The facade's own values come before the base chain, the reverse of the other two records.
  // FromRb relies on this by calling the base reader last.
  WriteRbPoint(m_wall1.x, m_wall1.y, m_wall1.z, chain);
  WriteRbPoint(m_wall2.x, m_wall2.y, m_wall2.z, chain);
  WriteRbReal(m_dBottom, chain);
  WriteRbReal(m_dTop, chain);
  WriteRbReal(m_dSpacing, chain);
  WriteRbInt(m_nStep, chain);
  WriteRbInt(m_nSecond, chain);
  WriteRbInt(m_nThird, chain);
  CAssayLog::ToRb(chain);
}

int CFacadeAssayLog::FromRb(resbuf** cursor) {
  return ReadRbPoint(m_wall1, cursor) && ReadRbPoint(m_wall2, cursor) &&
         ReadRbReal(&m_dBottom, cursor) && ReadRbReal(&m_dTop, cursor) &&
         ReadRbReal(&m_dSpacing, cursor) && ReadRbInt(&m_nStep, cursor) &&
         ReadRbInt(&m_nSecond, cursor) && ReadRbInt(&m_nThird, cursor) &&
         CAssayLog::FromRb(cursor);
}

int CFacadeAssayLog::FillListRow(CCheckListCtrl* list, CArray<int, int>* rowMap) const {
  return CAssayLog::FillListRow(list, 0, rowMap);
}

CString CFacadeAssayLog::GetParamText() const {
  CString text, value;
  // Rounding to two decimals affects the text only; the record keeps the full values.
  text.Format("投影壁第一点: (%.2f , %.2f , %.2f)", m_wall1.x, m_wall1.y, m_wall1.z);
  value.Format("\r\n投影壁第二点: (%.2f , %.2f , %.2f)", m_wall2.x, m_wall2.y, m_wall2.z);
  text += value;
  value.Format("%.2f", m_dBottom);
  text += "\r\n投影壁底标高(米): " + value;
  value.Format("%.2f", m_dTop);
  text += "\r\n投影壁顶标高(米): " + value;
  value.Format("%.2f", m_dSpacing);
  text += "\r\n网格间距(米): " + value;
  value.Format("%d", m_nStep);
  text += "\r\n等时线阶差(分钟): " + value;
  return text;
}

CString CFacadeAssayLog::GetText() const { return DetailText(*this, GetParamText()); }

// Assignment replaces the previous contents of out, so no clearing is needed. The related handles
// are left out.
void CFacadeAssayLog::GetHighlightHandles(AcDbHandleArray& out) const { out = m_analysed; }

// ---- CCompareAssayParams ----

CCompareAssayParams::CCompareAssayParams()
    : m_nA(0),
      m_nControlHours(0),
      m_nStoreys(0),
      m_dSpacing(0.0),
      m_dStoreyHeight(0.0),
      m_dIndoorDiff(0.0),
      m_dSill(0.0) {}

void CCompareAssayParams::ToRb(resbuf** chain) const {
  // No list count is written, so the fixed array size of three is part of the stored layout.
  for (const AcDbHandleArray& list : m_lists) WriteRbPairArr(list, chain);
  WriteRbString(m_strA, chain);
  WriteRbString(m_strB, chain);
  WriteRbInt(m_nA, chain);
  WriteRbInt(m_nControlHours, chain);
  WriteRbInt(m_nStoreys, chain);
  WriteRbReal(m_dSpacing, chain);
  WriteRbReal(m_dStoreyHeight, chain);
  WriteRbReal(m_dIndoorDiff, chain);
  WriteRbReal(m_dSill, chain);
}

int CCompareAssayParams::FromRb(resbuf** cursor) {
  for (AcDbHandleArray& list : m_lists)
    if (!ReadRbPairArr(list, cursor)) return 0;
  return ReadRbString(m_strA, cursor) && ReadRbString(m_strB, cursor) &&
         ReadRbInt(&m_nA, cursor) && ReadRbInt(&m_nControlHours, cursor) &&
         ReadRbInt(&m_nStoreys, cursor) && ReadRbReal(&m_dSpacing, cursor) &&
         ReadRbReal(&m_dStoreyHeight, cursor) && ReadRbReal(&m_dIndoorDiff, cursor) &&
         ReadRbReal(&m_dSill, cursor);
}

// ---- CCompareAssayLog ----

namespace {

// Copies only what both comparison kinds share. The spacing and m_nA are left to SetLine and
// SetPoint, which each set one of them.
void FillCompareBlock(CCompareAssayParams& block, const CCompareAssaySource& window) {
  for (int i = 0; i < 3; ++i) IdArrToHandleArr(block.m_lists[i], window.m_lists[i]);
  block.m_nControlHours = window.m_nControlHours;
  block.m_nStoreys = window.m_nStoreys;
  block.m_dStoreyHeight = window.m_dStoreyHeight;
  block.m_dIndoorDiff = window.m_dIndoorDiff;
  block.m_dSill = window.m_dSill;
}

}  // namespace

void CCompareAssayLog::SetLine(const CString& kind, Ctamberdlg* panel,
                               const CCompareAssaySource& window) {
  // The base lists stay empty because the entities live in m_params.m_lists, which is why the row
  // counts and highlighting read from there.
  SetCommon(kind, panel, AcDbHandleArray(), AcDbHandleArray());
  // Resetting the block first leaves m_nA at 0 and both strings empty, even if the record was used
  // before.
  m_params = CCompareAssayParams();
  FillCompareBlock(m_params, window);
  m_params.m_dSpacing = window.m_dSpacing;
}

void CCompareAssayLog::SetPoint(const CString& kind, Ctamberdlg* panel,
                                const CCompareAssaySource& window) {
  SetCommon(kind, panel, AcDbHandleArray(), AcDbHandleArray());
  // After this reset the spacing stays 0, since nothing below sets it for a point comparison.
  m_params = CCompareAssayParams();
  FillCompareBlock(m_params, window);
  m_params.m_nA = window.m_nFurther;
}

void CCompareAssayLog::ToRb(resbuf** chain) const {
  CAssayLog::ToRb(chain);
  m_params.ToRb(chain);
}

int CCompareAssayLog::FromRb(resbuf** cursor) {
  return CAssayLog::FromRb(cursor) && m_params.FromRb(cursor);
}

int CCompareAssayLog::FillListRow(CCheckListCtrl* list, CArray<int, int>* rowMap) const {
  return FillListRowCounts(list, m_params.m_lists[0].length(), m_params.m_lists[1].length(),
                           m_params.m_lists[2].length(), rowMap);
}

bool CCompareAssayLog::IsLineKind() const {
  // The kind is recognised by its name, ignoring case, with no separate flag stored. Any name that
  // doesn't match is shown as a point comparison, without the spacing line.
  return m_strKind.CompareNoCase(GetAssayKindName(2, ASSAY_LINE_COMPARE)) == 0;
}

CString CCompareAssayLog::GetParamText() const {
  CString text, storeys;
  if (IsLineKind())
    text.Format("采样点间距(米):%.3f\r\n控制小时数:%d", m_params.m_dSpacing,
                m_params.m_nControlHours);
  else
    text.Format("控制小时数:%d", m_params.m_nControlHours);
  storeys.Format("\r\n层数：%d\r\n层高(米)：%.3f\r\n室内外高差（米）：%.3f\r\n窗台离室内地坪（米）：%.3f",
                 m_params.m_nStoreys, m_params.m_dStoreyHeight, m_params.m_dIndoorDiff,
                 m_params.m_dSill);
  return text + storeys;
}

CString CCompareAssayLog::GetText() const { return DetailText(*this, GetParamText()); }

void CCompareAssayLog::GetHighlightHandles(AcDbHandleArray& out) const {
  // Handles follow list order, and an entity present in two lists appears twice.
  out.removeAll();
  for (const AcDbHandleArray& list : m_params.m_lists) AppendAll(out, list);
}

// ---- Codecs ----

const KdCodec<CWindowAssayLog> kWindowAssayLogCodec = AssayLogRecordCodec<CWindowAssayLog>("窗户分析日志记录");
const KdCodec<CFacadeAssayLog> kFacadeAssayLogCodec = AssayLogRecordCodec<CFacadeAssayLog>("立面日志记录");
// Both comparison kinds share one layout, so after reading only the kind text tells them apart.
const KdCodec<CCompareAssayLog> kCompareAssayLogCodec = AssayLogRecordCodec<CCompareAssayLog>("多层比较日志记录");

// ---- Writers ----

int WriteWindowAssayLog(const CString& kind, Ctamberdlg* panel, const CWindowAssaySource* window) {
  // FillFromDialog returns nothing and silently skips a null window, so without this check a
  // default record would go on to be stored.
  if (!panel || !window) return 0;
  CWindowAssayLog record;
  record.FillFromDialog(kind, panel, window);
  return StoreAssayLogEntry(kind, record, kWindowAssayLogCodec);
}

int WriteFacadeAssayLog(const AcDbHandleArray& analysed, const AcDbHandleArray& related,
                        const CString& kind, Ctamberdlg* panel, const AcGePoint3d& wall1,
                        const AcGePoint3d& wall2, double bottom, double top, double spacing,
                        int step, int second, int third) {
  if (!panel) return 0;
  CFacadeAssayLog record;
  record.Set(kind, panel, analysed, related, wall1, wall2, bottom, top, spacing, step, second,
             third);
  return StoreAssayLogEntry(kind, record, kFacadeAssayLogCodec);
}

int WriteLineCompareAssayLog(const CString& kind, Ctamberdlg* panel,
                             const CCompareAssaySource* window) {
  // The check must come first because window is dereferenced for SetLine below.
  if (!panel || !window) return 0;
  CCompareAssayLog record;
  record.SetLine(kind, panel, *window);
  return StoreAssayLogEntry(kind, record, kCompareAssayLogCodec);
}

int WritePointCompareAssayLog(const CString& kind, Ctamberdlg* panel,
                              const CCompareAssaySource* window) {
  if (!panel || !window) return 0;
  CCompareAssayLog record;
  record.SetPoint(kind, panel, *window);
  return StoreAssayLogEntry(kind, record, kCompareAssayLogCodec);
}
