// Common controls of the application framework, headless: list view, header,
// tree view, image list (inert), date and time picker, up-down, progress bar,
// trackbar, tool tips, the tool bar and status bar controls.
//
// Geometry of the list view's report view (used by hit tests and item
// rectangles): a header 17 pixels high (none with LVS_NOCOLUMNHEADER), rows 16
// pixels high from the top index, columns left to right by their widths.
// The trackbar's channel spans its client width less 8 pixels on each side.
// Tool tips: a tool shows when the mouse rests on it (a WM_MOUSEMOVE relayed
// with RelayEvent); its text (asked with TTN_NEEDTEXT for LPSTR_TEXTCALLBACK
// tools) is printed as "[tip] text".
#pragma once
#include "afxwin.h"
#include "afxdisp.h"

// Keeps a handle and a running count but no pictures: Add ignores the bitmap or icon it is given,
// and Draw reports success without drawing. Callers can still rely on the indexes handed out,
// since Add and Remove keep m_nCount in step.
class CImageList : public CObject {
 public:
  HIMAGELIST m_hImageList = NULL;
  CImageList() {}
  // Detach clears m_hImageList, so call it first when the handle has to outlive this object;
  // otherwise the destructor runs DeleteImageList with the handle still stored.
  virtual ~CImageList() { DeleteImageList(); }
  operator HIMAGELIST() const { return m_hImageList; }
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  static CImageList* FromHandle(HIMAGELIST h);
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
  BOOL Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
  BOOL DeleteImageList();
  // A null handle is stored as well; the result only tells whether the handle was non-null.
  // m_nCount is left as it was, so it does not reflect the images of an attached list.
  BOOL Attach(HIMAGELIST h) { m_hImageList = h; return h != NULL; }
  HIMAGELIST Detach() { HIMAGELIST h = m_hImageList; m_hImageList = NULL; return h; }
  int GetImageCount() const { return m_nCount; }
  // The post-increment returns the new image's index: the first call returns 0 and leaves the
  // count at 1, the next returns 1.
  int Add(CBitmap*, CBitmap* = NULL) { return m_nCount++; }
  int Add(CBitmap*, COLORREF) { return m_nCount++; }
  int Add(HICON) { return m_nCount++; }
  // Valid indexes run from 0 to m_nCount - 1, so with three images Remove(3) fails and Remove(2)
  // leaves two. The check also keeps the count from going below zero on an empty list.
  BOOL Remove(int i) { if (i < 0 || i >= m_nCount) return FALSE; --m_nCount; return TRUE; }
  int Replace(int i, HICON) { return i; }
  HICON ExtractIcon(int) { return NULL; }
  BOOL Draw(CDC*, int, POINT, UINT) { return TRUE; }
  COLORREF SetBkColor(COLORREF c) { return c; }
  // Both pointers are written without a test, so neither may be null.
  BOOL GetIconSize(int* cx, int* cy) const { *cx = m_cx; *cy = m_cy; return TRUE; }
  int m_nCount = 0, m_cx = 16, m_cy = 16;
};
// Lets callers pass an optional image list straight through: a null pointer yields a null handle
// instead of being dereferenced.
inline HIMAGELIST KdSafeHandle(const CImageList* p) { return p ? p->m_hImageList : NULL; }

class CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)
 public:
  int GetItemCount() const;
  BOOL GetItem(int nPos, HDITEM* pHeaderItem) const;
  BOOL SetItem(int nPos, HDITEM* pHeaderItem);
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
};

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Columns
  int InsertColumn(int nCol, const LVCOLUMN* pColumn);
  int InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  BOOL DeleteColumn(int nCol);
  BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const;
  BOOL SetColumn(int nCol, const LVCOLUMN* pColumn);
  int GetColumnWidth(int nCol) const;
  BOOL SetColumnWidth(int nCol, int cx);
  CHeaderCtrl* GetHeaderCtrl();
  // Items
  int GetItemCount() const;
  int InsertItem(const LVITEM* pItem);
  int InsertItem(int nItem, LPCSTR lpszItem);
  int InsertItem(int nItem, LPCSTR lpszItem, int nImage);
  // nMask carries the LVIF_ flags that say which of the other arguments count; a value whose flag
  // is missing is not applied to the item.
  int InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  // Items behind the deleted one move down by one index, so a loop that deletes several should run
  // from the highest index to the lowest.
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  BOOL GetItem(LVITEM* pItem) const;
  BOOL SetItem(const LVITEM* pItem);
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
               LPARAM lParam);
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCSTR lpszText);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  UINT GetItemState(int nItem, UINT nMask) const;
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  BOOL SetItemState(int nItem, LVITEM* pItem);
  BOOL GetCheck(int nItem) const;
  BOOL SetCheck(int nItem, BOOL fCheck = TRUE);
  int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const;
  // The comparison function receives the two items' lParam values, not their indexes or texts, so
  // give each item its data before sorting. Indexes saved earlier may point at other items
  // afterwards.
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
  // Selection
  UINT GetSelectedCount() const;
  // Starts a walk over the selection: a NULL position means nothing is selected. Otherwise pass it
  // to GetNextSelectedItem, which returns an index and advances the position, until it becomes
  // NULL.
  POSITION GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(POSITION& pos) const;
  // Pass -1 to begin before the first item, then the previous result to continue; -1 comes back
  // when no further item matches nFlags.
  int GetNextItem(int nItem, int nFlags) const;
  int GetSelectionMark() const { return m_nMark; }
  // Only the member changes, not the selection itself, and the old mark is returned: on a new
  // control SetSelectionMark(4) returns -1, and a following SetSelectionMark(2) returns 4.
  int SetSelectionMark(int iIndex) { int o = m_nMark; m_nMark = iIndex; return o; }
  int GetHotItem() const { return m_nHot; }
  int SetHotItem(int iIndex) { int o = m_nHot; m_nHot = iIndex; return o; }
  // Styles
  DWORD GetExtendedStyle() const;
  DWORD SetExtendedStyle(DWORD dwNewStyle);
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  CImageList* GetImageList(int nImageList) const;
  // Colours are fixed at white background and black text. The setters report success but store
  // nothing, so reading a colour back does not give the one that was set.
  COLORREF GetBkColor() const { return RGB(255, 255, 255); }
  BOOL SetBkColor(COLORREF) { return TRUE; }
  COLORREF GetTextColor() const { return 0; }
  BOOL SetTextColor(COLORREF) { return TRUE; }
  BOOL SetTextBkColor(COLORREF) { return TRUE; }
  // Geometry and scrolling (see the header comment)
  int GetTopIndex() const;
  int GetCountPerPage() const;
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  BOOL Scroll(CSize size);
  // In report view with a header and top index 3, item 5 starts at y = 17 + (5 - 3) * 16 = 49 and
  // ends at 65; without a header it spans 32 to 48.
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  // With columns 100, 60 and 80 wide and no sideways scrolling, subitem 2 starts at x = 100 + 60 =
  // 160 and ends at 240.
  BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const;
  int HitTest(LVHITTESTINFO* pHitTestInfo) const;
  // With a header and top index 0, y = 50 falls in row (50 - 17) / 16 = 2. A point that hits no
  // item gives -1.
  int HitTest(CPoint pt, UINT* pFlags = NULL) const;
  int SubItemHitTest(LPLVHITTESTINFO pInfo);
  BOOL RedrawItems(int, int) { return TRUE; }
  BOOL Update(int) { return TRUE; }
  int GetStringWidth(LPCSTR lpsz) const;
  BOOL GetOrigin(LPPOINT p) const { p->x = p->y = 0; return TRUE; }
  BOOL Arrange(UINT) { return TRUE; }
  // Label editing: opens an edit control (id 1) over the item after
  // LVN_BEGINLABELEDIT; ending it sends LVN_ENDLABELEDIT.
  CEdit* EditLabel(int nItem);
  CEdit* GetEditControl() const;
  BOOL CancelEditLabel();
  // Empty, so a class that draws its own items overrides it and others need not.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}

 private:
  int m_nMark = -1;
  int m_nHot = -1;
};

class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct);
  HTREEITEM InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                       LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
  // With the defaults the item is appended at the top level; pass the handle returned for one item
  // as hParent to build the levels below it.
  HTREEITEM InsertItem(LPCSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  HTREEITEM InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                       HTREEITEM hInsertAfter = TVI_LAST);
  // The item's whole subtree goes with it, so handles kept for any of its descendants must not be
  // used afterwards.
  BOOL DeleteItem(HTREEITEM hItem);
  BOOL DeleteAllItems();
  UINT GetCount() const;
  CString GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, LPCSTR lpszItem);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  BOOL GetItem(TVITEM* pItem) const;
  BOOL SetItem(TVITEM* pItem);
  UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
  BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
  BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
  BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
  BOOL GetCheck(HTREEITEM hItem) const;
  BOOL SetCheck(HTREEITEM hItem, BOOL fCheck = TRUE);
  HTREEITEM GetRootItem() const;
  // Returns the first child; GetNextSiblingItem then steps through the rest until it returns NULL.
  // When deleting during such a walk, fetch the next sibling before deleting the current item.
  HTREEITEM GetChildItem(HTREEITEM hItem) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetParentItem(HTREEITEM hItem) const;
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
  // There is no scroll position to take into account: the first visible item is the root item, and
  // EnsureVisible has nothing to move.
  HTREEITEM GetFirstVisibleItem() const { return GetRootItem(); }
  HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const;
  BOOL ItemHasChildren(HTREEITEM hItem) const;
  HTREEITEM GetSelectedItem() const;
  BOOL SelectItem(HTREEITEM hItem);
  BOOL Select(HTREEITEM hItem, UINT nCode);
  BOOL Expand(HTREEITEM hItem, UINT nCode);
  BOOL EnsureVisible(HTREEITEM) { return TRUE; }
  BOOL SortChildren(HTREEITEM hItem);
  BOOL SortChildrenCB(LPTVSORTCB pSort);
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  CImageList* GetImageList(UINT nImageList) const;
  HTREEITEM HitTest(CPoint pt, UINT* pFlags = NULL) const;
  HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const;
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;
  UINT GetIndent() const { return 19; }
  void SetIndent(UINT) {}
  // Labels cannot be edited in place in the tree, unlike in the list view, so callers must be
  // ready for NULL.
  CEdit* EditLabel(HTREEITEM) { return NULL; }
  CEdit* GetEditControl() const { return NULL; }
};

class CDateTimeCtrl : public CWnd {
  DECLARE_DYNAMIC(CDateTimeCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL SetTime(const COleDateTime& timeNew);
  BOOL SetTime(const CTime* pTimeNew);
  // SetTime() without an argument selects this overload and means "no date". A bare NULL argument
  // fits both pointer overloads equally well and needs a cast to compile.
  BOOL SetTime(LPSYSTEMTIME pTimeNew = NULL);
  BOOL GetTime(COleDateTime& timeDest) const;
  // The result is a GDT_ code, not a BOOL: GDT_VALID is 0 and GDT_NONE is 1. Compare it with the
  // constant, because a plain truth test reads the opposite of the COleDateTime overload.
  DWORD GetTime(CTime& timeDest) const;
  DWORD GetTime(LPSYSTEMTIME pTimeDest) const;
  BOOL SetFormat(LPCSTR pstrFormat);
  BOOL SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange);
  DWORD GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const;
  BOOL SetRange(const CTime* pMinRange, const CTime* pMaxRange);
  COLORREF SetMonthCalColor(int, COLORREF c) { return c; }
  CFont* GetMonthCalFont() const { return NULL; }
  void SetMonthCalFont(HFONT, BOOL = TRUE) {}
};

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetPos() const;
  int SetPos(int nPos);
  int GetPos32(LPBOOL lpbError = NULL) const;
  int SetPos32(int nPos) { return SetPos(nPos); }
  void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
  void SetRange32(int nLower, int nUpper);
  // Packs both limits into 16 bits each, upper limit in the low word and lower in the high word,
  // so 0 to 100 reads as 0x00000064. Use GetRange32 for limits that do not fit a short.
  DWORD GetRange() const;
  void GetRange(int& lower, int& upper) const;
  void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
  CWnd* SetBuddy(CWnd* pWndBuddy);
  CWnd* GetBuddy() const;
  int SetBase(int nBase);
  UINT GetBase() const;
  BOOL SetAccel(int, UDACCEL*) { return TRUE; }
};

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
  void SetRange32(int nLower, int nUpper);
  void GetRange(int& nLower, int& nUpper);
  int GetPos();
  int SetPos(int nPos);
  int OffsetPos(int nPos);
  int SetStep(int nStep);
  // Moves by the increment given to SetStep, whereas OffsetPos takes its distance with the call.
  int StepIt();
  // Returns the colour passed in, not the previous one, so the result cannot be used to restore an
  // earlier colour.
  COLORREF SetBarColor(COLORREF c) { return c; }
  COLORREF SetBkColor(COLORREF c) { return c; }
};

class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetLineSize() const;
  int SetLineSize(int nSize);
  int GetPageSize() const;
  int SetPageSize(int nSize);
  int GetRangeMax() const;
  int GetRangeMin() const;
  void GetRange(int& nMin, int& nMax) const;
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
  int GetPos() const;
  void SetPos(int nPos);
  UINT GetNumTics() const;
  BOOL SetTic(int nTic);
  void SetTicFreq(int nFreq);
  void ClearTics(BOOL bRedraw = FALSE);
  // Gives the tick's logical position within the range; GetTicPos gives its place in client
  // pixels. The two are not interchangeable.
  int GetTic(int nTic) const;
  int GetTicPos(int nTic) const;
  // For a client width of 200 the channel runs from x = 8 to 192, a length of 184.
  void GetChannelRect(LPRECT lprc) const;
  void GetThumbRect(LPRECT lprc) const;
  void SetSelection(int, int) {}
  void ClearSel(BOOL = FALSE) {}
  CWnd* SetBuddy(CWnd*, BOOL = TRUE) { return NULL; }
};

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)
 public:
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = NULL, UINT_PTR nIDTool = 0);
  // AddTool(pWnd) resolves to this overload, as the other needs a text id, and so makes a callback
  // tool covering the whole window. To register several areas of one window, give each a rectangle
  // and its own nonzero nIDTool.
  BOOL AddTool(CWnd* pWnd, LPCSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = NULL, UINT_PTR nIDTool = 0);
  // A tool is identified by the pair of window and nIDTool, so pass the same pair that was used in
  // AddTool; the text and rectangle calls look it up the same way.
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  BOOL GetToolInfo(TOOLINFO* lpToolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  void SetToolInfo(LPTOOLINFO lpToolInfo);
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
  int GetToolCount() const;
  void Activate(BOOL bActivate);
  // The owner has to pass its mouse messages here, usually from PreTranslateMessage; without them
  // the control never learns that the mouse rests on a tool.
  void RelayEvent(LPMSG lpMsg);
  int SetMaxTipWidth(int iWidth);
  void SetDelayTime(UINT) {}
  void SetDelayTime(DWORD, int) {}
  void SetTipBkColor(COLORREF) {}
  void SetTipTextColor(COLORREF) {}
  void Pop() {}
  void Update() {}
  BOOL AddTool(TOOLINFO* pToolInfo);
};

class CToolBarCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolBarCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetButtonCount() const;
  BOOL GetButton(int nIndex, LPTBBUTTON lpButton) const;
  BOOL AddButtons(int nNumButtons, LPTBBUTTON lpButtons);
  BOOL InsertButton(int nIndex, LPTBBUTTON lpButton);
  BOOL DeleteButton(int nIndex);
  // Bridges the two ways of naming a button: GetButton, InsertButton, DeleteButton and GetItemRect
  // take a position, while the state calls take a command id. Positions change when buttons are
  // inserted or deleted, so look them up again.
  int CommandToIndex(UINT nID) const;
  BOOL EnableButton(int nID, BOOL bEnable = TRUE);
  BOOL CheckButton(int nID, BOOL bCheck = TRUE);
  BOOL HideButton(int nID, BOOL bHide = TRUE);
  BOOL PressButton(int nID, BOOL bPress = TRUE);
  BOOL IsButtonEnabled(int nID) const;
  BOOL IsButtonChecked(int nID) const;
  BOOL IsButtonHidden(int nID) const;
  int GetState(int nID) const;
  // Replaces the whole set of TBSTATE_ bits, so to change one bit start from GetState;
  // EnableButton, CheckButton and the like change a single one.
  BOOL SetState(int nID, UINT nState);
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
  DWORD GetExtendedStyle() const;
  DWORD SetExtendedStyle(DWORD dwExStyle);
  CToolTipCtrl* GetToolTips() const { return NULL; }
  void SetToolTips(CToolTipCtrl*) {}
  // Hands back the list just passed in rather than the previous one, and keeps no reference to it.
  CImageList* SetImageList(CImageList* p) { return p; }
  BOOL SetButtonSize(CSize) { return TRUE; }
  BOOL SetBitmapSize(CSize) { return TRUE; }
  void AutoSize() {}
};

class CStatusBarCtrl : public CWnd {
  DECLARE_DYNAMIC(CStatusBarCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL SetText(LPCSTR lpszText, int nPane, int nType);
  CString GetText(int nPane, int* pType = NULL) const;
  // Despite the parameter's name, each entry is a pane's right edge in client coordinates, and -1
  // extends it to the window's border. With {100, 160, -1}, pane 1 covers x from 100 to 160 and
  // pane 2 takes the rest.
  BOOL SetParts(int nParts, int* pWidths);
  int GetParts(int nParts, int* pParts) const;
  BOOL GetRect(int nPane, LPRECT lpRect) const;
  void SetMinHeight(int) {}
  BOOL SetSimple(BOOL = TRUE) { return TRUE; }
};

// The direction comes from pDX->m_bSaveAndValidate: TRUE copies from the control into value, FALSE
// from value into the control.
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, COleDateTime& value);
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value);
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CString& value);
// Call it directly after the DDX call for the same control, because a failed check returns the
// focus to the control that was exchanged last.
void DDV_MinMaxDateTime(CDataExchange* pDX, COleDateTime& refValue, const COleDateTime* refMinRange,
                        const COleDateTime* refMaxRange);
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
// The parameters are unsigned, so an int position of -1 from DDX_Slider would arrive as
// 4294967295.
void DDV_MinMaxSlider(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
