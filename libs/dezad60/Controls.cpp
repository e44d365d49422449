// Numeric edit, label, message box, icon and property list.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dezad60.h"
#include "kdnumtext.h"

#include <afxpriv.h>

// ---- CKDNumEdit ----

IMPLEMENT_DYNAMIC(CKDNumEdit, CEdit)

BEGIN_MESSAGE_MAP(CKDNumEdit, CEdit)
  ON_WM_CHAR()
END_MESSAGE_MAP()

CKDNumEdit::CKDNumEdit() : m_bRange(FALSE), m_dMin(0), m_dMax(0), m_nDecimals(-1) {}

// Text that KdReadRealText rejects reads as 0, so a caller cannot tell unreadable input from a
// typed 0, and IsInRange then judges that 0.
double CKDNumEdit::GetValue() const {
  CString text;
  GetWindowText(text);
  double value = 0;
  return KdReadRealText(text, value) ? value : 0;
}

// A negative decimals selects %g, which keeps six significant digits; otherwise the count is
// fixed, so 2.5 with decimals 2 shows "2.50". The text goes straight to the window without passing
// IsAcceptable.
void CKDNumEdit::SetValue(double value, int decimals) {
  CString text;
  if (decimals >= 0)
    text.Format("%.*f", decimals, value);
  else
    text.Format("%g", value);
  SetWindowText(text);
}

// Both ends belong to the range. Text already in the control is not checked again here; that is
// left to the next key or a call to IsInRange.
void CKDNumEdit::SetRange(double minValue, double maxValue) {
  m_dMin = minValue;
  m_dMax = maxValue;
  m_bRange = TRUE;
}

// Needed besides the check on each key, since IsAcceptable lets through unfinished numbers that
// are still below the minimum.
BOOL CKDNumEdit::IsInRange() const {
  if (!m_bRange) return TRUE;
  double v = GetValue();
  return v >= m_dMin && v <= m_dMax;
}

// Judges text that may still be growing, so it refuses only what further digits cannot mend. With
// a range of 10 to 50, "5" passes because it may become "50", while "51" is refused.
BOOL CKDNumEdit::IsAcceptable(const CString& text) const {
  const char* s = text;
  int n = text.GetLength();
  int i = 0;
  bool negative = false;
  if (i < n && s[i] == '-') {
    // A minus sign can lead to a valid value only if the range reaches below zero.
    if (m_bRange && m_dMin >= 0) return FALSE;
    negative = true;
    ++i;
  }
  int point = -1, digits = 0;
  for (; i < n; ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
      // i - point is the number of decimals so far. With two allowed, "1.25" ends at 3 - 1 = 2 and
      // passes; "1.255" reaches 4 - 1 = 3 and is refused.
      if (point >= 0 && m_nDecimals >= 0 && i - point > m_nDecimals) return FALSE;
    } else if (s[i] == '.' && point < 0 && m_nDecimals != 0) {
      // A second point finds point already set and falls through to the refusal. No point is taken
      // when m_nDecimals is 0, and -1 sets no limit on decimals.
      point = i;
    } else {
      return FALSE;
    }
  }
  // Empty text, "-" and "." hold no number yet, so they must pass or typing could not begin.
  if (!m_bRange || digits == 0) return TRUE;
  double v = atof(text);
  // More digits only move the value away from zero.
  if (!negative && v > m_dMax) return FALSE;
  // For negative input the minimum is the far end. With -50 to -10, "-1" passes on its way to
  // "-12", but "-51" is refused.
  if (negative && v < m_dMin) return FALSE;
  return TRUE;
}

// Works out the text the key would produce and hands the key to the edit only if IsAcceptable
// agrees, so refused input never appears.
void CKDNumEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar < 0x20) {  // backspace and other control keys
    CEdit::OnChar(nChar, nRepCnt, nFlags);
    return;
  }
  CString text;
  GetWindowText(text);
  int start = 0, end = 0;
  GetSel(start, end);
  // Left and Mid below need positions inside the text; a start outside it becomes the end of the
  // text, and a bad end collapses the selection.
  if (start < 0 || start > text.GetLength()) start = text.GetLength();
  if (end < start || end > text.GetLength()) end = start;
  // The key replaces the selection: "123" with the 2 selected and a typed 9 gives "193".
  CString next = text.Left(start) + CString((char)nChar) + text.Mid(end);
  if (!IsAcceptable(next)) {
    // Refused as the system's number edits refuse a key: a beep, the text,
    // caret and selection as they were.
    MessageBeep(MB_OK);
    return;
  }
  CEdit::OnChar(nChar, nRepCnt, nFlags);
}

// ---- CLabel ----

IMPLEMENT_DYNAMIC(CLabel, CStatic)

BEGIN_MESSAGE_MAP(CLabel, CStatic)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CLabel::CLabel()
    : m_crText(RGB(0, 0, 0)), m_crBk(::GetSysColor(COLOR_3DFACE)), m_bBold(FALSE),
      m_bUnderline(FALSE), m_bLink(FALSE), m_bNotifyParent(FALSE), m_nPoints(9) {}

// Returns the label itself, as the other setters do, so calls can be chained. The text lives in
// the window, which must therefore exist already.
CLabel& CLabel::SetText(const CString& text) {
  SetWindowText(text);
  return *this;
}
CLabel& CLabel::SetTextColor(COLORREF colour) {
  m_crText = colour;
  return *this;
}
CLabel& CLabel::SetBkColor(COLORREF colour) {
  m_crBk = colour;
  return *this;
}
CLabel& CLabel::SetFontBold(BOOL bold) {
  m_bBold = bold;
  return *this;
}
CLabel& CLabel::SetFontName(const CString& name) {
  m_strFont = name;
  return *this;
}
CLabel& CLabel::SetFontSize(int points) {
  m_nPoints = points;
  return *this;
}
CLabel& CLabel::SetFontUnderline(BOOL underline) {
  m_bUnderline = underline;
  return *this;
}
// Turning the link on forces the underline; turning it off leaves the underline as it was.
// notifyParent decides whether a click goes to the parent or opens the label's text.
CLabel& CLabel::SetLink(BOOL link, BOOL notifyParent) {
  m_bLink = link;
  m_bNotifyParent = notifyParent;
  if (link) m_bUnderline = TRUE;
  return *this;
}
CLabel& CLabel::SetLinkCursor(HCURSOR) { return *this; }

void CLabel::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!m_bLink) {
    CStatic::OnLButtonDown(nFlags, point);
    return;
  }
  if (m_bNotifyParent) {
    // The parent gets the same WM_COMMAND a static control sends for a click: control id in the
    // low word, STN_CLICKED in the high word.
    CWnd* parent = GetParent();
    if (parent)
      parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), STN_CLICKED), (LPARAM)m_hWnd);
    return;
  }
  // The visible text doubles as the target to open, so changing the caption changes where the link
  // leads.
  CString target;
  GetWindowText(target);
  if (!target.IsEmpty()) ShellExecute(NULL, "open", target, NULL, NULL, SW_SHOWNORMAL);
}

// ---- Message box and icon ----

int CRnvLib::AfxMessageBox(LPCSTR text, UINT type, UINT helpId) {
  // The leading :: reaches the MFC function; without it the method would call itself without end.
  return ::AfxMessageBox(text, type, helpId);
}

void SetKeldarwareIcon(CWnd* pWnd) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return;
  // A stock icon loaded with a NULL instance is shared by the system and must not be destroyed.
  HICON icon = ::LoadIcon(NULL, IDI_APPLICATION);
  pWnd->SetIcon(icon, TRUE);
  pWnd->SetIcon(icon, FALSE);
}

// ---- CInPlaceEdit ----

BEGIN_MESSAGE_MAP(CInPlaceEdit, CEdit)
  ON_WM_GETDLGCODE()
  ON_WM_KEYDOWN()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL CInPlaceEdit::Open(CWnd* owner, const CRect& rect, const CString& text, Ending ending) {
  // An edit still open is finished as taken, so its text reaches its own ending before this object
  // gets a new window.
  End(true);
  if (!owner || !Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, owner, kInPlaceEditId)) return FALSE;
  SetWindowText(text);
  // Must be set before SetFocus: a focus loss during that call runs End, which does nothing while
  // m_ending is empty.
  m_ending = std::move(ending);
  SetFocus();
  // A field that refuses to be left takes the focus back, which ends the
  // edit before it began.
  if (!IsOpen()) return FALSE;
  SetSel(0, -1);
  return TRUE;
}

// Closes the edit at most once and reports through the ending, with taken telling whether the text
// is to be kept.
void CInPlaceEdit::End(bool taken) {
  if (!IsOpen() || !m_ending) return;
  // Moved out and cleared first, because the focus change and DestroyWindow below can re-enter
  // through OnKillFocus; the nested call then returns at once.
  Ending ending = std::move(m_ending);
  m_ending = nullptr;
  CString text;
  GetWindowText(text);
  CWnd* owner = GetParent();
  // Only when the edit still has the focus. If a focus change caused the end, the window that
  // gained it keeps it.
  if (GetFocus() == this && owner) owner->SetFocus();
  DestroyWindow();
  // Runs last, on local copies with the window gone, so the ending may open this editor again.
  ending(taken, text);
}

// Claims Enter and Escape, which a dialog would otherwise use for its own buttons before OnKeyDown
// saw them.
UINT CInPlaceEdit::OnGetDlgCode() { return DLGC_WANTALLKEYS | DLGC_WANTCHARS; }

void CInPlaceEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_RETURN || nChar == VK_ESCAPE) {
    End(nChar == VK_RETURN);
    return;
  }
  CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

// Leaving the field keeps the text, as Enter does; only Escape drops it. The base class goes first
// because End destroys the window.
void CInPlaceEdit::OnKillFocus(CWnd* pNewWnd) {
  CEdit::OnKillFocus(pNewWnd);
  End(true);
}

// ---- CPropertyList ----

CPropertyItem::CPropertyItem(CString name, CString value, int itemType, CString choices)
    : m_propName(name), m_curValue(value), m_nItemType(itemType), m_cmbItems(choices) {}

IMPLEMENT_DYNAMIC(CPropertyList, CListBox)

BEGIN_MESSAGE_MAP(CPropertyList, CListBox)
  ON_WM_LBUTTONUP()
  ON_MESSAGE(WM_KDCELLRECT, OnCellRect)
  ON_MESSAGE(WM_KDDUMPROWS, OnDumpRows)
END_MESSAGE_MAP()

CPropertyList::CPropertyList() : m_nDivider(0) {}

CPropertyList::~CPropertyList() { RemoveAllItems(); }

// Takes ownership: the item must come from new and be added once, since RemoveAllItems deletes it.
// The returned index is its place in m_items, which other methods also use as the list row.
int CPropertyList::AddPropItem(CPropertyItem* item) {
  if (!item) return -1;
  m_items.push_back(item);
  int index = (int)m_items.size() - 1;
  if (GetSafeHwnd()) {
    int row = AddString(item->m_propName);
    if (row >= 0) SetItemDataPtr(row, item);
  }
  return index;
}

int CPropertyList::AddItem(CString name, CString value, int itemType, CString choices) {
  return AddPropItem(new CPropertyItem(name, value, itemType, choices));
}

CPropertyItem* CPropertyList::GetPropItem(int index) const {
  if (index < 0 || index >= (int)m_items.size()) return nullptr;
  return m_items[index];
}

// For a combo item with choices, the value must equal one of them exactly, including case; a combo
// without choices takes any value.
BOOL CPropertyList::SetPropValue(int index, const CString& value) {
  CPropertyItem* item = GetPropItem(index);
  if (!item) return FALSE;
  if (item->m_nItemType == PIT_COMBO && !item->m_cmbItems.IsEmpty()) {
    bool found = false;
    int pos = 0;
    CString choice = item->m_cmbItems.Tokenize("|", pos);
    // Tokenize sets pos to -1 once it runs out. For "Yes|No", "Yes" and "No" are each compared
    // while pos is still valid, and the next call ends the loop.
    while (!found && pos >= 0) {
      found = choice == value;
      choice = item->m_cmbItems.Tokenize("|", pos);
    }
    if (!found) return FALSE;
  }
  item->m_curValue = value;
  if (GetSafeHwnd()) Invalidate();
  return TRUE;
}

void CPropertyList::GetAllNames(CStringArray& names) const {
  names.RemoveAll();
  for (CPropertyItem* item : m_items) names.Add(item->m_propName);
}

void CPropertyList::GetAllValues(CStringArray& values) const {
  values.RemoveAll();
  for (CPropertyItem* item : m_items) values.Add(item->m_curValue);
}

BOOL CPropertyList::ValueRect(int index, CRect& rect) const {
  if (!GetSafeHwnd() || index < 0 || index >= GetCount() || GetItemRect(index, &rect) == LB_ERR) return FALSE;
  rect.left = m_nDivider;
  return TRUE;
}

BOOL CPropertyList::EditValue(int index) {
  CPropertyItem* item = GetPropItem(index);
  CRect rect;
  if (!item || (item->m_nItemType != PIT_EDIT && item->m_nItemType != PIT_NUMBER) || !ValueRect(index, rect))
    return FALSE;
  // The ending keeps the index, not the item pointer, so SetPropValue looks the item up afresh
  // when the edit closes.
  return m_editor.Open(this, rect, item->m_curValue, [this, index](bool taken, const CString& text) {
    if (taken) SetPropValue(index, text);
  });
}

void CPropertyList::OnLButtonUp(UINT nFlags, CPoint point) {
  CListBox::OnLButtonUp(nFlags, point);
  BOOL outside = TRUE;
  // ItemFromPoint returns the nearest row even for a point below the last one; only the outside
  // flag tells a real hit.
  const int index = (int)ItemFromPoint(point, outside);
  if (!outside) EditValue(index);
}

// A row's name (column 0) or value (column 1).
LRESULT CPropertyList::OnCellRect(WPARAM wParam, LPARAM lParam) {
  // The casts to short keep negative numbers: 0xFFFF becomes -1 and is refused instead of reading
  // as row 65535.
  const int row = (short)LOWORD(wParam), col = (short)HIWORD(wParam);
  CRect rect;
  if ((col != 0 && col != 1) || !ValueRect(row, rect)) return FALSE;
  // The name cell is what lies left of the value: with the divider at 100 it spans 0 to 100.
  if (col == 0) {
    rect.right = rect.left;
    rect.left = 0;
  }
  *reinterpret_cast<RECT*>(lParam) = rect;
  return TRUE;
}

// lParam is a pointer to the caller's vector, so this works only within one process. Rows are
// appended to what it already holds.
LRESULT CPropertyList::OnDumpRows(WPARAM, LPARAM lParam) {
  auto* rows = reinterpret_cast<std::vector<std::string>*>(lParam);
  for (CPropertyItem* item : m_items)
    rows->push_back(std::string(item->m_propName) + " | " + std::string(item->m_curValue));
  return TRUE;
}

void CPropertyList::RemoveAllItems() {
  // The open edit is dropped before anything is deleted, so its ending cannot write to an item
  // that is going away.
  m_editor.End(false);
  if (GetSafeHwnd()) ResetContent();
  for (CPropertyItem* item : m_items) delete item;
  m_items.clear();
}
