#include "ComparePoints.h"

#include <cmath>
#include <cstdlib>

#include "BuildingNames.h"
#include "StoreyLimits.h"
#include "dbents.h"
#include "radove60.h"
#include "razod60.h"

namespace {

const int kBaseKey = 20000;
const int kNumberKey = 10001;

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
    if (i < 0 || i >= storeys.GetSize()) continue;
    storeys[i].storeyHeight = overrides[k].storeyHeight;
    storeys[i].sillHeight = overrides[k].sillHeight;
  }
  overrides.RemoveAll();
}

bool IdGreater(const CCmpPt& a, const CCmpPt& b) { return a.number > b.number; }
bool IdLess(const CCmpPt& a, const CCmpPt& b) { return a.number < b.number; }

namespace {

// The "|" fields of an item, each a number within its limits.
bool SplitFields(const CString& item, int count, CStringArray& fields) {
  fields.RemoveAll();
  Str2StrArr(item, fields, '|');
  return fields.GetSize() == count;
}

bool Real(const CString& text, bool (*good)(double), double& out) {
  return ParseRealText(text, out) && good(out);
}

bool Whole(const CString& text, bool (*good)(double), int& out) {
  return ParseWholeText(text, out) && good(out);
}

// The record's values from the object's items into pt; false when they are
// damaged (pt then holds part of them).
bool ReadRecordItems(const ArxDbgAppXdata& xd, const CString& base, CCmpPt& pt) {
  CStringArray fields;
  if (!SplitFields(base, 5, fields) || !Whole(fields[0], IsPointNumberValue, pt.number) ||
      !Whole(fields[1], IsStoreyCountValue, pt.storeyCount) ||
      !Real(fields[2], IsStoreyHeightValue, pt.storeyHeight) ||
      !Real(fields[3], IsStoreyOffsetValue, pt.indoorOutdoorDiff) ||
      !Real(fields[4], IsStoreyOffsetValue, pt.sillHeight))
    return false;
  // One override per edited storey, on consecutive keys: never more than the
  // storeys, each naming one of them.
  for (int key = kBaseKey + 1; key <= 32767; ++key) {
    CString item;
    if (!xd.getString(key, item)) break;
    if (pt.overrides.GetSize() >= pt.storeyCount) return false;
    CCmpPtFloor f;
    if (!SplitFields(item, 3, fields) || !ParseWholeText(fields[0], f.storeyNumber) || f.storeyNumber < 0 ||
        f.storeyNumber >= pt.storeyCount || !Real(fields[1], IsStoreyHeightValue, f.storeyHeight) ||
        !Real(fields[2], IsStoreyOffsetValue, f.sillHeight))
      return false;
    pt.overrides.Add(f);
  }
  return true;
}

}  // namespace

CmpPtRecord ReadCmpPtRecord(AcDbObjectId id, CCmpPt& out) {
  out.xdataApp = kCmpPtApp;
  if (id.isNull()) return kCmpPtNone;
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk || obj == nullptr) return kCmpPtNone;
  ArxDbgAppXdata xd(kCmpPtApp);
  const bool read = xd.getXdata(obj) == Acad::eOk;
  obj->close();
  CString base;
  if (!read || !xd.getString(kBaseKey, base)) return kCmpPtNone;
  CCmpPt pt;
  pt.xdataApp = kCmpPtApp;
  pt.entityId = id;
  if (!ReadRecordItems(xd, base, pt)) return kCmpPtDamaged;
  if (!GetEntData(id, 10, pt.insertionPoint)) pt.insertionPoint.set(0, 0, 0);
  if (!std::isfinite(pt.insertionPoint.x) || !std::isfinite(pt.insertionPoint.y) ||
      !std::isfinite(pt.insertionPoint.z))
    return kCmpPtDamaged;
  out = pt;
  return kCmpPtRead;
}

bool ReadCmpPtXdata(AcDbObjectId id, CCmpPt& out) { return ReadCmpPtRecord(id, out) == kCmpPtRead; }

bool WriteCmpPtXdata(const CCmpPt& pt, int idOffset) {
  const char* app = pt.xdataApp;
  CString text;
  text.Format("%i|%i|%.3f|%.3f|%.3f", pt.number + idOffset, pt.storeyCount, pt.storeyHeight,
              pt.indoorOutdoorDiff, pt.sillHeight);
  bool ok = SetXdata(pt.entityId, app, kBaseKey, 1000, (const char*)text);
  int key = kBaseKey + 1;
  for (INT_PTR i = 0; i < pt.storeys.GetSize(); ++i) {
    if (!pt.storeys[i].edited) continue;
    CString item;
    item.Format("%d|%.3f|%.3f", (int)i, pt.storeys[i].storeyHeight, pt.storeys[i].sillHeight);
    ok = SetXdata(pt.entityId, app, key++, 1000, (const char*)item) && ok;
  }
  return ok;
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
  for (INT_PTR i = tables.GetSize() - 1; i >= 0; --i)
    if (tables[i].objectId == id) tables.RemoveAt(i);
}

void CollectStoreyParaIds(const CStoreyParaArray& tables, AcDbObjectIdArray& out) {
  out.setLogicalLength(0);
  for (INT_PTR i = 0; i < tables.GetSize(); ++i) out.append(tables[i].objectId);
}

int KeepDefinedLines(AcDbObjectIdArray& lines, const AcDbObjectIdArray& definedIds) {
  AcDbObjectIdArray kept;
  for (int i = 0; i < lines.length(); ++i)
    if (definedIds.contains(lines[i])) kept.append(lines[i]);
  lines = kept;
  return lines.length();
}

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
