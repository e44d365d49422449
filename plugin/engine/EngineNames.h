// Layer and extended-data names the engine reads from building drawings. The
// records of the building model are defined once in ModelRecords.h.
#pragma once

#include "ModelRecords.h"

namespace engine_names {
constexpr const char* kBuildingLayer = "KD_RZ_LK";   // building outlines
constexpr const char* kRoofLayer = "KD_RZ_WD";       // roofs, ridges, walls
constexpr const char* kRoofHeightApp = model_records::kRoofPointApp;  // roof-height point, key 10101
constexpr int kRoofHeightKey = model_records::kRoofPointKey;
constexpr const char* kUnitMarkApp = model_records::kUnitMarkApp;  // "5.5": stored in drawing units
constexpr const char* kBuildingNameApp = model_records::kBuildingNameApp;
constexpr int kTextKey = model_records::kTextKey;
}  // namespace engine_names
