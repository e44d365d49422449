/*
 * Checks storey, comparison and window group numbers against fixed ranges, and parses typed text
 * into numbers. The range predicates share Within; the fault functions return a literal message,
 * or nullptr for an accepted value, so callers just test the pointer. CheckWindowEdits applies
 * WindowValueFault to a window's edits and stops at the first message.
 */
#include "StoreyLimits.h"

#include "Refusal.h"

#include <afxwin.h>

#include <climits>
#include <cmath>

#include "WindowGroup.h"
#include "kdnumtext.h"

namespace {

// Both ends are included; NaN and the infinities fail.
bool Within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

}  // namespace

bool IsStoreyCountValue(double v) { return Within(v, 0, kMaxStoreyCount); }
bool IsStoreyHeightValue(double v) { return Within(v, kMinStoreyHeight, kMaxStoreyLength); }
bool IsStoreyOffsetValue(double v) { return Within(v, 0, kMaxStoreyLength); }
bool IsSpacingValue(double v) { return Within(v, kMinSpacing, kMaxStoreyLength); }
bool IsControlHoursValue(double v) { return Within(v, 0, kMaxControlHours); }
bool IsPointNumberValue(double v) { return Within(v, 1, kMaxPointNumber); }
bool IsPlaneHeightValue(double v) { return Within(v, 0, kMaxPlaneHeight); }

const char* StoreyHeightFault(double v) { return IsStoreyHeightValue(v) ? nullptr : "层高必须为大于零的实数!"; }
const char* StoreySillFault(double v) { return IsStoreyOffsetValue(v) ? nullptr : "窗台高必须为大于等于零的实数!"; }

const char* StoreyRowFault(double height, double sill) {
  // The height is judged first, so the last comparison sees two values already in range: height 3
  // with sill 3 is refused, with sill 2.9 taken.
  if (const char* fault = StoreyHeightFault(height)) return fault;
  if (const char* fault = StoreySillFault(sill)) return fault;
  return sill < height ? nullptr : "窗台高必须小于层高";
}

const char* WindowValueFault(WindowValue which, double v) {
  // Indexed by WindowValue, so the rows must keep the order of its enumerators, and a new
  // enumerator needs a row. The upper limit is common to all rows.
  static const struct {
    double low;
    const char* below;
    const char* above;
    int decimals;
    const char* digits;
  } kRules[] = {
      {kMinWindowFloorHeight, "层高必须为大于零的实数!", "层高不能大于10000!", kWindowLengthDecimals,
       "层高最多三位小数!"},
      {0, "窗台高必须为大于等于零的实数!", "窗台高不能大于10000!", kWindowLengthDecimals, "窗台高最多三位小数!"},
      {0, "窗高必须为大于等于零的实数!", "窗高不能大于10000!", kWindowHeightDecimals, "窗高最多九位小数!"},
      {kMinWindowWidth, "窗宽必须为大于等于 0.02 的实数!", "窗宽不能大于10000!", kWindowLengthDecimals,
       "窗宽最多三位小数!"},
      {0, "室内外高差必须为大于等于零的实数", "室内外高差不能大于10000", kWindowLengthDecimals,
       "室内外高差最多三位小数!"},
  };
  const auto& rule = kRules[(int)which];
  // Range comes before decimals: a floor height of 0.0004 gets the below message, 3.1234 the one
  // about digits.
  if (!std::isfinite(v) || v < rule.low) return rule.below;
  if (v > kMaxWindowLength) return rule.above;
  return WindowRecordKeeps(v, rule.decimals) ? nullptr : rule.digits;
}

bool CheckWindowEdits(CWnd& window, const std::vector<WindowEditValue>& edits, const char* floorMessage) {
  for (const WindowEditValue& e : edits) {
    const char* fault = WindowValueFault(e.which, e.value);
    if (fault == nullptr) continue;
    // Only the lower-bound refusal is replaced; a height that is too large or has too many
    // decimals keeps its own message.
    if (floorMessage != nullptr && e.which == WindowValue::kFloorHeight &&
        !(std::isfinite(e.value) && e.value >= kMinWindowFloorHeight))
      fault = floorMessage;
    TellRefusal(fault, {});
    if (CWnd* control = window.GetDlgItem(e.edit)) {
      // GotoDlgCtrl goes through the dialog manager, which also selects the edit's text; a plain
      // window can only be given the focus.
      if (CDialog* dialog = dynamic_cast<CDialog*>(&window))
        dialog->GotoDlgCtrl(control);
      else
        control->SetFocus();
    }
    return false;
  }
  return true;
}

bool ParseRealText(const CString& text, double& out) { return KdReadRealText(text, out); }

bool ParseWholeText(const CString& text, int& out) {
  long long v = 0;
  // The value is read as long long, so 3000000000 is refused here and not cut down by the cast;
  // out is written only on success.
  if (!KdReadWholeText(text, v) || v < INT_MIN || v > INT_MAX) return false;
  out = (int)v;
  return true;
}
