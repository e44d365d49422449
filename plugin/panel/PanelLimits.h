// The limits of the panel's values: what its controls take, what
// kdTamber.sbd and the drawing's parameter record may hold. The panel's edits,
// the writer of the file and both readers use this one table, so a value the
// panel takes is read back, and one a reader refuses is never written.
#pragma once

struct PanelLimit {
  int lo, hi;
  bool Holds(long long v) const { return v >= lo && v <= hi; }
};

constexpr PanelLimit kPanelInterval = {1, 120};       // sampling interval, minutes (edit 1020)
constexpr PanelLimit kPanelContinuousStd = {60, 180};  // continuous standard, minutes (edit 1022)
constexpr PanelLimit kPanelLatDegrees = {0, 90};
constexpr PanelLimit kPanelLonDegrees = {0, 180};
constexpr PanelLimit kPanelMinutes = {0, 59};          // of an angle or a time
constexpr PanelLimit kPanelHours = {0, 23};
constexpr PanelLimit kPanelFlag = {0, 1};
constexpr double kPanelMaxMinAltitude = 90;            // degrees, from 0 (edit 268)
