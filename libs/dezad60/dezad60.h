// UI library: numeric edit, hyperlink label, message box, product icon,
// property list and grid. The tree grid is in SuperGridCtrl.h.
//
// The controls are headless windows of the framework substitute: they keep
// their state in memory and are driven by the script (typing, clicks) or by
// the owner's calls. Editing a grid cell in place is EditCell (what the
// in-place editor does when the user ends the edit).
#pragma once

#include <afxwin.h>

#include <functional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// CKDNumEdit: an edit control for numbers.
// ---------------------------------------------------------------------------
// Typed characters that would not leave a number are refused (letters, a
// second point, a sign not in first place or when the range has no negative
// values, more decimals than m_nDecimals allows). While the range is in force
// (m_bRange), a keystroke that takes the value beyond the range in the
// direction more digits cannot undo is refused too: above m_dMax for
// positive values, below m_dMin for negative ones. A value still short of the
// lower bound can be typed on; the owner checks it with IsInRange. A refused
// key beeps (MessageBeep, as an ES_NUMBER edit refuses a letter) and leaves
// the text, caret and selection as they were.
class CKDNumEdit : public CEdit {
  DECLARE_DYNAMIC(CKDNumEdit)
public:
  CKDNumEdit();

  // The text read as every typed number is (KdReadRealText); 0 for a text
  // that is no number, an empty one among them.
  double GetValue() const;
  // Shows the value with the given decimals (-1: as "%g").
  void SetValue(double value, int decimals = -1);
  void SetRange(double minValue, double maxValue);
  BOOL IsInRange() const;

  BOOL m_bRange;     // the range is in force
  double m_dMin;
  double m_dMax;
  int m_nDecimals;   // digits after the point, -1 for any

  // Whether the text would be accepted as the edit's content while typing.
  BOOL IsAcceptable(const CString& text) const;

protected:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// CLabel: a static text with colours, font settings and an optional link.
// ---------------------------------------------------------------------------
// A click on a link label either notifies the parent (STN_CLICKED through
// WM_COMMAND) or opens the label's text with the shell (recorded, never run).
class CLabel : public CStatic {
  DECLARE_DYNAMIC(CLabel)
public:
  CLabel();
  CLabel& SetText(const CString& text);
  CLabel& SetTextColor(COLORREF colour);
  CLabel& SetBkColor(COLORREF colour);
  CLabel& SetFontBold(BOOL bold);
  CLabel& SetFontName(const CString& name);
  CLabel& SetFontSize(int points);
  CLabel& SetFontUnderline(BOOL underline);
  CLabel& SetLink(BOOL link, BOOL notifyParent = FALSE);
  CLabel& SetLinkCursor(HCURSOR cursor);
  BOOL IsLink() const { return m_bLink; }
  COLORREF GetTextColor() const { return m_crText; }
  COLORREF GetBkColor() const { return m_crBk; }
  BOOL IsFontBold() const { return m_bBold; }

protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

private:
  COLORREF m_crText, m_crBk;
  BOOL m_bBold, m_bUnderline, m_bLink, m_bNotifyParent;
  CString m_strFont;
  int m_nPoints;
};

// Message box of the library (the framework's box).
class CRnvLib {
public:
  static int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
};

// Puts the product icon on a window (big and small).
void SetKeldarwareIcon(CWnd* pWnd);

// ---------------------------------------------------------------------------
// CInPlaceEdit: the editor a grid or property list opens over a cell. It has
// the control id kInPlaceEditId, starts with the cell's text selected and the
// focus, and ends on Enter (taken), Escape (dropped) or losing the focus
// (taken): the edit goes, then its owner is told once.
// ---------------------------------------------------------------------------
const UINT kInPlaceEditId = 32767;

class CInPlaceEdit : public CEdit {
public:
  typedef std::function<void(bool taken, const CString& text)> Ending;
  // Opens over the rectangle of the owner's client area; false when it could not.
  BOOL Open(CWnd* owner, const CRect& rect, const CString& text, Ending ending);
  BOOL IsOpen() const { return GetSafeHwnd() != NULL; }
  void End(bool taken);

protected:
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  DECLARE_MESSAGE_MAP()

private:
  Ending m_ending;
};

// ---------------------------------------------------------------------------
// CPropertyList: a list of named properties with values. A click on the
// value of a row that can be edited opens an in-place editor over it; what
// it ends with becomes the value (SetPropValue). Rows of kind PIT_CAPTION
// are captions and are not edited; PIT_NUMBER rows hold numbers, which their
// owner checks.
// ---------------------------------------------------------------------------
enum { PIT_COMBO = 0, PIT_CAPTION = 1, PIT_COLOR = 2, PIT_FONT = 3, PIT_FILE = 4, PIT_EDIT = 5, PIT_NUMBER = 6 };

class CPropertyItem {
public:
  CPropertyItem(CString name, CString value, int itemType, CString choices = "");
  CString m_propName;
  CString m_curValue;
  int m_nItemType;
  CString m_cmbItems;  // choices of a combo item, separated by '|'
};

class CPropertyList : public CListBox {
  DECLARE_DYNAMIC(CPropertyList)
public:
  CPropertyList();
  ~CPropertyList() override;
  // Takes ownership of the item; answers its index.
  int AddPropItem(CPropertyItem* item);
  int AddItem(CString name, CString value, int itemType = PIT_EDIT, CString choices = "");
  CPropertyItem* GetPropItem(int index) const;
  int GetPropCount() const { return (int)m_items.size(); }
  // Sets a value; a combo item takes only one of its choices.
  BOOL SetPropValue(int index, const CString& value);
  void GetAllNames(CStringArray& names) const;
  void GetAllValues(CStringArray& values) const;
  void RemoveAllItems();
  void SetDivider(int x) { m_nDivider = x; }
  int GetDivider() const { return m_nDivider; }
  // Opens the in-place editor on the row's value; false for a row that is
  // not edited here.
  BOOL EditValue(int index);

protected:
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg LRESULT OnCellRect(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDumpRows(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

private:
  BOOL ValueRect(int index, CRect& rect) const;
  std::vector<CPropertyItem*> m_items;
  int m_nDivider;
  CInPlaceEdit m_editor;
};

// ---------------------------------------------------------------------------
// CGridCtrl: a grid of text cells with fixed rows and columns.
// ---------------------------------------------------------------------------
#define GVIS_READONLY 0x0040
#define GVN_BEGINLABELEDIT LVN_BEGINLABELEDIT
#define GVN_ENDLABELEDIT LVN_ENDLABELEDIT
#define GVN_SELCHANGED LVN_ITEMCHANGED

// Notification of a cell (WM_NOTIFY to the parent: NM_CLICK, NM_DBLCLK,
// GVN_ENDLABELEDIT).
struct NM_GRIDVIEW {
  NMHDR hdr;
  int iRow;
  int iColumn;
};

class CGridCtrl : public CWnd {
  DECLARE_DYNAMIC(CGridCtrl)
public:
  CGridCtrl(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0);
  ~CGridCtrl() override;
  BOOL Create(const RECT& rect, CWnd* pParent, UINT nID, DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_BORDER);

  BOOL SetRowCount(int rows);
  BOOL SetColumnCount(int cols);
  int GetRowCount() const { return (int)m_cells.size(); }
  int GetColumnCount() const { return m_nCols; }
  BOOL SetFixedRowCount(int n);
  BOOL SetFixedColumnCount(int n);
  int GetFixedRowCount() const { return m_nFixedRows; }
  int GetFixedColumnCount() const { return m_nFixedCols; }
  int InsertRow(LPCSTR heading, int before = -1);  // answers the new row
  BOOL DeleteRow(int row);
  BOOL DeleteNonFixedRows();
  BOOL DeleteAllItems();

  BOOL SetItemText(int row, int col, LPCSTR text);
  CString GetItemText(int row, int col) const;
  BOOL SetItemData(int row, int col, LPARAM data);
  LPARAM GetItemData(int row, int col) const;
  BOOL SetItemState(int row, int col, UINT state);
  UINT GetItemState(int row, int col) const;
  BOOL SetItemBkColour(int row, int col, COLORREF colour = CLR_DEFAULT);
  COLORREF GetItemBkColour(int row, int col) const;
  BOOL SetItemFgColour(int row, int col, COLORREF colour = CLR_DEFAULT);
  COLORREF GetItemFgColour(int row, int col) const;
  void SetTextBkColor(COLORREF colour) { m_crTextBk = colour; }
  COLORREF GetTextBkColor() const { return m_crTextBk; }
  BOOL SetColumnWidth(int col, int width);
  int GetColumnWidth(int col) const;
  BOOL SetRowHeight(int row, int height);
  int GetRowHeight(int row) const;
  void SetEditable(BOOL editable = TRUE) { m_bEditable = editable; }
  BOOL IsEditable() const { return m_bEditable; }
  void SetListMode(BOOL list = TRUE) { m_bListMode = list; }
  BOOL GetListMode() const { return m_bListMode; }
  BOOL IsValid(int row, int col) const;
  BOOL IsCellEditable(int row, int col) const;
  void Refresh();
  BOOL AutoSizeColumns() { return TRUE; }
  void EnsureVisible(int, int) {}
  void SetFocusCell(int row, int col);
  void GetFocusCell(int& row, int& col) const { row = m_nFocusRow; col = m_nFocusCol; }
  // The cell under a client point; false outside the cells.
  BOOL CellFromPoint(CPoint point, int& row, int& col) const;

  // An in-place edit of the cell ending with the text: OnEditCell, the text,
  // OnEndEditCell and the parent's GVN_ENDLABELEDIT. False for a read-only or
  // fixed cell or when the grid is not editable.
  BOOL EditCell(int row, int col, LPCSTR text);
  // Opens the in-place editor over an editable cell (what a double click on
  // it does): OnEditCell now, OnEndEditCell with the text it is left with.
  BOOL BeginEditCell(int row, int col);
  BOOL CellRect(int row, int col, CRect& rect) const;
  // A click on the cell: focus and the parent's NM_CLICK.
  void ClickCell(int row, int col);

  virtual void OnEditCell(int row, int col, UINT nChar);
  virtual void OnEndEditCell(int row, int col, CString text);

protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg LRESULT OnCellRect(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDumpRows(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
  LRESULT Notify(UINT code, int row, int col);

private:
  struct Cell {
    CString text;
    LPARAM data = 0;
    UINT state = 0;
    COLORREF bk = CLR_DEFAULT, fg = CLR_DEFAULT;
  };
  std::vector<std::vector<Cell>> m_cells;
  std::vector<int> m_widths, m_heights;
  int m_nCols, m_nFixedRows, m_nFixedCols;
  int m_nFocusRow, m_nFocusCol;
  BOOL m_bEditable, m_bListMode;
  COLORREF m_crTextBk;
  CInPlaceEdit m_editor;
  Cell* CellAt(int row, int col);
  const Cell* CellAt(int row, int col) const;
};

// The maker's grid: a CGridCtrl editable by default, light yellow cells.
class CKDGridCtrl : public CGridCtrl {
  DECLARE_DYNAMIC(CKDGridCtrl)
public:
  CKDGridCtrl(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0);
};

#include "SuperGridCtrl.h"
