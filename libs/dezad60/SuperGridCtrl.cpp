// Tree grid and its in-place list.
#include "dezad60.h"

// ---- CItemInfo ----

CItemInfo::CItemInfo() : m_defaultType(edit), m_nImage(-1), m_lParam(0) {}

// The choice lists belong to this object; SetListData and CopyFrom duplicate lists instead of
// sharing them, so each is deleted once.
CItemInfo::~CItemInfo() {
  for (auto& kv : m_lists) delete kv.second;
}

// Texts and images are parallel arrays and must grow together.
void CItemInfo::AddSubItemText(const CString& text, int image) {
  m_subItems.push_back(text);
  m_subImages.push_back(image);
}

void CItemInfo::SetSubItemText(int index, const CString& text, int image) {
  if (index < 0) return;
  // Setting index 3 when only one sub-item exists creates 1 and 2 as well, with empty text and
  // image -1.
  if (index >= (int)m_subItems.size()) {
    m_subItems.resize(index + 1);
    m_subImages.resize(index + 1, -1);
  }
  m_subItems[index] = text;
  // An image of -1 means no change, so a text edit keeps the icon already set.
  if (image != -1) m_subImages[index] = image;
}

CString CItemInfo::GetSubItem(int index) const {
  if (index < 0 || index >= (int)m_subItems.size()) return CString();
  return m_subItems[index];
}

int CItemInfo::GetSubItemImage(int index) const {
  if (index < 0 || index >= (int)m_subImages.size()) return -1;
  return m_subImages[index];
}

// A negative column sets the type for those columns that have none of their own; GetControlType
// falls back to it.
void CItemInfo::SetControlType(CONTROLTYPE type, int column) {
  if (column < 0)
    m_defaultType = type;
  else
    m_controlTypes[column] = type;
}

int CItemInfo::GetControlType(int column) const {
  auto it = m_controlTypes.find(column);
  return it != m_controlTypes.end() ? it->second : m_defaultType;
}

// Copies the strings, so the caller keeps its list. Null choices still leave an empty list
// registered, and GetListData then reports TRUE for that column.
void CItemInfo::SetListData(int column, const CStringList* choices) {
  CStringList*& mine = m_lists[column];
  if (!mine) mine = new CStringList;
  mine->RemoveAll();
  if (!choices) return;
  for (POSITION pos = choices->GetHeadPosition(); pos;) mine->AddTail(choices->GetNext(pos));
}

// The list handed out still belongs to this object: callers must not delete it, and CopyFrom or
// the destructor ends its life.
BOOL CItemInfo::GetListData(int column, CStringList*& choices) {
  auto it = m_lists.find(column);
  choices = it != m_lists.end() ? it->second : nullptr;
  return choices != nullptr;
}

void CItemInfo::CopyFrom(const CItemInfo& o) {
  m_strText = o.m_strText;
  m_subItems = o.m_subItems;
  m_subImages = o.m_subImages;
  m_controlTypes = o.m_controlTypes;
  m_defaultType = o.m_defaultType;
  // The old lists are freed before the map is cleared, as the map holds the only pointers to them.
  // SetListData then builds separate copies.
  for (auto& kv : m_lists) delete kv.second;
  m_lists.clear();
  for (const auto& kv : o.m_lists) SetListData(kv.first, kv.second);
  m_nImage = o.m_nImage;
  // Copied as a plain value; if it holds a pointer, both objects refer to the same thing.
  m_lParam = o.m_lParam;
}

// ---- CSuperGridCtrl ----

IMPLEMENT_DYNAMIC(CSuperGridCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CSuperGridCtrl, CListCtrl)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_NOTIFY_REFLECT_EX(LVN_ENDLABELEDIT, OnEndLabelEdit)
END_MESSAGE_MAP()

CSuperGridCtrl::CSuperGridCtrl() : m_nCurSubItem(0), m_nSelected(-1), m_pSubItemImages(nullptr) {}

CSuperGridCtrl::~CSuperGridCtrl() {
  for (CTreeItem* root : m_roots) FreeItem(root);
}

// Frees the children first, then the node's data and the node. It unlinks nothing, so the caller
// must take the node out of its parent's list or m_rows itself.
void CSuperGridCtrl::FreeItem(CTreeItem* pItem) {
  for (CTreeItem* child : pItem->m_children) FreeItem(child);
  delete pItem->m_pData;
  delete pItem;
}

// Depth first, parent before children. A collapsed node hides its whole subtree, but the nodes
// below keep their own flags and look the same when it opens again.
void CSuperGridCtrl::AddVisible(CTreeItem* pItem) {
  m_rows.push_back(pItem);
  if (!pItem->m_bCollapsed)
    for (CTreeItem* child : pItem->m_children) AddVisible(child);
}

// Recomputes the visible rows and refills the list.
void CSuperGridCtrl::Rebuild() {
  // The selection is remembered as a node because row numbers change. DeleteItemEx calls this
  // after freeing nodes, so the pointer may only be compared, not followed.
  CTreeItem* selected = GetTreeItem(GetSelectedItem());
  m_rows.clear();
  for (CTreeItem* root : m_roots) AddVisible(root);
  // A selected node that is now hidden or deleted is not found, which leaves nothing selected.
  m_nSelected = selected ? NodeToIndex(selected) : -1;
  if (!GetSafeHwnd()) return;
  CListCtrl::DeleteAllItems();
  // Row i of the list must show m_rows[i]; hit tests, selection and edits all convert between the
  // two by index.
  for (int i = 0; i < (int)m_rows.size(); ++i) ShowRow(i);
  if (m_nSelected >= 0) CListCtrl::SetItemState(m_nSelected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CSuperGridCtrl::ShowRow(int index) {
  CTreeItem* item = m_rows[index];
  CItemInfo* info = item->m_pData;
  CListCtrl::InsertItem(index, info ? (LPCSTR)info->GetItemText() : "");
  if (!info) return;
  // Column 0 holds the item's own text, so sub-item k appears in column k + 1.
  for (int k = 0; k < info->GetItemCount(); ++k)
    CListCtrl::SetItemText(index, k + 1, info->GetSubItem(k));
}

// The tree takes ownership of lpInfo and deletes it with the node. Null is refused and creates
// nothing.
CSuperGridCtrl::CTreeItem* CSuperGridCtrl::InsertRootItem(CItemInfo* lpInfo) {
  if (!lpInfo) return nullptr;
  CTreeItem* item = new CTreeItem;
  item->m_pData = lpInfo;
  m_roots.push_back(item);
  Rebuild();
  return item;
}

// The new node goes after its siblings and, as with a root, owns lpInfo.
CSuperGridCtrl::CTreeItem* CSuperGridCtrl::InsertItem(CTreeItem* pParent, CItemInfo* lpInfo, BOOL) {
  if (!pParent || !lpInfo) return nullptr;
  CTreeItem* item = new CTreeItem;
  item->m_pData = lpInfo;
  item->m_pParent = pParent;
  item->m_nIndent = pParent->m_nIndent + 1;
  pParent->m_children.push_back(item);
  // Rows need recomputing only if the new node can be seen. Under a hidden or collapsed parent it
  // appears with a later Rebuild.
  if (!pParent->m_bCollapsed && NodeToIndex(pParent) >= 0) Rebuild();
  return item;
}

// Unlike DeleteItemEx, this does not ask OnDeleteItem, so no node can be held back.
void CSuperGridCtrl::DeleteAll() {
  for (CTreeItem* root : m_roots) FreeItem(root);
  m_roots.clear();
  m_rows.clear();
  m_nSelected = -1;
  if (GetSafeHwnd()) CListCtrl::DeleteAllItems();
}

BOOL CSuperGridCtrl::DeleteItemEx(CTreeItem* pItem, int nItem) {
  if (!pItem) return FALSE;
  if (!OnDeleteItem(pItem, nItem)) return FALSE;
  // A reference, so the erase below changes the real list; a root has no parent and sits in
  // m_roots.
  std::vector<CTreeItem*>& siblings = pItem->m_pParent ? pItem->m_pParent->m_children : m_roots;
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i] == pItem) {
      siblings.erase(siblings.begin() + i);
      break;
    }
  }
  // Freed only after being unlinked, because Rebuild walks the tree from m_roots and must not
  // reach it. Its whole subtree goes with it.
  FreeItem(pItem);
  Rebuild();
  return TRUE;
}

void CSuperGridCtrl::UpdateData(CTreeItem* pItem, CItemInfo* lpInfo) {
  // Passing the data the node already has must stop here, or it would be deleted and then stored
  // again.
  if (!pItem || !lpInfo || pItem->m_pData == lpInfo) return;
  delete pItem->m_pData;
  pItem->m_pData = lpInfo;
  InvalidateItem(pItem);
}

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::GetRootItem(int index) const {
  return index >= 0 && index < (int)m_roots.size() ? m_roots[index] : nullptr;
}

int CSuperGridCtrl::NumChildren(const CTreeItem* pItem) const {
  return pItem ? (int)pItem->m_children.size() : 0;
}

// The POSITION is really a child number counted from 1, since 0 would equal the null that marks
// the end. It has meaning only for GetNextChild.
POSITION CSuperGridCtrl::GetHeadPosition(CTreeItem* pItem) const {
  return NumChildren(pItem) > 0 ? (POSITION)(uintptr_t)1 : nullptr;
}

// With three children, pos goes 1, 2, 3 and then null, the last child being returned as pos turns
// null. Since it is a number, removing a child during the walk shifts the ones after it.
CSuperGridCtrl::CTreeItem* CSuperGridCtrl::GetNextChild(CTreeItem* pItem, POSITION& pos) const {
  size_t i = (size_t)(uintptr_t)pos;
  if (!pItem || i == 0 || i > pItem->m_children.size()) {
    pos = nullptr;
    return nullptr;
  }
  CTreeItem* child = pItem->m_children[i - 1];
  pos = i < pItem->m_children.size() ? (POSITION)(uintptr_t)(i + 1) : nullptr;
  return child;
}

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::GetTreeItem(int index) const {
  return index >= 0 && index < (int)m_rows.size() ? m_rows[index] : nullptr;
}

// Gives -1 for a node under a collapsed parent as well as for one not in the tree. The search is
// linear in the number of visible rows.
int CSuperGridCtrl::NodeToIndex(const CTreeItem* pItem) const {
  for (int i = 0; i < (int)m_rows.size(); ++i)
    if (m_rows[i] == pItem) return i;
  return -1;
}

// Once the window exists the list control decides, as the user can change the selection there;
// m_nSelected answers only without a window.
int CSuperGridCtrl::GetSelectedItem() const {
  if (GetSafeHwnd()) {
    int sel = CListCtrl::GetNextItem(-1, LVNI_SELECTED);
    if (sel >= 0 && sel < (int)m_rows.size()) return sel;
    return -1;
  }
  return m_nSelected >= 0 && m_nSelected < (int)m_rows.size() ? m_nSelected : -1;
}

void CSuperGridCtrl::SetSelectedItem(int index) {
  m_nSelected = index >= 0 && index < (int)m_rows.size() ? index : -1;
  if (!GetSafeHwnd()) return;
  // The old row is deselected explicitly, since a list that allows several selections would
  // otherwise keep both.
  int old = CListCtrl::GetNextItem(-1, LVNI_SELECTED);
  if (old >= 0) CListCtrl::SetItemState(old, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (m_nSelected >= 0)
    CListCtrl::SetItemState(m_nSelected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// A hidden node has index -1, so selecting it clears the selection; expand its parents first.
void CSuperGridCtrl::SelectNode(CTreeItem* pItem) { SetSelectedItem(NodeToIndex(pItem)); }

void CSuperGridCtrl::Expand(CTreeItem* pItem, int index) {
  if (!pItem || !pItem->m_bCollapsed) return;
  // The index stays right after Rebuild, because expanding adds rows only below the node itself.
  if (index < 0) index = NodeToIndex(pItem);
  if (!OnItemExpanding(pItem, index)) return;
  pItem->m_bCollapsed = FALSE;
  Rebuild();
  OnItemExpanded(pItem, index);
}

void CSuperGridCtrl::Collapse(CTreeItem* pItem) {
  if (!pItem || pItem->m_bCollapsed) return;
  // The hook can veto, and it runs before the flag changes, so a refusal leaves the tree as it
  // was.
  if (!OnCollapsing(pItem)) return;
  pItem->m_bCollapsed = TRUE;
  Rebuild();
  OnItemCollapsed(pItem);
}

// Walks the tree with its own stack, skips the expand hooks and rebuilds once at the end. The
// visiting order is of no matter, as only flags are set.
void CSuperGridCtrl::ExpandAll() {
  std::vector<CTreeItem*> stack(m_roots.begin(), m_roots.end());
  while (!stack.empty()) {
    CTreeItem* item = stack.back();
    stack.pop_back();
    if (!item->m_children.empty()) item->m_bCollapsed = FALSE;
    stack.insert(stack.end(), item->m_children.begin(), item->m_children.end());
  }
  Rebuild();
}

// Rewrites the texts of an existing row without a Rebuild, so selection and row numbers stay.
// Hidden nodes are skipped; their data shows when they next appear.
void CSuperGridCtrl::InvalidateItem(CTreeItem* pItem) {
  int index = NodeToIndex(pItem);
  if (index < 0 || !GetSafeHwnd()) return;
  CItemInfo* info = pItem->m_pData;
  CListCtrl::SetItemText(index, 0, info ? (LPCSTR)info->GetItemText() : "");
  if (info)
    for (int k = 0; k < info->GetItemCount(); ++k)
      CListCtrl::SetItemText(index, k + 1, info->GetSubItem(k));
}

void CSuperGridCtrl::InvalidateItemRect(int index) { InvalidateItem(GetTreeItem(index)); }

CString CSuperGridCtrl::GetCellText(int index, int column) const {
  CTreeItem* item = GetTreeItem(index);
  if (!item || !item->m_pData) return CString();
  return column == 0 ? item->m_pData->GetItemText() : item->m_pData->GetSubItem(column - 1);
}

// Label edits, the combo and direct calls all come through here, so every such change reaches
// OnUpdateListViewItem in the form of a list item.
BOOL CSuperGridCtrl::EditCell(int index, int column, LPCSTR text) {
  CTreeItem* item = GetTreeItem(index);
  if (!item || column < 0) return FALSE;
  CString buf = text ? text : "";
  LV_ITEM lvi;
  memset(&lvi, 0, sizeof lvi);
  lvi.mask = LVIF_TEXT;
  lvi.iItem = index;
  lvi.iSubItem = column;
  // pszText needs a writable pointer; it is valid until ReleaseBuffer, which must therefore follow
  // the call that uses it.
  lvi.pszText = buf.GetBuffer(buf.GetLength() + 1);
  lvi.cchTextMax = buf.GetLength() + 1;
  m_nCurSubItem = column;
  BOOL ok = OnUpdateListViewItem(item, &lvi);
  buf.ReleaseBuffer();
  return ok;
}

// The copy belongs to the caller until it is given to a node, for instance through InsertItem or
// UpdateData.
CItemInfo* CSuperGridCtrl::CopyData(CItemInfo* lpSrc) {
  if (!lpSrc) return nullptr;
  CItemInfo* copy = new CItemInfo;
  copy->CopyFrom(*lpSrc);
  return copy;
}

// An image set on the data wins. Otherwise a node without children gives 2, a collapsed parent 1
// and an expanded one 0.
int CSuperGridCtrl::GetIcon(const CTreeItem* pItem) {
  if (!pItem) return 0;
  if (pItem->m_pData && pItem->m_pData->GetImage() != -1) return pItem->m_pData->GetImage();
  if (pItem->m_children.empty()) return 2;
  return pItem->m_bCollapsed ? 1 : 0;
}

COLORREF CSuperGridCtrl::GetCellRGB() { return RGB(0, 0, 128); }

// Writes the node's data first, then the visible row if there is one, so both agree and a later
// Rebuild shows the same text. Sub-item 3 is stored at index 2.
BOOL CSuperGridCtrl::OnUpdateListViewItem(CTreeItem* lpItem, LV_ITEM* plvItem) {
  if (!lpItem || !plvItem || !lpItem->m_pData || !plvItem->pszText) return FALSE;
  CString text = plvItem->pszText;
  if (plvItem->iSubItem == 0)
    lpItem->m_pData->SetItemText(text);
  else
    lpItem->m_pData->SetSubItemText(plvItem->iSubItem - 1, text);
  int index = NodeToIndex(lpItem);
  if (index >= 0 && GetSafeHwnd()) CListCtrl::SetItemText(index, plvItem->iSubItem, text);
  return TRUE;
}

void CSuperGridCtrl::OnControlLButtonDown(UINT, CPoint, LVHITTESTINFO&) {}
CImageList* CSuperGridCtrl::CreateDragImageEx(int) { return nullptr; }
// FALSE from OnItemExpanding, OnCollapsing or OnDeleteItem stops the action; the results of
// OnItemExpanded and OnItemCollapsed are not looked at.
BOOL CSuperGridCtrl::OnItemExpanding(CTreeItem*, int) { return TRUE; }
BOOL CSuperGridCtrl::OnItemExpanded(CTreeItem*, int) { return TRUE; }
BOOL CSuperGridCtrl::OnCollapsing(CTreeItem*) { return TRUE; }
BOOL CSuperGridCtrl::OnItemCollapsed(CTreeItem*) { return TRUE; }
BOOL CSuperGridCtrl::OnDeleteItem(CTreeItem*, int) { return TRUE; }
BOOL CSuperGridCtrl::OnVkReturn() { return FALSE; }
BOOL CSuperGridCtrl::OnItemLButtonDown(LVHITTESTINFO&) { return TRUE; }

void CSuperGridCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  LVHITTESTINFO ht;
  memset(&ht, 0, sizeof ht);
  ht.pt = point;
  if (SubItemHitTest(&ht) >= 0) {
    // Remembered because OnEndLabelEdit takes the column from here when it stores the edited text.
    m_nCurSubItem = ht.iSubItem;
    // FALSE swallows the click: the list never sees it, so it neither selects the row nor starts a
    // label edit.
    if (!OnItemLButtonDown(ht)) return;
    OnControlLButtonDown(nFlags, point, ht);
  }
  CListCtrl::OnLButtonDown(nFlags, point);
}

BOOL CSuperGridCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  NMLVDISPINFO* di = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  *pResult = FALSE;  // the cell is updated here, not by the list
  // A cancelled label edit arrives with null text and changes nothing.
  if (di->item.pszText) EditCell(di->item.iItem, m_nCurSubItem, di->item.pszText);
  // TRUE marks the reflected notification as handled, so it is not passed on to the parent.
  return TRUE;
}

// A double click on a row toggles its children.
void CSuperGridCtrl::OnLButtonDblClk(UINT, CPoint) {
  // Relies on the selection made by the first click of the pair, not on the mouse position.
  CTreeItem* item = GetTreeItem(GetSelectedItem());
  if (!item || item->m_children.empty()) return;
  if (item->m_bCollapsed)
    Expand(item, NodeToIndex(item));
  else
    Collapse(item);
}

// ---- CComboInListView ----

IMPLEMENT_DYNAMIC(CComboInListView, CComboBox)

BEGIN_MESSAGE_MAP(CComboInListView, CComboBox)
  ON_WM_KILLFOCUS()
  ON_CONTROL_REFLECT(CBN_SELENDOK, OnSelEndOk)
END_MESSAGE_MAP()

CComboInListView::CComboInListView(int iItem, int iSubItem, CStringList* plstItems)
    : m_iItem(iItem), m_iSubItem(iSubItem), m_bEnded(FALSE) {
  // Copied, so the caller's list may change or go away while the combo is open.
  if (plstItems)
    for (POSITION pos = plstItems->GetHeadPosition(); pos;) m_choices.AddTail(plstItems->GetNext(pos));
}

BOOL CComboInListView::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CComboBox::Create(dwStyle, rect, pParentWnd, nID)) return FALSE;
  // Strings can be added only once the window exists, which is why the constructor just stores
  // them.
  for (POSITION pos = m_choices.GetHeadPosition(); pos;) AddString(m_choices.GetNext(pos));
  return TRUE;
}

// Stores the chosen text in the grid unless cancelled, then closes. The parent must be a
// CSuperGridCtrl for the text to go anywhere; the combo closes in either case.
void CComboInListView::EndEdit(BOOL cancel) {
  if (m_bEnded) return;
  // Set before anything else, since a pick and the loss of focus can both end one edit and only
  // the first may store text.
  m_bEnded = TRUE;
  CSuperGridCtrl* grid = dynamic_cast<CSuperGridCtrl*>(GetParent());
  if (!cancel && grid) {
    CString text;
    // -1 means no list entry is selected, for example after typing in the edit part, so the window
    // text is used.
    int sel = GetCurSel();
    if (sel >= 0)
      GetLBText(sel, text);
    else
      GetWindowText(text);
    grid->EditCell(m_iItem, m_iSubItem, text);
  }
  // Closed through the pump, after the current message is done with this object.
  PostMessage(WM_CLOSE);
}

// The object deletes itself with its window, so it must be created with new and its pointer not
// used after closing.
void CComboInListView::PostNcDestroy() { delete this; }

void CComboInListView::OnKillFocus(CWnd* pNewWnd) {
  CComboBox::OnKillFocus(pNewWnd);
  // Losing the focus keeps the choice, as picking an entry does.
  EndEdit(FALSE);
}

void CComboInListView::OnSelEndOk() { EndEdit(FALSE); }
