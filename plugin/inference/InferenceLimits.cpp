/*
 * Checks values of the inference windows and answers a refusal as message text, an empty string
 * meaning the value holds. Nothing is shown here: a caller such as TakeTypedFields tells the
 * message and then uses SelectControl to lead the user to the edit.
 */
#include "InferenceLimits.h"

#include <cmath>
#include <cstdlib>

#include "StoreyLimits.h"
#include "acedads.h"

using namespace inference_limits;

bool FiniteIn(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

int PeriodMinutes(const CAnalysisParams& params) { return params.m_nSpan; }

CString CheckStandardMinutes(int standard, const CAnalysisParams& params, const char* label) {
  CString message;
  if (standard < 1)
    message.Format("%s必须大于0！", label);
  else if (standard > PeriodMinutes(params))
    message.Format("%s(%d分钟)不能大于分析时段的%d分钟！", label, standard, PeriodMinutes(params));
  return message;
}

CString CheckStandardOfADay(int standard, const char* label) {
  CString message;
  if (standard > kDayMinutes) message.Format("%s(%d分钟)不能大于一天的%d分钟！", label, standard, kDayMinutes);
  return message;
}

CString CheckLength(double value, const char* label, double least, double most) {
  CString message;
  // NaN has to be caught first: every comparison below is false for it, so it would pass as a good
  // length.
  if (std::isnan(value))
    message.Format("%s必须是有效的数值！", label);
  else if (value < 1e-7)
    message.Format("%s必须大于0！", label);
  else if (value < least)
    message.Format("%s不能小于%g米！", label, least);
  else if (value > most)
    message.Format("%s不能大于%g米！", label, most);
  return message;
}

CString CheckSixDecimals(double value, const char* label) {
  CString message;
  if (!std::isfinite(value)) {
    message.Format("%s必须是有效的数值！", label);
    return message;
  }
  if (std::fabs(value) < 1e-7) {
    message.Format("%s必须大于0！", label);
    return message;
  }
  CString written;
  written.Format("%f", value);
  // Reading the text back shows whether six decimals keep the value: 2.5 returns equal, 0.1234567
  // returns as 0.123457 and is refused.
  if (std::atof(written) != value) message.Format("%s最多保留6位小数！", label);
  return message;
}

void SelectControl(CDialog& window, int id) {
  CWnd* control = window.m_hWnd != NULL ? window.GetDlgItem(id) : nullptr;
  if (control != nullptr) window.GotoDlgCtrl(control);
}

