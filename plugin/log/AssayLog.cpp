/*
 * Keeps the log of analysis runs inside the drawing. A run's record goes as an Xrecord into a
 * dictionary named after its kind, under a number counted per kind; a second dictionary maps a
 * number counted over all kinds to the text "kind,number", and both dictionaries hold a counter.
 * The writers at the end gather their arguments into one record class, and
 * StoreCheckedAssayLogEntry picks both numbers, checks every part and then writes them all or puts
 * them back. Reading goes the other way: total number, index, record chain, FromRb. ToRb and
 * FromRb define the stored layout and must change together.
 */
#include "AssayLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CheckListCtrl.h"
#include "DictStorage.h"
#include "DrawingRecords.h"
#include "TamberNames.h"
#include "acedads.h"
#include "dbdict.h"
#include "radove60.h"
#include "CommandLine.h"
#include "Failure.h"

namespace {

// The position in this list is the ASSAY_ constant of the kind and also the row of kLabels in
// GetGeneralKindLabels, so the three must keep the same order. The texts are stored too, as
// dictionary names and inside the records: with a text changed here, entries already in a drawing
// no longer match a kind and lose their parameter labels.
const char* const kKinds1[ASSAY_KIND1_COUNT] = {
    "阴影分析",         "单点分析",         "多点沿线分析",     "多点区域分析",
    "单时阴影法等时线", "阴影法局部等时线", "阴影法全部等时线", "网格法等时线",
    "多层单点分析",     "最大阴影范围分析", "阴影差集"};
const char* const kKinds2[ASSAY_KIND2_COUNT] = {"立面等时线",   "位置推算",     "高度推算",
                                                "窗户分析",     "多层沿线比较", "多层单点比较",
                                                "立面多点区域"};

// The counter lies in the same dictionary as the index entries. Its key is not made of digits, so
// it cannot meet an index key such as "12", and HighestNumberedKey passes over it.
const char* const kTotalDict = "Log_TotalCmdNumber";
const char* const kTotalKey = "Log_TotalCmdNumber";
const char* const kKindCounterKey = "NO_Number";
const char* const kDefaultNorth = "北方向(度): 90";
const char* const kTimeFormat = "%y-%m-%d %H:%M:%S";
// GetHeaderText writes this label and GetVersion searches for it to find where the version begins.
const char* const kSoftwareLabel = "分析软件:";

// Makes the dictionary keys: plain decimal without leading zeros, the same form ParseIndex insists
// on.
CString Decimal(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

// The title up to its version digits ("Keldar日照分析").
CString TitleStem() {
  CString stem = TAMBER_PRODUCT_TITLE;
  // The cast to unsigned char is needed because bytes of Chinese text can be negative as plain
  // char, which isdigit must not be given. A title ending in "7.5" loses those three characters.
  int end = stem.GetLength();
  while (end > 0 && (isdigit((unsigned char)stem[end - 1]) || stem[end - 1] == '.')) --end;
  return stem.Left(end);
}

// Null when there are no host services or no current drawing; the callers then act as if the
// dictionary did not exist.
AcDbDatabase* WorkingDb() {
  AcDbHostApplicationServices* services = acdbHostApplicationServices();
  return services ? services->workingDatabase() : nullptr;
}

bool HasSubDictionary(const char* name) {
  AcDbDatabase* db = WorkingDb();
  AcDbDictionary* nod = nullptr;
  if (!db || db->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return false;
  bool has = nod->has(name);
  // Closed before returning, since a dictionary left open for reading would make the later open
  // for writing fail.
  nod->close();
  return has;
}

// Removes and erases a sub-dictionary of the named-objects dictionary.
void RemoveSubDictionary(const char* name) {
  AcDbDatabase* db = WorkingDb();
  AcDbDictionary* nod = nullptr;
  if (!db || db->getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk) return;
  // Removing the entry only detaches the object from its parent. It must then be opened by its id
  // and erased, or it would stay in the drawing without an owner.
  AcDbObjectId removed;
  Acad::ErrorStatus es = nod->remove(name, removed);
  nod->close();
  AcDbObject* gone = nullptr;
  if (es == Acad::eOk && acdbOpenObject(gone, removed, AcDb::kForWrite) == Acad::eOk) {
    gone->erase();
    gone->close();
  }
}

// The largest number among the keys of a sub-dictionary of the named-objects
// dictionary that are written in digits alone (0 when there is none).
int HighestNumberedKey(const char* name) {
  AcDbDatabase* db = WorkingDb();
  AcDbDictionary* nod = nullptr;
  if (!db || db->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return 0;
  AcDbDictionary* dict = nullptr;
  // Opened as a plain object and cast afterwards, so an entry of that name which is not a
  // dictionary gives 0.
  AcDbObject* obj = nullptr;
  const bool opened = nod->getAt(name, obj, AcDb::kForRead) == Acad::eOk;
  nod->close();
  if (!opened) return 0;
  int highest = 0;
  if ((dict = AcDbDictionary::cast(obj)) != nullptr) {
    AcDbDictionaryIterator* it = dict->newIterator();
    for (; it != nullptr && !it->done(); it->next()) {
      const char* key = it->name();
      // At most nine digits, so the largest value atoi can meet is 999999999, which fits an int.
      // Longer keys are passed over, as are empty ones.
      bool digits = key != nullptr && *key != 0 && std::strlen(key) < 10;
      for (const char* c = key; digits && *c; ++c) digits = *c >= '0' && *c <= '9';
      if (digits) highest = std::max(highest, std::atoi(key));
    }
    // The caller of newIterator owns the iterator.
    delete it;
  }
  obj->close();
  return highest;
}

// What one Xrecord held before a write, to put it back.
struct SavedXrecord {
  CString dict, key;
  resbuf* chain = nullptr;
  // Tells a record that was absent from one that was there: Restore removes the first and writes
  // the second back.
  int existed = 0;
  SavedXrecord(const CString& d, const CString& k) : dict(d), key(k) {
    // The old content is read at construction, so the object must be made before the first write
    // to that key. The chain belongs to it until the destructor releases it.
    existed = GetDictXrecord(dict, key, &chain, nullptr);
  }
  ~SavedXrecord() { acutRelRb(chain); }
  void Restore(const KdRecordPass& pass) const {
    if (existed)
      KdCommitXrecord(pass, dict, key, chain);
    else
      RemoveDictEntry(dict, key, nullptr);
  }
};

// The text of the record's first item (what GetDictInt and GetDictString
// read): Missing, or Read / Damaged through the counter's codec.
KdRecordRead ReadCounter(const char* dictionary, const char* key, int& out) {
  // The value in out changes only when the answer is Read, so a caller's starting value survives a
  // missing or damaged counter.
  CString text;
  if (!GetDictString(dictionary, key, text, nullptr)) return KdRecordRead::Missing;
  CString why;
  int value = 0;
  if (!kAssayLogCounterCodec.parse(std::string((LPCSTR)text, size_t(text.GetLength())), value, why))
    return KdRecordRead::Damaged;
  out = value;
  return KdRecordRead::Read;
}

// Takes exactly two parts split at the comma: "阴影分析,12" gives that kind and number 12. The output
// is filled only after every check has passed, so a refused text leaves it as it was.
bool ParseIndex(const std::string& bytes, AssayLogIndex& out, CString& why) {
  if (!KdTextWithoutNul(bytes, why)) return false;
  CStringArray parts;
  Str2StrArr(CString(bytes.c_str()), parts, ',');
  if (parts.GetSize() != 2 || parts[0].IsEmpty()) {
    why = "不是“类别,编号”";
    return false;
  }
  const std::string digits((LPCSTR)parts[1], size_t(parts[1].GetLength()));
  int number = 0;
  if (!KdParseWholeNumber(digits, 1, kMaxLogNumber, number, why)) return false;
  // The number is written out again and compared, so "007" is refused although its value is 7.
  // Each index thus has one spelling, and it names the key under which Decimal stored the record.
  if (std::to_string(number) != digits) {
    why = "编号不是最简的十进制";
    return false;
  }
  out.kind = parts[0];
  out.number = number;
  return true;
}

// The inverse of ParseIndex. A kind with a comma in it would split into more than two parts and
// could not be read back.
std::string FormatIndex(const AssayLogIndex& index) {
  return std::string((LPCSTR)index.kind, size_t(index.kind.GetLength())) + "," + std::to_string(index.number);
}

// Compares the kind with its letter case, unlike FindAssayKindList, because the text read back
// must be the one that was written.
bool SameIndex(const AssayLogIndex& a, const AssayLogIndex& b) {
  return a.kind == b.kind && a.number == b.number;
}

}  // namespace

KdRecordRead ReadAssayLogTotal(int& total) { return ReadCounter(kTotalDict, kTotalKey, total); }

// Here n is the number over all kinds; the answer holds the kind and the number within it, which
// ReadAssayLogRecordChain needs to reach the record.
KdRecordRead ReadAssayLogIndex(int n, AssayLogIndex& out) {
  CString text, why;
  if (!GetDictString(kTotalDict, Decimal(n), text, nullptr)) return KdRecordRead::Missing;
  if (!kAssayLogIndexCodec.parse(std::string((LPCSTR)text, size_t(text.GetLength())), out, why))
    return KdRecordRead::Damaged;
  return KdRecordRead::Read;
}

// The caller owns the returned chain and releases it with acutRelRb. Null means there is no such
// record, which is to be expected after DeleteAssayLogEntry, as that leaves the index in place.
resbuf* ReadAssayLogRecordChain(const AssayLogIndex& index) {
  resbuf* chain = nullptr;
  if (!GetDictXrecord(index.kind, Decimal(index.number), &chain, nullptr)) {
    acutRelRb(chain);
    return nullptr;
  }
  return chain;
}

const KdCodec<CGeneralAssayLog> kGeneralAssayLogCodec = AssayLogRecordCodec<CGeneralAssayLog>("分析日志记录");
// Zero lies outside the range, which leaves it free as the sign of NextAssayLogNumber that no
// number is left.
const KdCodec<int> kAssayLogCounterCodec = KdWholeNumberCodec<1, kMaxLogNumber>("分析日志编号");
const KdCodec<AssayLogIndex> kAssayLogIndexCodec = {"分析日志索引", ParseIndex, FormatIndex, SameIndex};

// ---- Kind names ----

void GetAssayKindLists(CStringArray& list1, CStringArray& list2) {
  list1.RemoveAll();
  list2.RemoveAll();
  for (const char* k : kKinds1) list1.Add(k);
  for (const char* k : kKinds2) list2.Add(k);
}

// A position outside the list gives an empty name, and StoreCheckedAssayLogEntry stores nothing
// under an empty kind.
CString GetAssayKindName(int list, int position) {
  if (list == 1 && position >= 0 && position < ASSAY_KIND1_COUNT) return kKinds1[position];
  if (list == 2 && position >= 0 && position < ASSAY_KIND2_COUNT) return kKinds2[position];
  return CString();
}

// Answers 1 or 2 for the list and 0 for a kind in neither, with the position then set to -1.
// Letter case is ignored.
int FindAssayKindList(const CString& kind, int* position) {
  // List 2 first, as the loader decides the record class.
  for (int i = 0; i < ASSAY_KIND2_COUNT; ++i)
    if (kind.CompareNoCase(kKinds2[i]) == 0) {
      if (position) *position = i;
      return 2;
    }
  for (int i = 0; i < ASSAY_KIND1_COUNT; ++i)
    if (kind.CompareNoCase(kKinds1[i]) == 0) {
      if (position) *position = i;
      return 1;
    }
  if (position) *position = -1;
  return 0;
}

// ---- CAssayLog ----

CAssayLog::CAssayLog()
    : m_nTotalNumber(0),
      m_nKindNumber(0),
      m_time((DATE)0),
      m_nFlag(1),
      m_strTitle(TAMBER_PRODUCT_TITLE),
      m_strNorth(kDefaultNorth),
      m_nOwnLayout(1) {}

// The panel's settings and the clock are taken at this call, so the entry shows them as they stand
// now, even if the panel changes before the record is stored.
void CAssayLog::SetKind(const CString& kind, Ctamberdlg* panel) {
  m_strKind = kind;
  m_para.CaptureFromDialog(panel);
  m_time = COleDateTime::GetCurrentTime();
}

void CAssayLog::SetHandles(const AcDbHandleArray& analysed, const AcDbHandleArray& related) {
  m_analysed = analysed;
  m_related = related;
}

void CAssayLog::SetCommon(const CString& kind, Ctamberdlg* panel, const AcDbHandleArray& analysed,
                          const AcDbHandleArray& related) {
  SetKind(kind, panel);
  SetHandles(analysed, related);
}

// The numbers are set first because SaveView builds the view's name from the total number. The
// answer is that of the north text alone; a view that could not be saved shows only as an empty
// view name.
int CAssayLog::SetCmdInfo(int totalNumber, int kindNumber) {
  m_nTotalNumber = totalNumber;
  m_nKindNumber = kindNumber;
  SaveView();
  return UpdateNorthText();
}

// The order of these writes is the stored format, and FromRb reads in the same order. The title
// must come first, since FromRb tells the layout by it.
void CAssayLog::ToRb(resbuf** chain) const {
  WriteRbString(m_strTitle, chain);
  WriteRbString(m_strViewName, chain);
  WriteRbString(m_strNorth, chain);
  WriteRbInt(m_nTotalNumber, chain);
  WriteRbInt(m_nKindNumber, chain);
  WriteRbDateTime(m_time, chain, 0);
  m_para.Write(chain);
  WriteRbString(m_strKind, chain);
  WriteRbInt(m_nFlag, chain);
  WriteRbPairArr(m_analysed, chain);
  WriteRbPairArr(m_related, chain);
}

// Reads one of two layouts. If the first item is a text of at least 12 characters beginning with
// "Keldar" in any letter case, the title, view name and north text are read first. Otherwise
// nothing is consumed and that first item is read as the total number. On a 0 the fields read so
// far stay changed, so the object must not be used.
int CAssayLog::FromRb(resbuf** cursor) {
  if (!cursor || !*cursor) return 0;
  const resbuf* first = *cursor;
  bool own = false;
  if (first->restype == 1 && first->resval.rstring) {
    CString text = first->resval.rstring;
    own = text.GetLength() >= 12 && text.Left(6).CompareNoCase("Keldar") == 0;
  }
  if (own) {
    if (!ReadRbString(m_strTitle, cursor) || !ReadRbString(m_strViewName, cursor) ||
        !ReadRbString(m_strNorth, cursor))
      return 0;
    m_nOwnLayout = 1;
  } else {
    // GetHeaderText then leaves out the software and north lines, and GetVersion answers 0.
    m_nOwnLayout = 0;
  }
  // A number outside 1 to kMaxLogNumber fails the whole record, just as the counter's codec
  // refuses such a value.
  auto number = [](int* n, resbuf** at) { return ReadRbInt(n, at) && *n >= 1 && *n <= kMaxLogNumber; };
  // Each reader moves the cursor to the next item, so the order of these calls matters and the
  // first failure ends the reading.
  return number(&m_nTotalNumber, cursor) && number(&m_nKindNumber, cursor) &&
         ReadRbDateTime(m_time, cursor, 0) && m_para.Read(cursor) &&
         ReadRbString(m_strKind, cursor) && ReadRbInt(&m_nFlag, cursor) &&
         ReadRbPairArr(m_analysed, cursor) && ReadRbPairArr(m_related, cursor);
}

CString CAssayLog::GetTimeText() const { return m_time.Format(kTimeFormat); }

CString CAssayLog::GetHeaderText() const {
  CString text;
  if (m_nOwnLayout) text = kSoftwareLabel + m_strTitle + "版\r\n";
  text += "分析类别: " + m_strKind + "\r\n分析时间: " + GetTimeText();
  if (m_nOwnLayout) text += "\r\n" + m_strNorth;
  return text;
}

// Skips the label and the length of the present product's title stem, then reads three characters
// as a number: "7.5" after the stem gives 7.5. This relies on the stored title having a stem of
// the same length as the present one.
double CAssayLog::GetVersion() const {
  if (!m_nOwnLayout) return 0.0;
  CString header = GetHeaderText();
  int at = header.Find(kSoftwareLabel);
  if (at < 0) return 0.0;
  at += (int)strlen(kSoftwareLabel) + TitleStem().GetLength();
  return atof(header.Mid(at, 3));
}

// Appends one row: running number, kind, time and number of objects. The answer is the row, or -1
// when there is no list or the row did not land at the end.
int CAssayLog::FillListRowCounts(CCheckListCtrl* list, int count1, int count2, int count3,
                                 CArray<int, int>* rowMap) const {
  if (!list) return -1;
  const int row = list->GetItemCount();
  if (list->InsertItem(row, Decimal(row + 1)) != row) return -1;
  // Added only once the row exists, so that the map, filled together with an empty list, gives the
  // total number of the entry at each row's index.
  if (rowMap) rowMap->Add(m_nTotalNumber);
  CHeaderCtrl* header = list->GetHeaderCtrl();
  const int columns = header ? header->GetItemCount() : 0;
  for (int col = 0; col < columns; ++col) {
    list->SetCellCheck(row, col, col == 3 ? 2 : 0);
    if (CHECKLIST_CELL* cells = list->GetCells(row)) {
      // Each cell carries its own row and column.
      cells[col].nData1 = row;
      cells[col].nData2 = col;
    }
  }
  list->SetItemText(row, 1, m_strKind);
  list->SetItemText(row, 2, GetTimeText());
  const int count = count1 + count2 + count3;
  // The three counts are shown as one sum: 3 analysed, 2 related and 1 extra object give 6.
  list->SetItemText(row, 3, count == 0 ? CString("  0") : Decimal(count));
  return row;
}

int CAssayLog::FillListRow(CCheckListCtrl* list, int extraCount, CArray<int, int>* rowMap) const {
  return FillListRowCounts(list, m_analysed.length(), m_related.length(), extraCount, rowMap);
}

// The name is emptied first, so after a failed save it stays empty and the failure path of
// StoreCheckedAssayLogEntry knows there is no view to delete. Total number 12 gives
// "tamberview_12", or "tamberview_12_2" if that name is taken.
int CAssayLog::SaveView() {
  m_strViewName.Empty();
  CString base, name;
  base.Format("tamberview_%d", m_nTotalNumber);
  MakeUniqueViewName(name, base);
  if (!SaveNamedView(name)) return 0;
  m_strViewName = name;
  return 1;
}

// The view may have gone from the drawing since the entry was stored; then nothing happens.
void CAssayLog::RestoreView() const {
  if (HasNamedView(m_strViewName, nullptr)) RestoreNamedView(m_strViewName);
}

// Without exactly one north mark the text stays as it was, at first the default of 90 degrees.
int CAssayLog::UpdateNorthText() {
  double angle = -1.0;
  if (!GetNorthAngle(angle)) return 0;
  if (angle < -1e-6)
    m_strNorth = kDefaultNorth;
  else
    m_strNorth.Format("北方向(度): %.2f", angle);
  return 1;
}

// ---- CGeneralAssayLog ----

CGeneralAssayLog::CGeneralAssayLog() : m_nStep(0), m_dFirst(0.0), m_dSecond(0.0) {}

// What first, second and step mean depends on the kind, as the rows of kLabels show: for 网格法等时线
// they are the height, the sample spacing and the step in minutes.
void CGeneralAssayLog::Set(const CString& kind, Ctamberdlg* panel, const AcDbHandleArray& analysed,
                           const AcDbHandleArray& related, const AcDbHandleArray& extra,
                           double first, double second, int step) {
  SetCommon(kind, panel, analysed, related);
  m_extra = extra;
  m_dFirst = first;
  m_dSecond = second;
  m_nStep = step;
}

// The fields of this class go before those of the base class. The base's FromRb therefore finds
// the title at the cursor it is handed, not at the head of the chain, and FromRb below must keep
// this order.
void CGeneralAssayLog::ToRb(resbuf** chain) const {
  WriteRbPairArr(m_extra, chain);
  WriteRbReal(m_dFirst, chain);
  WriteRbReal(m_dSecond, chain);
  WriteRbInt(m_nStep, chain);
  CAssayLog::ToRb(chain);
}

int CGeneralAssayLog::FromRb(resbuf** cursor) {
  return ReadRbPairArr(m_extra, cursor) && ReadRbReal(&m_dFirst, cursor) &&
         ReadRbReal(&m_dSecond, cursor) && ReadRbInt(&m_nStep, cursor) &&
         CAssayLog::FromRb(cursor);
}

int CGeneralAssayLog::FillListRow(CCheckListCtrl* list, CArray<int, int>* rowMap) const {
  return CAssayLog::FillListRow(list, m_extra.length(), rowMap);
}

// A value whose label is empty is left out of the text, though it is stored in the record. With
// minutes set to 0 the step is divided by 60 and shown to one decimal: 90 becomes "1.5".
CString CGeneralAssayLog::GetParamText(const CString& label1, const CString& label2,
                                       const CString& label3, int minutes) const {
  CString text, value;
  auto add = [&text](const CString& line) {
    // The line break goes before each line but the first, so no empty line arises whichever labels
    // are missing.
    if (!text.IsEmpty()) text += "\r\n";
    text += line;
  };
  if (!label1.IsEmpty()) {
    value.Format("%.2f", m_dFirst);
    add(label1 + value);
  }
  if (!label2.IsEmpty()) {
    value.Format("%.2f", m_dSecond);
    add(label2 + value);
  }
  if (!label3.IsEmpty()) {
    if (minutes)
      value.Format("%d", m_nStep);
    else
      value.Format("%.1f", m_nStep * (1.0 / 60.0));
    add(label3 + value);
  }
  return text;
}

CString CGeneralAssayLog::GetText(const CString& label1, const CString& label2,
                                  const CString& label3, int minutes) const {
  CString text = GetHeaderText() + "\r\n" + m_para.FormatText();
  CString params = GetParamText(label1, label2, label3, minutes);
  if (!params.IsEmpty()) text += "\r\n" + params;
  return text + "\r\n\r\n";
}

// A kind without labels, such as those of the second list, gives only the header and the panel's
// settings.
CString CGeneralAssayLog::GetKindText() const {
  CString l1, l2, l3;
  int minutes = 1;
  GetGeneralKindLabels(m_strKind, l1, l2, l3, &minutes);
  return GetText(l1, l2, l3, minutes);
}

// False means the kind is not in the first list. True can still come with three empty labels, as
// for 多层单点分析 and 阴影差集, which have no values to show. The outputs are reset before the search in
// either case.
bool GetGeneralKindLabels(const CString& kind, CString& label1, CString& label2, CString& label3,
                          int* minutes) {
  static const char* const kHeight = "受影面高度(米): ";
  static const char* const kSpacing = "采样点间距(米): ";
  static const char* const kStep = "等时线阶差(分钟): ";
  static const char* const kHours = "所求等时线小时数(小时): ";
  struct Labels {
    const char* l1;
    const char* l2;
    const char* l3;
  };
  static const Labels kLabels[ASSAY_KIND1_COUNT] = {
      {kHeight, "", ""},      {kHeight, "", ""},       {"", kSpacing, ""}, {"", kSpacing, ""},
      {kHeight, "", kHours},  {kHeight, "", kStep},    {kHeight, "", kStep},
      {kHeight, kSpacing, kStep}, {"", "", ""},        {kHeight, "", ""},  {"", "", ""}};
  label1.Empty();
  label2.Empty();
  label3.Empty();
  if (minutes) *minutes = 1;
  for (int i = 0; i < ASSAY_KIND1_COUNT; ++i) {
    if (kind.CompareNoCase(kKinds1[i]) != 0) continue;
    label1 = kLabels[i].l1;
    label2 = kLabels[i].l2;
    label3 = kLabels[i].l3;
    // The single-duration kind keeps its duration in the step field in minutes but shows it in
    // hours.
    if (minutes) *minutes = i == ASSAY_SINGLE_HOUR_ISO ? 0 : 1;
    return true;
  }
  return false;
}

// ---- Free routines ----

void MakeUniqueViewName(CString& out, const CString& base) {
  const CString stem = base;  // out may be base itself
  out = stem;
  // Tries the stem itself, then stem_2, stem_3 and so on, up to the first name no view has.
  for (int suffix = 2; HasNamedView(out, nullptr); ++suffix) out.Format("%s_%d", (LPCSTR)stem, suffix);
}

// Looks through the whole drawing for insertions of the north block and answers 1 only when there
// is exactly one; with none or several the angle stays -1. The rotation is turned from radians
// into degrees: pi/2 gives 90.
int GetNorthAngle(double& angle) {
  angle = -1.0;
  resbuf* filter = acutBuildList(RTDXF0, "INSERT", 2, "TAMBER_NORTH_ANG", RTNONE);
  ads_name ss;
  int got = acedSSGet("X", nullptr, nullptr, filter, ss);
  acutRelRb(filter);
  if (got != RTNORM) return 0;
  long count = 0;
  int answer = 0;
  ads_name ent;
  AcDbObjectId id;
  if (acedSSLength(ss, &count) == RTNORM && count == 1 && acedSSName(ss, 0, ent) == RTNORM &&
      acdbGetObjectId(id, ent) == Acad::eOk) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) == Acad::eOk) {
      if (AcDbBlockReference* ref = AcDbBlockReference::cast(entity)) {
        angle = ref->rotation() * 180.0 / M_PI;
        answer = 1;
      }
      // Closed whether or not the cast succeeded, as the entity was opened either way.
      entity->close();
    }
  }
  // Selection sets are limited in number, so each one obtained must be freed.
  acedSSFree(ss);
  return answer;
}

// ---- Store ----

int NextAssayLogNumber(const char* dictionary, const char* counterKey) {
  // The next number follows the larger of the counter and the highest numbered key. Counter 9 and
  // highest key 7 give 10, so the number of a deleted last entry is not used again; a damaged
  // counter with highest key 4 gives 5; an empty dictionary gives 1. At kMaxLogNumber the answer
  // is 0.
  int counter = 0;
  if (ReadCounter(dictionary, counterKey, counter) != KdRecordRead::Read) counter = 0;
  const int last = std::max(counter, HighestNumberedKey(dictionary));
  return last < kMaxLogNumber ? last + 1 : 0;
}

// Numbers the record, lets write check it, and commits four parts: the record, its kind's counter,
// the total counter and the index entry. Answers 1 when all four are stored, otherwise 0. The
// record is changed on the way, as it receives its numbers, view name and north text.
int StoreCheckedAssayLogEntry(const CString& kind, CAssayLog& record, const AssayLogCheckedWrite& write) {
  if (kind.IsEmpty() || !WorkingDb()) return 0;
  const int k = NextAssayLogNumber(kind, kKindCounterKey);
  const int n = NextAssayLogNumber(kTotalDict, kTotalKey);
  if (k == 0 || n == 0) {
    TellFailure("\n分析日志的编号已用完，本次分析未记入日志！");
    return 0;
  }
  const CString kText = Decimal(k), nText = Decimal(n);

  // What the write may change, so that a failure can put it back.
  const bool kindDictExisted = HasSubDictionary(kind);
  // Asked before the first commit; afterwards a dictionary made by this write could not be told
  // from one that was there before.
  const bool totalDictExisted = HasSubDictionary(kTotalDict);
  SavedXrecord oldRecord(kind, kText), oldKindCounter(kind, kKindCounterKey);
  SavedXrecord oldTotal(kTotalDict, kTotalKey), oldIndex(kTotalDict, nText);

  // Must come before write, because the numbers, the view name and the north text are part of the
  // bytes to be checked. It also saves a view in the drawing, which a failure has to remove again.
  record.SetCmdInfo(n, k);
  AssayLogIndex index;
  index.kind = kind;
  index.number = k;

  // Every part is checked (formatted and read back) before the first write:
  // the record's check calls the counters' and the index's, whose innermost
  // commit writes them all, or puts every part back.
  // Each level keeps its own reason: an outer one that only saw its commit
  // fail would hide the check that refused.
  bool checked = false;
  CString whyRecord, whyKind, whyTotal, whyIndex;
  const bool stored = write(
      [&](const std::string& recordBytes, const KdRecordPass&) {
        return KdWriteChecked<int>(kAssayLogCounterCodec, k, [&](const std::string& kBytes, const KdRecordPass&) {
          return KdWriteChecked<int>(kAssayLogCounterCodec, n, [&](const std::string& nBytes, const KdRecordPass&) {
            return KdWriteChecked<AssayLogIndex>(
                kAssayLogIndexCodec, index,
                [&](const std::string& indexBytes, const KdRecordPass& pass) {
                  // Reached only when all four checks have passed. A failure after this point is a
                  // failed commit, and the message about a faulty record below is not given for
                  // it.
                  checked = true;
                  resbuf* chain = nullptr;
                  bool ok = BytesChain(recordBytes, &chain) && chain != nullptr &&
                            KdCommitXrecord(pass, kind, kText, chain);
                  // The chain is still owned here after the commit and is released whether that
                  // succeeded or not.
                  acutRelRb(chain);
                  // The counters as checked: one text item each.
                  ok = ok && KdCommitDictString(pass, kind, kKindCounterKey, CString(kBytes.c_str()));
                  // After the first failure the remaining commits are skipped, yet all four parts
                  // are restored: putting back a part that was not written leaves it with its old
                  // content.
                  ok = ok && KdCommitDictString(pass, kTotalDict, kTotalKey, CString(nBytes.c_str()));
                  ok = ok && KdCommitDictString(pass, kTotalDict, nText, CString(indexBytes.c_str()));
                  if (ok) return true;
                  // Not whole: take every part back.
                  oldIndex.Restore(pass);
                  // The parts go back in the reverse order of writing, and the dictionaries are
                  // removed last, once their entries have been dealt with.
                  oldTotal.Restore(pass);
                  oldKindCounter.Restore(pass);
                  oldRecord.Restore(pass);
                  if (!kindDictExisted) RemoveSubDictionary(kind);
                  if (!totalDictExisted) RemoveSubDictionary(kTotalDict);
                  return false;
                },
                &whyIndex);
          }, &whyTotal);
        }, &whyKind);
      },
      &whyRecord);
  if (stored) return 1;
  if (!checked) {
    // The deepest reason is the check that refused.
    const CString& why = !whyIndex.IsEmpty()   ? whyIndex
                         : !whyTotal.IsEmpty() ? whyTotal
                         : !whyKind.IsEmpty()  ? whyKind
                                               : whyRecord;
    TellFailure(PrintedText("\n分析日志的记录有误(%s)，本次分析未记入日志！", (LPCSTR)why));
  }
  // SetCmdInfo saved this view before the write. Without an entry nothing would refer to it, so it
  // is deleted and its name cleared in the record.
  if (!record.m_strViewName.IsEmpty()) {
    DeleteNamedView(record.m_strViewName);
    record.m_strViewName.Empty();
  }
  return 0;
}

// Removes the record and its view only. The index entry and both counters stay, so the other
// entries keep their numbers. The answer tells of the record, not of the view.
int DeleteAssayLogEntry(const CString& kind, int kindNumber, const CString& viewName) {
  int removed = RemoveDictEntry(kind, Decimal(kindNumber), nullptr);
  DeleteNamedView(viewName);
  return removed;
}

// ---- Writers ----

int WriteGeneralAssayLog(const AcDbHandleArray& analysed, const AcDbHandleArray& extra,
                         const AcDbHandleArray& related, const CString& kind, Ctamberdlg* panel,
                         double first, double second, int step) {
  // Without a panel there are no settings to record, and nothing is logged.
  if (!panel) return 0;
  CGeneralAssayLog record;
  // Set takes the related list before the extra one, the reverse of this function's own
  // parameters. All three lists have the same type, so the compiler would not notice a swap.
  record.Set(kind, panel, analysed, related, extra, first, second, step);
  return StoreAssayLogEntry(kind, record, kGeneralAssayLogCodec);
}

int LogShadowAnalysis(const AcDbHandleArray& analysed, const AcDbHandleArray& related,
                      const CString& kind, Ctamberdlg* panel, double first) {
  return WriteGeneralAssayLog(analysed, AcDbHandleArray(), related, kind, panel, first, 0.0, 0);
}

int LogPointAnalysis(const AcDbHandleArray& analysed, const AcDbHandleArray& related,
                     const CString& kind, Ctamberdlg* panel, double first) {
  return LogShadowAnalysis(analysed, related, kind, panel, first);
}

int LogLineAnalysis(const AcDbHandleArray& analysed, const AcDbHandleArray& extra,
                    const AcDbHandleArray& related, const CString& kind, Ctamberdlg* panel,
                    double first, double second) {
  // Of the Log functions here, this one alone passes its extra list on; the others store an empty
  // one.
  return WriteGeneralAssayLog(analysed, extra, related, kind, panel, first, second, 0);
}

int LogAreaAnalysis(const AcDbHandleArray& analysed, const AcDbHandleArray&,
                    const AcDbHandleArray& related, const CString& kind, Ctamberdlg* panel,
                    double first, double second) {
  // The second list is not stored, so its objects do not count in the entry's list row.
  return WriteGeneralAssayLog(analysed, AcDbHandleArray(), related, kind, panel, first, second, 0);
}

int LogSingleHourIsochrone(const AcDbHandleArray& analysed, const AcDbHandleArray& related,
                           const CString& kind, Ctamberdlg* panel, double first, int step) {
  // The step is the duration in minutes, not a spacing between lines.
  return WriteGeneralAssayLog(analysed, AcDbHandleArray(), related, kind, panel, first, 0.0, step);
}

int LogPartIsochrone(const AcDbHandleArray& analysed, const AcDbHandleArray&,
                     const AcDbHandleArray& related, const CString& kind, Ctamberdlg* panel,
                     double first, int step) {
  return WriteGeneralAssayLog(analysed, AcDbHandleArray(), related, kind, panel, first, 0.0, step);
}

int LogFullIsochrone(const AcDbHandleArray& analysed, const AcDbHandleArray& related,
                     const CString& kind, Ctamberdlg* panel, double first, int step) {
  return WriteGeneralAssayLog(analysed, AcDbHandleArray(), related, kind, panel, first, 0.0, step);
}

int LogGridIsochrone(const AcDbHandleArray& analysed, const AcDbHandleArray&,
                     const AcDbHandleArray& related, const CString& kind, Ctamberdlg* panel,
                     double first, double second, int step) {
  // Uses all three values, matching the three labels of its kind.
  return WriteGeneralAssayLog(analysed, AcDbHandleArray(), related, kind, panel, first, second,
                              step);
}

int WriteLogEntryWithEmptyList(const AcDbHandleArray& analysed, const AcDbHandleArray& related,
                               const CString& kind, Ctamberdlg* panel, double first) {
  return LogShadowAnalysis(analysed, related, kind, panel, first);
}
