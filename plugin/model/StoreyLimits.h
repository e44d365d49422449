// What the multi-floor comparisons accept as a storey value, a spacing, a
// control standard, a point number or an obstruction plane height, wherever
// the value comes from: a window's edit, the storey table dialog, a settings
// file or a comparison point's record in the drawing. One set of limits, so
// that a value one of them takes is never refused by another.
//
//   storey count        0..200        the tallest buildings have fewer than
//                                     170 storeys; each storey is a run of
//                                     every step, twice
//   storey height       0.001..10000  a storey has a height, at least the
//                                     millimetre a point's record keeps;
//                                     the edits' range
//   sill, difference    0..10000      the edits' range
//   sample spacing      0.1..10000    finer sampling resolves nothing on a
//                                     facade and only multiplies the points
//   control hours       0..10         the edit's range
//   point number        1..9999999    as the window numbers of the model
//   plane height        0..1000       no building reaches 1000 m; above every
//                                     roof there is nothing left to obstruct
//
// The storey table of a comparison window (修改参数) holds a storey's height
// and sill together: a sill at or above its storey's height is refused,
// whichever of the two cells is edited.
//
// A window group's values, wherever a window takes one (the window editor's
// cells and its save, 同层修改, 布置窗户, 定义窗户 and WINDEFINE, the window
// analysis window's save):
//   floor height        0.001..10000  a floor has a height, at least the
//                                     millimetre the record keeps
//   sill, window height 0..10000
//   window width        0.02..10000   the narrowest window a floor shows
//   indoor/outdoor diff 0..10000
// with the record's upper limit, and no more decimals than the record keeps
// (three, nine of a window height: WindowGroup.h), so the value typed is the
// value stored.
//
// Numbers in texts (records, typed cells) are read whole: blanks around
// them are allowed, anything else after the number is not, and a value that
// is not finite is no number.
#pragma once

#include <afx.h>

#include <vector>

#include "TypedSizes.h"  // kMaxStoreyLength, kMaxPlaneHeight, kPlaneHeightText

enum { kMaxStoreyCount = 200, kMaxControlHours = 10, kMaxPointNumber = 9999999 };
constexpr double kMinStoreyHeight = 0.001;
constexpr double kMinSpacing = 0.1;

bool IsStoreyCountValue(double v);
bool IsStoreyHeightValue(double v);
bool IsStoreyOffsetValue(double v);  // sill height, indoor/outdoor difference
bool IsSpacingValue(double v);
bool IsControlHoursValue(double v);
bool IsPointNumberValue(double v);
bool IsPlaneHeightValue(double v);

// The storey table's rules: nullptr when taken, else the message.
const char* StoreyHeightFault(double v);  // "层高必须为大于零的实数!"
const char* StoreySillFault(double v);    // "窗台高必须为大于等于零的实数!"
// A storey whose height and sill are each taken, with the sill below the
// height ("窗台高必须小于层高").
const char* StoreyRowFault(double height, double sill);

enum class WindowValue { kFloorHeight, kSillHeight, kWindowHeight, kWindowWidth, kHeightDiff };
constexpr double kMinWindowFloorHeight = 0.001;
constexpr double kMinWindowWidth = 0.02;
// nullptr when a window group takes the value; else the message of 同层修改
// that refuses it ("层高必须为大于零的实数!", "窗宽不能大于10000!",
// "窗台高最多三位小数!" ...).
const char* WindowValueFault(WindowValue which, double v);

class CWnd;
// One edit of a window group's values.
struct WindowEditValue {
  WindowValue which;
  double value;
  int edit;
};
// A window's edits by that rule, in their order: on the first refusal its
// message (floorMessage in place of the floor height's range message, when
// given) in a box, the edit selected, false.
bool CheckWindowEdits(CWnd& window, const std::vector<WindowEditValue>& edits, const char* floorMessage);

// The whole text as a finite number; false for an empty text or anything
// but blanks after the number.
bool ParseRealText(const CString& text, double& out);
// The same for a whole number (no point, no exponent) within int.
bool ParseWholeText(const CString& text, int& out);
