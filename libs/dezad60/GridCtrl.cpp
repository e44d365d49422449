// Grid of text cells.
#include "dezad60.h"

#include <afxpriv.h>

namespace {
// Sizes in pixels for newly added columns and rows; existing ones keep theirs when the counts
// change.
const int kDefaultWidth = 80;
const int kDefaultHeight = 20;
}  // namespace

IMPLEMENT_DYNAMIC(CGridCtrl, CWnd)

BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_MESSAGE(WM_KDCELLRECT, OnCellRect)
  ON_MESSAGE(WM_KDDUMPROWS, OnDumpRows)
END_MESSAGE_MAP()

CGridCtrl::CGridCtrl(int rows, int cols, int fixedRows, int fixedCols)
    : m_nCols(0), m_nFixedRows(0), m_nFixedCols(0), m_nFocusRow(-1), m_nFocusCol(-1),
      m_bEditable(TRUE), m_bListMode(FALSE), m_crTextBk(RGB(255, 255, 255)) {
  // The fixed counts come last because they may enlarge the grid: 2 rows with 3 fixed ends as 3
  // rows, while the reverse order would cut it back to 2.
  SetColumnCount(cols);
  SetRowCount(rows);
  SetFixedRowCount(fixedRows);
  SetFixedColumnCount(fixedCols);
}

CGridCtrl::~CGridCtrl() {}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* pParent, UINT nID, DWORD dwStyle) {
  return CWnd::Create(NULL, "", dwStyle, rect, pParent, nID);
}

// Keeps m_cells and m_heights equally long, as the hit test and CellRect index both with the same
// row. Shrinking drops the bottom rows with their contents.
BOOL CGridCtrl::SetRowCount(int rows) {
  if (rows < 0) return FALSE;
  m_cells.resize(rows, std::vector<Cell>(m_nCols));
  m_heights.resize(rows, kDefaultHeight);
  if (m_nFixedRows > rows) m_nFixedRows = rows;
  return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int cols) {
  if (cols < 0) return FALSE;
  m_nCols = cols;
  // Each row must hold exactly m_nCols cells, since IsValid checks a column against m_nCols and
  // not against the row's own size.
  for (auto& row : m_cells) row.resize(cols);
  m_widths.resize(cols, kDefaultWidth);
  if (m_nFixedCols > cols) m_nFixedCols = cols;
  return TRUE;
}

// Fixed rows are the first n of the ordinary rows, not extra ones, so the grid grows if it has
// fewer than n.
BOOL CGridCtrl::SetFixedRowCount(int n) {
  if (n < 0) return FALSE;
  if (n > GetRowCount()) SetRowCount(n);
  m_nFixedRows = n;
  return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int n) {
  if (n < 0) return FALSE;
  if (n > m_nCols) SetColumnCount(n);
  m_nFixedCols = n;
  return TRUE;
}

// Returns the index of the new row. Rows from that place on move down by one, so indexes held by
// callers shift too.
int CGridCtrl::InsertRow(LPCSTR heading, int before) {
  // The heading is stored in column 0, which must exist first.
  if (m_nCols == 0) SetColumnCount(1);
  // With 4 rows, -1, 4 and 9 all append as row 4, while 2 inserts ahead of the present row 2.
  int row = (before < 0 || before > GetRowCount()) ? GetRowCount() : before;
  m_cells.insert(m_cells.begin() + row, std::vector<Cell>(m_nCols));
  m_heights.insert(m_heights.begin() + row, kDefaultHeight);
  if (heading) m_cells[row][0].text = heading;
  return row;
}

BOOL CGridCtrl::DeleteRow(int row) {
  if (row < 0 || row >= GetRowCount()) return FALSE;
  m_cells.erase(m_cells.begin() + row);
  m_heights.erase(m_heights.begin() + row);
  // Removing a fixed row lowers the count, or the first ordinary row would become fixed in its
  // place.
  if (row < m_nFixedRows) --m_nFixedRows;
  // The focus is held as an index. It is cleared when it points past the end; otherwise the same
  // index now names whichever row moved up.
  if (m_nFocusRow >= GetRowCount()) m_nFocusRow = m_nFocusCol = -1;
  return TRUE;
}

// Deletes from the bottom, so no remaining row has to move and the fixed count stays unchanged
// while the loop runs.
BOOL CGridCtrl::DeleteNonFixedRows() {
  while (GetRowCount() > m_nFixedRows) DeleteRow(GetRowCount() - 1);
  return TRUE;
}

// Columns and widths go as well, so SetColumnCount has to be called again; InsertRow on its own
// brings back just one column.
BOOL CGridCtrl::DeleteAllItems() {
  m_cells.clear();
  m_heights.clear();
  m_widths.clear();
  m_nCols = m_nFixedRows = m_nFixedCols = 0;
  m_nFocusRow = m_nFocusCol = -1;
  return TRUE;
}

BOOL CGridCtrl::IsValid(int row, int col) const {
  return row >= 0 && row < GetRowCount() && col >= 0 && col < m_nCols;
}

// Points into the row's vector, so the result must not be kept across a change in the number of
// rows or columns.
CGridCtrl::Cell* CGridCtrl::CellAt(int row, int col) {
  return IsValid(row, col) ? &m_cells[row][col] : nullptr;
}

const CGridCtrl::Cell* CGridCtrl::CellAt(int row, int col) const {
  return IsValid(row, col) ? &m_cells[row][col] : nullptr;
}

BOOL CGridCtrl::SetItemText(int row, int col, LPCSTR text) {
  Cell* c = CellAt(row, col);
  if (!c) return FALSE;
  c->text = text ? text : "";
  return TRUE;
}

CString CGridCtrl::GetItemText(int row, int col) const {
  const Cell* c = CellAt(row, col);
  return c ? c->text : CString();
}

BOOL CGridCtrl::SetItemData(int row, int col, LPARAM data) {
  Cell* c = CellAt(row, col);
  if (!c) return FALSE;
  c->data = data;
  return TRUE;
}

// A position off the grid also gives 0, so the result does not tell a bad index from a stored 0.
LPARAM CGridCtrl::GetItemData(int row, int col) const {
  const Cell* c = CellAt(row, col);
  return c ? c->data : 0;
}

// Replaces the whole state instead of adding flags: to keep GVIS_READONLY, include it in the new
// value.
BOOL CGridCtrl::SetItemState(int row, int col, UINT state) {
  Cell* c = CellAt(row, col);
  if (!c) return FALSE;
  c->state = state;
  return TRUE;
}

UINT CGridCtrl::GetItemState(int row, int col) const {
  const Cell* c = CellAt(row, col);
  return c ? c->state : 0;
}

BOOL CGridCtrl::SetItemBkColour(int row, int col, COLORREF colour) {
  Cell* c = CellAt(row, col);
  if (!c) return FALSE;
  c->bk = colour;
  return TRUE;
}

COLORREF CGridCtrl::GetItemBkColour(int row, int col) const {
  const Cell* c = CellAt(row, col);
  return c ? c->bk : CLR_DEFAULT;
}

BOOL CGridCtrl::SetItemFgColour(int row, int col, COLORREF colour) {
  Cell* c = CellAt(row, col);
  if (!c) return FALSE;
  c->fg = colour;
  return TRUE;
}

COLORREF CGridCtrl::GetItemFgColour(int row, int col) const {
  const Cell* c = CellAt(row, col);
  return c ? c->fg : CLR_DEFAULT;
}

// A width of 0 is accepted; CellFromPoint then never reports that column, since no point falls
// inside an empty span.
BOOL CGridCtrl::SetColumnWidth(int col, int width) {
  if (col < 0 || col >= m_nCols || width < 0) return FALSE;
  m_widths[col] = width;
  return TRUE;
}

int CGridCtrl::GetColumnWidth(int col) const {
  return col >= 0 && col < m_nCols ? m_widths[col] : 0;
}

BOOL CGridCtrl::SetRowHeight(int row, int height) {
  if (row < 0 || row >= GetRowCount() || height < 0) return FALSE;
  m_heights[row] = height;
  return TRUE;
}

int CGridCtrl::GetRowHeight(int row) const {
  return row >= 0 && row < GetRowCount() ? m_heights[row] : 0;
}

// Fixed cells are refused whatever their state. Both EditCell and BeginEditCell ask here first.
BOOL CGridCtrl::IsCellEditable(int row, int col) const {
  const Cell* c = CellAt(row, col);
  return c && m_bEditable && row >= m_nFixedRows && col >= m_nFixedCols &&
         !(c->state & GVIS_READONLY);
}

// The setters for text, colours and sizes do not invalidate the window, so a batch of changes can
// be followed by one call here.
void CGridCtrl::Refresh() {
  if (GetSafeHwnd()) Invalidate();
}

// An invalid position clears the focus, with row and column both set to -1.
void CGridCtrl::SetFocusCell(int row, int col) {
  if (IsValid(row, col)) {
    m_nFocusRow = row;
    m_nFocusCol = col;
  } else {
    m_nFocusRow = m_nFocusCol = -1;
  }
}

// Spans include their start and exclude their end: with rows 20 high, y 19 is row 0 and y 20 is
// row 1. On FALSE one of the outputs may still hold a valid index, so check the result first.
BOOL CGridCtrl::CellFromPoint(CPoint point, int& row, int& col) const {
  row = col = -1;
  int y = 0;
  for (int r = 0; r < GetRowCount(); ++r) {
    if (point.y >= y && point.y < y + m_heights[r]) row = r;
    y += m_heights[r];
  }
  int x = 0;
  for (int c = 0; c < m_nCols; ++c) {
    if (point.x >= x && point.x < x + m_widths[c]) col = c;
    x += m_widths[c];
  }
  return row >= 0 && col >= 0;
}

// SendMessage returns only after the parent has handled it, so the structure can live on the
// stack; the parent must not keep its address. Without a window or parent the result is 0.
LRESULT CGridCtrl::Notify(UINT code, int row, int col) {
  CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
  if (!parent) return 0;
  NM_GRIDVIEW nm;
  nm.hdr.hwndFrom = m_hWnd;
  nm.hdr.idFrom = (UINT_PTR)GetDlgCtrlID();
  nm.hdr.code = code;
  nm.iRow = row;
  nm.iColumn = col;
  return parent->SendMessage(WM_NOTIFY, (WPARAM)nm.hdr.idFrom, (LPARAM)&nm);
}

void CGridCtrl::OnEditCell(int row, int col, UINT) { SetFocusCell(row, col); }

void CGridCtrl::OnEndEditCell(int row, int col, CString text) {
  // Stored before the parent is told, so a handler that calls GetItemText sees the new text.
  SetItemText(row, col, text);
  Notify(GVN_ENDLABELEDIT, row, col);
}

// Performs a whole edit in one call without opening the editor, using the same begin and end steps
// as BeginEditCell. Null text empties the cell.
BOOL CGridCtrl::EditCell(int row, int col, LPCSTR text) {
  if (!IsCellEditable(row, col)) return FALSE;
  OnEditCell(row, col, VK_LBUTTON);
  OnEndEditCell(row, col, CString(text ? text : ""));
  return TRUE;
}

// Returns as soon as the editor is open; the new text arrives later through the ending.
BOOL CGridCtrl::BeginEditCell(int row, int col) {
  CRect rect;
  if (!IsCellEditable(row, col) || !CellRect(row, col, rect)) return FALSE;
  OnEditCell(row, col, VK_LBUTTON);
  return m_editor.Open(this, rect, GetItemText(row, col), [this, row, col](bool taken, const CString& text) {
    // Rows or columns may have gone while the editor was open, so the cell is checked again. A
    // cancelled edit changes nothing and sends no notification.
    if (taken && IsValid(row, col)) OnEndEditCell(row, col, text);
  });
}

// Adds up the sizes before the cell, matching CellFromPoint. At default sizes, row 1, column 2
// spans x 160 to 240 and y 20 to 40.
BOOL CGridCtrl::CellRect(int row, int col, CRect& rect) const {
  if (!IsValid(row, col)) return FALSE;
  int x = 0, y = 0;
  for (int c = 0; c < col; ++c) x += m_widths[c];
  for (int r = 0; r < row; ++r) y += m_heights[r];
  rect.SetRect(x, y, x + m_widths[col], y + m_heights[row]);
  return TRUE;
}

// Row and column travel as signed 16-bit halves of wParam. On FALSE the caller's rectangle is left
// untouched.
LRESULT CGridCtrl::OnCellRect(WPARAM wParam, LPARAM lParam) {
  CRect rect;
  if (!CellRect((short)LOWORD(wParam), (short)HIWORD(wParam), rect)) return FALSE;
  *reinterpret_cast<RECT*>(lParam) = rect;
  return TRUE;
}

LRESULT CGridCtrl::OnDumpRows(WPARAM, LPARAM lParam) {
  auto* rows = reinterpret_cast<std::vector<std::string>*>(lParam);
  for (const auto& cells : m_cells) {
    std::string line;
    // The separator goes before each cell but the first, so three cells read "a | b | c".
    for (size_t c = 0; c < cells.size(); ++c) line += (c ? " | " : "") + std::string(cells[c].text);
    rows->push_back(line);
  }
  return TRUE;
}

void CGridCtrl::ClickCell(int row, int col) {
  if (!IsValid(row, col)) return;
  SetFocusCell(row, col);
  Notify(NM_CLICK, row, col);
}

void CGridCtrl::OnLButtonDown(UINT, CPoint point) {
  int row, col;
  if (CellFromPoint(point, row, col)) ClickCell(row, col);
}

// Windows sends an ordinary button press first, so the parent has already had NM_CLICK when
// NM_DBLCLK arrives.
void CGridCtrl::OnLButtonDblClk(UINT, CPoint point) {
  int row, col;
  if (!CellFromPoint(point, row, col)) return;
  SetFocusCell(row, col);
  Notify(NM_DBLCLK, row, col);
  // The parent's handler may have destroyed the window during Notify, so it is tested again before
  // an editor is opened in it.
  if (GetSafeHwnd()) BeginEditCell(row, col);
}

IMPLEMENT_DYNAMIC(CKDGridCtrl, CGridCtrl)

CKDGridCtrl::CKDGridCtrl(int rows, int cols, int fixedRows, int fixedCols)
    : CGridCtrl(rows, cols, fixedRows, fixedCols) {
  SetTextBkColor(RGB(255, 255, 224));
}
