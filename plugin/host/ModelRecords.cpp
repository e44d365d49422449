/*
 * Defines how the unit mark, building name and roof point are checked, formatted and compared when
 * stored on entities, and prints the line for a record that was not written. The two parsers here
 * refuse bad bytes by returning false with the reason in why, and the roof point is set only after
 * every check has passed.
 */
#include "ModelRecords.h"

#include <cfloat>
#include <cmath>

#include "SettingsFiles.h"
#include "acutads.h"
#include "dbmain.h"
#include "CommandLine.h"
#include "Failure.h"

namespace {

bool ParseUnitMark(const std::string& bytes, KdMark&, CString& why) {
  if (!KdTextWithoutNul(bytes, why)) return false;
  // The mark carries no value, so the KdMark is left untouched and matching the text, ignoring
  // case, is the whole test.
  if (CString(bytes.c_str()).CompareNoCase(model_records::kUnitMarkText) != 0) {
    why.Format("不是%s", model_records::kUnitMarkText);
    return false;
  }
  return true;
}

bool ParseRoofPoint(const std::string& bytes, AcGePoint3d& out, CString& why) {
  double x = 0, y = 0, z = 0;
  if (!KdParsePointBytes(bytes, x, y, z)) {
    why = "屋顶高度点不是三个有限的数";
    return false;
  }
  // The negated <= also refuses a NaN, which fails every comparison. A level exactly at the limit
  // passes, and x has no limit here.
  if (!(std::fabs(y) <= kMaxStoredRoofLevel && std::fabs(z) <= kMaxStoredRoofLevel)) {
    // Beyond kMaxBuildingLevel metres in either unit.
    why.Format("标高超出±%.0f米", kMaxBuildingLevel);
    return false;
  }
  out.set(x, y, z);
  return true;
}

std::string FormatRoofPoint(const AcGePoint3d& p) { return KdFormatPointBytes(p.x, p.y, p.z); }

bool SamePoint(const AcGePoint3d& a, const AcGePoint3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

const KdXdataItem<KdMark> kUnitMarkRecord = {
    model_records::kUnitMarkApp, model_records::kTextKey, 1000,
    {model_records::kUnitMarkApp, ParseUnitMark, [](const KdMark&) { return std::string(model_records::kUnitMarkText); },
     [](const KdMark&, const KdMark&) { return true; }}};

bool ReadUnitMark(AcDbObjectId id) {
  KdMark mark;
  // A mark that reads as anything but Read, such as one with another text, counts as no mark.
  return KdReadXdataItem(kUnitMarkRecord, id, mark) == KdRecordRead::Read;
}

const KdXdataItem<std::string> kBuildingNameRecord = {
    model_records::kBuildingNameApp, model_records::kTextKey, 1000,
    KdTextCodec<kMaxXdataBytes>(model_records::kBuildingNameApp)};

const KdXdataItem<AcGePoint3d> kRoofPointRecord = {
    model_records::kRoofPointApp, model_records::kRoofPointKey, 1010,
    {model_records::kRoofPointApp, ParseRoofPoint, FormatRoofPoint, SamePoint}};

void TellRecordNotWritten(AcDbObjectId id, const char* what, const char* record, const CString& why) {
  char handle[32] = "?";
  // A null id has no handle to print, so the line then shows "?".
  if (!id.isNull()) id.handle().getIntoAsciiBuffer(handle, sizeof handle);
  TellFailure(PrintedText("\n%s<%s>的%s数据有误，未写入！(%s)", what, handle, record, (const char*)why));
}
