// Menus: records behind HMENUs, loaded from static tables; pop-up menus answered
// from the script.
#include "WndImpl.h"

#include "headless.h"

#include <mutex>

namespace kdui {

// One entry of a menu. MF_POPUP in flags decides which field counts: sub for an entry that opens a
// sub-menu, id for a command. The sub-menu is a separate record, reached through its handle.
struct MenuItem {
  UINT flags = 0;     // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_DISABLED ...
  UINT id = 0;
  std::string text;
  HMENU sub = NULL;
};
struct MenuRec {
  bool popup = false;
  // Items are stored by value, so inserting or erasing one invalidates pointers that Locate or
  // CollectCommands returned earlier.
  std::vector<MenuItem> items;
};

namespace {
// Guards the two maps, the handle counter and the registered tables. The items inside a record are
// read and changed without it.
std::recursive_mutex g_mmx;
std::map<HMENU, std::unique_ptr<MenuRec>> g_menus;
// Wrappers handed out by CMenu::FromHandle, at most one per handle. DestroyRec removes a wrapper
// together with its menu.
std::map<HMENU, std::unique_ptr<CMenu>> g_menuWrappers;
uintptr_t g_nextMenu = 0x70000;
// Points at the registered rows without copying them, so the array must live as long as LoadMenu
// may be called for it.
struct MenuTable {
  const AFX_MENUITEM* items;
  int count;
};
std::map<UINT, MenuTable>& MenuTables() {
  static std::map<UINT, MenuTable> m;
  return m;
}

// Returns null for an unknown or already destroyed handle, which is how the functions below
// recognise one. The pointer is valid until DestroyRec removes the menu.
MenuRec* Rec(HMENU h) {
  std::lock_guard<std::recursive_mutex> lock(g_mmx);
  auto it = g_menus.find(h);
  return it == g_menus.end() ? nullptr : it->second.get();
}
HMENU NewMenu(bool popup) {
  std::lock_guard<std::recursive_mutex> lock(g_mmx);
  // Handles count upwards and are not reused, so the handle of a destroyed menu does not come to
  // mean a later one.
  HMENU h = (HMENU)(g_nextMenu += 0x10);
  auto r = std::make_unique<MenuRec>();
  r->popup = popup;
  g_menus[h] = std::move(r);
  return h;
}
// Finds an item by command (searching sub-menus) or by position.
MenuItem* Locate(HMENU h, UINT pos, UINT flags, HMENU* owner = nullptr, int* index = nullptr) {
  MenuRec* r = Rec(h);
  if (!r) return nullptr;
  // A position refers to this menu alone; sub-menus are searched only for commands.
  if (flags & MF_BYPOSITION) {
    if (pos >= r->items.size()) return nullptr;
    if (owner) *owner = h;
    if (index) *index = (int)pos;
    return &r->items[pos];
  }
  for (size_t i = 0; i < r->items.size(); ++i) {
    MenuItem& it = r->items[i];
    // An entry that opens a sub-menu has no command of its own and is never matched by id. The
    // search goes depth first in menu order and the first match wins, with owner and index naming
    // the menu that really holds it.
    if (!(it.flags & MF_POPUP) && it.id == pos) {
      if (owner) *owner = h;
      if (index) *index = (int)i;
      return &it;
    }
    if (it.flags & MF_POPUP)
      if (MenuItem* m = Locate(it.sub, pos, flags, owner, index)) return m;
  }
  return nullptr;
}
MenuItem MakeItem(UINT flags, UINT_PTR id, LPCSTR text) {
  MenuItem it;
  // These bits tell a call what to do and are not part of the item's state. Left in, they would
  // show up in GetMenuState.
  it.flags = flags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE | MF_END);
  if (flags & MF_POPUP)
    it.sub = (HMENU)id;
  else
    it.id = (UINT)id;
  // For bitmap and owner-drawn items the text argument need not point to a string, so it is not
  // read.
  if (text && !(flags & (MF_BITMAP | MF_OWNERDRAW))) it.text = text;
  return it;
}
// Destroys a menu with everything below it. The record leaves the map first, and the sub-menus are
// then destroyed from the detached copy after the lock is released. A handle that is already gone
// is ignored.
void DestroyRec(HMENU h) {
  std::unique_ptr<MenuRec> r;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mmx);
    auto it = g_menus.find(h);
    if (it == g_menus.end()) return;
    r = std::move(it->second);
    g_menus.erase(it);
    auto w = g_menuWrappers.find(h);
    if (w != g_menuWrappers.end()) {
      // Cleared before the wrapper is erased, so that the wrapper no longer refers to the menu
      // being destroyed when its own destructor runs.
      w->second->m_hMenu = NULL;
      g_menuWrappers.erase(w);
    }
  }
  for (auto& i : r->items)
    if (i.flags & MF_POPUP) DestroyRec(i.sub);
}
// Gathers the commands of the whole tree in menu order, leaving out separators and sub-menu
// titles. The pointers lead into the records, so the menu must not change while they are in use.
void CollectCommands(HMENU h, std::vector<const MenuItem*>& out) {
  MenuRec* r = Rec(h);
  if (!r) return;
  for (auto& i : r->items) {
    if (i.flags & MF_POPUP)
      CollectCommands(i.sub, out);
    else if (!(i.flags & MF_SEPARATOR))
      out.push_back(&i);
  }
}
}  // namespace

// Also finds commands in sub-menus. When there is none, state is left untouched; it may be null if
// the caller only wants to know whether the command exists.
bool MenuFindCommand(HMENU menu, UINT id, UINT* state) {
  MenuItem* it = Locate(menu, id, MF_BYCOMMAND);
  if (!it) return false;
  if (state) *state = it->flags;
  return true;
}

// Produces one line such as "101 Open | 102 Save (grey)". Grayed and disabled items are both
// marked grey, and an unknown menu gives an empty string.
std::string MenuDescribe(HMENU menu) {
  std::vector<const MenuItem*> v;
  CollectCommands(menu, v);
  std::string s;
  for (auto* i : v) {
    if (!s.empty()) s += " | ";
    s += std::to_string(i->id) + " " + i->text;
    if (i->flags & (MF_GRAYED | MF_DISABLED)) s += " (grey)";
    if (i->flags & MF_CHECKED) s += " (checked)";
  }
  return s;
}

}  // namespace kdui

using namespace kdui;

void AfxRegisterMenu(UINT nID, const AFX_MENUITEM* pItems, int nItems) {
  std::lock_guard<std::recursive_mutex> lock(g_mmx);
  // Registering the same id again replaces the earlier table; menus already loaded from it keep
  // their items.
  MenuTables()[nID] = {pItems, nItems};
}

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }
BOOL DestroyMenu(HMENU menu) {
  if (!Rec(menu)) return FALSE;
  DestroyRec(menu);
  return TRUE;
}
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  MenuRec* r = Rec(menu);
  if (!r) return FALSE;
  r->items.push_back(MakeItem(flags, id, text));
  return TRUE;
}
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  HMENU owner = menu;
  int index = -1;
  MenuRec* r = Rec(menu);
  if (!r) return FALSE;
  if (flags & MF_BYPOSITION) {
    // A position past the end appends: 9 in a menu of three items becomes index 3. This also
    // covers -1, which is the largest value once unsigned.
    index = position >= r->items.size() ? (int)r->items.size() : (int)position;
  } else if (!Locate(menu, position, MF_BYCOMMAND, &owner, &index)) {
    return FALSE;
  }
  // Searching by command may have ended in a sub-menu, so the new item goes into that menu, in
  // front of the one found.
  MenuRec* o = Rec(owner);
  o->items.insert(o->items.begin() + index, MakeItem(flags, id, text));
  return TRUE;
}
static BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroy) {
  HMENU owner = NULL;
  int index = -1;
  MenuItem* it = Locate(menu, position, flags, &owner, &index);
  if (!it) return FALSE;
  // Read before the erase below, after which the item pointer is no longer valid.
  HMENU sub = (it->flags & MF_POPUP) ? it->sub : NULL;
  MenuRec* o = Rec(owner);
  o->items.erase(o->items.begin() + index);
  // The one difference between the two callers: DeleteMenu destroys the sub-menu, while RemoveMenu
  // leaves it alive for the caller to reuse or destroy.
  if (destroy && sub) DestroyRec(sub);
  return TRUE;
}
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }
DWORD CheckMenuItem(HMENU menu, UINT id, UINT check) {
  // MF_BYCOMMAND is zero, so masking with MF_BYPOSITION leaves exactly one of the two search modes
  // and keeps the check bits out of it.
  MenuItem* it = Locate(menu, id, check & MF_BYPOSITION);
  if (!it) return (DWORD)-1;
  DWORD old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}
BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable) {
  MenuItem* it = Locate(menu, id, enable & MF_BYPOSITION);
  if (!it) return -1;
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so passing MF_ENABLED, which is zero, clears grayed and
  // disabled alike. The previous bits are returned.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return (BOOL)old;
}
int GetMenuItemCount(HMENU menu) {
  MenuRec* r = Rec(menu);
  return r ? (int)r->items.size() : -1;
}
UINT GetMenuItemID(HMENU menu, int pos) {
  MenuRec* r = Rec(menu);
  if (!r || pos < 0 || pos >= (int)r->items.size()) return (UINT)-1;
  const MenuItem& it = r->items[pos];
  // Three kinds of answer: -1 for a sub-menu or a bad position, 0 for a separator whatever id it
  // was given, and otherwise the command.
  if (it.flags & MF_POPUP) return (UINT)-1;
  return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}
HMENU GetSubMenu(HMENU menu, int pos) {
  MenuRec* r = Rec(menu);
  if (!r || pos < 0 || pos >= (int)r->items.size()) return NULL;
  return (r->items[pos].flags & MF_POPUP) ? r->items[pos].sub : NULL;
}
UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
  MenuItem* it = Locate(menu, id, flags & MF_BYPOSITION);
  if (!it) return (UINT)-1;
  // For a sub-menu the low byte holds the flags and the next byte the item count: MF_POPUP (0x10)
  // with three items gives 0x310.
  if (it->flags & MF_POPUP) return (it->flags & 0xFF) | ((UINT)GetMenuItemCount(it->sub) << 8);
  return it->flags;
}
int GetMenuString(HMENU menu, UINT id, LPSTR text, int maxCount, UINT flags) {
  MenuItem* it = Locate(menu, id, flags & MF_BYPOSITION);
  if (!it) return 0;
  // Without a buffer the full length is returned, not counting the terminator. The CString
  // overload of CMenu::GetMenuString uses this to size its buffer.
  if (!text || maxCount <= 0) return (int)it->text.size();
  // Keeps one byte for the terminator: "Open" in a buffer of 4 becomes "Ope" and 3 is returned.
  int n = std::min((int)it->text.size(), maxCount - 1);
  memcpy(text, it->text.data(), n);
  text[n] = 0;
  return n;
}
HMENU GetMenu(HWND hWnd) {
  WndState* w = Find(hWnd);
  return w ? w->menu : NULL;
}
BOOL SetMenu(HWND hWnd, HMENU menu) {
  WndState* w = Find(hWnd);
  if (!w) return FALSE;
  // Only the handle is stored. The menu that was set before is not destroyed and remains the
  // caller's to release.
  w->menu = menu;
  return TRUE;
}
BOOL DrawMenuBar(HWND) { return TRUE; }

// Shows nothing and does not wait. The choice comes from the next scripted popup answer, either a
// command number or a resource symbol name; with no answer, or with "none", "cancel" or "0",
// nothing is chosen. The coordinates are ignored.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hWnd, const RECT*) {
  (void)x;
  (void)y;
  if (!Rec(menu)) return FALSE;
  std::string given;
  UINT chosen = 0;
  std::string note;
  if (headless::TakeAnswer(headless::Answer::PopupMenu, given)) {
    std::string l = Lower(given);
    if (l != "none" && l != "cancel" && l != "0") {
      int id = 0;
      char* end = nullptr;
      long v = strtol(given.c_str(), &end, 10);
      // Counts as a number only if the whole answer was consumed; something like "12abc" is looked
      // up as a symbol instead.
      if (end && *end == 0)
        id = (int)v;
      else
        AfxLookupResourceSymbol(given.c_str(), id);
      UINT state = 0;
      // Zero means that no command was recognised and must not reach the search, where a separator
      // with id 0 would match. Greyed items are refused, as a user could not pick them either.
      if (id && MenuFindCommand(menu, (UINT)id, &state) && !(state & (MF_GRAYED | MF_DISABLED)))
        chosen = (UINT)id;
      else
        note = " (answer \"" + given + "\" is not an enabled item of this menu)";
    }
  }
  std::string text;
  if (chosen) {
    char buf[256];
    GetMenuString(menu, chosen, buf, sizeof buf, MF_BYCOMMAND);
    text = buf;
  }
  // Written for every menu shown, chosen or not, so the output lists what was on offer along with
  // the result and any rejected answer.
  headless::OutLine("[popup menu] " + MenuDescribe(menu) + " -> " +
                    (chosen ? std::to_string(chosen) + " " + text : std::string("none")) + note);
  // With TPM_RETURNCMD the command is the return value and no message is sent. Otherwise it is
  // posted, so the window handles it later from its queue, after this call has returned.
  if (flags & TPM_RETURNCMD) return (BOOL)chosen;
  if (chosen && hWnd) ::PostMessage(hWnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

// ============================ CMenu ============================
CMenu* CMenu::FromHandle(HMENU hMenu) {
  // Handles without a record are turned away here; otherwise a wrapper would be created for a menu
  // that does not exist.
  if (!hMenu || !Rec(hMenu)) return NULL;
  std::lock_guard<std::recursive_mutex> lock(g_mmx);
  auto& w = g_menuWrappers[hMenu];
  if (!w) {
    w = std::make_unique<CMenu>();
    w->m_hMenu = hMenu;
  }
  return w.get();
}
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
// Builds a menu tree from a flat table. A popup row opens a level, the rows after it fill that
// level, and an MF_END row closes it: popup "File", "Open", end, "Help" puts "Open" inside File
// and "Help" beside it.
BOOL CMenu::LoadMenu(UINT nIDResource) {
  MenuTable t;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mmx);
    auto it = MenuTables().find(nIDResource);
    if (it == MenuTables().end()) return FALSE;
    t = it->second;
  }
  HMENU top = ::CreateMenu();
  std::vector<HMENU> stack{top};
  for (int i = 0; i < t.count; ++i) {
    const AFX_MENUITEM& row = t.items[i];
    if (row.nFlags & MF_END) {
      // The top menu is never popped, so an end row that closes the whole table does no harm and
      // stack.back() always exists.
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    if (row.nFlags & MF_POPUP) {
      HMENU sub = ::CreatePopupMenu();
      ::AppendMenu(stack.back(), row.nFlags, (UINT_PTR)sub, row.lpszText);
      // From here on rows go into the new sub-menu, which is already attached to its parent and so
      // is destroyed along with it.
      stack.push_back(sub);
    } else {
      ::AppendMenu(stack.back(), row.nFlags, row.nID, row.lpszText);
    }
  }
  return Attach(top);
}
BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) {
  // Only numeric ids packed into the pointer can be loaded, since tables are registered by number;
  // a real name gives FALSE.
  return IS_INTRESOURCE(lpszResourceName) ? LoadMenu((UINT)(ULONG_PTR)lpszResourceName) : FALSE;
}
BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // The handle is given up first, so this object no longer refers to the menu once its record is
  // gone.
  HMENU h = Detach();
  return ::DestroyMenu(h);
}
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
  return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
  return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
  MenuItem* it = Locate(m_hMenu, nPosition, nFlags & MF_BYPOSITION);
  if (!it) return FALSE;
  *it = MakeItem(nFlags, nIDNewItem, lpszNewItem);
  return TRUE;
}
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return (UINT)::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}
BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
  // Both ends are included. With 10 to 12 and item 11, 11 is checked while 10 and 12 are cleared;
  // ids missing from the menu are skipped. With MF_BYPOSITION all three numbers are positions.
  for (UINT id = nIDFirst; id <= nIDLast; ++id)
    ::CheckMenuItem(m_hMenu, id, (nFlags & MF_BYPOSITION) | (id == nIDItem ? MF_CHECKED : MF_UNCHECKED));
  return TRUE;
}
UINT CMenu::GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
int CMenu::GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const {
  return ::GetMenuString(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  // The first call only asks for the length; the second copies with room for the terminator, n +
  // 1. A missing item gives length 0 and an empty string.
  int n = ::GetMenuString(m_hMenu, nIDItem, NULL, 0, nFlags);
  ::GetMenuString(m_hMenu, nIDItem, rString.GetBuffer(n), n + 1, nFlags);
  rString.ReleaseBuffer();
  return rString.GetLength();
}
// The result is the shared wrapper from FromHandle, or NULL if the entry opens no sub-menu. It
// disappears with the sub-menu, so callers must neither delete it nor keep it longer.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, KdSafeHwnd(pWnd), lpRect);
}
