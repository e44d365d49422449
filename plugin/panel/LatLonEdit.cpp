/*
 * Implements a coloured edit control and, on top of it, an edit for an angle in degrees, minutes
 * and seconds. The angle lives in number members; Redisplay formats them into the window and
 * selects the current field again, while DmsTextSet takes numbers back from a text set in the same
 * form. The current field is known by m_nSelStart alone. Keys, wheel and menu commands change a
 * field and then call Redisplay. m_bFresh makes the next digit replace the field, and m_bWhole
 * makes it replace the whole angle.
 */
#include "LatLonEdit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- CColorEdit ----

IMPLEMENT_DYNAMIC(CColorEdit, CEdit)

BEGIN_MESSAGE_MAP(CColorEdit, CEdit)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CColorEdit::CColorEdit() : m_crBk(RGB(0, 0, 0)), m_crText(RGB(255, 255, 255)) {
  m_brBk.CreateSolidBrush(m_crBk);
}

CColorEdit::~CColorEdit() {}

COLORREF CColorEdit::SetBkColor(COLORREF colour) {
  COLORREF old = m_crBk;
  m_crBk = colour;
  // The old brush has to go first, since a CBrush that still holds a handle cannot take a new one.
  m_brBk.DeleteObject();
  m_brBk.CreateSolidBrush(colour);
  if (m_hWnd) Invalidate();
  return old;
}

COLORREF CColorEdit::SetTextColor(COLORREF colour) {
  COLORREF old = m_crText;
  m_crText = colour;
  if (m_hWnd) Invalidate();
  return old;
}

int CColorEdit::SetFont(int pointSize, const char* face) {
  m_font.DeleteObject();
  if (!m_font.CreatePointFont(pointSize * 10, face)) return 0;
  if (m_hWnd) CWnd::SetFont(&m_font, TRUE);
  return 1;
}

HBRUSH CColorEdit::CtlColor(CDC* pDC, UINT) {
  // The brush returned below is a member because the control paints with it after this call has
  // returned; transparent mode lets it show behind the letters.
  pDC->SetTextColor(m_crText);
  pDC->SetBkMode(TRANSPARENT);
  return (HBRUSH)m_brBk;
}

// ---- CDmsEdit ----

IMPLEMENT_DYNAMIC(CDmsEdit, CColorEdit)
IMPLEMENT_DYNAMIC(CLatEdit, CDmsEdit)
IMPLEMENT_DYNAMIC(CLonEdit, CDmsEdit)

namespace {
// A text set in the edit's own form ("39:54:00.000") is the angle it shows,
// so that the edit's value never parts from its text (the window layer puts
// back this way the text of a typed line that failed half way). Any other
// text (an empty one: no angle shown) leaves the value as it is.
LRESULT DmsTextSet(CCmdTarget* target, WPARAM, LPARAM lParam, BOOL*) {
  CDmsEdit* edit = static_cast<CDmsEdit*>(target);
  const char* text = reinterpret_cast<const char*>(lParam);
  const bool longitude = edit->m_nDegreeLimit == 180;
  const char* form = longitude ? "%03d:%02d:%06.3f" : "%02d:%02d:%06.3f";
  int degrees = 0, minutes = 0, end = 0;
  float seconds = 0;
  // %n is not counted among the 3 values; it marks where reading stopped, so "39:54:00.000x" is
  // not taken.
  if (text != nullptr && sscanf(text, "%d:%d:%f%n", &degrees, &minutes, &seconds, &end) == 3 && text[end] == 0 &&
      degrees >= 0 && degrees <= edit->m_nDegreeLimit && minutes >= 0 && minutes <= 59 && seconds >= 0 &&
      seconds <= (longitude ? CDmsEdit::kLonSecondsMax : CDmsEdit::kLatSecondsMax)) {
    CString own, shown;
    own.Format(form, degrees, minutes, (double)seconds);
    shown.Format(form, edit->m_nDegrees, edit->m_nMinutes, (double)edit->m_fSeconds);
    // The text that Redisplay sets already matches the numbers, so it stops here and the typed
    // seconds in m_szSeconds survive. The first comparison leaves out texts in another form, such
    // as "39:5:0".
    if (own == text && shown != text) {
      edit->m_nDegrees = degrees;
      edit->m_nMinutes = minutes;
      edit->m_fSeconds = CDmsEdit::ShownSeconds(seconds);
      memset(edit->m_szSeconds, 0, sizeof edit->m_szSeconds);
    }
  }
  return edit->Default();
}
}  // namespace

BEGIN_MESSAGE_MAP(CDmsEdit, CColorEdit)
  {WM_SETTEXT, 0, 0, 0, 0, &DmsTextSet},
  ON_WM_SETFOCUS()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MOUSEWHEEL()
  ON_WM_RBUTTONUP()
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
  ON_COMMAND(ID_ZERO_ALL, OnZeroAll)
  ON_COMMAND(ID_ZERO_FIELD, OnZeroField)
  ON_MESSAGE(EM_SETSEL, OnSetSel)
END_MESSAGE_MAP()

namespace {
// Field starts, ends and the last index a click picks, per kind.
struct FieldSpan {
  int start, end, clickLast;
};
// A latitude such as "39:54:00.000" has 12 characters, so the seconds' end of 13 lies past it and
// is cut to the length before selecting. A click on a colon counts for the field before it.
const FieldSpan kLatFields[3] = {{0, 2, 2}, {3, 5, 5}, {6, 13, 13}};
const FieldSpan kLonFields[3] = {{0, 3, 3}, {4, 6, 6}, {7, 13, 13}};
}  // namespace

// Starts without a current field: an m_nSelStart of -1 matches no span until a field is selected.
CDmsEdit::CDmsEdit(int degreeLimit, bool longitude)
    : m_nDegreeLimit(degreeLimit),
      m_fSecondsLimit(59.999f),
      m_nSelEnd(-1),
      m_nSelStart(-1),
      m_nHemisphere(0),
      m_nDegrees(0),
      m_nMinutes(0),
      m_fSeconds(0),
      m_bLongitude(longitude),
      m_bFresh(true),
      m_bWhole(false) {
  memset(m_szSeconds, 0, sizeof m_szSeconds);
  m_menu.CreatePopupMenu();
  m_menu.AppendMenu(MF_STRING, ID_ZERO_ALL, longitude ? "经度置0" : "纬度置0");
}

CDmsEdit::~CDmsEdit() { m_menu.DestroyMenu(); }

CLatEdit::CLatEdit() : CDmsEdit(90, false) {}
CLonEdit::CLonEdit() : CDmsEdit(180, true) {}

float CDmsEdit::ShownSeconds(float seconds) {
  // Rounds in double and narrows afterwards, so equal thousandths give the same float and can be
  // compared with ==.
  return (float)(std::round((double)seconds * 1000) / 1000);
}

bool CDmsEdit::ShowsSeconds(float seconds) {
  return std::isfinite(seconds) && seconds >= 0 && seconds <= kLonSecondsMax && seconds == ShownSeconds(seconds);
}

bool CDmsEdit::ReadSeconds(float* seconds) {
  if (!(*seconds >= 0 && *seconds < 60)) return false;
  // 59.9996 is below 60 but rounds to 60.000, so the limit is tested again after rounding.
  const float shown = ShownSeconds(*seconds);
  if (!ShowsSeconds(shown)) return false;  // 60.000
  *seconds = shown;
  return true;
}

int CDmsEdit::SetDms(int hemisphere, int degrees, int minutes, float seconds) {
  // The cast turns a negative number into a very large one, so one comparison refuses both ends.
  // The checks come before the first assignment, so a refused angle leaves the old one.
  if ((unsigned)degrees > (unsigned)m_nDegreeLimit) return 0;
  if ((unsigned)minutes > 59u) return 0;
  if (seconds > (m_bLongitude ? kLonSecondsMax : kLatSecondsMax)) return 0;
  m_nHemisphere = hemisphere;
  m_nDegrees = degrees;
  m_nMinutes = minutes;
  m_fSeconds = seconds;
  m_bFresh = true;
  Redisplay();
  return 1;
}

bool CDmsEdit::HasAngle() const { return m_hWnd != NULL && GetWindowTextLength() > 0; }

void CDmsEdit::GetDms(int* hemisphere, int* degrees, int* minutes, float* seconds) const {
  *hemisphere = m_nHemisphere;
  *degrees = m_nDegrees;
  *minutes = m_nMinutes;
  *seconds = m_fSeconds;
}

double CDmsEdit::GetDegrees() const {
  // 39:54:00 gives 39 + 54 / 60 = 39.9; hemisphere 1 makes it -39.9.
  double d = m_nDegrees;
  if (m_nMinutes > 0) d += m_nMinutes / 60.0;
  if (m_fSeconds > 0) d += m_fSeconds / 3600.0;
  return m_nHemisphere == 1 ? -d : d;
}

int CDmsEdit::CurrentField() const {
  const FieldSpan* f = m_bLongitude ? kLonFields : kLatFields;
  for (int i = 0; i < 3; ++i)
    if (m_nSelStart == f[i].start) return i;
  return -1;
}

void CDmsEdit::Redisplay() {
  m_bWhole = false;  // the current field is selected again
  if (!m_hWnd) return;
  CString text;
  text.Format(m_bLongitude ? "%03d:%02d:%06.3f" : "%02d:%02d:%06.3f", m_nDegrees, m_nMinutes,
              (double)m_fSeconds);
  SetWindowText(text);
  if (m_nSelStart >= 0) {
    int end = m_nSelEnd > text.GetLength() ? text.GetLength() : m_nSelEnd;
    SetSel(m_nSelStart, end);
  }
}

void CDmsEdit::SelectField(int field) {
  const FieldSpan* f = m_bLongitude ? kLonFields : kLatFields;
  m_nSelStart = f[field].start;
  m_nSelEnd = f[field].end;
  m_bFresh = true;
  m_bWhole = false;
  if (!m_hWnd) return;
  CString text;
  GetWindowText(text);
  SetSel(m_nSelStart, m_nSelEnd > text.GetLength() ? text.GetLength() : m_nSelEnd);
  HideCaret();
}

void CDmsEdit::OnSetFocus(CWnd* pOldWnd) {
  CColorEdit::OnSetFocus(pOldWnd);
  SelectField(0);
}

void CDmsEdit::OnLButtonDown(UINT nFlags, CPoint point) {
  CColorEdit::OnLButtonDown(nFlags, point);
  int index = CharFromPos(point);
  const FieldSpan* f = m_bLongitude ? kLonFields : kLatFields;
  int field = CurrentField();
  for (int i = 0; i < 3; ++i) {
    // A span begins after the one before it: latitude picks degrees for 0 to 2, minutes for 3 to 5
    // and seconds for 6 to 13. An index in no span keeps the current field.
    int first = i == 0 ? 0 : f[i - 1].clickLast + 1;
    if (index >= first && index <= f[i].clickLast) {
      field = i;
      break;
    }
  }
  if (field >= 0) SelectField(field);
}

// Mouse moves and double clicks stop here, so the control does not stretch the selection across
// fields.
void CDmsEdit::OnMouseMove(UINT, CPoint) {}
void CDmsEdit::OnLButtonDblClk(UINT, CPoint) {}

BOOL CDmsEdit::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  PostMessage(WM_KEYDOWN, zDelta <= 0 ? VK_DOWN : VK_UP, 0);
  return CColorEdit::OnMouseWheel(nFlags, zDelta, pt);
}

void CDmsEdit::OnRButtonUp(UINT, CPoint point) {
  if (CWnd::GetFocus() != this) return;
  int field = CurrentField();
  // Removes the field entry left by the last right click; the first time there is none and the
  // menu stays as it is.
  m_menu.RemoveMenu(1, MF_BYPOSITION);
  static const char* const kItems[3] = {"度置0", "分置0", "秒置0"};
  if (field >= 0) m_menu.AppendMenu(MF_STRING, ID_ZERO_FIELD, kItems[field]);
  ClientToScreen(&point);
  m_menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

// Fields wrap without a carry into the next one: minutes go from 59 to 0 with the degrees
// unchanged. At the degree limit minutes and seconds do not step, and a degree step that lands on
// the limit zeroes them.
void CDmsEdit::StepField(int delta) {
  switch (CurrentField()) {
    case 0:
      m_nDegrees += delta;
      if (m_nDegrees > m_nDegreeLimit) m_nDegrees = 0;
      if (m_nDegrees < 0) m_nDegrees = m_nDegreeLimit;
      if (m_nDegrees == m_nDegreeLimit) {
        m_nMinutes = 0;
        m_fSeconds = 0;
      }
      break;
    case 1:
      if (m_nDegrees < m_nDegreeLimit) {
        m_nMinutes += delta;
        if (m_nMinutes > 59) m_nMinutes = 0;
        if (m_nMinutes < 0) m_nMinutes = 59;
      }
      break;
    case 2:
      if (m_nDegrees < m_nDegreeLimit) {
        // A step lands on the thousandth shown, never a float beside it.
        m_fSeconds = ShownSeconds(m_fSeconds + delta * 0.001f);
        // 59.999 + 0.001 rounds to 60.000 and wraps to 0; 0 - 0.001 wraps to 59.999.
        if (m_fSeconds > m_fSecondsLimit) m_fSeconds = 0;
        if (m_fSeconds < 0) m_fSeconds = m_fSecondsLimit;
      }
      break;
    default:
      return;
  }
  m_bFresh = true;
  Redisplay();
}

// Keys are not passed on to the base class, so the control does not move its own caret or delete
// text; typed digits arrive later in OnChar.
void CDmsEdit::OnKeyDown(UINT nChar, UINT, UINT) {
  int field = CurrentField();
  switch (nChar) {
    case VK_BACK:
      if (m_bWhole) {
        ReplaceWhole();
        Redisplay();
        break;
      }
      if (field == 0) m_nDegrees = 0;
      if (field == 1) m_nMinutes = 0;
      if (field == 2) m_fSeconds = 0;
      Redisplay();
      break;
    case VK_SPACE:
    case VK_RIGHT:
      SelectField(field < 0 ? 0 : (field + 1) % 3);
      break;
    case VK_LEFT:
      SelectField(field < 0 ? 0 : (field + 2) % 3);
      break;
    case VK_UP:
      StepField(1);
      break;
    case VK_DOWN:
      StepField(-1);
      break;
    case 'D':
      SelectField(0);
      break;
    case 'M':
      SelectField(1);
      break;
    case 'X':
      SelectField(2);
      break;
    case VK_DELETE:
      MessageBeep(MB_OK);  // an angle is never empty: Backspace zeroes a field
      break;
    default:
      break;
  }
}

// m_szSeconds keeps the characters typed so far, and m_fSeconds is read from it anew. A character
// that no longer fits starts a new entry: "12" then 3 gives "3", and "12.345" then 6 gives "6".
void CDmsEdit::TypeSeconds(char c) {
  size_t len = strlen(m_szSeconds);
  bool empty = false;
  if (m_szSeconds[0] == '.' && len - 1 == 3) empty = true;
  if (len > 0 && m_szSeconds[0] != '.') {
    const char* point = strchr(m_szSeconds, '.');
    size_t first = point ? (size_t)(point - m_szSeconds) : len;
    if (first == 2 && c != '.' && m_szSeconds[2] != '.') empty = true;
    if (point) {
      const char* next = strchr(point + 1, '.');
      size_t second = next ? (size_t)(next - point - 1) : strlen(point + 1);
      if (second == 3) empty = true;
    }
  }
  if (empty) m_szSeconds[0] = 0;
  // A first digit above 5 followed by a digit would pass 59: "7" then 5 becomes "5", while "7"
  // then a point gives "7.".
  if (c != '.' && m_szSeconds[0] != 0 && m_szSeconds[1] != '.' && m_szSeconds[0] > '5')
    m_szSeconds[0] = 0;
  len = strlen(m_szSeconds);
  if (len == 0) {
    if (c != '0') {
      m_szSeconds[0] = c;
      m_szSeconds[1] = 0;
    }
  } else {
    if (c == '.' && strchr(m_szSeconds, '.')) return;
    if (len + 1 < sizeof m_szSeconds) {
      m_szSeconds[len] = c;
      m_szSeconds[len + 1] = 0;
    }
  }
  m_fSeconds = (float)atof(m_szSeconds);
  Redisplay();
}

void CDmsEdit::ReplaceWhole() {
  // Typed over the whole text: the angle is what is typed from here on.
  m_bWhole = false;
  m_nDegrees = 0;
  m_nMinutes = 0;
  m_fSeconds = 0;
  m_szSeconds[0] = 0;
  m_bFresh = true;
}

void CDmsEdit::OnChar(UINT nChar, UINT, UINT) {
  bool digit = nChar >= '0' && nChar <= '9';
  // Has to run before fresh is read, since ReplaceWhole sets m_bFresh. The degrees are the current
  // field here, as OnSetSel made them so.
  if (m_bWhole && digit) ReplaceWhole();
  // The first digit typed over a freshly selected field replaces its value.
  const bool fresh = m_bFresh && (digit || nChar == '.');
  switch (CurrentField()) {
    case 0: {
      if (!digit) return;
      m_bFresh = false;
      int d = (int)(nChar - '0');
      int candidate = fresh ? d : m_nDegrees * 10 + d;
      // Past the limit the field starts again from the digit, told by a beep.
      if (candidate > m_nDegreeLimit) MessageBeep(MB_OK);
      m_nDegrees = candidate <= m_nDegreeLimit ? candidate : d;
      if (m_nDegrees == m_nDegreeLimit) {
        m_nMinutes = 0;
        m_fSeconds = 0;
      }
      Redisplay();
      break;
    }
    case 1: {
      if (!digit) return;
      if (m_nDegrees == m_nDegreeLimit) {
        MessageBeep(MB_OK);  // no minutes at the limit
        return;
      }
      m_bFresh = false;
      int d = (int)(nChar - '0');
      int candidate = fresh ? d : m_nMinutes * 10 + d;
      if (candidate >= 60) MessageBeep(MB_OK);
      m_nMinutes = candidate >= 60 ? d : candidate;
      Redisplay();
      break;
    }
    case 2:
      if (m_nDegrees == m_nDegreeLimit) {
        if (digit || nChar == '.') MessageBeep(MB_OK);  // no seconds at the limit
        return;
      }
      // OnKeyDown has zeroed the value already; this empties the typed characters, which would
      // otherwise stay in front of the next digit.
      if (nChar == VK_BACK) {
        m_szSeconds[0] = 0;
        return;
      }
      if (digit || nChar == '.') {
        if (fresh) m_szSeconds[0] = 0;
        m_bFresh = false;
        TypeSeconds((char)nChar);
      }
      break;
    default:
      break;
  }
}

void CDmsEdit::OnZeroAll() {
  m_nDegrees = 0;
  m_nMinutes = 0;
  m_fSeconds = 0;
  // The typed seconds need no clearing here: the next digit or point in a fresh seconds field
  // empties them.
  m_bFresh = true;
  Redisplay();
}

LRESULT CDmsEdit::OnSetSel(WPARAM wParam, LPARAM lParam) {
  // Also runs for the SetSel calls of Redisplay and SelectField, as SetSel sends this message. In
  // a latitude, 0 to 12 or 0 to -1 counts as the whole text and 0 to 2 does not.
  LRESULT r = Default();
  // The fields' own selections never start at 0 and reach the end; only a
  // selection of the whole text does. It makes the degrees the current field.
  CString text;
  GetWindowText(text);
  const int start = (int)(INT_PTR)wParam, end = (int)lParam;
  if (start == 0 && (end < 0 || end >= text.GetLength())) {
    const FieldSpan* f = m_bLongitude ? kLonFields : kLatFields;
    m_nSelStart = f[0].start;
    m_nSelEnd = f[0].end;
    m_bFresh = true;
    m_bWhole = true;
  }
  return r;
}

void CDmsEdit::OnZeroField() {
  switch (CurrentField()) {
    case 0:
      m_nDegrees = 0;
      break;
    case 1:
      m_nMinutes = 0;
      break;
    case 2:
      m_fSeconds = 0;
      break;
    default:
      return;
  }
  m_bFresh = true;
  Redisplay();
}
