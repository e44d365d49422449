// Records of the building model that several layers read: the tip monitor
// here, the engine's building and roof readers, the log's height marks and
// the model's commands. One definition each, written and read through
// DrawingRecords.h.
#pragma once

#include <afx.h>

#include <string>

#include "DrawingRecords.h"
#include "TypedSizes.h"
#include "dbid.h"
#include "gepnt3d.h"

namespace model_records {
constexpr const char* kUnitMarkApp = "KDENTVER";
constexpr const char* kUnitMarkText = "5.5";
constexpr const char* kBuildingNameApp = "jzwname";
constexpr const char* kRoofPointApp = "KD_RZ_WDDG";
constexpr int kTextKey = 10001;
constexpr int kRoofPointKey = 10101;
}  // namespace model_records

// The unit mark "KDENTVER" 10001 (group 1000) "5.5": the entity's elevation,
// thickness and roof levels are stored in drawing units. Any other text is
// not the mark (read as Damaged).
extern const KdXdataItem<KdMark> kUnitMarkRecord;
// Whether the entity carries the mark.
bool ReadUnitMark(AcDbObjectId id);

// A building outline's name, "jzwname" 10001 (group 1000): a text without NUL.
extern const KdXdataItem<std::string> kBuildingNameRecord;

// The roof point "KD_RZ_WDDG" 10101 (group 1010): (0, 0, 0) on roof and wall
// faces, (0, base, roof level) on ridge lines. x finite; y and z stored
// levels within kMaxStoredRoofLevel, the largest level of kMaxBuildingLevel
// metres a millimetre drawing stores. The roof readers hold the levels to
// kMaxBuildingLevel metres after the unit rule.
constexpr double kMaxStoredRoofLevel = kMaxBuildingLevel * 1000;
extern const KdXdataItem<AcGePoint3d> kRoofPointRecord;

// The line of a record a command could not write:
// "\n<what><handle>的<record>数据有误，未写入！(<why>)".
void TellRecordNotWritten(AcDbObjectId id, const char* what, const char* record, const CString& why);
