// Common controls: list view and header, tree view, date and time picker,
// up-down, progress bar, trackbar, tool tips, tool bar and status bar controls.
#include "WndImpl.h"

#include "afxcmn.h"
#include "headless.h"

#include <algorithm>
#include <cstring>

namespace kdui {

namespace {
const int kHeader = 17;
const int kRow = 16;

int HeaderHeight(const WndState* w) { return (w->style & LVS_NOCOLUMNHEADER) ? 0 : kHeader; }

std::string RowText(const LvRow& r, int sub) { return sub >= 0 && sub < (int)r.texts.size() ? r.texts[sub] : ""; }

bool SetRowState(HWND h, int i, UINT state, UINT mask) {
  WndState* w = Find(h);
  if (!w || i < 0 || i >= (int)w->rows.size()) return false;
  UINT old = w->rows[i].state;
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  w->rows[i].state = now;
  NotifyListItemChanged(h, i, old, now);
  return true;
}

TreeNode* Node(HTREEITEM h) { return reinterpret_cast<TreeNode*>(h); }
HTREEITEM Handle(TreeNode* n) { return reinterpret_cast<HTREEITEM>(n); }

bool OwnsNode(const WndState* w, TreeNode* n) {
  if (!w || !n) return false;
  for (auto& p : w->nodes)
    if (p.get() == n) return true;
  return false;
}

void VisibleNodes(const std::vector<TreeNode*>& level, std::vector<TreeNode*>& out) {
  for (TreeNode* n : level) {
    out.push_back(n);
    if (n->state & TVIS_EXPANDED) VisibleNodes(n->children, out);
  }
}

bool SelectNode(HWND h, TreeNode* n, UINT action) {
  WndState* w = Find(h);
  if (!w) return false;
  if (w->treeSel == n) return true;
  NMTREEVIEW nm{};
  nm.hdr.code = TVN_SELCHANGING;
  nm.action = action;
  nm.itemOld.hItem = Handle(w->treeSel);
  nm.itemOld.lParam = w->treeSel ? w->treeSel->data : 0;
  nm.itemNew.hItem = Handle(n);
  nm.itemNew.lParam = n ? n->data : 0;
  if (NotifyParent(h, &nm.hdr)) return false;
  if (!(w = Find(h))) return false;
  if (w->treeSel) w->treeSel->state &= ~TVIS_SELECTED;
  w->treeSel = n;
  if (n) n->state |= TVIS_SELECTED;
  nm.hdr.code = TVN_SELCHANGED;
  NotifyParent(h, &nm.hdr);
  return true;
}

// Date and time picker text in the control's format.
std::string Two(int v) {
  char b[8];
  snprintf(b, sizeof b, "%02d", v);
  return b;
}
std::string FormatDateTime(double dt, const std::string& fmt) {
  COleDateTime t(dt);
  std::string out;
  for (size_t i = 0; i < fmt.size();) {
    char c = fmt[i];
    if (c == '\'') {
      size_t j = fmt.find('\'', i + 1);
      if (j == std::string::npos) j = fmt.size();
      out += fmt.substr(i + 1, j - i - 1);
      i = j + 1;
      continue;
    }
    size_t n = 1;
    while (i + n < fmt.size() && fmt[i + n] == c) ++n;
    switch (c) {
      case 'y': out += n >= 4 ? std::to_string(t.GetYear()) : Two(t.GetYear() % 100); break;
      case 'M': out += n >= 2 ? Two(t.GetMonth()) : std::to_string(t.GetMonth()); break;
      case 'd': out += n >= 2 ? Two(t.GetDay()) : std::to_string(t.GetDay()); break;
      case 'H': out += n >= 2 ? Two(t.GetHour()) : std::to_string(t.GetHour()); break;
      case 'h': {
        int hh = t.GetHour() % 12;
        if (hh == 0) hh = 12;
        out += n >= 2 ? Two(hh) : std::to_string(hh);
        break;
      }
      case 'm': out += n >= 2 ? Two(t.GetMinute()) : std::to_string(t.GetMinute()); break;
      case 's': out += n >= 2 ? Two(t.GetSecond()) : std::to_string(t.GetSecond()); break;
      case 't': out += t.GetHour() < 12 ? (n >= 2 ? "AM" : "A") : (n >= 2 ? "PM" : "P"); break;
      default: out += std::string(n, c); break;
    }
    i += n;
  }
  return out;
}
std::string DefaultDtFormat(DWORD style) {
  if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return "H:mm:ss";
  if (style & DTS_LONGDATEFORMAT) return "yyyy'年'M'月'd'日'";
  return "yyyy-M-d";
}
void RefreshDtText(WndState* w) {
  w->text = w->dtNone ? "" : FormatDateTime(w->dt, w->dtFormat.empty() ? DefaultDtFormat(w->style) : w->dtFormat);
}

void EndLabelEdit(HWND list, bool commit) {
  WndState* w = Find(list);
  if (!w || !w->labelEdit) return;
  HWND edit = w->labelEdit;
  int item = w->labelEditItem;
  w->labelEdit = NULL;
  w->labelEditItem = -1;
  WndState* e = Find(edit);
  std::string text = e ? e->text : "";
  NMLVDISPINFO di{};
  di.hdr.code = LVN_ENDLABELEDIT;
  di.item.mask = LVIF_TEXT;
  di.item.iItem = item;
  di.item.pszText = commit ? &text[0] : NULL;
  di.item.cchTextMax = (int)text.size();
  LRESULT r = NotifyParent(list, &di.hdr);
  if (commit && r && (w = Find(list)) && item >= 0 && item < (int)w->rows.size()) {
    if (w->rows[item].texts.empty()) w->rows[item].texts.resize(1);
    w->rows[item].texts[0] = text;
  }
  if (Find(edit)) ::DestroyWindow(edit);
}

}  // namespace

// The initial state the controls give themselves when created.
void InitControlState(WndState* w) {
  if (IsClass(w, UPDOWN_CLASS)) {
    w->rangeMin = 100;   // the up-down control's own default range runs from 100 down to 0
    w->rangeMax = 0;
    w->pos = 0;
  } else if (IsClass(w, DATETIMEPICK_CLASS)) {
    w->dt = (DATE)COleDateTime::GetCurrentTime();
    RefreshDtText(w);
  }
}

void NotifyListItemChanged(HWND h, int item, UINT oldState, UINT newState) {
  WndState* w = Find(h);
  if (!w) return;
  NMLISTVIEW nm{};
  nm.hdr.code = LVN_ITEMCHANGED;
  nm.iItem = item;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = LVIF_STATE;
  nm.lParam = (item >= 0 && item < (int)w->rows.size()) ? w->rows[item].data : 0;
  NotifyParent(h, &nm.hdr);
}

// The edit control of an in-place label edit ends on Enter, Escape or losing the focus.
bool LabelEditHook(HWND h, UINT msg, WPARAM wParam, LRESULT& r) {
  WndState* e = Find(h);
  WndState* list = e ? Find(e->parent) : nullptr;
  if (!list || list->labelEdit != h) return false;
  if (msg == WM_GETDLGCODE) {
    r = DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    return true;
  }
  if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    EndLabelEdit(e->parent, wParam == VK_RETURN);
    r = 0;
    return true;
  }
  if (msg == WM_KILLFOCUS) {
    EndLabelEdit(e->parent, true);
    r = 0;
    return true;
  }
  return false;
}

int ListHitTest(HWND h, POINT pt, int* sub, UINT* flags) {
  WndState* w = Find(h);
  if (sub) *sub = -1;
  if (flags) *flags = LVHT_NOWHERE;
  if (!w) return -1;
  int y = pt.y - HeaderHeight(w);
  if (y < 0 || pt.x < 0 || pt.x >= w->rect.Width() || pt.y >= w->rect.Height()) return -1;
  int row = w->lvTop + y / kRow;
  if (row >= (int)w->rows.size()) return -1;
  int x = -w->lvScrollX, col = -1;
  for (int c = 0; c < (int)w->columns.size(); ++c) {
    if (pt.x >= x && pt.x < x + w->columns[c].width) {
      col = c;
      break;
    }
    x += w->columns[c].width;
  }
  if (sub) *sub = col;
  if (flags) {
    *flags = col >= 0 ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
    if (col == 0 && (w->lvExStyle & LVS_EX_CHECKBOXES) && pt.x - x < 16) *flags = LVHT_ONITEMSTATEICON;
  }
  if (col < 0 && !(w->lvExStyle & LVS_EX_FULLROWSELECT)) return -1;
  return row;
}

TreeNode* TreeHit(HWND h, POINT pt) {
  WndState* w = Find(h);
  if (!w || pt.y < 0) return nullptr;
  std::vector<TreeNode*> vis;
  VisibleNodes(w->roots, vis);
  size_t i = (size_t)(pt.y / kRow);
  return i < vis.size() ? vis[i] : nullptr;
}

LRESULT CommonClassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  WndState* w = Find(h);
  handled = false;
  if (!w) return 0;
  POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
  if (IsClass(w, WC_LISTVIEW)) {
    switch (msg) {
      case WM_SETFOCUS:
      case WM_KILLFOCUS: {
        NMHDR nm{};
        nm.code = msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS;
        NotifyParent(h, &nm);
        handled = true;
        return 0;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        handled = true;
        if (w->style & WS_DISABLED) return 0;
        if (HeaderHeight(w) && pt.y < HeaderHeight(w) && msg == WM_LBUTTONDOWN) {
          int x = -w->lvScrollX;
          for (int c = 0; c < (int)w->columns.size(); ++c) {
            if (pt.x >= x && pt.x < x + w->columns[c].width) {
              NMLISTVIEW nm{};
              nm.hdr.code = LVN_COLUMNCLICK;
              nm.iItem = -1;
              nm.iSubItem = c;
              NotifyParent(h, &nm.hdr);
              break;
            }
            x += w->columns[c].width;
          }
          return 0;
        }
        ChangeFocus(h);
        int sub = -1;
        UINT flags = 0;
        int row = ListHitTest(h, pt, &sub, &flags);
        if (msg != WM_LBUTTONDBLCLK && row >= 0) {
          bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) && !(w->style & LVS_SINGLESEL);
          if (!ctrl)
            for (int i = 0; i < (int)Find(h)->rows.size(); ++i)
              if (i != row) SetRowState(h, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
          SetRowState(h, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
          // A click on a row makes it the selection mark, as the list view does.
          if (CListCtrl* list = dynamic_cast<CListCtrl*>(CWnd::FromHandlePermanent(h))) list->SetSelectionMark(row);
          if ((w = Find(h)) && flags == LVHT_ONITEMSTATEICON && msg == WM_LBUTTONDOWN) {
            UINT img = (w->rows[row].state & LVIS_STATEIMAGEMASK) >> 12;
            SetRowState(h, row, INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
          }
        }
        NMITEMACTIVATE nm{};
        nm.hdr.code = msg == WM_LBUTTONDOWN ? NM_CLICK : msg == WM_RBUTTONDOWN ? NM_RCLICK : NM_DBLCLK;
        nm.iItem = row;
        nm.iSubItem = sub;
        nm.ptAction = pt;
        NotifyParent(h, &nm.hdr);
        return 0;
      }
      case WM_KEYDOWN: {
        NMLVKEYDOWN nm{};
        nm.hdr.code = LVN_KEYDOWN;
        nm.wVKey = (WORD)wParam;
        NotifyParent(h, &nm.hdr);
        handled = true;
        return 0;
      }
      case WM_GETDLGCODE:
        handled = true;
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_HSCROLL:
      case WM_VSCROLL:
        handled = true;
        return 0;
    }
    return 0;
  }
  if (IsClass(w, WC_TREEVIEW)) {
    switch (msg) {
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        handled = true;
        if (w->style & WS_DISABLED) return 0;
        ChangeFocus(h);
        TreeNode* n = TreeHit(h, pt);
        if (n && msg == WM_LBUTTONDOWN) {
          SelectNode(h, n, TVC_BYMOUSE);
          if ((w = Find(h)) && (w->style & TVS_CHECKBOXES) && pt.x < 16) {
            UINT img = (n->state & TVIS_STATEIMAGEMASK) >> 12;
            n->state = (n->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2);
          }
        }
        if (n && msg == WM_LBUTTONDBLCLK && !n->children.empty()) {
          NMTREEVIEW nm{};
          nm.hdr.code = TVN_ITEMEXPANDING;
          nm.action = (n->state & TVIS_EXPANDED) ? TVE_COLLAPSE : TVE_EXPAND;
          nm.itemNew.hItem = Handle(n);
          nm.itemNew.lParam = n->data;
          if (!NotifyParent(h, &nm.hdr)) {
            n->state ^= TVIS_EXPANDED;
            nm.hdr.code = TVN_ITEMEXPANDED;
            NotifyParent(h, &nm.hdr);
          }
        }
        NMHDR nm{};
        nm.code = msg == WM_LBUTTONDOWN ? NM_CLICK : msg == WM_RBUTTONDOWN ? NM_RCLICK : NM_DBLCLK;
        NotifyParent(h, &nm);
        return 0;
      }
      case WM_SETFOCUS:
      case WM_KILLFOCUS: {
        NMHDR nm{};
        nm.code = msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS;
        NotifyParent(h, &nm);
        handled = true;
        return 0;
      }
      case WM_GETDLGCODE:
        handled = true;
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    return 0;
  }
  if (IsClass(w, TOOLBARCLASSNAME) && msg == WM_LBUTTONUP) {
    // A click at a button's place presses it.
    int x = 0;
    for (auto& b : w->buttons) {
      int bw = (b.style & TBSTYLE_SEP) ? 8 : 23;
      if (pt.x >= x && pt.x < x + bw && !(b.style & TBSTYLE_SEP) && (b.state & TBSTATE_ENABLED)) {
        HWND owner = w->owner ? w->owner : w->parent;
        ::SendMessage(owner, WM_COMMAND, MAKEWPARAM(b.id, BN_CLICKED), (LPARAM)h);
        break;
      }
      x += bw;
    }
    handled = true;
    return 0;
  }
  return 0;
}

}  // namespace kdui

using namespace kdui;

// ============================ Header ============================
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
static WndState* ListOfHeader(HWND header) {
  WndState* hw = Find(header);
  return hw ? Find(hw->parent) : nullptr;
}
int CHeaderCtrl::GetItemCount() const {
  WndState* l = ListOfHeader(m_hWnd);
  return l ? (int)l->columns.size() : -1;
}
BOOL CHeaderCtrl::GetItem(int nPos, HDITEM* p) const {
  WndState* l = ListOfHeader(m_hWnd);
  if (!l || nPos < 0 || nPos >= (int)l->columns.size()) return FALSE;
  const LvColumn& c = l->columns[nPos];
  if (p->mask & HDI_WIDTH) p->cxy = c.width;
  if (p->mask & HDI_FORMAT) p->fmt = c.fmt;
  if ((p->mask & HDI_TEXT) && p->pszText && p->cchTextMax > 0) {
    strncpy(p->pszText, c.text.c_str(), p->cchTextMax - 1);
    p->pszText[p->cchTextMax - 1] = 0;
  }
  if (p->mask & HDI_ORDER) p->iOrder = nPos;
  return TRUE;
}
BOOL CHeaderCtrl::SetItem(int nPos, HDITEM* p) {
  WndState* l = ListOfHeader(m_hWnd);
  if (!l || nPos < 0 || nPos >= (int)l->columns.size()) return FALSE;
  LvColumn& c = l->columns[nPos];
  if (p->mask & HDI_WIDTH) c.width = p->cxy;
  if (p->mask & HDI_FORMAT) c.fmt = p->fmt;
  if ((p->mask & HDI_TEXT) && p->pszText) c.text = p->pszText;
  return TRUE;
}
BOOL CHeaderCtrl::GetItemRect(int nIndex, LPRECT lpRect) const {
  WndState* l = ListOfHeader(m_hWnd);
  if (!l || nIndex < 0 || nIndex >= (int)l->columns.size()) return FALSE;
  int x = -l->lvScrollX;
  for (int i = 0; i < nIndex; ++i) x += l->columns[i].width;
  ::SetRect(lpRect, x, 0, x + l->columns[nIndex].width, kHeader);
  return TRUE;
}

// ============================ List view ============================
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_LISTVIEW, NULL, dwStyle, rect, pParentWnd, nID);
}
int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* p) {
  WndState* w = Find(m_hWnd);
  if (!w || nCol < 0) return -1;
  LvColumn c;
  if (p->mask & LVCF_TEXT && p->pszText) c.text = p->pszText;
  if (p->mask & LVCF_WIDTH) c.width = p->cx;
  if (p->mask & LVCF_FMT) c.fmt = p->fmt;
  if (nCol > (int)w->columns.size()) nCol = (int)w->columns.size();
  c.subItem = (p->mask & LVCF_SUBITEM) ? p->iSubItem : nCol;
  w->columns.insert(w->columns.begin() + nCol, c);
  for (auto& r : w->rows)
    if ((int)r.texts.size() > nCol) r.texts.insert(r.texts.begin() + nCol, std::string());
  return nCol;
}
int CListCtrl::InsertColumn(int nCol, LPCSTR heading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMN c{};
  c.mask = LVCF_TEXT | LVCF_FMT;
  c.pszText = (LPSTR)heading;
  c.fmt = nFormat;
  if (nWidth != -1) {
    c.mask |= LVCF_WIDTH;
    c.cx = nWidth;
  }
  if (nSubItem != -1) {
    c.mask |= LVCF_SUBITEM;
    c.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &c);
}
BOOL CListCtrl::DeleteColumn(int nCol) {
  WndState* w = Find(m_hWnd);
  if (!w || nCol < 0 || nCol >= (int)w->columns.size()) return FALSE;
  w->columns.erase(w->columns.begin() + nCol);
  for (auto& r : w->rows)
    if ((int)r.texts.size() > nCol) r.texts.erase(r.texts.begin() + nCol);
  return TRUE;
}
BOOL CListCtrl::GetColumn(int nCol, LVCOLUMN* p) const {
  WndState* w = Find(m_hWnd);
  if (!w || nCol < 0 || nCol >= (int)w->columns.size()) return FALSE;
  const LvColumn& c = w->columns[nCol];
  if (p->mask & LVCF_WIDTH) p->cx = c.width;
  if (p->mask & LVCF_FMT) p->fmt = c.fmt;
  if (p->mask & LVCF_SUBITEM) p->iSubItem = c.subItem;
  if ((p->mask & LVCF_TEXT) && p->pszText && p->cchTextMax > 0) {
    strncpy(p->pszText, c.text.c_str(), p->cchTextMax - 1);
    p->pszText[p->cchTextMax - 1] = 0;
  }
  return TRUE;
}
BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMN* p) {
  WndState* w = Find(m_hWnd);
  if (!w || nCol < 0 || nCol >= (int)w->columns.size()) return FALSE;
  LvColumn& c = w->columns[nCol];
  if (p->mask & LVCF_WIDTH) c.width = p->cx;
  if (p->mask & LVCF_FMT) c.fmt = p->fmt;
  if ((p->mask & LVCF_TEXT) && p->pszText) c.text = p->pszText;
  return TRUE;
}
int CListCtrl::GetColumnWidth(int nCol) const {
  WndState* w = Find(m_hWnd);
  return (w && nCol >= 0 && nCol < (int)w->columns.size()) ? w->columns[nCol].width : 0;
}
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  WndState* w = Find(m_hWnd);
  if (!w || nCol < 0 || nCol >= (int)w->columns.size()) return FALSE;
  if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
    int m = cx == LVSCW_AUTOSIZE_USEHEADER ? TextWidth(w->columns[nCol].text) + 12 : 0;
    for (auto& r : w->rows) m = std::max(m, TextWidth(RowText(r, nCol)) + 12);
    cx = m;
  }
  w->columns[nCol].width = cx;
  return TRUE;
}
CHeaderCtrl* CListCtrl::GetHeaderCtrl() {
  WndState* w = Find(m_hWnd);
  if (!w) return NULL;
  if (!w->header || !Find(w->header))
    w->header = NewWindow(WC_HEADER, "", WS_CHILD | WS_VISIBLE, 0, CRect(0, 0, w->rect.Width(), kHeader), m_hWnd, 0);
  return (CHeaderCtrl*)CWnd::FromHandle(w->header);
}
int CListCtrl::GetItemCount() const {
  WndState* w = Find(m_hWnd);
  return w ? (int)w->rows.size() : 0;
}
int CListCtrl::InsertItem(const LVITEM* p) {
  WndState* w = Find(m_hWnd);
  if (!w || p->iSubItem != 0) return -1;
  LvRow r;
  r.texts.resize(std::max<size_t>(1, w->columns.size()));
  if ((p->mask & LVIF_TEXT) && p->pszText && p->pszText != LPSTR_TEXTCALLBACK) r.texts[0] = p->pszText;
  if (p->mask & LVIF_PARAM) r.data = p->lParam;
  if (p->mask & LVIF_IMAGE) r.image = p->iImage;
  if (p->mask & LVIF_STATE) r.state = p->state & p->stateMask;
  if ((w->lvExStyle & LVS_EX_CHECKBOXES) && !(r.state & LVIS_STATEIMAGEMASK)) r.state |= INDEXTOSTATEIMAGEMASK(1);
  int n = (int)w->rows.size();
  int i = p->iItem < 0 || p->iItem > n ? n : p->iItem;
  if (w->style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    bool desc = (w->style & LVS_SORTDESCENDING) != 0;
    i = 0;
    while (i < n && (desc ? _stricmp(w->rows[i].texts[0].c_str(), r.texts[0].c_str()) >= 0
                          : _stricmp(w->rows[i].texts[0].c_str(), r.texts[0].c_str()) <= 0))
      ++i;
  }
  w->rows.insert(w->rows.begin() + i, r);
  NMLISTVIEW nm{};
  nm.hdr.code = LVN_INSERTITEM;
  nm.iItem = i;
  nm.lParam = r.data;
  NotifyParent(m_hWnd, &nm.hdr);
  return i;
}
int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }
int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
  LVITEM it{};
  it.mask = nMask;
  it.iItem = nItem;
  it.pszText = (LPSTR)lpszItem;
  it.state = nState;
  it.stateMask = nStateMask;
  it.iImage = nImage;
  it.lParam = lParam;
  return InsertItem(&it);
}
BOOL CListCtrl::DeleteItem(int nItem) {
  WndState* w = Find(m_hWnd);
  if (!w || nItem < 0 || nItem >= (int)w->rows.size()) return FALSE;
  NMLISTVIEW nm{};
  nm.hdr.code = LVN_DELETEITEM;
  nm.iItem = nItem;
  nm.lParam = w->rows[nItem].data;
  NotifyParent(m_hWnd, &nm.hdr);
  if (!(w = Find(m_hWnd)) || nItem >= (int)w->rows.size()) return FALSE;
  w->rows.erase(w->rows.begin() + nItem);
  if (m_nMark == nItem) m_nMark = -1;
  return TRUE;
}
BOOL CListCtrl::DeleteAllItems() {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  NMLISTVIEW nm{};
  nm.hdr.code = LVN_DELETEALLITEMS;
  nm.iItem = -1;
  // A parent that answers FALSE gets one LVN_DELETEITEM per item, as the control does.
  if (!NotifyParent(m_hWnd, &nm.hdr)) {
    for (int i = 0; (w = Find(m_hWnd)) && i < (int)w->rows.size(); ++i) {
      NMLISTVIEW d{};
      d.hdr.code = LVN_DELETEITEM;
      d.iItem = i;
      d.lParam = w->rows[i].data;
      NotifyParent(m_hWnd, &d.hdr);
    }
  }
  if ((w = Find(m_hWnd))) {
    w->rows.clear();
    w->lvTop = 0;
  }
  m_nMark = -1;
  return TRUE;
}
BOOL CListCtrl::GetItem(LVITEM* p) const {
  WndState* w = Find(m_hWnd);
  if (!w || p->iItem < 0 || p->iItem >= (int)w->rows.size()) return FALSE;
  const LvRow& r = w->rows[p->iItem];
  if ((p->mask & LVIF_TEXT) && p->pszText && p->cchTextMax > 0) {
    std::string t = RowText(r, p->iSubItem);
    strncpy(p->pszText, t.c_str(), p->cchTextMax - 1);
    p->pszText[p->cchTextMax - 1] = 0;
  }
  if (p->mask & LVIF_PARAM) p->lParam = r.data;
  if (p->mask & LVIF_IMAGE) p->iImage = r.image;
  if (p->mask & LVIF_STATE) p->state = r.state & p->stateMask;
  return TRUE;
}
BOOL CListCtrl::SetItem(const LVITEM* p) {
  WndState* w = Find(m_hWnd);
  if (!w || p->iItem < 0 || p->iItem >= (int)w->rows.size() || p->iSubItem < 0) return FALSE;
  LvRow& r = w->rows[p->iItem];
  if ((p->mask & LVIF_TEXT) && p->pszText != LPSTR_TEXTCALLBACK) {
    if ((int)r.texts.size() <= p->iSubItem) r.texts.resize(p->iSubItem + 1);
    r.texts[p->iSubItem] = p->pszText ? p->pszText : "";
  }
  if (p->iSubItem == 0) {
    if (p->mask & LVIF_PARAM) r.data = p->lParam;
    if (p->mask & LVIF_IMAGE) r.image = p->iImage;
    if (p->mask & LVIF_STATE) SetRowState(m_hWnd, p->iItem, p->state, p->stateMask);
  }
  return TRUE;
}
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
  LVITEM it{};
  it.mask = nMask;
  it.iItem = nItem;
  it.iSubItem = nSubItem;
  it.pszText = (LPSTR)lpszItem;
  it.iImage = nImage;
  it.state = nState;
  it.stateMask = nStateMask;
  it.lParam = lParam;
  return SetItem(&it);
}
CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  WndState* w = Find(m_hWnd);
  if (!w || nItem < 0 || nItem >= (int)w->rows.size()) return CString();
  return CString(RowText(w->rows[nItem], nSubItem).c_str());
}
int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const {
  CString s = GetItemText(nItem, nSubItem);
  if (nLen <= 0) return 0;
  int n = std::min(s.GetLength(), nLen - 1);
  memcpy(lpszText, (LPCSTR)s, n);
  lpszText[n] = 0;
  return n;
}
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText) {
  return SetItem(nItem, nSubItem, LVIF_TEXT, lpszText, 0, 0, 0, 0);
}
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  WndState* w = Find(m_hWnd);
  return (w && nItem >= 0 && nItem < (int)w->rows.size()) ? (DWORD_PTR)w->rows[nItem].data : 0;
}
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  WndState* w = Find(m_hWnd);
  if (!w || nItem < 0 || nItem >= (int)w->rows.size()) return FALSE;
  w->rows[nItem].data = (LPARAM)dwData;
  return TRUE;
}
UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
  WndState* w = Find(m_hWnd);
  return (w && nItem >= 0 && nItem < (int)w->rows.size()) ? (w->rows[nItem].state & nMask) : 0;
}
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  if (nItem == -1) {
    for (int i = 0; (w = Find(m_hWnd)) && i < (int)w->rows.size(); ++i) SetRowState(m_hWnd, i, nState, nMask);
    return TRUE;
  }
  return SetRowState(m_hWnd, nItem, nState, nMask);
}
BOOL CListCtrl::SetItemState(int nItem, LVITEM* pItem) { return SetItemState(nItem, pItem->state, pItem->stateMask); }
BOOL CListCtrl::GetCheck(int nItem) const {
  return (BOOL)(((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1);
}
BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
  return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}
int CListCtrl::FindItem(LVFINDINFO* p, int nStart) const {
  WndState* w = Find(m_hWnd);
  if (!w) return -1;
  int n = (int)w->rows.size();
  for (int k = 1; k <= n; ++k) {
    int i = nStart + k;
    if (i >= n) {
      if (!(p->flags & LVFI_WRAP)) break;
      i %= n;
    }
    const LvRow& r = w->rows[i];
    if ((p->flags & LVFI_PARAM) && r.data == p->lParam) return i;
    if (p->flags & (LVFI_STRING | LVFI_PARTIAL)) {
      const std::string& t = r.texts.empty() ? std::string() : r.texts[0];
      if ((p->flags & LVFI_PARTIAL) ? _strnicmp(t.c_str(), p->psz, strlen(p->psz)) == 0 : _stricmp(t.c_str(), p->psz) == 0)
        return i;
    }
  }
  return -1;
}
BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
  WndState* w = Find(m_hWnd);
  if (!w || !pfnCompare) return FALSE;
  std::stable_sort(w->rows.begin(), w->rows.end(), [&](const LvRow& a, const LvRow& b) {
    return pfnCompare(a.data, b.data, (LPARAM)dwData) < 0;
  });
  return TRUE;
}
UINT CListCtrl::GetSelectedCount() const {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  return (UINT)std::count_if(w->rows.begin(), w->rows.end(), [](const LvRow& r) { return (r.state & LVIS_SELECTED) != 0; });
}
POSITION CListCtrl::GetFirstSelectedItemPosition() const { return (POSITION)(INT_PTR)(1 + GetNextItem(-1, LVNI_SELECTED)); }
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int i = (int)(INT_PTR)pos - 1;
  pos = (POSITION)(INT_PTR)(1 + GetNextItem(i, LVNI_SELECTED));
  return i;
}
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  WndState* w = Find(m_hWnd);
  if (!w) return -1;
  UINT need = 0;
  if (nFlags & LVNI_SELECTED) need |= LVIS_SELECTED;
  if (nFlags & LVNI_FOCUSED) need |= LVIS_FOCUSED;
  if (nFlags & LVNI_ABOVE) return nItem > 0 ? nItem - 1 : -1;
  for (int i = nItem + 1; i < (int)w->rows.size(); ++i)
    if ((w->rows[i].state & need) == need) return i;
  return -1;
}
DWORD CListCtrl::GetExtendedStyle() const {
  WndState* w = Find(m_hWnd);
  return w ? w->lvExStyle : 0;
}
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  DWORD old = w->lvExStyle;
  w->lvExStyle = dwNewStyle;
  if ((dwNewStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
    for (auto& r : w->rows)
      if (!(r.state & LVIS_STATEIMAGEMASK)) r.state |= INDEXTOSTATEIMAGEMASK(1);
  return old;
}
CImageList* CListCtrl::SetImageList(CImageList* p, int type) {
  WndState* w = Find(m_hWnd);
  if (!w || type < 0 || type > 2) return NULL;
  HIMAGELIST old = w->imageLists[type];
  w->imageLists[type] = KdSafeHandle(p);
  return CImageList::FromHandle(old);
}
CImageList* CListCtrl::GetImageList(int type) const {
  WndState* w = Find(m_hWnd);
  return (w && type >= 0 && type <= 2) ? CImageList::FromHandle(w->imageLists[type]) : NULL;
}
int CListCtrl::GetTopIndex() const {
  WndState* w = Find(m_hWnd);
  return w ? w->lvTop : 0;
}
int CListCtrl::GetCountPerPage() const {
  WndState* w = Find(m_hWnd);
  return w ? std::max(0, (w->rect.Height() - HeaderHeight(w)) / kRow) : 0;
}
BOOL CListCtrl::EnsureVisible(int nItem, BOOL) {
  WndState* w = Find(m_hWnd);
  if (!w || nItem < 0 || nItem >= (int)w->rows.size()) return FALSE;
  int per = std::max(1, GetCountPerPage());
  if (nItem < w->lvTop) w->lvTop = nItem;
  if (nItem >= w->lvTop + per) w->lvTop = nItem - per + 1;
  return TRUE;
}
BOOL CListCtrl::Scroll(CSize size) {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  int total = 0;
  for (auto& c : w->columns) total += c.width;
  w->lvScrollX = std::max(0, std::min(w->lvScrollX + size.cx, std::max(0, total - w->rect.Width())));
  int maxTop = std::max(0, (int)w->rows.size() - GetCountPerPage());
  w->lvTop = std::max(0, std::min(w->lvTop + size.cy / kRow, maxTop));
  return TRUE;
}
BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
  WndState* w = Find(m_hWnd);
  if (!w || nItem < 0 || nItem >= (int)w->rows.size()) return FALSE;
  int total = 0;
  for (auto& c : w->columns) total += c.width;
  int y = HeaderHeight(w) + (nItem - w->lvTop) * kRow;
  int x0 = -w->lvScrollX;
  int right = x0 + total;
  if (nCode == LVIR_LABEL && !w->columns.empty()) right = x0 + w->columns[0].width;
  ::SetRect(lpRect, x0, y, right, y + kRow);
  return TRUE;
}
BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const {
  WndState* w = Find(m_hWnd);
  if (!w || iSubItem < 0 || iSubItem >= (int)w->columns.size()) return FALSE;
  if (!GetItemRect(iItem, &ref, nArea)) return FALSE;
  int x = -w->lvScrollX;
  for (int i = 0; i < iSubItem; ++i) x += w->columns[i].width;
  ref.left = x;
  ref.right = x + w->columns[iSubItem].width;
  return TRUE;
}
int CListCtrl::HitTest(LVHITTESTINFO* p) const {
  int sub = -1;
  UINT flags = 0;
  p->iItem = ListHitTest(m_hWnd, p->pt, &sub, &flags);
  p->iSubItem = sub;
  p->flags = p->iItem >= 0 ? flags : LVHT_NOWHERE;
  return p->iItem;
}
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  LVHITTESTINFO info{};
  info.pt = pt;
  int r = HitTest(&info);
  if (pFlags) *pFlags = info.flags;
  return r;
}
int CListCtrl::SubItemHitTest(LPLVHITTESTINFO pInfo) {
  int r = HitTest(pInfo);
  if (r < 0) pInfo->iSubItem = -1;
  return r;
}
int CListCtrl::GetStringWidth(LPCSTR lpsz) const { return TextWidth(lpsz ? lpsz : ""); }
CEdit* CListCtrl::EditLabel(int nItem) {
  WndState* w = Find(m_hWnd);
  if (!w || nItem < 0 || nItem >= (int)w->rows.size()) return NULL;
  if (w->labelEdit) EndLabelEdit(m_hWnd, true);
  std::string text = RowText(w->rows[nItem], 0);
  NMLVDISPINFO di{};
  di.hdr.code = LVN_BEGINLABELEDIT;
  di.item.iItem = nItem;
  di.item.mask = LVIF_TEXT;
  di.item.pszText = &text[0];
  if (NotifyParent(m_hWnd, &di.hdr)) return NULL;
  CRect r;
  GetItemRect(nItem, &r, LVIR_LABEL);
  HWND e = NewWindow(WC_EDIT, text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, r, m_hWnd, 1);
  if (!(w = Find(m_hWnd))) return NULL;
  w->labelEdit = e;
  w->labelEditItem = nItem;
  ChangeFocus(e);
  // A field that refuses to be left takes the focus back, which ends the edit
  // (the editor is gone) before it began.
  if (!::IsWindow(e)) return NULL;
  ::SendMessage(e, EM_SETSEL, 0, -1);
  return (CEdit*)CWnd::FromHandle(e);
}
CEdit* CListCtrl::GetEditControl() const {
  WndState* w = Find(m_hWnd);
  return w && w->labelEdit ? (CEdit*)CWnd::FromHandle(w->labelEdit) : NULL;
}
BOOL CListCtrl::CancelEditLabel() {
  EndLabelEdit(m_hWnd, false);
  return TRUE;
}

// ============================ Tree view ============================
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_TREEVIEW, NULL, dwStyle, rect, pParentWnd, nID);
}
HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT p) {
  WndState* w = Find(m_hWnd);
  if (!w) return NULL;
  TreeNode* parent = (p->hParent == NULL || p->hParent == TVI_ROOT) ? nullptr : Node(p->hParent);
  if (parent && !OwnsNode(w, parent)) return NULL;
  auto n = std::make_unique<TreeNode>();
  const TVITEM& it = p->item;
  if ((it.mask & TVIF_TEXT) && it.pszText && it.pszText != LPSTR_TEXTCALLBACK) n->text = it.pszText;
  if (it.mask & TVIF_PARAM) n->data = it.lParam;
  if (it.mask & TVIF_IMAGE) n->image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) n->selImage = it.iSelectedImage;
  if (it.mask & TVIF_STATE) n->state = it.state & it.stateMask;
  if ((w->style & TVS_CHECKBOXES) && !(n->state & TVIS_STATEIMAGEMASK)) n->state |= INDEXTOSTATEIMAGEMASK(1);
  n->parent = parent;
  std::vector<TreeNode*>& level = parent ? parent->children : w->roots;
  size_t pos = level.size();
  if (p->hInsertAfter == TVI_FIRST) {
    pos = 0;
  } else if (p->hInsertAfter == TVI_SORT) {
    pos = 0;
    while (pos < level.size() && _stricmp(level[pos]->text.c_str(), n->text.c_str()) <= 0) ++pos;
  } else if (p->hInsertAfter != TVI_LAST && p->hInsertAfter) {
    auto f = std::find(level.begin(), level.end(), Node(p->hInsertAfter));
    if (f != level.end()) pos = (f - level.begin()) + 1;
  }
  TreeNode* raw = n.get();
  level.insert(level.begin() + pos, raw);
  w->nodes.push_back(std::move(n));
  return Handle(raw);
}
HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCT s{};
  s.hParent = hParent;
  s.hInsertAfter = hInsertAfter;
  s.item.mask = nMask;
  s.item.pszText = (LPSTR)lpszItem;
  s.item.iImage = nImage;
  s.item.iSelectedImage = nSelectedImage;
  s.item.state = nState;
  s.item.stateMask = nStateMask;
  s.item.lParam = lParam;
  return InsertItem(&s);
}
HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}
HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                    hInsertAfter);
}
static void CollectSubtree(TreeNode* n, std::vector<TreeNode*>& out) {
  out.push_back(n);
  for (TreeNode* c : n->children) CollectSubtree(c, out);
}
BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  if (hItem == TVI_ROOT || hItem == NULL) return DeleteAllItems();
  TreeNode* n = Node(hItem);
  if (!OwnsNode(w, n)) return FALSE;
  std::vector<TreeNode*> gone;
  CollectSubtree(n, gone);
  for (TreeNode* g : gone) {
    NMTREEVIEW nm{};
    nm.hdr.code = TVN_DELETEITEM;
    nm.itemOld.hItem = Handle(g);
    nm.itemOld.lParam = g->data;
    NotifyParent(m_hWnd, &nm.hdr);
  }
  if (!(w = Find(m_hWnd))) return FALSE;
  std::vector<TreeNode*>& level = n->parent ? n->parent->children : w->roots;
  level.erase(std::remove(level.begin(), level.end(), n), level.end());
  for (TreeNode* g : gone) {
    if (w->treeSel == g) w->treeSel = nullptr;
    w->nodes.erase(std::remove_if(w->nodes.begin(), w->nodes.end(),
                                  [g](const std::unique_ptr<TreeNode>& p) { return p.get() == g; }),
                   w->nodes.end());
  }
  return TRUE;
}
BOOL CTreeCtrl::DeleteAllItems() {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  std::vector<TreeNode*> roots = w->roots;
  for (TreeNode* r : roots) DeleteItem(Handle(r));
  return TRUE;
}
UINT CTreeCtrl::GetCount() const {
  WndState* w = Find(m_hWnd);
  return w ? (UINT)w->nodes.size() : 0;
}
#define KD_NODE(h, fail)                   \
  WndState* w = Find(m_hWnd);              \
  TreeNode* n = Node(h);                   \
  if (!OwnsNode(w, n)) return fail;
CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  KD_NODE(hItem, CString());
  return CString(n->text.c_str());
}
BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCSTR lpszItem) {
  KD_NODE(hItem, FALSE);
  n->text = lpszItem ? lpszItem : "";
  return TRUE;
}
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  KD_NODE(hItem, 0);
  return (DWORD_PTR)n->data;
}
BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
  KD_NODE(hItem, FALSE);
  n->data = (LPARAM)dwData;
  return TRUE;
}
BOOL CTreeCtrl::GetItem(TVITEM* p) const {
  KD_NODE(p->hItem, FALSE);
  if ((p->mask & TVIF_TEXT) && p->pszText && p->cchTextMax > 0) {
    strncpy(p->pszText, n->text.c_str(), p->cchTextMax - 1);
    p->pszText[p->cchTextMax - 1] = 0;
  }
  if (p->mask & TVIF_PARAM) p->lParam = n->data;
  if (p->mask & TVIF_IMAGE) p->iImage = n->image;
  if (p->mask & TVIF_SELECTEDIMAGE) p->iSelectedImage = n->selImage;
  if (p->mask & TVIF_STATE) p->state = n->state & p->stateMask;
  if (p->mask & TVIF_CHILDREN) p->cChildren = n->children.empty() ? 0 : 1;
  return TRUE;
}
BOOL CTreeCtrl::SetItem(TVITEM* p) {
  KD_NODE(p->hItem, FALSE);
  if ((p->mask & TVIF_TEXT) && p->pszText) n->text = p->pszText;
  if (p->mask & TVIF_PARAM) n->data = p->lParam;
  if (p->mask & TVIF_IMAGE) n->image = p->iImage;
  if (p->mask & TVIF_SELECTEDIMAGE) n->selImage = p->iSelectedImage;
  if (p->mask & TVIF_STATE) n->state = (n->state & ~p->stateMask) | (p->state & p->stateMask);
  return TRUE;
}
UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
  KD_NODE(hItem, 0);
  return n->state & nStateMask;
}
BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
  KD_NODE(hItem, FALSE);
  n->state = (n->state & ~nStateMask) | (nState & nStateMask);
  return TRUE;
}
BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
  KD_NODE(hItem, FALSE);
  nImage = n->image;
  nSelectedImage = n->selImage;
  return TRUE;
}
BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
  KD_NODE(hItem, FALSE);
  n->image = nImage;
  n->selImage = nSelectedImage;
  return TRUE;
}
BOOL CTreeCtrl::GetCheck(HTREEITEM hItem) const { return ((GetItemState(hItem, TVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
BOOL CTreeCtrl::SetCheck(HTREEITEM hItem, BOOL fCheck) {
  return SetItemState(hItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), TVIS_STATEIMAGEMASK);
}
HTREEITEM CTreeCtrl::GetRootItem() const {
  WndState* w = Find(m_hWnd);
  return (w && !w->roots.empty()) ? Handle(w->roots.front()) : NULL;
}
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
  if (hItem == NULL || hItem == TVI_ROOT) return GetRootItem();
  KD_NODE(hItem, NULL);
  return n->children.empty() ? NULL : Handle(n->children.front());
}
static HTREEITEM Sibling(WndState* w, TreeNode* n, int d) {
  std::vector<TreeNode*>& level = n->parent ? n->parent->children : w->roots;
  auto it = std::find(level.begin(), level.end(), n);
  if (it == level.end()) return NULL;
  long i = (it - level.begin()) + d;
  return (i < 0 || i >= (long)level.size()) ? NULL : Handle(level[i]);
}
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
  KD_NODE(hItem, NULL);
  return Sibling(w, n, 1);
}
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const {
  KD_NODE(hItem, NULL);
  return Sibling(w, n, -1);
}
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
  KD_NODE(hItem, NULL);
  return Handle(n->parent);
}
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const {
  WndState* w = Find(m_hWnd);
  if (!w) return NULL;
  std::vector<TreeNode*> vis;
  VisibleNodes(w->roots, vis);
  auto it = std::find(vis.begin(), vis.end(), Node(hItem));
  return (it == vis.end() || it + 1 == vis.end()) ? NULL : Handle(*(it + 1));
}
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
  switch (nCode) {
    case TVGN_ROOT: return GetRootItem();
    case TVGN_NEXT: return GetNextSiblingItem(hItem);
    case TVGN_PREVIOUS: return GetPrevSiblingItem(hItem);
    case TVGN_PARENT: return GetParentItem(hItem);
    case TVGN_CHILD: return GetChildItem(hItem);
    case TVGN_CARET: return GetSelectedItem();
    case TVGN_FIRSTVISIBLE: return GetRootItem();
    case TVGN_NEXTVISIBLE: return GetNextVisibleItem(hItem);
  }
  return NULL;
}
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
  KD_NODE(hItem, FALSE);
  return !n->children.empty();
}
HTREEITEM CTreeCtrl::GetSelectedItem() const {
  WndState* w = Find(m_hWnd);
  return w ? Handle(w->treeSel) : NULL;
}
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
  WndState* w = Find(m_hWnd);
  if (!w || (hItem && !OwnsNode(w, Node(hItem)))) return FALSE;
  return SelectNode(m_hWnd, Node(hItem), TVC_UNKNOWN);
}
BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode) { return nCode == TVGN_CARET ? SelectItem(hItem) : TRUE; }
BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
  KD_NODE(hItem, FALSE);
  if (nCode == TVE_EXPAND) n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  else if (nCode == TVE_COLLAPSE) n->state &= ~TVIS_EXPANDED;
  else if (nCode == TVE_TOGGLE) n->state ^= TVIS_EXPANDED;
  return TRUE;
}
BOOL CTreeCtrl::SortChildren(HTREEITEM hItem) {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  std::vector<TreeNode*>& level = (hItem == NULL || hItem == TVI_ROOT) ? w->roots : Node(hItem)->children;
  std::stable_sort(level.begin(), level.end(),
                   [](TreeNode* a, TreeNode* b) { return _stricmp(a->text.c_str(), b->text.c_str()) < 0; });
  return TRUE;
}
BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB p) {
  WndState* w = Find(m_hWnd);
  if (!w || !p->lpfnCompare) return FALSE;
  std::vector<TreeNode*>& level = (p->hParent == NULL || p->hParent == TVI_ROOT) ? w->roots : Node(p->hParent)->children;
  std::stable_sort(level.begin(), level.end(),
                   [&](TreeNode* a, TreeNode* b) { return p->lpfnCompare(a->data, b->data, p->lParam) < 0; });
  return TRUE;
}
CImageList* CTreeCtrl::SetImageList(CImageList* p, int type) {
  WndState* w = Find(m_hWnd);
  if (!w || type < 0 || type > 2) return NULL;
  HIMAGELIST old = w->imageLists[type];
  w->imageLists[type] = KdSafeHandle(p);
  return CImageList::FromHandle(old);
}
CImageList* CTreeCtrl::GetImageList(UINT type) const {
  WndState* w = Find(m_hWnd);
  return (w && type <= 2) ? CImageList::FromHandle(w->imageLists[type]) : NULL;
}
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  TreeNode* n = TreeHit(m_hWnd, pt);
  if (pFlags) *pFlags = n ? TVHT_ONITEMLABEL : TVHT_NOWHERE;
  return Handle(n);
}
HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* p) const {
  p->hItem = HitTest(p->pt, &p->flags);
  return p->hItem;
}
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL) const {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  std::vector<TreeNode*> vis;
  VisibleNodes(w->roots, vis);
  auto it = std::find(vis.begin(), vis.end(), Node(hItem));
  if (it == vis.end()) return FALSE;
  int y = (int)(it - vis.begin()) * kRow;
  ::SetRect(lpRect, 0, y, w->rect.Width(), y + kRow);
  return TRUE;
}

// ============================ Date and time picker ============================
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(DATETIMEPICK_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
}
BOOL CDateTimeCtrl::SetTime(const COleDateTime& t) {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  if (t.GetStatus() == COleDateTime::null) {
    w->dtNone = true;
  } else if (t.GetStatus() == COleDateTime::valid) {
    w->dt = (DATE)t;
    w->dtNone = false;
  } else {
    return FALSE;
  }
  RefreshDtText(w);
  return TRUE;
}
BOOL CDateTimeCtrl::SetTime(const CTime* p) {
  if (!p) {
    WndState* w = Find(m_hWnd);
    if (!w) return FALSE;
    w->dtNone = true;
    RefreshDtText(w);
    return TRUE;
  }
  return SetTime(COleDateTime(p->GetYear(), p->GetMonth(), p->GetDay(), p->GetHour(), p->GetMinute(), p->GetSecond()));
}
BOOL CDateTimeCtrl::SetTime(LPSYSTEMTIME p) {
  if (!p) {
    CTime* none = NULL;
    return SetTime(none);
  }
  return SetTime(COleDateTime(p->wYear, p->wMonth, p->wDay, p->wHour, p->wMinute, p->wSecond));
}
BOOL CDateTimeCtrl::GetTime(COleDateTime& t) const {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  if (w->dtNone) {
    t.SetStatus(COleDateTime::null);
    return TRUE;
  }
  t = COleDateTime((DATE)w->dt);
  return TRUE;
}
DWORD CDateTimeCtrl::GetTime(CTime& t) const {
  WndState* w = Find(m_hWnd);
  if (!w) return GDT_ERROR;
  if (w->dtNone) return GDT_NONE;
  COleDateTime d((DATE)w->dt);
  t = CTime(d.GetYear(), d.GetMonth(), d.GetDay(), d.GetHour(), d.GetMinute(), d.GetSecond());
  return GDT_VALID;
}
DWORD CDateTimeCtrl::GetTime(LPSYSTEMTIME p) const {
  WndState* w = Find(m_hWnd);
  if (!w) return GDT_ERROR;
  if (w->dtNone) return GDT_NONE;
  COleDateTime d((DATE)w->dt);
  *p = SYSTEMTIME{};
  p->wYear = (WORD)d.GetYear();
  p->wMonth = (WORD)d.GetMonth();
  p->wDay = (WORD)d.GetDay();
  p->wDayOfWeek = (WORD)(d.GetDayOfWeek() - 1);
  p->wHour = (WORD)d.GetHour();
  p->wMinute = (WORD)d.GetMinute();
  p->wSecond = (WORD)d.GetSecond();
  return GDT_VALID;
}
BOOL CDateTimeCtrl::SetFormat(LPCSTR f) {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  w->dtFormat = f ? f : "";
  RefreshDtText(w);
  return TRUE;
}
BOOL CDateTimeCtrl::SetRange(const COleDateTime* a, const COleDateTime* b) {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  w->hasMin = a != NULL;
  w->hasMax = b != NULL;
  if (a) w->dtMin = (DATE)*a;
  if (b) w->dtMax = (DATE)*b;
  return TRUE;
}
BOOL CDateTimeCtrl::SetRange(const CTime* a, const CTime* b) {
  COleDateTime x, y;
  if (a) x = COleDateTime(a->GetYear(), a->GetMonth(), a->GetDay(), a->GetHour(), a->GetMinute(), a->GetSecond());
  if (b) y = COleDateTime(b->GetYear(), b->GetMonth(), b->GetDay(), b->GetHour(), b->GetMinute(), b->GetSecond());
  return SetRange(a ? &x : NULL, b ? &y : NULL);
}
DWORD CDateTimeCtrl::GetRange(COleDateTime* a, COleDateTime* b) const {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  DWORD r = 0;
  if (w->hasMin && a) *a = COleDateTime((DATE)w->dtMin), r |= GDTR_MIN;
  if (w->hasMax && b) *b = COleDateTime((DATE)w->dtMax), r |= GDTR_MAX;
  return r;
}

// The script's change of a picker (a person picking a value): DTN_DATETIMECHANGE.
bool KdPickerSet(HWND h, const COleDateTime& t) {
  WndState* w = Find(h);
  if (!w || !IsClass(w, DATETIMEPICK_CLASS)) return false;
  w->dt = (DATE)t;
  w->dtNone = false;
  RefreshDtText(w);
  NMDATETIMECHANGE nm{};
  nm.nmhdr.code = DTN_DATETIMECHANGE;
  nm.dwFlags = GDT_VALID;
  nm.st.wYear = (WORD)t.GetYear();
  nm.st.wMonth = (WORD)t.GetMonth();
  nm.st.wDay = (WORD)t.GetDay();
  nm.st.wHour = (WORD)t.GetHour();
  nm.st.wMinute = (WORD)t.GetMinute();
  nm.st.wSecond = (WORD)t.GetSecond();
  NotifyParent(h, &nm.nmhdr);
  return true;
}

// ============================ Up-down ============================
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(UPDOWN_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
}
static void SpinBuddyText(WndState* w) {
  if (w->buddy && (w->style & UDS_SETBUDDYINT)) {
    char buf[32];
    if (w->base == 16)
      snprintf(buf, sizeof buf, "0x%04X", w->pos);
    else
      snprintf(buf, sizeof buf, "%d", w->pos);
    ::SetWindowText(w->buddy, buf);
  }
}
int CSpinButtonCtrl::GetPos() const {
  WndState* w = Find(m_hWnd);
  return w ? MAKELONG(w->pos, 0) : 0;
}
int CSpinButtonCtrl::GetPos32(LPBOOL e) const {
  WndState* w = Find(m_hWnd);
  if (e) *e = w == nullptr;
  return w ? w->pos : 0;
}
int CSpinButtonCtrl::SetPos(int nPos) {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  int old = w->pos;
  int lo = std::min(w->rangeMin, w->rangeMax), hi = std::max(w->rangeMin, w->rangeMax);
  w->pos = std::max(lo, std::min(nPos, hi));
  SpinBuddyText(w);
  return old;
}
void CSpinButtonCtrl::SetRange32(int a, int b) {
  if (WndState* w = Find(m_hWnd)) {
    w->rangeMin = a;
    w->rangeMax = b;
  }
}
DWORD CSpinButtonCtrl::GetRange() const {
  WndState* w = Find(m_hWnd);
  return w ? (DWORD)MAKELONG(w->rangeMax, w->rangeMin) : 0;
}
void CSpinButtonCtrl::GetRange(int& a, int& b) const {
  WndState* w = Find(m_hWnd);
  a = w ? w->rangeMin : 0;
  b = w ? w->rangeMax : 0;
}
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* p) {
  WndState* w = Find(m_hWnd);
  if (!w) return NULL;
  CWnd* old = CWnd::FromHandle(w->buddy);
  w->buddy = KdSafeHwnd(p);
  return old;
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
  WndState* w = Find(m_hWnd);
  return w ? CWnd::FromHandle(w->buddy) : NULL;
}
int CSpinButtonCtrl::SetBase(int nBase) {
  WndState* w = Find(m_hWnd);
  if (!w || (nBase != 10 && nBase != 16)) return 0;
  int old = w->base;
  w->base = nBase;
  return old;
}
UINT CSpinButtonCtrl::GetBase() const {
  WndState* w = Find(m_hWnd);
  return w ? (UINT)w->base : 0;
}

// ============================ Progress bar ============================
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(PROGRESS_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
}
void CProgressCtrl::SetRange32(int a, int b) {
  if (WndState* w = Find(m_hWnd)) {
    w->rangeMin = a;
    w->rangeMax = b;
  }
}
void CProgressCtrl::GetRange(int& a, int& b) {
  WndState* w = Find(m_hWnd);
  a = w ? w->rangeMin : 0;
  b = w ? w->rangeMax : 0;
}
int CProgressCtrl::GetPos() {
  WndState* w = Find(m_hWnd);
  return w ? w->pos : 0;
}
int CProgressCtrl::SetPos(int nPos) {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  int old = w->pos;
  w->pos = std::max(w->rangeMin, std::min(nPos, w->rangeMax));
  return old;
}
int CProgressCtrl::OffsetPos(int d) { return SetPos(GetPos() + d); }
int CProgressCtrl::SetStep(int nStep) {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  int old = w->step;
  w->step = nStep;
  return old;
}
int CProgressCtrl::StepIt() {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  int old = w->pos;
  int p = w->pos + w->step;
  if (p > w->rangeMax) p = w->rangeMin + (p - w->rangeMax);   // the bar wraps around
  w->pos = p;
  return old;
}

// ============================ Trackbar ============================
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(TRACKBAR_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
}
int CSliderCtrl::GetLineSize() const {
  WndState* w = Find(m_hWnd);
  return w ? w->lineSize : 0;
}
int CSliderCtrl::SetLineSize(int n) {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  int o = w->lineSize;
  w->lineSize = n;
  return o;
}
int CSliderCtrl::GetPageSize() const {
  WndState* w = Find(m_hWnd);
  return w ? (w->pageSize ? w->pageSize : (w->rangeMax - w->rangeMin) / 5) : 0;
}
int CSliderCtrl::SetPageSize(int n) {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  int o = GetPageSize();
  w->pageSize = n;
  return o;
}
int CSliderCtrl::GetRangeMax() const {
  WndState* w = Find(m_hWnd);
  return w ? w->rangeMax : 0;
}
int CSliderCtrl::GetRangeMin() const {
  WndState* w = Find(m_hWnd);
  return w ? w->rangeMin : 0;
}
void CSliderCtrl::GetRange(int& a, int& b) const {
  a = GetRangeMin();
  b = GetRangeMax();
}
void CSliderCtrl::SetRangeMin(int n, BOOL) { SetRange(n, GetRangeMax()); }
void CSliderCtrl::SetRangeMax(int n, BOOL) { SetRange(GetRangeMin(), n); }
void CSliderCtrl::SetRange(int a, int b, BOOL) {
  WndState* w = Find(m_hWnd);
  if (!w) return;
  w->rangeMin = a;
  w->rangeMax = b;
  w->pos = std::max(a, std::min(w->pos, b));
}
int CSliderCtrl::GetPos() const {
  WndState* w = Find(m_hWnd);
  return w ? w->pos : 0;
}
void CSliderCtrl::SetPos(int nPos) {
  WndState* w = Find(m_hWnd);
  if (w) w->pos = std::max(w->rangeMin, std::min(nPos, w->rangeMax));
}
static std::vector<int> Tics(const WndState* w) {
  std::vector<int> t;
  if (w->style & TBS_NOTICKS) return t;
  if (w->style & TBS_AUTOTICKS) {
    if (w->ticFreq > 0)
      for (int p = w->rangeMin + w->ticFreq; p < w->rangeMax; p += w->ticFreq) t.push_back(p);
  } else {
    t = w->tics;
  }
  return t;
}
UINT CSliderCtrl::GetNumTics() const {
  WndState* w = Find(m_hWnd);
  if (!w || (w->style & TBS_NOTICKS)) return 0;
  return (UINT)Tics(w).size() + 2;
}
BOOL CSliderCtrl::SetTic(int nTic) {
  WndState* w = Find(m_hWnd);
  if (!w || nTic <= w->rangeMin || nTic >= w->rangeMax) return FALSE;
  w->tics.push_back(nTic);
  std::sort(w->tics.begin(), w->tics.end());
  return TRUE;
}
void CSliderCtrl::SetTicFreq(int nFreq) {
  if (WndState* w = Find(m_hWnd)) w->ticFreq = nFreq;
}
void CSliderCtrl::ClearTics(BOOL) {
  if (WndState* w = Find(m_hWnd)) w->tics.clear();
}
int CSliderCtrl::GetTic(int nTic) const {
  WndState* w = Find(m_hWnd);
  if (!w) return -1;
  std::vector<int> t = Tics(w);
  return nTic >= 0 && nTic < (int)t.size() ? t[nTic] : -1;
}
int CSliderCtrl::GetTicPos(int nTic) const {
  WndState* w = Find(m_hWnd);
  int v = GetTic(nTic);
  if (!w || v < 0 || w->rangeMax == w->rangeMin) return -1;
  CRect ch;
  GetChannelRect(&ch);
  return ch.left + (v - w->rangeMin) * ch.Width() / (w->rangeMax - w->rangeMin);
}
void CSliderCtrl::GetChannelRect(LPRECT r) const {
  WndState* w = Find(m_hWnd);
  int width = w ? w->rect.Width() : 0;
  ::SetRect(r, 8, 8, std::max(8, width - 8), 12);
}
void CSliderCtrl::GetThumbRect(LPRECT r) const {
  WndState* w = Find(m_hWnd);
  CRect ch;
  GetChannelRect(&ch);
  int span = w ? w->rangeMax - w->rangeMin : 0;
  int x = ch.left + (span > 0 ? (w->pos - w->rangeMin) * ch.Width() / span : 0);
  ::SetRect(r, x - 5, 2, x + 6, w ? std::max(3, (int)w->rect.Height() - 2) : 20);
}

// ============================ Tool tips ============================
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  return CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, NULL, WS_POPUP | dwStyle, 0, 0, 0, 0,
                        KdSafeHwnd(pParentWnd), NULL);
}
static ToolInfo* FindTool(WndState* w, HWND hwnd, UINT_PTR id) {
  if (!w) return nullptr;
  for (auto& t : w->tools)
    if (t.hwnd == hwnd && t.id == id) return &t;
  return nullptr;
}
static void FillTool(CWnd* pWnd, UINT_PTR nIDTool, HWND& hwnd, UINT_PTR& id, UINT& flags) {
  HWND h = KdSafeHwnd(pWnd);
  if (nIDTool == 0) {
    hwnd = ::GetParent(h);
    id = (UINT_PTR)h;
    flags = TTF_IDISHWND;
  } else {
    hwnd = h;
    id = nIDTool;
    flags = 0;
  }
}
BOOL CToolTipCtrl::AddTool(TOOLINFO* p) {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  ToolInfo t;
  t.flags = p->uFlags;
  t.hwnd = p->hwnd;
  t.id = p->uId;
  t.rect = p->rect;
  t.callback = p->lpszText == LPSTR_TEXTCALLBACK;
  if (!t.callback && p->lpszText) {
    if (IS_INTRESOURCE(p->lpszText)) {
      CString s;
      s.LoadString((UINT)(ULONG_PTR)p->lpszText);
      t.text = (LPCSTR)s;
    } else {
      t.text = p->lpszText;
    }
  }
  if (ToolInfo* old = FindTool(w, t.hwnd, t.id))
    *old = t;
  else
    w->tools.push_back(t);
  return TRUE;
}
BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  TOOLINFO ti{};
  FillTool(pWnd, nIDTool, ti.hwnd, ti.uId, ti.uFlags);
  if (lpRectTool) ti.rect = *lpRectTool;
  ti.lpszText = (LPSTR)lpszText;
  return AddTool(&ti);
}
BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  return AddTool(pWnd, MAKEINTRESOURCE(nIDText), lpRectTool, nIDTool);
}
void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  WndState* w = Find(m_hWnd);
  if (!w) return;
  HWND hwnd;
  UINT_PTR id;
  UINT flags;
  FillTool(pWnd, nIDTool, hwnd, id, flags);
  w->tools.erase(std::remove_if(w->tools.begin(), w->tools.end(),
                                [&](const ToolInfo& t) { return t.hwnd == hwnd && t.id == id; }),
                 w->tools.end());
}
void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  WndState* w = Find(m_hWnd);
  HWND hwnd;
  UINT_PTR id;
  UINT flags;
  FillTool(pWnd, nIDTool, hwnd, id, flags);
  if (ToolInfo* t = FindTool(w, hwnd, id)) {
    t->callback = lpszText == LPSTR_TEXTCALLBACK;
    t->text = t->callback || !lpszText ? "" : lpszText;
  }
}
void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool) {
  CString s;
  s.LoadString(nIDText);
  UpdateTipText((LPCSTR)s, pWnd, nIDTool);
}
void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
  WndState* w = Find(m_hWnd);
  HWND hwnd;
  UINT_PTR id;
  UINT flags;
  FillTool(pWnd, nIDTool, hwnd, id, flags);
  ToolInfo* t = FindTool(w, hwnd, id);
  str = t ? t->text.c_str() : "";
}
BOOL CToolTipCtrl::GetToolInfo(TOOLINFO* p, CWnd* pWnd, UINT_PTR nIDTool) const {
  WndState* w = Find(m_hWnd);
  HWND hwnd;
  UINT_PTR id;
  UINT flags;
  FillTool(pWnd, nIDTool, hwnd, id, flags);
  ToolInfo* t = FindTool(w, hwnd, id);
  if (!t) return FALSE;
  p->hwnd = t->hwnd;
  p->uId = t->id;
  p->uFlags = t->flags;
  p->rect = t->rect;
  p->lpszText = t->callback ? LPSTR_TEXTCALLBACK : NULL;
  return TRUE;
}
void CToolTipCtrl::SetToolInfo(LPTOOLINFO p) { AddTool(p); }
void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
  WndState* w = Find(m_hWnd);
  if (ToolInfo* t = FindTool(w, KdSafeHwnd(pWnd), nIDTool)) t->rect = *lpRect;
}
int CToolTipCtrl::GetToolCount() const {
  WndState* w = Find(m_hWnd);
  return w ? (int)w->tools.size() : 0;
}
void CToolTipCtrl::Activate(BOOL bActivate) {
  if (WndState* w = Find(m_hWnd)) w->tipActive = bActivate != 0;
}
int CToolTipCtrl::SetMaxTipWidth(int iWidth) {
  WndState* w = Find(m_hWnd);
  if (!w) return -1;
  int o = w->maxTipWidth;
  w->maxTipWidth = iWidth;
  return o;
}

// Shows the tip of the tool under the mouse: "[tip] text".
void CToolTipCtrl::RelayEvent(LPMSG msg) {
  WndState* w = Find(m_hWnd);
  if (!w || !msg || msg->message != WM_MOUSEMOVE) return;
  POINT screen;
  GetCursorPos(&screen);
  ToolInfo* hit = nullptr;
  for (auto& t : w->tools) {
    if (t.flags & TTF_IDISHWND) {
      HWND tw = (HWND)t.id;
      if (::IsWindowVisible(tw) && ScreenRect(tw).PtInRect(screen)) {
        hit = &t;
        break;
      }
    } else if (Find(t.hwnd)) {
      POINT p = screen;
      ::ScreenToClient(t.hwnd, &p);
      if (CRect(t.rect).PtInRect(p)) {
        hit = &t;
        break;
      }
    }
  }
  if (!hit) {
    w->lastTipWnd = NULL;
    w->lastTipId = (UINT_PTR)-1;
    return;
  }
  if (hit->hwnd == w->lastTipWnd && hit->id == w->lastTipId) return;
  w->lastTipWnd = hit->hwnd;
  w->lastTipId = hit->id;
  if (!w->tipActive) return;
  std::string text = hit->text;
  if (hit->callback) {
    NMTTDISPINFOA di{};
    di.hdr.hwndFrom = m_hWnd;
    di.hdr.idFrom = hit->id;
    di.hdr.code = TTN_NEEDTEXTA;
    di.uFlags = hit->flags;
    ::SendMessage(hit->hwnd, WM_NOTIFY, (WPARAM)hit->id, (LPARAM)&di);
    if (di.lpszText && IS_INTRESOURCE(di.lpszText) && di.lpszText != LPSTR_TEXTCALLBACK) {
      CString s;
      s.LoadString((UINT)(ULONG_PTR)di.lpszText);
      text = (LPCSTR)s;
    } else if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACK) {
      text = di.lpszText;
    } else {
      text = di.szText;
    }
  }
  if (!text.empty()) headless::OutLine("[tip] " + text);
}

// ============================ Tool bar control ============================
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)
BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(TOOLBARCLASSNAME, NULL, dwStyle, rect, pParentWnd, nID);
}
static TbButton* Button(WndState* w, int id) {
  if (!w) return nullptr;
  for (auto& b : w->buttons)
    if (!(b.style & TBSTYLE_SEP) && (int)b.id == id) return &b;
  return nullptr;
}
int CToolBarCtrl::GetButtonCount() const {
  WndState* w = Find(m_hWnd);
  return w ? (int)w->buttons.size() : 0;
}
BOOL CToolBarCtrl::GetButton(int i, LPTBBUTTON p) const {
  WndState* w = Find(m_hWnd);
  if (!w || i < 0 || i >= (int)w->buttons.size()) return FALSE;
  *p = TBBUTTON{};
  p->idCommand = (int)w->buttons[i].id;
  p->fsStyle = (BYTE)w->buttons[i].style;
  p->fsState = w->buttons[i].state;
  p->iBitmap = w->buttons[i].image;
  return TRUE;
}
BOOL CToolBarCtrl::InsertButton(int i, LPTBBUTTON p) {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  TbButton b;
  b.id = (UINT)p->idCommand;
  b.style = p->fsStyle;
  b.state = p->fsState;
  b.image = p->iBitmap;
  if (i < 0 || i > (int)w->buttons.size()) i = (int)w->buttons.size();
  w->buttons.insert(w->buttons.begin() + i, b);
  return TRUE;
}
BOOL CToolBarCtrl::AddButtons(int n, LPTBBUTTON p) {
  for (int i = 0; i < n; ++i)
    if (!InsertButton(-1, p + i)) return FALSE;
  return TRUE;
}
BOOL CToolBarCtrl::DeleteButton(int i) {
  WndState* w = Find(m_hWnd);
  if (!w || i < 0 || i >= (int)w->buttons.size()) return FALSE;
  w->buttons.erase(w->buttons.begin() + i);
  return TRUE;
}
int CToolBarCtrl::CommandToIndex(UINT nID) const {
  WndState* w = Find(m_hWnd);
  if (!w) return -1;
  for (int i = 0; i < (int)w->buttons.size(); ++i)
    if (w->buttons[i].id == nID && !(w->buttons[i].style & TBSTYLE_SEP)) return i;
  return -1;
}
static BOOL SetBit(WndState* w, int id, BYTE bit, BOOL on) {
  TbButton* b = Button(w, id);
  if (!b) return FALSE;
  if (on)
    b->state |= bit;
  else
    b->state &= ~bit;
  return TRUE;
}
BOOL CToolBarCtrl::EnableButton(int nID, BOOL b) { return SetBit(Find(m_hWnd), nID, TBSTATE_ENABLED, b); }
BOOL CToolBarCtrl::CheckButton(int nID, BOOL b) { return SetBit(Find(m_hWnd), nID, TBSTATE_CHECKED, b); }
BOOL CToolBarCtrl::HideButton(int nID, BOOL b) { return SetBit(Find(m_hWnd), nID, TBSTATE_HIDDEN, b); }
BOOL CToolBarCtrl::PressButton(int nID, BOOL b) { return SetBit(Find(m_hWnd), nID, TBSTATE_PRESSED, b); }
BOOL CToolBarCtrl::IsButtonEnabled(int nID) const {
  TbButton* b = Button(Find(m_hWnd), nID);
  return b && (b->state & TBSTATE_ENABLED);
}
BOOL CToolBarCtrl::IsButtonChecked(int nID) const {
  TbButton* b = Button(Find(m_hWnd), nID);
  return b && (b->state & TBSTATE_CHECKED);
}
BOOL CToolBarCtrl::IsButtonHidden(int nID) const {
  TbButton* b = Button(Find(m_hWnd), nID);
  return b && (b->state & TBSTATE_HIDDEN);
}
int CToolBarCtrl::GetState(int nID) const {
  TbButton* b = Button(Find(m_hWnd), nID);
  return b ? b->state : -1;
}
BOOL CToolBarCtrl::SetState(int nID, UINT nState) {
  TbButton* b = Button(Find(m_hWnd), nID);
  if (!b) return FALSE;
  b->state = (BYTE)nState;
  return TRUE;
}
BOOL CToolBarCtrl::GetItemRect(int nIndex, LPRECT lpRect) const {
  WndState* w = Find(m_hWnd);
  if (!w || nIndex < 0 || nIndex >= (int)w->buttons.size()) return FALSE;
  int x = 0;
  for (int i = 0; i < nIndex; ++i) x += (w->buttons[i].style & TBSTYLE_SEP) ? 8 : 23;
  int bw = (w->buttons[nIndex].style & TBSTYLE_SEP) ? 8 : 23;
  ::SetRect(lpRect, x, 2, x + bw, 24);
  return TRUE;
}
DWORD CToolBarCtrl::GetExtendedStyle() const {
  WndState* w = Find(m_hWnd);
  return w ? w->tbExStyle : 0;
}
DWORD CToolBarCtrl::SetExtendedStyle(DWORD s) {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  DWORD o = w->tbExStyle;
  w->tbExStyle = s;
  return o;
}

// ============================ Status bar control ============================
IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)
BOOL CStatusBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(STATUSCLASSNAME, NULL, dwStyle, rect, pParentWnd, nID);
}
BOOL CStatusBarCtrl::SetText(LPCSTR lpszText, int nPane, int) {
  WndState* w = Find(m_hWnd);
  if (!w || nPane < 0 || nPane > 255) return FALSE;
  if ((int)w->panes.size() <= nPane) w->panes.resize(nPane + 1);
  w->panes[nPane] = lpszText ? lpszText : "";
  return TRUE;
}
CString CStatusBarCtrl::GetText(int nPane, int* pType) const {
  WndState* w = Find(m_hWnd);
  if (pType) *pType = 0;
  return (w && nPane >= 0 && nPane < (int)w->panes.size()) ? CString(w->panes[nPane].c_str()) : CString();
}
BOOL CStatusBarCtrl::SetParts(int nParts, int* pWidths) {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  w->paneWidths.assign(pWidths, pWidths + nParts);
  w->panes.resize(nParts);
  return TRUE;
}
int CStatusBarCtrl::GetParts(int nParts, int* pParts) const {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  for (int i = 0; i < nParts && i < (int)w->paneWidths.size(); ++i) pParts[i] = w->paneWidths[i];
  return (int)w->paneWidths.size();
}
BOOL CStatusBarCtrl::GetRect(int nPane, LPRECT lpRect) const {
  WndState* w = Find(m_hWnd);
  if (!w || nPane < 0 || nPane >= (int)w->paneWidths.size()) return FALSE;
  int left = nPane == 0 ? 0 : w->paneWidths[nPane - 1];
  int right = w->paneWidths[nPane] < 0 ? w->rect.Width() : w->paneWidths[nPane];
  ::SetRect(lpRect, left + 2, 2, right, w->rect.Height() - 2);
  return TRUE;
}
