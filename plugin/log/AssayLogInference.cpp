/*
 * Records of the two inference windows are filled, written to resbuf chains, read back and turned
 * into text here. A writer builds a fresh record, whose Set takes the window's values into the
 * parameter block and fills the base part through SetCommon, and hands it to StoreAssayLogEntry
 * with its codec. On the way back FromRb reads the base part first, because its header gives the
 * version that selects the form of what follows. ToRb and FromRb must agree item for item, as the
 * chain carries no names.
 */
#include "AssayLogInference.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "DictStorage.h"

namespace {

const double kPresentVersion = 8.0;
// Stored values of the height window: its numeric edits' bound; receiving
// heights up to the top of the highest window group the window editors take
// (the 1000th floor: 999 floors of 10000 m, a sill and a height difference
// of 10000 m each).
const double kEditMax = 10000.0;
// That top is 999 * 10000 + 10000 + 10000 = 10010000, which equals 1001 * 10000, so the inclusive
// check still lets it through. Readers use the same figure below zero.
const double kMaxPlaneHeight = 1001 * 10000.0;

// A 1 or a 0.
int ReadRbFlag(int* out, resbuf** cursor) { return ReadRbInt(out, cursor) && (*out == 0 || *out == 1); }

// Both ends are included. NaN and the infinities fail even for callers that pass the whole double
// range. The refused value may already be in *out, so callers read into a scratch block.
int ReadRbRealIn(double* out, resbuf** cursor, double lo, double hi) {
  return ReadRbReal(out, cursor) && std::isfinite(*out) && *out >= lo && *out <= hi;
}

int ReadRbIntIn(int* out, resbuf** cursor, double lo, double hi) {
  return ReadRbInt(out, cursor) && *out >= lo && *out <= hi;
}

// A handle list whose count is not negative (a negative one reads as an
// empty list and would take the next item for what follows it).
int ReadRbHandles(AcDbHandleArray& out, resbuf** cursor) {
  // The count is tried through a copy of the cursor, because ReadRbPairArr reads the same count
  // again and needs *cursor still in front of it.
  int count = 0;
  resbuf* at = cursor ? *cursor : nullptr;
  if (!ReadRbInt(&count, &at) || count < 0) return 0;
  return ReadRbPairArr(out, cursor);
}

long long ChainLength(const resbuf* rb) {
  long long n = 0;
  for (; rb != nullptr; rb = rb->rbnext) ++n;
  return n;
}

// Adds behind what out already holds, so several lists can be joined. The two arguments must be
// different arrays: with the same one, its length would grow with every step and the loop would
// not end.
void AppendAll(AcDbHandleArray& out, const AcDbHandleArray& in) {
  for (int i = 0; i < in.length(); ++i) out.append(in[i]);
}

void Convert(AcDbHandleArray& out, const AcDbObjectIdArray& ids) {
  AcDbHandleArray handles;
  IdArrToHandleArr(handles, ids);
  AppendAll(out, handles);
}

// "%f" of the value cut to whole millimetres, without trailing zeros and
// then without a trailing point.
CString MillimetreText(double value) {
  CString text;
  // The cut goes towards zero: 12.3456 gives 12345.6, then 12345, then "12.345000" and at last
  // "12.345".
  text.Format("%f", std::trunc(value * 1000.0) / 1000.0);
  // Zeros go first and stop at the point, so "100.000000" becomes "100." and then "100"; trimming
  // both characters in one pass would leave "1".
  text.TrimRight('0');
  text.TrimRight('.');
  return text;
}

CString Format1(double value) {
  CString text;
  text.Format("%.1f", value);
  return text;
}

}  // namespace

// ---- CHeightAssayParams ----

CHeightAssayParams::CHeightAssayParams()
    : m_bWindowMode(false),
      m_bFifth(false),
      m_dStep(0.0),
      m_nStandard(0),
      m_dMaxHeight(0.0),
      m_dPrecision(0.0),
      m_nResultCount(0) {}

void CHeightAssayParams::FillFromDialog(const CHeightAssaySource* window) {
  if (!window) return;
  m_bWindowMode = window->m_nWindowMode != 0;
  m_dStep = window->m_dStep;
  m_nStandard = window->m_nStandard;
  m_dMaxHeight = window->m_dMaxHeight;
  m_dPrecision = window->m_dPrecision;
  m_nResultCount = window->m_nResultCount;
  m_results = window->m_results;
  m_heights = window->m_heights;
  for (int i = 0; i < 5; ++i) {
    // Convert appends, so without this a block filled twice would keep the entities of the first
    // fill.
    m_lists[i].removeAll();
    Convert(m_lists[i], window->m_lists[i]);
  }
  // Always set: the proposed-line list is written, empty or not.
  m_bFifth = true;
}

// The item order is the stored format. Both flags lead, since the reader needs them to tell which
// lists follow. The results and heights carry no count of their own: the reader derives their
// numbers from m_nResultCount and the list lengths, so a caller must keep the arrays in step with
// these.
void CHeightAssayParams::ToRb(resbuf** chain) const {
  WriteRbInt(m_bWindowMode ? 1 : 0, chain);
  WriteRbInt(m_bFifth ? 1 : 0, chain);
  WriteRbPairArr(m_lists[0], chain);
  WriteRbPairArr(m_lists[1], chain);
  WriteRbReal(m_dStep, chain);
  WriteRbInt(m_nStandard, chain);
  WriteRbReal(m_dMaxHeight, chain);
  WriteRbReal(m_dPrecision, chain);
  WriteRbPairArr(m_bWindowMode ? m_lists[2] : m_lists[3], chain);
  if (m_bFifth) WriteRbPairArr(m_lists[4], chain);
  WriteRbInt(m_nResultCount, chain);
  for (int i = 0; i < m_results.length(); ++i) WriteRbReal(m_results[i], chain);
  for (int i = 0; i < m_heights.length(); ++i) WriteRbReal(m_heights[i], chain);
}

int CHeightAssayParams::FromRb(resbuf** cursor) {
  // Read whole into a fresh block, taken only when every value holds.
  CHeightAssayParams v;
  int mode = 0, fifth = 0;
  if (!ReadRbFlag(&mode, cursor) || !ReadRbFlag(&fifth, cursor)) return 0;
  v.m_bWindowMode = mode != 0;
  v.m_bFifth = fifth != 0;
  if (!ReadRbHandles(v.m_lists[0], cursor) || !ReadRbHandles(v.m_lists[1], cursor) ||
      !ReadRbRealIn(&v.m_dStep, cursor, 0, kEditMax) || !ReadRbIntIn(&v.m_nStandard, cursor, 0, kEditMax) ||
      !ReadRbRealIn(&v.m_dMaxHeight, cursor, 0, kEditMax) ||
      !ReadRbRealIn(&v.m_dPrecision, cursor, 0, kEditMax) ||
      !ReadRbHandles(v.m_bWindowMode ? v.m_lists[2] : v.m_lists[3], cursor))
    return 0;
  if (v.m_bFifth && !ReadRbHandles(v.m_lists[4], cursor)) return 0;
  if (!ReadRbIntIn(&v.m_nResultCount, cursor, 0, INT_MAX)) return 0;
  // Window mode takes the stored count, sample-line mode the length of m_lists[3]; m_lists[4] adds
  // its own. A count of 2 with one handle in m_lists[4] gives 3 results. The sum is 64 bits wide
  // because the stored count may be INT_MAX.
  long long results = v.m_bWindowMode ? v.m_nResultCount : v.m_lists[3].length();
  if (v.m_bFifth) results += v.m_lists[4].length();
  // Counts beyond what the chain holds fail at its end.
  if (results + v.m_lists[1].length() > ChainLength(*cursor)) return 0;
  for (long long i = 0; i < results; ++i) {
    double value = 0.0;
    if (!ReadRbRealIn(&value, cursor, -kMaxPlaneHeight, kMaxPlaneHeight)) return 0;
    v.m_results.append(value);
  }
  for (int i = 0; i < v.m_lists[1].length(); ++i) {
    double value = 0.0;
    if (!ReadRbRealIn(&value, cursor, 0, kEditMax)) return 0;
    v.m_heights.append(value);
  }
  *this = v;
  return 1;
}

CString CHeightAssayParams::GetText() const {
  // Reals with "%.3f", less trailing zeros and point.
  auto real = [](double value) {
    // This rounds where MillimetreText cuts: 12.3456 would show as 12.346 here and as 12.345 among
    // the heights below.
    CString text;
    text.Format("%.3f", value);
    text.TrimRight('0');
    text.TrimRight('.');
    return text;
  };
  CString text, line;
  text += "\r\n采样间隔(米):" + real(m_dStep);
  line.Format("\r\n日照控制标准(分钟):%d", m_nStandard);
  text += line;
  text += "\r\n最大控制高度(米):" + real(m_dMaxHeight);
  text += "\r\n推算精度(米):" + real(m_dPrecision);
  text += "\r\n拟建建筑物可建高度(米):";
  for (int i = 0; i < m_heights.length(); ++i) {
    if (i > 0) text += ", ";
    text += MillimetreText(m_heights[i]);
  }
  return text;
}

void CHeightAssayParams::GetEntityHandles(AcDbHandleArray& out) const {
  out.removeAll();
  AppendAll(out, m_lists[0]);
  AppendAll(out, m_lists[1]);
  AppendAll(out, m_bWindowMode ? m_lists[2] : m_lists[3]);
  if (m_bFifth) AppendAll(out, m_lists[4]);
}

// ---- CHeightAssayOldParams ----

CHeightAssayOldParams::CHeightAssayOldParams()
    : m_dPlaneHeight(0.0), m_dMaxHeight(0.0), m_nStandard(0), m_nFurther(0), m_nPending(0) {}

void CHeightAssayOldParams::ToRb(resbuf** chain) const {
  for (const AcDbHandleArray& list : m_lists) WriteRbPairArr(list, chain);
  WriteRbReal(m_dPlaneHeight, chain);
  WriteRbReal(m_dMaxHeight, chain);
  WriteRbInt(m_nStandard, chain);
  WriteRbInt(m_nFurther, chain);
  WriteRbInt(m_nPending, chain);
  WriteRbString(m_strHeights, chain);
}

int CHeightAssayOldParams::FromRb(resbuf** cursor) {
  CHeightAssayOldParams v;
  for (AcDbHandleArray& list : v.m_lists)
    if (!ReadRbHandles(list, cursor)) return 0;
  if (!(ReadRbRealIn(&v.m_dPlaneHeight, cursor, -kMaxPlaneHeight, kMaxPlaneHeight) &&
        ReadRbRealIn(&v.m_dMaxHeight, cursor, 0, kEditMax) &&
        ReadRbIntIn(&v.m_nStandard, cursor, 0, kEditMax) && ReadRbInt(&v.m_nFurther, cursor) &&
        ReadRbInt(&v.m_nPending, cursor) && ReadRbString(v.m_strHeights, cursor)))
    return 0;
  *this = v;
  return 1;
}

CString CHeightAssayOldParams::GetText() const {
  CString text, line;
  text.Format("受影面高度(米): %.2f", m_dPlaneHeight);
  line.Format("\r\n最大控制高度(米): %.2f", m_dMaxHeight);
  text += line;
  line.Format("\r\n日照时间控制标准(分钟): %d", m_nStandard);
  text += line;
  text += m_nPending ? "\r\n待定建筑:作为被遮挡物" : "\r\n待定建筑:不作为被遮挡物";
  text += "\r\n指定建筑物最高可修建(米): " + m_strHeights;
  return text;
}

void CHeightAssayOldParams::GetEntityHandles(AcDbHandleArray& out) const {
  out.removeAll();
  for (const AcDbHandleArray& list : m_lists) AppendAll(out, list);
}

// ---- CHeightAssayLog ----

CHeightAssayLog::CHeightAssayLog() : m_dVersion(0.0) {}

// Both blocks start empty here, so the one that the version does not select stays empty in the
// copy. An assignment to an existing record leaves that block with its former content instead.
CHeightAssayLog::CHeightAssayLog(const CHeightAssayLog& other) : CAssayLog(), m_dVersion(0.0) {
  *this = other;
}

CHeightAssayLog& CHeightAssayLog::operator=(const CHeightAssayLog& other) {
  if (this == &other) return *this;
  // The base part comes first: GetVersion reads the header just copied, and with the former header
  // the wrong block could be copied.
  CAssayLog::operator=(other);
  m_dVersion = GetVersion();
  if (UsesPresentBlock())
    m_params = other.m_params;
  else
    m_old = other.m_old;
  return *this;
}

// Works out the version anew and stores it in the mutable m_dVersion, so a const record changes
// here. Exactly 8 selects the present block.
bool CHeightAssayLog::UsesPresentBlock() const {
  m_dVersion = GetVersion();
  return m_dVersion >= kPresentVersion;
}

void CHeightAssayLog::Set(const CString& kind, Ctamberdlg* panel,
                          const CHeightAssaySource* window) {
  // Fills the present block alone; m_old is left as it is. The base handle lists get nothing,
  // since the entities of this record live in the block.
  m_params.FillFromDialog(window);
  SetCommon(kind, panel, AcDbHandleArray(), AcDbHandleArray());
}

void CHeightAssayLog::ToRb(resbuf** chain) const {
  CAssayLog::ToRb(chain);
  if (UsesPresentBlock())
    m_params.ToRb(chain);
  else
    m_old.ToRb(chain);
}

int CHeightAssayLog::FromRb(resbuf** cursor) {
  // The order matters, as UsesPresentBlock needs the header just read. If the block then fails,
  // the base fields may already have been read over, so a record that answered 0 should be
  // dropped.
  if (!CAssayLog::FromRb(cursor)) return 0;
  return UsesPresentBlock() ? m_params.FromRb(cursor) : m_old.FromRb(cursor);
}

CString CHeightAssayLog::GetText() const {
  CString block = UsesPresentBlock() ? m_params.GetText() : m_old.GetText();
  // The present block's text opens with its own line break, so a blank line follows the base text;
  // the earlier block's text has none.
  return GetHeaderText() + "\r\n" + m_para.FormatText() + "\r\n" + block + "\r\n\r\n";
}

void CHeightAssayLog::GetHighlightHandles(AcDbHandleArray& out) const {
  if (UsesPresentBlock())
    m_params.GetEntityHandles(out);
  else
    m_old.GetEntityHandles(out);
}

int CHeightAssayLog::FillListRow(CCheckListCtrl* list, CArray<int, int>* rowMap) const {
  AcDbHandleArray handles;
  GetHighlightHandles(handles);
  return FillListRowCounts(list, handles.length(), 0, 0, rowMap);
}

// ---- CPosAssayParams ----

CPosAssayParams::CPosAssayParams()
    : m_dReal1(0.0), m_dReal2(0.0), m_dReal3(0.0), m_nInt1(0), m_nInt2(0), m_nInt3(0) {}

void CPosAssayParams::FillFromDialog(const CPosAssaySource* window) {
  if (!window) return;
  // The list is emptied once, then four lists are joined in a fixed order: the first, the one the
  // mode picks, the fourth and the fifth.
  m_entities.removeAll();
  Convert(m_entities, window->m_lists[0]);
  Convert(m_entities, window->m_nMode ? window->m_lists[1] : window->m_lists[2]);
  Convert(m_entities, window->m_lists[3]);
  Convert(m_entities, window->m_lists[4]);
  // The numbers are kept as text with one decimal, so 1.24 is logged as "1.2" and the rest is
  // lost.
  m_strInterval = Format1(window->m_dInterval);
  m_strStandard = Format1(window->m_dStandard);
  m_strMaxShift = Format1(window->m_dMaxShift);
  m_strPrecision = Format1(window->m_dPrecision);
  m_strDirection = Format1(window->m_dDirection);
  m_strTwoWay = window->m_nTwoWay ? "(双向)" : "(单向)";
  m_strForward = window->m_strForward;
  m_strBackward = window->m_strBackward;
}

CString CPosAssayParams::GetText() const {
  CString text = "\r\n沿线采样间隔(米):" + m_strInterval + "\r\n" + "日照控制标准(分钟):" +
                 m_strStandard + "\r\n" + "最大平移距离(米):" + m_strMaxShift + "\r\n" +
                 "推算精度(米):" + m_strPrecision + "\r\n" + "平移方向:" + m_strDirection +
                 m_strTwoWay + "\r\n";
  if (!m_strForward.IsEmpty()) text += "正向平移距离:" + m_strForward + "\r\n";
  if (!m_strBackward.IsEmpty()) text += "反向平移距离:" + m_strBackward + "\r\n";
  return text;
}

// ---- CPosAssayLog ----

void CPosAssayLog::Set(const CString& kind, Ctamberdlg* panel, const CPosAssaySource* window) {
  // The block must be filled first, because SetCommon is handed its entity list.
  m_params.FillFromDialog(window);
  SetCommon(kind, panel, m_params.m_entities, m_params.m_entities);
}

void CPosAssayLog::ToRb(resbuf** chain) const {
  CAssayLog::ToRb(chain);
  const CPosAssayParams& p = m_params;
  WriteRbPairArr(p.m_entities, chain);
  // FromRb reads these eight texts by position, so both loops must name them in the same order;
  // empty texts are written too.
  for (const CString* text : {&p.m_strInterval, &p.m_strStandard, &p.m_strMaxShift,
                              &p.m_strPrecision, &p.m_strDirection, &p.m_strTwoWay,
                              &p.m_strForward, &p.m_strBackward})
    WriteRbString(*text, chain);
}

int CPosAssayLog::FromRb(resbuf** cursor) {
  if (!CAssayLog::FromRb(cursor)) return 0;
  // Read whole into a fresh block, taken only when it all reads.
  CPosAssayParams p;
  if (GetVersion() >= kPresentVersion) {
    if (!ReadRbHandles(p.m_entities, cursor)) return 0;
    for (CString* text : {&p.m_strInterval, &p.m_strStandard, &p.m_strMaxShift,
                          &p.m_strPrecision, &p.m_strDirection, &p.m_strTwoWay, &p.m_strForward,
                          &p.m_strBackward})
      if (!ReadRbString(*text, cursor)) return 0;
    m_params = p;
    return 1;
  }
  for (AcDbHandleArray& list : p.m_oldLists)
    if (!ReadRbHandles(list, cursor)) return 0;
  if (!ReadRbRealIn(&p.m_dReal1, cursor, -DBL_MAX, DBL_MAX) ||
      !ReadRbRealIn(&p.m_dReal2, cursor, -DBL_MAX, DBL_MAX) ||
      !ReadRbRealIn(&p.m_dReal3, cursor, -DBL_MAX, DBL_MAX) || !ReadRbInt(&p.m_nInt1, cursor) ||
      !ReadRbInt(&p.m_nInt2, cursor) || !ReadRbString(p.m_strText1, cursor) ||
      !ReadRbInt(&p.m_nInt3, cursor) || !ReadRbString(p.m_strText2, cursor) ||
      !ReadRbString(p.m_strText3, cursor))
    return 0;
  // Joining the three lists gives m_entities the same role in both forms, so listing and
  // highlighting need no version check. Lists of 1, 0 and 2 handles give 3 entities.
  for (const AcDbHandleArray& list : p.m_oldLists) AppendAll(p.m_entities, list);
  m_params = p;
  return 1;
}

CString CPosAssayLog::GetText() const {
  CString text = GetHeaderText() + "\r\n" + m_para.FormatText();
  // Records of lower versions show the base part without block lines.
  if (GetVersion() >= kPresentVersion) text += "\r\n" + m_params.GetText();
  return text + "\r\n\r\n";
}

int CPosAssayLog::FillListRow(CCheckListCtrl* list, CArray<int, int>* rowMap) const {
  return FillListRowCounts(list, m_params.m_entities.length(), 0, 0, rowMap);
}

void CPosAssayLog::GetHighlightHandles(AcDbHandleArray& out) const { out = m_params.m_entities; }

// ---- Codecs ----

const KdCodec<CHeightAssayLog> kHeightAssayLogCodec = AssayLogRecordCodec<CHeightAssayLog>("高度推算日志记录");
// The extern declaration in the header gives this const object external linkage; without it the
// constant would be local to this file.
const KdCodec<CPosAssayLog> kPosAssayLogCodec = AssayLogRecordCodec<CPosAssayLog>("位置推算日志记录");

// ---- Writers ----

int WriteHeightAssayLog(const CString& kind, Ctamberdlg* panel, const CHeightAssaySource* window) {
  if (!panel || !window) return 0;
  CHeightAssayLog record;
  record.Set(kind, panel, window);
  return StoreAssayLogEntry(kind, record, kHeightAssayLogCodec);
}

int WritePosAssayLog(const CString& kind, Ctamberdlg* panel, const CPosAssaySource* window) {
  if (!panel || !window) return 0;
  CPosAssayLog record;
  record.Set(kind, panel, window);
  return StoreAssayLogEntry(kind, record, kPosAssayLogCodec);
}
