// Layer and extended-data names the engine reads from building drawings.
#pragma once

namespace engine_names {
constexpr const char* kBuildingLayer = "KD_RZ_LK";   // building outlines
constexpr const char* kRoofLayer = "KD_RZ_WD";       // roofs, ridges, walls
constexpr const char* kRoofHeightApp = "KD_RZ_WDDG";  // roof-height point, key 10101
constexpr int kRoofHeightKey = 10101;
constexpr const char* kUnitMarkApp = "KDENTVER";      // "5.5": stored in drawing units
constexpr const char* kBuildingNameApp = "jzwname";
constexpr int kTextKey = 10001;
}  // namespace engine_names
