// Dialog data exchange and validation with the framework's prompts.
#include "WndImpl.h"

#include "afxcmn.h"
#include "kdnumtext.h"
#include "kdquietdx.h"

#include <cerrno>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

using namespace kdui;

namespace {

// The framework's prompt texts, as its Chinese build words them.
const char* Prompt(UINT id) {
  // Each text's %1 and %2 are filled in by Fill, so a prompt that needs limits must be reported
  // with them. The prompts for plain numbers, dates and buttons carry no markers, and their
  // callers pass none.
  switch (id) {
    case AFX_IDP_PARSE_INT: return "请输入一个整数。";
    case AFX_IDP_PARSE_REAL: return "请输入一个数字。";
    case AFX_IDP_PARSE_INT_RANGE: return "请输入一个在 %1 和 %2 之间的整数。";
    case AFX_IDP_PARSE_REAL_RANGE: return "请输入一个在 %1 和 %2 之间的数字。";
    case AFX_IDP_PARSE_STRING_SIZE: return "请输入不超过 %1 个字符。";
    case AFX_IDP_PARSE_RADIO_BUTTON: return "请选择一个按钮。";
    case AFX_IDP_PARSE_BYTE: return "请输入一个在 0 和 255 之间的整数。";
    case AFX_IDP_PARSE_UINT: return "请输入一个正整数。";
    case AFX_IDP_PARSE_DATETIME: return "请输入一个有效的日期和/或时间。";
    case AFX_IDP_PARSE_CURRENCY: return "请输入一个货币值。";
  }
  // An id outside the list gives an empty text, so a new prompt id needs its case here before it
  // is reported.
  return "";
}

// Copies fmt once from left to right, so a marker inside a or b is not expanded again. With "1"
// and "10", the text "%1 - %2" becomes "1 - 10". A percent sign before anything else is copied as
// it stands, and one at the very end only looks at the terminator.
std::string Fill(const char* fmt, const std::string& a, const std::string& b) {
  std::string s;
  for (const char* p = fmt; *p; ++p) {
    if (p[0] == '%' && p[1] == '1') {
      s += a;
      ++p;
    } else if (p[0] == '%' && p[1] == '2') {
      s += b;
      ++p;
    } else {
      s += *p;
    }
  }
  return s;
}

// The quiet exchange: its depth, the refusals counted, and how to put back
// the member the current field's exchange has taken.
thread_local int t_quietDepth = 0;
// Only ever counts up on its thread; each KdQuietDataExchange subtracts the count it found when it
// was built.
thread_local int t_quietRefused = 0;
// Holds a raw pointer to the member, so it must not outlive the exchange. PrepareCtrl, Report and
// the end of the outermost quiet exchange clear it.
thread_local std::function<void()> t_undoTaken;

// Depth alone is not enough: filling the controls inside a quiet exchange is not quiet, and a
// Fail() there throws without counting a refusal.
bool Quiet(CDataExchange* pDX) { return t_quietDepth > 0 && pDX->m_bSaveAndValidate; }

// A member takes a value read from its control; a quiet exchange remembers the
// old one for a range check that refuses it.
template <class T>
void Take(CDataExchange* pDX, T& member, const T& value) {
  // The old value is copied before KdTakeMember runs, since afterwards it could no longer be read
  // from the member. Only one step back is kept, that of the latest Take.
  if (t_quietDepth > 0) {
    T* p = &member;
    T old = member;
    t_undoTaken = [p, old] { *p = old; };
  }
  KdTakeMember(pDX, member, value);
}

// Per dialog: the members quiet exchanges changed, with a way to put back
// each one's value from before.
std::map<HWND, std::vector<std::pair<const void*, std::function<void()>>>>& QuietTakes() {
  static std::map<HWND, std::vector<std::pair<const void*, std::function<void()>>>> takes;
  return takes;
}

// A refused field: the box and Fail(), or, quietly, counted and gone on from
// (a caller that reads returns without taking the value).
void Report(CDataExchange* pDX, UINT id, const std::string& a = "", const std::string& b = "") {
  // Returning normally is what lets the dialog's exchange go on to its next field. Otherwise
  // Fail() below throws, and nothing after the refused field runs.
  if (Quiet(pDX)) {
    ++t_quietRefused;
    t_undoTaken = nullptr;
    return;
  }
  AfxMessageBox(Fill(Prompt(id), a, b).c_str(), MB_ICONEXCLAMATION, id);
  AfxRefusalTold();
  pDX->Fail();
}

// A range check's refusal: quietly, the member gets back its value from
// before the field's exchange.
void ReportRange(CDataExchange* pDX, UINT id, const std::string& a = "", const std::string& b = "") {
  // The member must be put back before Report, which clears t_undoTaken. With a member of 5, a
  // typed 50 and a range of 1 to 10, Take has stored 50 and kept 5; here the member becomes 5
  // again and one refusal is counted.
  if (Quiet(pDX) && t_undoTaken) t_undoTaken();
  Report(pDX, id, a, b);
}

// A handle without a window state reads as empty text, the same as an empty edit.
std::string WindowText(HWND h) {
  WndState* w = Find(h);
  return w ? w->text : std::string();
}

// An edit's number, read as every reader of typed numbers reads it.
bool ScanLong(const std::string& text, long long& v, bool isUnsigned) {
  // The sign is tested on the signed value, so "-5" for an unsigned field is refused here instead
  // of wrapping to a large positive number.
  if (!KdReadWholeText(text.c_str(), v)) return false;
  return !(isUnsigned && v < 0);
}
bool ScanDouble(const std::string& text, double& d) { return KdReadRealText(text.c_str(), d); }

// As the framework's AfxSetWindowText: an edit already showing the text is left
// alone, so its caret and selection stay where the person's typing left them.
void SetText(HWND h, const char* s) {
  if (WindowText(h) == s) return;
  ::SetWindowText(h, s);
}

// fmt goes to snprintf with value as its argument, so it must match T exactly, as "%hd" does for
// short. On a refusal the member is left as it was.
template <class T>
void TextInt(CDataExchange* pDX, int nIDC, T& value, bool isUnsigned, const char* fmt) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // Read in the widest type, then compared with T's limits before the cast: 40000 for a short
    // exceeds 32767 and is refused. The upper test asks for v > 0 first, because a negative v cast
    // to unsigned would look larger than any limit.
    long long v = 0;
    // A number the field cannot hold is no number it takes (it wrapped).
    if (!ScanLong(WindowText(h), v, isUnsigned) || v < (long long)std::numeric_limits<T>::min() ||
        (v > 0 && (unsigned long long)v > (unsigned long long)std::numeric_limits<T>::max()))
      return Report(pDX, isUnsigned ? AFX_IDP_PARSE_UINT : AFX_IDP_PARSE_INT);
    Take(pDX, value, (T)v);
  } else {
    char buf[64];
    snprintf(buf, sizeof buf, fmt, value);
    SetText(h, buf);
  }
}

// Both limits are themselves allowed. Callers name T as long or unsigned long, which widens the
// smaller types so that one format serves them all.
template <class T>
void MinMax(CDataExchange* pDX, T value, T minVal, T maxVal, const char* fmt, UINT id) {
  if (value >= minVal && value <= maxVal) return;
  if (!pDX->m_bSaveAndValidate) return;   // initial data out of range: no stop
  char a[64], b[64];
  snprintf(a, sizeof a, fmt, minVal);
  snprintf(b, sizeof b, fmt, maxVal);
  ReportRange(pDX, id, a, b);
}

}  // namespace

// Every exchange routine that touches a control comes through here first, because Fail() and
// DDV_MaxChars act on the control recorded last. A check must therefore directly follow the
// exchange of its own field.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND h = ::GetDlgItem(KdSafeHwnd(m_pDlgWnd), nIDC);
  if (!h) {
    // A control missing from the template is a program error; report it and stop the exchange.
    CString msg;
    msg.Format("对话框控件 %d 不存在。", nIDC);
    AfxMessageBox(msg, MB_ICONEXCLAMATION);
    // This throws, so callers can use the returned handle without testing it, and the control
    // recorded before stays the last one.
    AfxThrowNotSupportedException();
  }
  m_hWndLastControl = h;
  m_idLastControl = (UINT)nIDC;
  t_undoTaken = nullptr;   // a new field: nothing of it taken yet
  m_bEditLastControl = FALSE;
  return h;
}
HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  // Must come after PrepareCtrl, which resets the flag to FALSE.
  m_bEditLastControl = TRUE;
  return h;
}
// Leaves by an exception on every path, so code after a call to it does not run.
void CDataExchange::Fail() {
  if (!m_bSaveAndValidate) AfxThrowUserException();
  if (Quiet(this)) {
    // A window's own check failing inside a quiet exchange: it stops there,
    // the focus and selection stay.
    ++t_quietRefused;
    // The refusal is counted before the throw, so Refused() still shows it to whoever catches the
    // exception.
    AfxThrowUserException();
  }
  // The handle was recorded earlier and its window may have been destroyed since, so it is tested
  // before it gets the focus.
  if (m_hWndLastControl && IsWindow(m_hWndLastControl)) {
    ChangeFocus(m_hWndLastControl);
    // From 0 to -1 selects the whole text, so the next typing replaces the refused entry.
    if (m_bEditLastControl) ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

// Quiet exchanges may nest: each raises the depth by one and remembers the count at its own start.
KdQuietDataExchange::KdQuietDataExchange() : m_nRefusedBefore(t_quietRefused) { ++t_quietDepth; }
KdQuietDataExchange::~KdQuietDataExchange() {
  // Only the outermost end drops the undo step; an inner one leaves it to the exchange around it.
  if (--t_quietDepth == 0) t_undoTaken = nullptr;
}
// Members are told apart by address. If one goes from 1 to 2 and then to 3, only the first note is
// kept, and putting back gives 1.
void KdNoteQuietTake(CDataExchange* pDX, const void* member, std::function<void()> putBack) {
  if (pDX == nullptr || pDX->m_pDlgWnd == nullptr) return;
  auto& takes = QuietTakes()[pDX->m_pDlgWnd->m_hWnd];
  for (const auto& t : takes)
    if (t.first == member) return;  // the first value is the one to put back
  takes.emplace_back(member, std::move(putBack));
}
void KdPutBackQuietTakes(HWND dialog) {
  auto it = QuietTakes().find(dialog);
  if (it == QuietTakes().end()) return;
  // The list is moved out and its entry erased before any step runs. A step that notes a new take
  // then cannot disturb this loop, and a second call for the same dialog finds nothing to do.
  auto takes = std::move(it->second);
  QuietTakes().erase(it);
  if (!Find(dialog)) return;  // gone with its window
  for (auto& t : takes) t.second();
}
// With 3 refusals at construction and 5 now, this gives 2; refusals inside nested quiet exchanges
// are included.
int KdQuietDataExchange::Refused() const { return t_quietRefused - m_nRefusedBefore; }
bool KdQuietDataExchange::Active() { return t_quietDepth > 0; }

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // Attaches once: when the member already has a window, later exchanges in either direction skip
  // it, and the last control recorded stays that of the field before.
  if (rControl.m_hWnd == NULL) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(h)) AfxThrowNotSupportedException();
  }
}
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
  int v = value;
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long x = 0;
    // Text that is no number and numbers outside 0 to 255 get the same prompt, so 256 is refused
    // rather than cut down to 0.
    if (!ScanLong(WindowText(h), x, false) || x < 0 || x > 255) return Report(pDX, AFX_IDP_PARSE_BYTE);
    Take(pDX, value, (BYTE)x);
  } else {
    char buf[16];
    snprintf(buf, sizeof buf, "%u", (unsigned)v);
    SetText(h, buf);
  }
}
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) { TextInt(pDX, nIDC, value, false, "%hd"); }
void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { TextInt(pDX, nIDC, value, false, "%d"); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { TextInt(pDX, nIDC, value, true, "%u"); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { TextInt(pDX, nIDC, value, false, "%ld"); }
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    Take(pDX, value, CString(WindowText(h).c_str()));
  else
    SetText(h, value);
}
void DDX_Text(CDataExchange* pDX, int nIDC, LPSTR value, int nMaxLen) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    std::string t = WindowText(h);
    // nMaxLen counts the terminator: with 8, at most 7 bytes are copied and the eighth is left for
    // the zero. Longer text is cut without a prompt.
    size_t n = std::min(t.size(), (size_t)std::max(nMaxLen - 1, 0));
    memcpy(value, t.data(), n);
    value[n] = 0;
  } else {
    SetText(h, value);
  }
}
void DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double d = 0;
    if (!ScanDouble(WindowText(h), d)) return Report(pDX, AFX_IDP_PARSE_REAL);
    Take(pDX, value, (float)d);
  } else {
    char buf[64];
    // FLT_DIG keeps to the digits a float can vouch for. 0.1f widened to double would show stray
    // digits at full precision, but prints here as 0.1.
    snprintf(buf, sizeof buf, "%.*g", FLT_DIG, (double)value);
    SetText(h, buf);
  }
}
void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double d = 0;
    if (!ScanDouble(WindowText(h), d)) return Report(pDX, AFX_IDP_PARSE_REAL);
    Take(pDX, value, d);
  } else {
    char buf[64];
    // With DBL_DIG digits 0.1 shows as 0.1, where 17 digits would give 0.10000000000000001.
    snprintf(buf, sizeof buf, "%.*g", DBL_DIG, value);
    SetText(h, buf);
  }
}
void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    Take(pDX, value, (int)::SendMessage(h, BM_GETCHECK, 0, 0));
  } else {
    // A value that is no check state is corrected in the member too, not just on the button: 5
    // becomes 0 even though the exchange is only filling controls.
    if (value < 0 || value > 2) value = 0;
    ::SendMessage(h, BM_SETCHECK, (WPARAM)value, 0);
  }
}
// nIDC names the first button of the group, and value is the zero-based place of the chosen one
// among the group's radio buttons. With the second of three checked it reads 1, and with none
// checked -1. Filling with -1 clears them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  WndState* first = Find(h);
  WndState* dlg = first ? Find(first->parent) : nullptr;
  if (!dlg) return;
  if (pDX->m_bSaveAndValidate) value = -1;
  auto& v = dlg->children;
  // The group is walked in the order of the dialog's child list, so that order decides the
  // indexes.
  size_t i = std::find(v.begin(), v.end(), h) - v.begin();
  int index = 0;
  for (size_t j = i; j < v.size(); ++j) {
    WndState* c = Find(v[j]);
    // The next control with WS_GROUP starts another group. The first button is exempt, since it
    // usually carries that style itself.
    if (j > i && (c->style & WS_GROUP)) break;
    int t = ButtonType(c);
    // Other controls inside the group are passed over without using up an index, so a radio
    // button, an edit and a radio button count as 0 and 1.
    if (t != BS_RADIOBUTTON && t != BS_AUTORADIOBUTTON) continue;
    if (pDX->m_bSaveAndValidate) {
      // If several buttons are checked, the first one wins.
      if (c->check && value == -1) value = index;
    } else {
      ::SendMessage(v[j], BM_SETCHECK, index == value, 0);
    }
    ++index;
  }
}
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = WindowText(h).c_str();
  } else if (::SendMessage(h, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value) == CB_ERR) {
    // No item starts with it: the edit part takes the text (a drop-down list ignores it).
    ::SetWindowText(h, value);
  }
}
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = WindowText(h).c_str();
  } else {
    // Only an item equal to the whole value counts, unlike the prefix match of DDX_CBString. A
    // negative result means no such item; the text then goes straight into the window's state and
    // no selection message is sent.
    int i = (int)::SendMessage(h, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(LPCSTR)value);
    if (i >= 0)
      ::SendMessage(h, CB_SETCURSEL, (WPARAM)i, 0);
    else if (WndState* w = Find(h))
      w->text = (LPCSTR)value;
  }
}
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  // An index of -1 stands for no selection both ways. The cast through INT_PTR keeps its sign when
  // it is widened for the message.
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = (int)::SendMessage(h, CB_GETCURSEL, 0, 0);
  else
    ::SendMessage(h, CB_SETCURSEL, (WPARAM)(INT_PTR)index, 0);
}
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  WndState* w = Find(h);
  if (pDX->m_bSaveAndValidate) {
    // No selection, or an index beyond the entries, reads as an empty string.
    value = (w->curSel >= 0 && w->curSel < (int)w->entries.size()) ? w->entries[w->curSel].text.c_str() : "";
  } else {
    ::SendMessage(h, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value);   // no match: selection unchanged
  }
}
void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // Reading does not depend on how items are matched, so it is shared. The control is prepared a
    // second time there, with the same result.
    DDX_LBString(pDX, nIDC, value);
  } else {
    // Without a match i is -1, and setting that clears the selection, whereas DDX_LBString leaves
    // the old one in place.
    int i = (int)::SendMessage(h, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(LPCSTR)value);
    ::SendMessage(h, LB_SETCURSEL, (WPARAM)(INT_PTR)i, 0);
  }
}
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = (int)::SendMessage(h, LB_GETCURSEL, 0, 0);
  else
    ::SendMessage(h, LB_SETCURSEL, (WPARAM)(INT_PTR)index, 0);
}
void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // The position is read and written directly in the window's state, without a message to the
  // control and without a range check here.
  WndState* w = Find(h);
  if (pDX->m_bSaveAndValidate)
    value = w->pos;
  else
    w->pos = value;
}

void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
  MinMax<long>(pDX, value, minVal, maxVal, "%ld", AFX_IDP_PARSE_INT_RANGE);
}
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
  MinMax<long>(pDX, value, minVal, maxVal, "%ld", AFX_IDP_PARSE_INT_RANGE);
}
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  MinMax<long>(pDX, value, minVal, maxVal, "%ld", AFX_IDP_PARSE_INT_RANGE);
}
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
  MinMax<long>(pDX, value, minVal, maxVal, "%ld", AFX_IDP_PARSE_INT_RANGE);
}
// Compared as unsigned long, so values above the signed range keep their size and print correctly
// in the prompt.
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  MinMax<unsigned long>(pDX, value, minVal, maxVal, "%lu", AFX_IDP_PARSE_INT_RANGE);
}
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
  MinMax<unsigned long>(pDX, value, minVal, maxVal, "%lu", AFX_IDP_PARSE_INT_RANGE);
}
void DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal) {
  // Written as a test for being inside the range, so a NaN, which fails both comparisons, is
  // refused as well.
  if (value >= minVal && value <= maxVal) return;
  if (!pDX->m_bSaveAndValidate) return;
  char a[64], b[64];
  // The limits are shown with the same number of digits as DDX_Text gives the field.
  snprintf(a, sizeof a, "%.*g", FLT_DIG, (double)minVal);
  snprintf(b, sizeof b, "%.*g", FLT_DIG, (double)maxVal);
  ReportRange(pDX, AFX_IDP_PARSE_REAL_RANGE, a, b);
}
void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal) {
  if (value >= minVal && value <= maxVal) return;
  if (!pDX->m_bSaveAndValidate) return;
  char a[64], b[64];
  snprintf(a, sizeof a, "%.*g", DBL_DIG, minVal);
  snprintf(b, sizeof b, "%.*g", DBL_DIG, maxVal);
  ReportRange(pDX, AFX_IDP_PARSE_REAL_RANGE, a, b);
}
void DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars) {
  // A text of exactly nChars passes. When filling, or when the length is accepted, the limit is
  // instead set on the last control if that is an edit, so this check must directly follow the
  // field's DDX_Text.
  if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
    char a[32];
    snprintf(a, sizeof a, "%d", nChars);
    ReportRange(pDX, AFX_IDP_PARSE_STRING_SIZE, a);
  } else if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
    ::SendMessage(pDX->m_hWndLastControl, EM_LIMITTEXT, (WPARAM)nChars, 0);
  }
}

// ---- Common controls ----
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, COleDateTime& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // The cast is not checked at run time, so nIDC must name a date and time control.
  CDateTimeCtrl* p = (CDateTimeCtrl*)CWnd::FromHandle(h);
  if (pDX->m_bSaveAndValidate)
    p->GetTime(value);
  else
    p->SetTime(value);
}
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  CDateTimeCtrl* p = (CDateTimeCtrl*)CWnd::FromHandle(h);
  if (pDX->m_bSaveAndValidate)
    p->GetTime(value);
  else
    p->SetTime(&value);
}
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // Goes one way only: the shown text is read, but a filling exchange leaves the control as it is.
  if (pDX->m_bSaveAndValidate) value = WindowText(h).c_str();
}
void DDV_MinMaxDateTime(CDataExchange* pDX, COleDateTime& refValue, const COleDateTime* refMinRange,
                        const COleDateTime* refMaxRange) {
  if (!pDX->m_bSaveAndValidate) return;
  // Either limit may be null, which leaves that side open, and a value equal to a limit passes.
  if ((refMinRange && refValue < *refMinRange) || (refMaxRange && refValue > *refMaxRange))
    ReportRange(pDX, AFX_IDP_PARSE_DATETIME);
}
// Reading goes through Take, so a DDV_MinMaxSlider that refuses quietly can restore the old
// position.
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  CSliderCtrl* p = (CSliderCtrl*)CWnd::FromHandle(h);
  if (pDX->m_bSaveAndValidate)
    Take(pDX, value, p->GetPos());
  else
    p->SetPos(value);
}
void DDV_MinMaxSlider(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
  // The position arrives as unsigned, so a negative one appears as a very large value and fails
  // the upper limit unless that is just as large.
  MinMax<unsigned long>(pDX, value, minVal, maxVal, "%lu", AFX_IDP_PARSE_INT_RANGE);
}
