#include "StoreyLimits.h"

#include "Refusal.h"

#include <afxwin.h>

#include <climits>
#include <cmath>

#include "WindowGroup.h"
#include "kdnumtext.h"

namespace {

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
  if (const char* fault = StoreyHeightFault(height)) return fault;
  if (const char* fault = StoreySillFault(sill)) return fault;
  return sill < height ? nullptr : "窗台高必须小于层高";
}

const char* WindowValueFault(WindowValue which, double v) {
  static const struct {
    double low;
    const char* below;
    const char* above;
  } kRules[] = {
      {kMinWindowFloorHeight, "层高必须为大于零的实数!", "层高不能大于10000!"},
      {0, "窗台高必须为大于等于零的实数!", "窗台高不能大于10000!"},
      {0, "窗高必须为大于等于零的实数!", "窗高不能大于10000!"},
      {kMinWindowWidth, "窗宽必须为大于等于 0.02 的实数!", "窗宽不能大于10000!"},
  };
  const auto& rule = kRules[(int)which];
  if (!std::isfinite(v) || v < rule.low) return rule.below;
  return v > kMaxWindowLength ? rule.above : nullptr;
}

bool CheckFloorEdits(CWnd& window, double floorHeight, int floorEdit, const char* floorMessage,
                     const double* width, int widthEdit) {
  const char* fault = WindowValueFault(WindowValue::kFloorHeight, floorHeight);
  int edit = floorEdit;
  if (fault != nullptr) {
    if (floorMessage != nullptr) fault = floorMessage;
  } else if (width != nullptr) {
    fault = WindowValueFault(WindowValue::kWindowWidth, *width);
    edit = widthEdit;
  }
  if (fault == nullptr) return true;
  TellRefusal(fault, {});
  if (CWnd* control = window.GetDlgItem(edit)) {
    if (CDialog* dialog = dynamic_cast<CDialog*>(&window))
      dialog->GotoDlgCtrl(control);
    else
      control->SetFocus();
  }
  return false;
}

bool ParseRealText(const CString& text, double& out) { return KdReadRealText(text, out); }

bool ParseWholeText(const CString& text, int& out) {
  long long v = 0;
  if (!KdReadWholeText(text, v) || v < INT_MIN || v > INT_MAX) return false;
  out = (int)v;
  return true;
}
