// Internal: the window records behind HWNDs, shared by the window layer's files.
#pragma once
#include "afxwin.h"

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kdui {

struct Entry {          // an item of a combo box or list box
  std::string text;
  DWORD_PTR data = 0;
  bool selected = false;  // multiple-selection list boxes
  int check = 0;          // check list boxes
  bool enabled = true;
};

struct LvColumn {
  std::string text;
  int width = 0;
  int fmt = LVCFMT_LEFT;
  int subItem = 0;
};
struct LvRow {
  std::vector<std::string> texts;  // by column index (sub-item)
  LPARAM data = 0;
  UINT state = 0;
  int image = 0;
};

struct TreeNode {
  std::string text;
  LPARAM data = 0;
  UINT state = 0;
  int image = 0, selImage = 0;
  TreeNode* parent = nullptr;
  std::vector<TreeNode*> children;
};

struct ToolInfo {           // a tool of a tool tip control
  UINT flags = 0;
  HWND hwnd = NULL;
  UINT_PTR id = 0;
  RECT rect{};
  std::string text;
  bool callback = false;
};

struct TbButton {           // a button of a tool bar
  UINT id = 0;
  UINT style = 0;           // TBSTYLE_*
  BYTE state = TBSTATE_ENABLED;
  int image = 0;
};

struct WndState {
  HWND hwnd = NULL;
  std::string cls;          // window class ("Button", "#32770" for dialogs, ...)
  std::string text;
  DWORD style = 0, exStyle = 0;
  int id = 0;
  CRect rect;               // relative to the parent's client area (screen for top-level)
  HWND parent = NULL;       // parent of a child window
  HWND owner = NULL;        // owner of a top-level window
  std::vector<HWND> children;
  CWnd* pWnd = nullptr;     // attached object
  CWnd* pAuto = nullptr;    // wrapper made by FromHandle (owned)
  bool destroying = false;
  std::thread::id thread;
  HMENU menu = NULL;
  HFONT font = NULL;
  HICON icon[2] = {NULL, NULL};
  HANDLE image = NULL;      // static/button image
  LONG_PTR userData = 0;
  std::map<UINT_PTR, TIMERPROC> timers;

  // Button
  int check = 0;
  bool pushed = false;
  // Edit (and the edit part of a combo box)
  int selStart = 0, selEnd = 0;
  UINT limit = 0;
  bool modified = false;
  unsigned char pendingLead = 0;
  // Combo box, list box
  std::vector<Entry> entries;
  int curSel = -1;
  int topIndex = 0;
  bool dropped = false;
  int droppedWidth = 0;
  // Ranges: progress, trackbar, up-down, scroll bar
  int rangeMin = 0, rangeMax = 100, pos = 0, step = 10;
  int lineSize = 1, pageSize = 0, ticFreq = 1;
  std::vector<int> tics;
  HWND buddy = NULL;
  int base = 10;
  // Date and time picker
  double dt = 0;            // COleDateTime value
  bool dtNone = false;      // DTS_SHOWNONE unchecked
  std::string dtFormat;
  bool hasMin = false, hasMax = false;
  double dtMin = 0, dtMax = 0;
  // List view
  std::vector<LvColumn> columns;
  std::vector<LvRow> rows;
  DWORD lvExStyle = 0;
  int lvTop = 0;
  int lvScrollX = 0;
  HWND header = NULL;       // the list view's header control
  HWND labelEdit = NULL;
  int labelEditItem = -1;
  HIMAGELIST imageLists[3] = {NULL, NULL, NULL};
  // Tree view
  std::vector<std::unique_ptr<TreeNode>> nodes;
  std::vector<TreeNode*> roots;
  TreeNode* treeSel = nullptr;
  // Tool tips
  std::vector<ToolInfo> tools;
  bool tipActive = true;
  int maxTipWidth = -1;
  UINT_PTR lastTipId = (UINT_PTR)-1;
  HWND lastTipWnd = NULL;
  // Tool bar and status bar
  std::vector<TbButton> buttons;
  DWORD tbExStyle = 0;
  std::vector<std::string> panes;
  std::vector<int> paneWidths;
  std::vector<UINT> paneIds, paneStyles;
};

// Window table (thread-safe for lookups).
WndState* Find(HWND h);
WndState* FindFromThread(HWND h);   // only for existence checks from other threads
HWND NewWindow(const std::string& cls, LPCSTR text, DWORD style, DWORD exStyle, const CRect& rect,
               HWND parent, int id);
std::vector<HWND> TopLevelWindows();
// Every window of the calling thread (children too) that is not being destroyed.
std::vector<HWND> ThreadWindows();
// The members a window named for its acts (kdactscope.h), forgotten as it
// goes, while the code that named them is loaded. Allocates nothing.
void ForgetActMembers(HWND window) noexcept;
// The first top-level window made after `after` (NULL: the first); NULL when
// none. Allocates nothing.
HWND NextTopLevelWindow(HWND after);
std::thread::id UiThread();

bool IsClass(const WndState* w, const char* cls);   // case-insensitive
int ButtonType(const WndState* w);                  // BS_TYPEMASK part, -1 when not a button
bool IsEdit(const WndState* w);
bool IsDialog(const WndState* w);

// Default handling of a message by the window's class.
LRESULT ClassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
// A typed wrapper object for a window of that class (CButton for "Button" ...).
CWnd* NewWrapper(const std::string& cls);

// Notifications to the parent.
LRESULT NotifyCommand(HWND ctl, UINT code);
LRESULT NotifyParent(HWND ctl, NMHDR* hdr);
void NotifyListItemChanged(HWND h, int item, UINT oldState, UINT newState);

// Message boxes shown so far that only tell (their one button is OK): a
// refusal, where a question leaves the choice to its answer.
int TellingBoxesShown();

// While above zero, a handler's failure is not ended by the handler's guard
// but passes on to the caller: a modeless dialog being created fails whole.
extern thread_local int t_wholeCreation;

// Focus change with the kill/set focus messages.
HWND ChangeFocus(HWND h);

// Text metrics (see afxwin.h).
int TextWidth(const std::string& s);

// Screen rectangle of a window.
CRect ScreenRect(HWND h);

// Menu records (Menu.cpp).
struct MenuItem;
bool MenuFindCommand(HMENU menu, UINT id, UINT* state);
std::string MenuDescribe(HMENU menu);

// Timers of all windows in creation order.
struct TimerRef {
  HWND hwnd;
  UINT_PTR id;
};
std::vector<TimerRef> AllTimers();

// Converts a value to and from the script's GBK text.
std::string Lower(const std::string& s);

}  // namespace kdui

// Friend access to CWnd/CDialog internals from the layer's files.
struct KdWndAccess {
  static BOOL EndModal(CDialog* d, int r);
  static BOOL IsEnded(CDialog* d) { return d->m_bEnded; }
  static void SetEnded(CDialog* d, BOOL b) { d->m_bEnded = b; }
};
