// Values typed into a modeless window's edits, taken before the window shows
// its values again (a click that redisplays would otherwise drop them).
#pragma once

#include <afxwin.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <tuple>

#include "kdnumtext.h"
#include "kdquietdx.h"
#include "Refusal.h"

// Reads the controls into the members (UpdateData) and answers whether the
// typed values were taken. The exchange refuses a value that is no number or
// outside its range, with the framework's message; `check`, when given,
// answers the window's own message for values it refuses (shown here), or
// empty. On a refusal the members of `fields` get their last good values back.
// Values that did not change since they were last checked are not checked
// again, so a click with nothing typed shows no message (a value a quiet
// exchange took in between is checked).
//
//   CommitTypedValues(*this, std::tie(m_dStep, m_nMinutes), [this] { return CheckValues(); });
template <class... T>
bool CommitTypedValues(CWnd& wnd, std::tuple<T&...> fields, const std::function<CString()>& check = nullptr) {
  KdPutBackQuietTakes(wnd.m_hWnd);  // values taken quietly are checked as typed
  const std::tuple<T...> kept(fields);
  if (wnd.UpdateData(TRUE)) {
    if (!check || fields == kept) return true;
    const CString message = check();
    if (message.IsEmpty()) return true;
    TellRefusal(message, {MB_ICONEXCLAMATION});
  }
  fields = kept;
  return false;
}

// ---------------------------------------------------------------------------
// Named number fields
// ---------------------------------------------------------------------------
// DDX_NamedInt and DDX_NamedDouble exchange an edit's number as DDX_Text and a
// range check do, with three differences:
// - a refusal names the field: "窗宽: 请输入一个在 0 和 1000 之间的数字。"
//   (the edit is then selected and the exchange stops, as the framework does);
// - a double is shown with the fewest digits that read back as the same value,
//   so what the edit shows is what the window keeps;
// - an edit whose text already reads as the value is left alone ("1.50" stays,
//   and so does the caret of the person typing it).
// A text is taken when it is one number with blanks around it at most, within
// the range (a double finite as well).
//
// Inside a KdQuietExchange scope (the framework's quiet exchange) a refused
// field keeps its member's value without a word and the exchange goes on: how
// the routes that cannot stay open (the unload, a drawing closing, the host's
// keep-focus question) take every value they can.
class KdQuietExchange {
 public:
  KdQuietExchange() = default;
  KdQuietExchange(const KdQuietExchange&) = delete;
  KdQuietExchange& operator=(const KdQuietExchange&) = delete;

 private:
  KdQuietDataExchange m_quiet;
};

// Reads the window's controls into its members without a word: every field
// that reads is taken, a refused one keeps its last good value, no box comes
// up and the focus stays. A refusal is told by the route that uses the value
// (a button, a close), not here.
inline void TakeTypedValuesQuietly(CWnd& wnd) {
  KdQuietExchange quiet;
  wnd.UpdateData(TRUE);
}

inline bool KdReadTypedInt(const char* text, int minValue, int maxValue, int& out) {
  long long v = 0;
  if (!KdReadWholeText(text, v) || v < minValue || v > maxValue) return false;
  out = (int)v;
  return true;
}

inline bool KdReadTypedDouble(const char* text, double minValue, double maxValue, double& out) {
  double v = 0;
  if (!KdReadRealText(text, v) || !(v >= minValue && v <= maxValue)) return false;
  out = v;
  return true;
}

// The fewest significant digits (15 to 17) that read back as the value.
inline CString KdFormatExact(double value) {
  CString text;
  for (int digits = 15; digits <= 17; ++digits) {
    text.Format("%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// The fewest decimals that read back as the value, without an exponent (for
// texts that take digits and one point only); no trailing zeros.
inline CString KdFormatFixedExact(double value) {
  CString text;
  for (int decimals = 0; decimals <= 20; ++decimals) {
    text.Format("%.*f", decimals, value);
    if (std::strtod(text, nullptr) == value) return text;
  }
  return KdFormatExact(value);
}

inline CString KdIntRangeText(const char* name, int minValue, int maxValue) {
  CString text;
  text.Format("%s: 请输入一个在 %d 和 %d 之间的整数。", name, minValue, maxValue);
  return text;
}

inline CString KdRealRangeText(const char* name, double minValue, double maxValue) {
  CString text;
  text.Format("%s: 请输入一个在 %.15g 和 %.15g 之间的数字。", name, minValue, maxValue);
  return text;
}

// An edit's text read as DDX_NamedInt reads it; a refusal is told with its
// message and the edit is selected.
inline bool KdCheckNamedIntEdit(CDialog& dlg, CWnd& edit, int minValue, int maxValue, const char* name) {
  CString text;
  edit.GetWindowText(text);
  int number = 0;
  if (KdReadTypedInt(text, minValue, maxValue, number)) return true;
  TellRefusal(KdIntRangeText(name, minValue, maxValue), {MB_ICONEXCLAMATION});
  dlg.GotoDlgCtrl(&edit);
  return false;
}

namespace kd_typed {

inline CString EditText(HWND h) {
  CString text;
  if (CWnd* w = CWnd::FromHandle(h)) w->GetWindowText(text);
  return text;
}

inline void Refuse(CDataExchange* pDX, const CString& message) {
  TellRefusal(message, {MB_ICONEXCLAMATION});
  pDX->Fail();
}

}  // namespace kd_typed

inline void DDX_NamedInt(CDataExchange* pDX, int id, int& value, int minValue, int maxValue, const char* name) {
  HWND h = pDX->PrepareEditCtrl(id);
  const CString text = kd_typed::EditText(h);
  int typed = 0;
  const bool read = KdReadTypedInt(text, minValue, maxValue, typed);
  if (pDX->m_bSaveAndValidate) {
    if (read) {
      KdTakeMember(pDX, value, typed);
    } else if (!KdQuietDataExchange::Active()) {
      kd_typed::Refuse(pDX, KdIntRangeText(name, minValue, maxValue));
    }
  } else if (!read || typed != value) {
    CString shown;
    shown.Format("%d", value);
    ::SetWindowText(h, shown);
  }
}

inline void DDX_NamedDouble(CDataExchange* pDX, int id, double& value, double minValue, double maxValue,
                            const char* name) {
  HWND h = pDX->PrepareEditCtrl(id);
  const CString text = kd_typed::EditText(h);
  double typed = 0;
  const bool read = KdReadTypedDouble(text, minValue, maxValue, typed);
  if (pDX->m_bSaveAndValidate) {
    if (read) {
      KdTakeMember(pDX, value, typed);
    } else if (!KdQuietDataExchange::Active()) {
      kd_typed::Refuse(pDX, KdRealRangeText(name, minValue, maxValue));
    }
  } else if (!read || typed != value) {
    ::SetWindowText(h, KdFormatExact(value));
  }
}
