/*
 * Keeps comparison points as extended data on drawing entities and supplies the value types that
 * the comparison passes around. A write builds a new record from the point's edited storeys,
 * proves that its text reads back to the same values, and commits it one item per key. A read
 * joins those items with line breaks and hands them to the same codec, so both directions share
 * one format and one set of limits. The record holds only defaults and overrides; RebuildStoreys
 * expands them into a full storey list. The last functions filter table and line ids and draw
 * number labels.
 */
#include "ComparePoints.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "BuildingNames.h"
#include "DrawingRecords.h"
#include "IdIndex.h"
#include "StoreyLimits.h"
#include "dbents.h"
#include "radove60.h"
#include "razod60.h"

namespace {

// Reader and writer both count keys from here, so a changed value would leave records already in
// drawings unread.
const int kBaseKey = 20000;

}  // namespace

void CCmpPtFloor::Clear() {
  storeyNumber = 0;
  storeyHeight = 0;
  sillHeight = 0;
  point = AcGePoint3d(0, 0, 0);
  reserved1 = reserved2 = 0;
  edited = 0;
}

CCmpPt::CCmpPt()
    : number(-1), storeyCount(0), indoorOutdoorDiff(0), storeyHeight(0), sillHeight(0),
      insertionPoint(0, 0, 0), spare(0) {}

CCmpPt::CCmpPt(const CCmpPt& other) { CopyFrom(other); }

CCmpPt& CCmpPt::operator=(const CCmpPt& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

CCmpPt::~CCmpPt() {}

// Shared by the copy constructor and the assignment. A new field has to be added here, or it is
// lost whenever a point is copied.
void CCmpPt::CopyFrom(const CCmpPt& other) {
  number = other.number;
  entityId = other.entityId;
  storeyCount = other.storeyCount;
  indoorOutdoorDiff = other.indoorOutdoorDiff;
  storeyHeight = other.storeyHeight;
  sillHeight = other.sillHeight;
  storeys.Copy(other.storeys);
  overrides.Copy(other.overrides);
  insertionPoint = other.insertionPoint;
  xdataApp = other.xdataApp;
  spare = other.spare;
}

// Each storey starts from the point's defaults, then the overrides replace single ones. With 3
// storeys of 2.9 and an override of 3.6 for storey 1, the heights become 2.9, 3.6, 2.9. The
// overrides are used up, so a second call gives plain defaults again.
void CCmpPt::RebuildStoreys() {
  storeys.RemoveAll();
  for (int i = 0; i < storeyCount; ++i) {
    CCmpPtFloor f;
    f.storeyNumber = i;
    f.storeyHeight = storeyHeight;
    f.sillHeight = sillHeight;
    storeys.Add(f);
  }
  for (INT_PTR k = 0; k < overrides.GetSize(); ++k) {
    int i = overrides[k].storeyNumber;
    // An override for a storey outside the current count is passed over, and then dropped with the
    // rest.
    if (i < 0 || i >= storeys.GetSize()) continue;
    storeys[i].storeyHeight = overrides[k].storeyHeight;
    storeys[i].sillHeight = overrides[k].sillHeight;
  }
  overrides.RemoveAll();
}

// Both orders are strict, as std::sort requires: equal numbers come before each other in neither.
bool IdGreater(const CCmpPt& a, const CCmpPt& b) { return a.number > b.number; }
bool IdLess(const CCmpPt& a, const CCmpPt& b) { return a.number < b.number; }

namespace {

// The "|" fields of an item, each a number within its limits.
bool SplitFields(const CString& item, int count, CStringArray& fields) {
  fields.RemoveAll();
  Str2StrArr(item, fields, '|');
  return fields.GetSize() == count;
}

// The output may already be changed when the limit check fails, so callers must not use it after
// false. The same holds for Whole.
bool Real(const CString& text, bool (*good)(double), double& out) {
  return ParseRealText(text, out) && good(out);
}

bool Whole(const CString& text, bool (*good)(double), int& out) {
  return ParseWholeText(text, out) && good(out);
}

// The codec's bytes are the record's items, one a line: item 20000, then the
// overrides on the keys after it. An empty last line is an item too.
std::vector<std::string> SplitItems(const std::string& bytes) {
  // Even empty bytes give one item, so ParseCmpPtRecord may index items[0] unchecked.
  std::vector<std::string> items;
  size_t from = 0;
  for (size_t end; (end = bytes.find('\n', from)) != std::string::npos; from = end + 1)
    items.push_back(bytes.substr(from, end - from));
  items.push_back(bytes.substr(from));
  return items;
}

// Point 7 with 3 storeys, height 2.9, level difference 0.3, sill 0.9 and storey 1 overridden to
// 3.6 and 1.0 gives "7|3|2.900|0.300|0.900", then the line "1|3.600|1.000". The field order must
// match ParseCmpPtRecord.
std::string FormatCmpPtRecord(const CCmpPt& pt) {
  CString text;
  text.Format("%i|%i|%.3f|%.3f|%.3f", pt.number, pt.storeyCount, pt.storeyHeight, pt.indoorOutdoorDiff,
              pt.sillHeight);
  std::string bytes = (const char*)text;
  for (INT_PTR i = 0; i < pt.overrides.GetSize(); ++i) {
    const CCmpPtFloor& f = pt.overrides[i];
    text.Format("%d|%.3f|%.3f", f.storeyNumber, f.storeyHeight, f.sillHeight);
    bytes += '\n';
    bytes += (const char*)text;
  }
  return bytes;
}

// Number, storey count and the defaults of item 20000, then one override per
// edited storey: never more than the storeys, each naming one of them.
bool ParseCmpPtRecord(const std::string& bytes, CCmpPt& pt, CString& why) {
  // On false pt may be partly filled, so callers parse into a local point and copy it only on
  // success.
  if (!KdTextWithoutNul(bytes, why)) return false;
  const std::vector<std::string> items = SplitItems(bytes);
  CStringArray fields;
  // The field count is tested first, because the tests after it index fields 0 to 4.
  if (!SplitFields(items[0].c_str(), 5, fields) || !Whole(fields[0], IsPointNumberValue, pt.number) ||
      !Whole(fields[1], IsStoreyCountValue, pt.storeyCount) ||
      !Real(fields[2], IsStoreyHeightValue, pt.storeyHeight) ||
      !Real(fields[3], IsStoreyOffsetValue, pt.indoorOutdoorDiff) ||
      !Real(fields[4], IsStoreyOffsetValue, pt.sillHeight)) {
    why = "编号、层数、层高、室内外高差或窗台高不在限值内";
    return false;
  }
  pt.overrides.RemoveAll();
  if (items.size() - 1 > size_t(pt.storeyCount)) {
    why = "逐层数据多于层数";
    return false;
  }
  for (size_t i = 1; i < items.size(); ++i) {
    CCmpPtFloor f;
    if (!SplitFields(items[i].c_str(), 3, fields) || !ParseWholeText(fields[0], f.storeyNumber) ||
        f.storeyNumber < 0 || f.storeyNumber >= pt.storeyCount ||
        !Real(fields[1], IsStoreyHeightValue, f.storeyHeight) || !Real(fields[2], IsStoreyOffsetValue, f.sillHeight)) {
      why = "逐层数据不是本点的层、层高和窗台高";
      return false;
    }
    pt.overrides.Add(f);
  }
  return true;
}

// Equality at the record's precision: 2.9 and 2.9001 both print as 2.900 and count as the same
// here, while SameCmpPtValues tells them apart.
bool SameCmpPtRecord(const CCmpPt& a, const CCmpPt& b) { return FormatCmpPtRecord(a) == FormatCmpPtRecord(b); }

// The same values: a length the record rounds does not read back.
bool SameCmpPtValues(const CCmpPt& a, const CCmpPt& b) {
  // Exact comparison of doubles is intended. Only what the record stores is compared, so entity
  // id, insertion point and expanded storeys play no part.
  if (a.number != b.number || a.storeyCount != b.storeyCount || a.storeyHeight != b.storeyHeight ||
      a.indoorOutdoorDiff != b.indoorOutdoorDiff || a.sillHeight != b.sillHeight ||
      a.overrides.GetSize() != b.overrides.GetSize())
    return false;
  for (INT_PTR i = 0; i < a.overrides.GetSize(); ++i) {
    const CCmpPtFloor &x = a.overrides[i], &y = b.overrides[i];
    if (x.storeyNumber != y.storeyNumber || x.storeyHeight != y.storeyHeight || x.sillHeight != y.sillHeight)
      return false;
  }
  return true;
}

}  // namespace

// True when three decimals hold the value exactly: 2.905 comes back unchanged, 2.9055 does not.
// NaN fails too, being equal to nothing.
bool CmpPtRecordKeeps(double v) {
  CString text;
  text.Format("%.3f", v);
  double back = 0;
  return ParseRealText(text, back) && back == v;
}

// Parsing applies the limits as well, so this also refuses values outside them, not just rounded
// lengths.
bool CmpPtReadsBack(const CCmpPt& pt) {
  CCmpPt back;
  CString why;
  return ParseCmpPtRecord(FormatCmpPtRecord(pt), back, why) && SameCmpPtValues(pt, back);
}

const KdCodec<CCmpPt> kCmpPtCodec = {"KD_TAMBERWINPT", ParseCmpPtRecord, FormatCmpPtRecord, SameCmpPtRecord};

// None means a null id, an entity that cannot be opened, or no item on the base key. Damaged means
// that items exist but do not form a valid record, or that the insertion point is not finite.
// Apart from xdataApp, which is set at once, out changes only on a successful read.
CmpPtRecord ReadCmpPtRecord(AcDbObjectId id, CCmpPt& out) {
  out.xdataApp = kCmpPtApp;
  if (id.isNull()) return kCmpPtNone;
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk || obj == nullptr) return kCmpPtNone;
  ArxDbgAppXdata xd(kCmpPtApp);
  const bool read = xd.getXdata(obj) == Acad::eOk;
  // Closed before any of the later returns, so no path leaves the entity open, and before
  // GetEntData goes to the same entity by its id.
  obj->close();
  CString item;
  if (!read || !xd.getString(kBaseKey, item)) return kCmpPtNone;
  // The items on consecutive keys, one a line of the codec's bytes.
  if (item.Find('\n') >= 0) return kCmpPtDamaged;
  std::string bytes = (const char*)item;
  // Keys must run without a gap: the first one that yields no string ends the record.
  for (int key = kBaseKey + 1; key <= 32767 && xd.getString(key, item); ++key) {
    // A line break inside an item would make SplitItems see two items where one was stored.
    if (item.Find('\n') >= 0) return kCmpPtDamaged;
    bytes += '\n';
    bytes += (const char*)item;
  }
  CCmpPt pt;
  CString why;
  if (!kCmpPtCodec.parse(bytes, pt, why)) return kCmpPtDamaged;
  pt.xdataApp = kCmpPtApp;
  pt.entityId = id;
  // Group code 10 is an entity's primary point in DXF. If it cannot be had, the point falls back
  // to the origin and the record still counts as read.
  if (!GetEntData(id, 10, pt.insertionPoint)) pt.insertionPoint.set(0, 0, 0);
  if (!std::isfinite(pt.insertionPoint.x) || !std::isfinite(pt.insertionPoint.y) ||
      !std::isfinite(pt.insertionPoint.z))
    return kCmpPtDamaged;
  // The point carries overrides but no expanded storeys; those come from RebuildStoreys.
  out = pt;
  return kCmpPtRead;
}

bool ReadCmpPtXdata(AcDbObjectId id, CCmpPt& out) { return ReadCmpPtRecord(id, out) == kCmpPtRead; }

// Overrides are gathered from the storeys marked edited, not from pt.overrides, and a storey's
// index becomes its number. The target entity is pt.entityId, and why may be null.
bool WriteCmpPtXdata(const CCmpPt& pt, int idOffset, CString* why) {
  // Summed in 64 bits, so that 2147483647 plus an offset of 1 is caught by the range test rather
  // than overflowing an int.
  const long long number = (long long)pt.number + idOffset;
  if (number < INT_MIN || number > INT_MAX) {
    if (why) why->Format("%s: 编号 %lld 超出范围", kCmpPtCodec.name, number);
    return false;
  }
  CCmpPt record;
  record.number = (int)number;
  record.storeyCount = pt.storeyCount;
  record.storeyHeight = pt.storeyHeight;
  record.indoorOutdoorDiff = pt.indoorOutdoorDiff;
  record.sillHeight = pt.sillHeight;
  for (INT_PTR i = 0; i < pt.storeys.GetSize(); ++i) {
    if (!pt.storeys[i].edited) continue;
    CCmpPtFloor f;
    f.storeyNumber = (int)i;
    f.storeyHeight = pt.storeys[i].storeyHeight;
    f.sillHeight = pt.storeys[i].sillHeight;
    record.overrides.Add(f);
  }
  // The values read back, not only the texts: a length the record would
  // round is refused, never stored rounded.
  if (!CmpPtReadsBack(record)) {
    if (why) why->Format("%s: 长度的小数位数多于记录所存(三位)", kCmpPtCodec.name);
    return false;
  }
  // The application's data replaced whole: no item of an earlier record stays.
  CString commitWhy;
  const bool written = KdWriteChecked<CCmpPt>(
      kCmpPtCodec, record,
      [&](const std::string& bytes, const KdRecordPass& pass) {
        const std::vector<std::string> items = SplitItems(bytes);
        KeyedTexts texts;
        // Item 0 goes to key 20000, the first override to 20001 and so on, the consecutive run
        // that ReadCmpPtRecord expects.
        for (size_t i = 0; i < items.size(); ++i) texts.emplace_back(kBaseKey + int(i), items[i]);
        return KdCommitXdataItems(pass, pt.entityId, kCmpPtApp, texts, {}, &commitWhy);
      },
      why);
  // A reason from the commit step is more specific, so it replaces whatever text why holds by
  // then.
  if (!written && why && !commitWhy.IsEmpty()) why->Format("%s: %s", kCmpPtCodec.name, (const char*)commitWhy);
  return written;
}

// Draws a point within the storey limits, with the smallest height and a zero sill each forced
// about one time in ten. The lengths carry more than three decimals, which the codec's comparison
// tolerates because it compares formatted text.
CCmpPt RandomCmpPtRecord(std::mt19937_64& random) {
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  CCmpPt pt;
  pt.number = whole(1, kMaxPointNumber);
  pt.storeyCount = whole(0, kMaxStoreyCount);
  pt.storeyHeight = whole(0, 9) == 0 ? kMinStoreyHeight : real(kMinStoreyHeight, kMaxStoreyLength);
  pt.indoorOutdoorDiff = real(0, kMaxStoreyLength);
  pt.sillHeight = whole(0, 9) == 0 ? 0 : real(0, kMaxStoreyLength);
  // The edited storeys in storey order, as the writer stores them.
  const int edited = whole(0, 2);
  for (int i = 0; i < pt.storeyCount; ++i) {
    // The draw is 0, 1 or 2, so edited 0 overrides no storey, 1 about a third of them and 2 about
    // two thirds.
    if (whole(0, 2) >= edited) continue;
    CCmpPtFloor f;
    f.storeyNumber = i;
    f.storeyHeight = real(kMinStoreyHeight, kMaxStoreyLength);
    f.sillHeight = real(0, kMaxStoreyLength);
    pt.overrides.Add(f);
  }
  return pt;
}

void AddComparePointRecordCodecs(std::vector<KdCodecEntry>& out) {
  out.push_back(KdMakeCodecEntry<CCmpPt>(kCmpPtCodec, RandomCmpPtRecord));
}

CStoreyParaRecord::CStoreyParaRecord() : storeyCount(0) {}

CStoreyParaRecord::CStoreyParaRecord(const CStoreyParaRecord& other) { *this = other; }

CStoreyParaRecord& CStoreyParaRecord::operator=(const CStoreyParaRecord& other) {
  if (this == &other) return *this;
  objectId = other.objectId;
  storeyCount = other.storeyCount;
  heights.Copy(other.heights);
  return *this;
}

CCompareRecord::CCompareRecord() : position(0, 0, 0), number(-1), valid(1) {}

CCompareRecord::CCompareRecord(const CCompareRecord& other) { *this = other; }

// The copy constructor goes through here too, so a new field needs its line in this list. The
// arrays are copied element by element with Copy, which is not meant for an array and itself,
// hence the self test.
CCompareRecord& CCompareRecord::operator=(const CCompareRecord& other) {
  if (this == &other) return *this;
  position = other.position;
  number = other.number;
  afterValues.Copy(other.afterValues);
  beforeValues.Copy(other.beforeValues);
  sourceId = other.sourceId;
  valid = other.valid;
  afterTexts.Copy(other.afterTexts);
  beforeTexts.Copy(other.beforeTexts);
  return *this;
}

void RemoveStoreyPara(CStoreyParaArray& tables, AcDbObjectId id) {
  // Runs backwards because RemoveAt moves later entries down; going forwards would skip the one
  // after each removal. Repeated entries for the id all go.
  for (INT_PTR i = tables.GetSize() - 1; i >= 0; --i)
    if (tables[i].objectId == id) tables.RemoveAt(i);
}

void CollectStoreyParaIds(const CStoreyParaArray& tables, AcDbObjectIdArray& out) {
  // Emptied first, so that out matches tables index for index, repeated ids included.
  out.setLogicalLength(0);
  for (INT_PTR i = 0; i < tables.GetSize(); ++i) out.append(tables[i].objectId);
}

// Order and repeats among the kept lines survive. The index is built once, so the defined ids are
// not searched through again for each line.
int KeepDefinedLines(AcDbObjectIdArray& lines, const AcDbObjectIdArray& definedIds) {
  AcDbObjectIdArray kept;
  const CIdIndex defined(definedIds);
  for (int i = 0; i < lines.length(); ++i)
    if (defined.Contains(lines[i])) kept.append(lines[i]);
  lines = kept;
  return lines.length();
}

// Returns 1 only if the entity is an AcDbText and was changed. An entity of another class is
// closed untouched and gives 0.
int SetTextMiddleCentre(AcDbObjectId id) {
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForWrite) != Acad::eOk || obj == nullptr) return 0;
  int done = 0;
  if (AcDbText* text = AcDbText::cast(obj)) {
    text->setHorizontalMode(AcDb::kTextCenter);
    text->setVerticalMode(AcDb::kTextVertMid);
    done = 1;
  }
  obj->close();
  return done;
}

// The circle does not depend on the text: it is attempted even when no text could be made. Its
// size follows the text height, 0.3 for a height of 3.
void DrawNumberLabel(AcGePoint3d point, int number, double height) {
  CString label;
  label.Format("%d", number);
  AcDbObjectId text;
  if (MakeText(point, label, height, 0.0, text, "mc") && !text.isNull()) {
    SetTextMiddleCentre(text);
    WriteNumberMark(text, number);
  }
  AcDbObjectId circle;
  MakeCircle(point, 0.1 * height, circle);
}

void DrawNumberLabels(const CCompareRecordArray& records, double height) {
  for (INT_PTR i = 0; i < records.GetSize(); ++i)
    DrawNumberLabel(records[i].position, records[i].number, height);
}
