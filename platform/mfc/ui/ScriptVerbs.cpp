// The window layer's script verbs: what a person does with the mouse and the
// keyboard in the system's windows. Each action goes through the same messages
// a person's action produces (pre-translation, focus changes, notifications).
#include "WndImpl.h"

#include "afxcmn.h"
#include "afxext.h"
#include "afxpriv.h"
#include "headless.h"
#include "kdactscope.h"
#include "kdkeepfocus.h"

#include <cctype>
#include <cstdlib>
#include <exception>
#include <optional>
#include <thread>

void KdSetKeyDown(int vKey, bool down);                     // Wnd.cpp
bool KdKeyOfChar(int ch, int& vk, bool& shift);             // Dialog.cpp
void KdMouseMovedTo(HWND target);                           // Wnd.cpp
std::string KdScriptName(HWND h);                           // Wnd.cpp
bool KdPickerSet(HWND h, const COleDateTime& t);            // CommonControls.cpp
long KdFailuresEnded();                                     // Wnd.cpp
namespace kdui {
TreeNode* TreeHit(HWND h, POINT pt);                        // CommonControls.cpp
}

using namespace kdui;

namespace {

// The last question put to the windows (AfxRefusesInput) failed: told in its
// box, the input refused for it.
bool g_askFailed = false;

// A button's rectangle in a tool bar window, whatever object is attached to it
// (a tool bar is not a tool bar control object).
CRect ToolButtonRect(HWND bar, UINT id) {
  CToolBarCtrl view;
  view.m_hWnd = bar;
  CRect r;
  view.GetItemRect(view.CommandToIndex(id), &r);
  view.m_hWnd = NULL;
  return r;
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    std::string tok;
    if (s[i] == '"') {
      size_t j = s.find('"', i + 1);
      if (j == std::string::npos) j = s.size();
      tok = s.substr(i + 1, j - i - 1);
      i = j + 1;
    } else {
      size_t j = s.find_first_of(" \t", i);
      if (j == std::string::npos) j = s.size();
      tok = s.substr(i, j - i);
      i = j;
    }
    out.push_back(tok);
  }
  return out;
}

// The rest of the line after n tokens, quotes removed when it is one quoted string.
std::string Rest(const std::string& s, int n) {
  size_t i = 0;
  for (int k = 0; k < n; ++k) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && s[i] == '"') {
      size_t j = s.find('"', i + 1);
      i = j == std::string::npos ? s.size() : j + 1;
    } else {
      while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    }
  }
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  std::string r = s.substr(std::min(i, s.size()));
  while (!r.empty() && (r.back() == ' ' || r.back() == '\t' || r.back() == '\r')) r.pop_back();
  if (r.size() >= 2 && r.front() == '"' && r.back() == '"') r = r.substr(1, r.size() - 2);
  return r;
}

bool ParseId(const std::string& tok, int& id) {
  char* end = nullptr;
  long v = strtol(tok.c_str(), &end, 0);
  if (!tok.empty() && end && *end == 0) {
    id = (int)v;
    return true;
  }
  return AfxLookupResourceSymbol(tok.c_str(), id) != FALSE;
}

HWND FindControl(HWND h, int id) {
  WndState* w = Find(h);
  if (!w) return NULL;
  for (HWND c : w->children) {
    WndState* cw = Find(c);
    if (cw && cw->id == id) return c;
  }
  for (HWND c : w->children)
    if (HWND d = FindControl(c, id)) return d;
  return NULL;
}

std::string Name(HWND h) {
  std::string n = KdScriptName(h);
  return n.empty() ? "window" : n;
}

bool Usable(HWND h, std::string& error, const std::string& what) {
  if (!::IsWindowVisible(h)) {
    error = what + " is hidden";
    return false;
  }
  for (HWND p = h; p; p = ::GetParent(p)) {
    WndState* w = Find(p);
    if (!w) break;
    if (w->style & WS_DISABLED) {
      error = what + (p == h ? " is disabled" : " cannot be used now (its window is disabled)");
      return false;
    }
    if (!(w->style & WS_CHILD)) break;
  }
  return true;
}

// The host's message loop: input that the target's window refuses is dropped
// before anything sees it; then pre-translation from the target up, dispatch.
void Deliver(MSG msg) {
  if (AfxRefusesInput(&msg)) return;
  for (HWND h = msg.hwnd; h; h = ::GetParent(h)) {
    CWnd* p = CWnd::FromHandlePermanent(h);
    if (p && p->PreTranslateMessage(&msg)) return;
    if (!IsWindow(h)) return;
  }
  if (!IsWindow(msg.hwnd)) return;
  TranslateMessage(&msg);
  DispatchMessage(&msg);
}

void MouseAt(HWND h, UINT message, POINT client, WPARAM keys = 0) {
  POINT s = client;
  ::ClientToScreen(h, &s);
  SetCursorPos(s.x, s.y);
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) KdSetKeyDown(VK_LBUTTON, true);
  if (message == WM_RBUTTONDOWN) KdSetKeyDown(VK_RBUTTON, true);
  MSG m{h, message, keys, MAKELPARAM(client.x, client.y), GetTickCount(), s};
  Deliver(m);
  if (message == WM_LBUTTONUP) KdSetKeyDown(VK_LBUTTON, false);
  if (message == WM_RBUTTONUP) KdSetKeyDown(VK_RBUTTON, false);
}

// A press that failed (told in its box) is the whole click: nothing is released.
void Click(HWND h, POINT client, bool dbl = false, bool right = false) {
  const long failures = KdFailuresEnded();
  if (right) {
    MouseAt(h, WM_RBUTTONDOWN, client, MK_RBUTTON);
    if (KdFailuresEnded() != failures) return KdSetKeyDown(VK_RBUTTON, false);
    if (IsWindow(h)) MouseAt(h, WM_RBUTTONUP, client);
    return;
  }
  MouseAt(h, WM_LBUTTONDOWN, client, MK_LBUTTON);
  if (KdFailuresEnded() != failures) return KdSetKeyDown(VK_LBUTTON, false);
  if (IsWindow(h)) MouseAt(h, WM_LBUTTONUP, client);
  if (dbl && IsWindow(h)) {
    MouseAt(h, WM_LBUTTONDBLCLK, client, MK_LBUTTON);
    if (IsWindow(h)) MouseAt(h, WM_LBUTTONUP, client);
  }
}

POINT Center(HWND h) {
  WndState* w = Find(h);
  return POINT{w ? w->rect.Width() / 2 : 0, w ? w->rect.Height() / 2 : 0};
}

// A person's click on control c, asked of its window before a verb changes
// anything of the control: true when refused (the window has told the person).
bool ActRefused(HWND c) {
  const POINT at = Center(c);
  const MSG m{c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y), GetTickCount(), POINT{0, 0}};
  return AfxRefusesInput(&m) != FALSE;
}

// An act its window refused (and told), or whose question failed (told in
// its box): a refused script line.
bool Refused(const std::string& what, std::string& error) {
  error = what + (g_askFailed ? " was not done: its window failed to answer whether it takes input"
                              : " refused the act (its window took no input)");
  return false;
}

// Whether the window refuses input on control c, asked without a box.
bool InputRefused(HWND c) {
  const MSG m{c, WM_LBUTTONDOWN, MK_LBUTTON, 0, GetTickCount(), POINT{0, 0}};
  return AfxRefusesInput(&m, TRUE) != FALSE;
}

bool KeyCode(const std::string& name, int& vk, bool& ctrl, bool& shift, bool& alt) {
  std::string k = Lower(name);
  ctrl = shift = alt = false;
  for (;;) {
    if (k.rfind("ctrl+", 0) == 0) ctrl = true, k = k.substr(5);
    else if (k.rfind("shift+", 0) == 0) shift = true, k = k.substr(6);
    else if (k.rfind("alt+", 0) == 0) alt = true, k = k.substr(4);
    else break;
  }
  static const std::pair<const char*, int> names[] = {
      {"enter", VK_RETURN}, {"return", VK_RETURN}, {"escape", VK_ESCAPE}, {"esc", VK_ESCAPE}, {"tab", VK_TAB},
      {"space", VK_SPACE}, {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"del", VK_DELETE}, {"home", VK_HOME},
      {"end", VK_END}, {"left", VK_LEFT}, {"right", VK_RIGHT}, {"up", VK_UP}, {"down", VK_DOWN},
      {"pageup", VK_PRIOR}, {"pagedown", VK_NEXT}, {"insert", VK_INSERT}};
  for (auto& n : names)
    if (k == n.first) return vk = n.second, true;
  if (k.size() >= 2 && k[0] == 'f' && isdigit((unsigned char)k[1])) {
    int n = atoi(k.c_str() + 1);
    if (n >= 1 && n <= 12) return vk = VK_F1 + n - 1, true;
  }
  if (k.size() == 1 && isalnum((unsigned char)k[0])) return vk = toupper((unsigned char)k[0]), true;
  return false;
}

void PressKey(HWND target, int vk, bool ctrl, bool shift, bool alt) {
  if (ctrl) KdSetKeyDown(VK_CONTROL, true);
  if (shift) KdSetKeyDown(VK_SHIFT, true);
  if (alt) KdSetKeyDown(VK_MENU, true);
  Deliver(MSG{target, WM_KEYDOWN, (WPARAM)vk, 1, GetTickCount(), POINT{0, 0}});
  headless::PumpHost();
  if (IsWindow(target)) Deliver(MSG{target, WM_KEYUP, (WPARAM)vk, (LPARAM)0xC0000001, GetTickCount(), POINT{0, 0}});
  KdSetKeyDown(VK_CONTROL, false);
  KdSetKeyDown(VK_SHIFT, false);
  KdSetKeyDown(VK_MENU, false);
  headless::PumpHost();
}

// Selects the whole text of an edit or an editable combo's edit part; false
// for other controls.
bool SelectAll(HWND c) {
  WndState* w = Find(c);
  if (!w) return false;
  if (IsClass(w, WC_EDIT)) {
    ::SendMessage(c, EM_SETSEL, 0, -1);
  } else if (IsClass(w, WC_COMBOBOX) && (w->style & 3) != CBS_DROPDOWNLIST) {
    ::SendMessage(c, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  } else {
    return false;
  }
  if (WndState* e = Find(c)) e->selStart = 0, e->selEnd = (int)e->text.size();
  return true;
}

// One typed character as a person's key press: the key goes down (with Shift
// held where the character needs it, through pre-translation, so a control
// that handles keys sees it), the translated character follows, the key comes
// up. Bytes of GBK characters and characters of no key come as an input
// method sends them: characters only.
void TypeChar(HWND c, unsigned char ch) {
  int vk = 0;
  bool shift = false;
  if (!KdKeyOfChar(ch, vk, shift)) {
    Deliver(MSG{c, WM_CHAR, (WPARAM)ch, 1, GetTickCount(), POINT{0, 0}});
    return;
  }
  if (shift) KdSetKeyDown(VK_SHIFT, true);
  Deliver(MSG{c, WM_KEYDOWN, (WPARAM)vk, 1, GetTickCount(), POINT{0, 0}});
  headless::PumpHost();
  if (IsWindow(c)) Deliver(MSG{c, WM_KEYUP, (WPARAM)vk, (LPARAM)0xC0000001, GetTickCount(), POINT{0, 0}});
  if (shift) KdSetKeyDown(VK_SHIFT, false);
}

// Gives control c the focus as Tab does: an edit (or an editable combo's edit)
// newly reached has its whole text selected. The control that already has the
// focus keeps its caret and selection, so keys go on from where the last one
// left it. Answers whether the whole text was selected.
bool FocusAsTab(HWND c) {
  if (::GetFocus() == c) return false;
  ChangeFocus(c);
  return IsWindow(c) && ::GetFocus() == c && SelectAll(c);
}

// The numbers of a text in order ("31 14 00" and "31:14:00.000" hold 31, 14, 0).
std::vector<double> Numbers(const std::string& s) {
  std::vector<double> out;
  for (size_t i = 0; i < s.size();) {
    bool sign = s[i] == '-' && i + 1 < s.size() && (isdigit((unsigned char)s[i + 1]) || s[i + 1] == '.');
    if (sign || isdigit((unsigned char)s[i]) || (s[i] == '.' && i + 1 < s.size() && isdigit((unsigned char)s[i + 1]))) {
      char* end = nullptr;
      out.push_back(strtod(s.c_str() + i, &end));
      i = (size_t)(end - s.c_str());
    } else {
      ++i;
    }
  }
  return out;
}

// Whether an edit that was given `typed` shows it: the same text, or the value
// in the edit's own format: the numbers typed shown in order, where a number
// shown before or between them (a field that was not typed) is 0 and the
// numbers after the last one typed are the edit's own ("39x30" typed into
// fields shows "39:00:30.000").
bool ShowsTyped(const std::string& shown, const std::string& typed) {
  if (shown == typed) return true;
  std::vector<double> a = Numbers(typed), b = Numbers(shown);
  if (a.empty()) return false;
  size_t j = 0;
  for (double x : a) {
    while (j < b.size() && b[j] != x) {
      if (b[j] != 0) return false;
      ++j;
    }
    if (j == b.size()) return false;
    ++j;
  }
  return true;
}

bool ParseDateTime(const std::string& s, const COleDateTime& current, COleDateTime& out) {
  int y = current.GetYear(), mo = current.GetMonth(), d = current.GetDay();
  int h = current.GetHour(), mi = current.GetMinute(), se = current.GetSecond();
  std::string date, time;
  size_t sp = s.find(' ');
  if (sp != std::string::npos) {
    date = s.substr(0, sp);
    time = s.substr(sp + 1);
  } else if (s.find(':') != std::string::npos) {
    time = s;
  } else {
    date = s;
  }
  if (!date.empty() && sscanf(date.c_str(), "%d-%d-%d", &y, &mo, &d) != 3) return false;
  if (!time.empty()) {
    se = 0;
    if (sscanf(time.c_str(), "%d:%d:%d", &h, &mi, &se) < 2) return false;
  }
  return out.SetDateTime(y, mo, d, h, mi, se) == 0;
}

std::string Describe(HWND h) {
  WndState* w = Find(h);
  if (!w) return "";
  std::string s = std::to_string(w->id) + " " + w->cls + " \"" + w->text + "\"";
  if (!(w->style & WS_VISIBLE)) s += " hidden";
  if (w->style & WS_DISABLED) s += " disabled";
  if (IsClass(w, WC_EDIT) && (w->style & ES_READONLY)) s += " readonly";
  int bt = ButtonType(w);
  if (bt >= 0 && bt != BS_PUSHBUTTON && bt != BS_DEFPUSHBUTTON && bt != BS_GROUPBOX && w->check) s += " checked";
  if (IsClass(w, WC_COMBOBOX) || IsClass(w, WC_LISTBOX)) {
    s += " items=" + std::to_string(w->entries.size()) + " sel=" + std::to_string(w->curSel);
    if (IsClass(w, WC_COMBOBOX) && (w->style & 3) == CBS_DROPDOWN) s += " editable";
  }
  if (IsClass(w, WC_LISTVIEW)) s += " rows=" + std::to_string(w->rows.size());
  if (IsClass(w, TRACKBAR_CLASS) || IsClass(w, PROGRESS_CLASS) || IsClass(w, UPDOWN_CLASS))
    s += " pos=" + std::to_string(w->pos);
  return s;
}

bool DoDlgAction(const std::string& args, std::string& error);
void DumpWindow(HWND dlg);

// What ends a window a person uses: its close box, Enter or Escape (unless
// the control they go to wants them, as an in-place editor does), and a push
// button that is its OK or Cancel or is captioned as closing it.
bool Commits(HWND dlg, const std::vector<std::string>& t) {
  const std::string action = Lower(t[1]);
  if (action == "close") return true;
  int id;
  HWND c = NULL;
  if (action == "key") {
    int vk;
    bool ctrl, shift, alt;
    if (t.size() < 3 || !KeyCode(t[2], vk, ctrl, shift, alt) || (vk != VK_RETURN && vk != VK_ESCAPE)) return false;
    HWND target = t.size() >= 4 && ParseId(t[3], id) ? FindControl(dlg, id) : ::GetFocus();
    if (!target || (target != dlg && !::IsChild(dlg, target))) return true;
    MSG key{target, WM_KEYDOWN, (WPARAM)vk, 1, GetTickCount(), POINT{0, 0}};
    return !(::SendMessage(target, WM_GETDLGCODE, (WPARAM)vk, (LPARAM)&key) & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE));
  }
  if (action != "click" || t.size() < 3 || !ParseId(t[2], id) || !(c = FindControl(dlg, id))) return false;
  WndState* w = Find(c);
  const int bt = ButtonType(w);
  if (bt != BS_PUSHBUTTON && bt != BS_DEFPUSHBUTTON) return false;
  if (id == IDOK || id == IDCANCEL) return true;
  std::string caption;
  for (char ch : w->text)
    if (ch != '&') caption += ch;
  for (const char* closing : {"确定", "取消", "关闭", "退出"})
    if (caption == closing) return true;
  return false;
}

// A verb that is a person's act begins its scope (kdactscope.h): the
// windows copied first. When they cannot be (no memory), the act fails
// before it begins, told as a handler's failure is.
bool BeginAct(std::optional<KdActScope>& act, std::string& error) {
  try {
    act.emplace(true);
  } catch (...) {
    KdEndActFailure(std::current_exception());
    error = "the act could not begin: no memory to note the windows";
    return false;
  }
  return true;
}

// A commit that the window refuses (it told why in a box and stayed open)
// is a refused line, whichever way the window refused it.
bool DoDlg(const std::string& args, std::string& error) {
  std::vector<std::string> t = Split(args);
  const std::string action = t.size() >= 2 ? Lower(t[1]) : "";
  if (t.size() == 2 && t[0] == "*" && action == "dump") {
    // Every window of the thread, in the order they were made.
    for (HWND h : TopLevelWindows())
      if (WndState* w = Find(h))
        if (w->thread == std::this_thread::get_id() && !w->destroying) DumpWindow(h);
    return true;
  }
  // What only reads is no act.
  std::optional<KdActScope> act;
  if (action != "dump" && action != "focus" && !BeginAct(act, error)) return false;
  CWnd* pWnd = t.size() >= 2 ? AfxFindScriptWindow(t[0].c_str()) : nullptr;
  const HWND dlg = pWnd ? pWnd->m_hWnd : NULL;
  const bool commit = dlg && Commits(dlg, t);
  const int boxes = TellingBoxesShown();
  const long lines = headless::ScriptLinesBegun();
  if (!DoDlgAction(args, error)) return false;
  // (Boxes of a loop the action ran, which took lines of its own, are theirs.)
  if (commit && ::IsWindow(dlg) && ::IsWindowVisible(dlg) && TellingBoxesShown() > boxes &&
      headless::ScriptLinesBegun() == lines) {
    error = Name(dlg) + " refused it: it told why and stayed open";
    return false;
  }
  return true;
}

// A window and its controls, a line each (a list view's rows and a grid's
// cells after it).
void DumpWindow(HWND dlg) {
  WndState* w = Find(dlg);
  headless::OutLine("[window] " + Name(dlg) + " \"" + w->text + "\"" + (::IsWindowVisible(dlg) ? "" : " hidden"));
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    headless::OutLine("  " + Describe(c));
    // A list view's columns and rows, cells joined by " | ".
    WndState* k = Find(c);
    if (k && IsClass(k, WC_LISTVIEW)) {
      auto join = [](const std::vector<std::string>& cells) {
        std::string line;
        for (size_t i = 0; i < cells.size(); ++i) line += (i ? " | " : "") + cells[i];
        return line;
      };
      std::vector<std::string> heads;
      for (const LvColumn& col : k->columns) heads.push_back(col.text);
      if (!heads.empty()) headless::OutLine("    " + join(heads));
      for (const LvRow& row : k->rows) headless::OutLine("    " + join(row.texts));
    } else if (k) {
      // A control keeping cells of its own (a grid, a property list).
      std::vector<std::string> rows;
      ::SendMessage(c, WM_KDDUMPROWS, 0, (LPARAM)&rows);
      for (const std::string& row : rows) headless::OutLine("    " + row);
    }
  }
}

bool DoDlgAction(const std::string& args, std::string& error) {
  std::vector<std::string> t = Split(args);
  if (t.size() < 2) {
    error = "usage: @dlg <window> set|type|click|dblclick|rclick|check|choose|edit|key|close|dump|focus ...";
    return false;
  }
  CWnd* pWnd = AfxFindScriptWindow(t[0].c_str());
  if (!pWnd) {
    error = "no open window \"" + t[0] + "\"";
    return false;
  }
  HWND dlg = pWnd->m_hWnd;
  std::string action = Lower(t[1]);
  if (action == "dump") {
    DumpWindow(dlg);
    return true;
  }
  if (action == "focus") {
    // The control of this window that has the focus and, for an edit, its
    // selection: "[focus] W 215 sel=0,3" ("none" when the focus is elsewhere).
    HWND f = ::GetFocus();
    WndState* k = f && (f == dlg || ::IsChild(dlg, f)) ? Find(f) : nullptr;
    std::string line = "[focus] " + Name(dlg) + " ";
    if (!k || f == dlg) {
      line += "none";
    } else {
      line += std::to_string(k->id);
      if (IsClass(k, WC_EDIT)) line += " sel=" + std::to_string(k->selStart) + "," + std::to_string(k->selEnd);
    }
    headless::OutLine(line);
    return true;
  }
  if (action == "if") {
    // "if C TEXT action ...": the action runs only while control C shows TEXT.
    int id;
    HWND c = NULL;
    if (t.size() < 5 || !ParseId(t[2], id) || !(c = FindControl(dlg, id))) {
      error = t.size() < 5 ? "usage: @dlg <window> if <control> <text> <action> ..." : "no control " + t[2] + " in " + Name(dlg);
      return false;
    }
    if (t[3] != Find(c)->text) return true;
    std::string window = t[0].find_first_of(" \t") == std::string::npos ? t[0] : "\"" + t[0] + "\"";
    return DoDlg(window + " " + Rest(args, 4), error);
  }
  if (!Usable(dlg, error, Name(dlg))) return false;
  if (action == "close") {
    ::SendMessage(dlg, WM_CLOSE, 0, 0);
    headless::PumpHost();
    return true;
  }
  if (action == "key") {
    if (t.size() < 3) {
      error = "usage: @dlg <window> key <key> [<control>]";
      return false;
    }
    int vk;
    bool ctrl, shift, alt;
    if (!KeyCode(t[2], vk, ctrl, shift, alt)) {
      error = "unknown key \"" + t[2] + "\"";
      return false;
    }
    HWND target = ::GetFocus();
    if (t.size() >= 4) {
      int id;
      if (!ParseId(t[3], id) || !(target = FindControl(dlg, id))) {
        error = "no control " + t[3] + " in " + Name(dlg);
        return false;
      }
      if (!Usable(target, error, "control " + t[3])) return false;
      if (!InputRefused(target)) FocusAsTab(target);
      else if (g_askFailed) return Refused("key " + t[2] + " in " + Name(dlg), error);
    }
    if (!target || (target != dlg && !IsChild(dlg, target))) target = dlg;
    const MSG key{target, WM_KEYDOWN, (WPARAM)vk, 1, GetTickCount(), POINT{0, 0}};
    const bool refused = AfxRefusesInput(&key, TRUE) != FALSE;
    if (refused && g_askFailed) return Refused("key " + t[2] + " in " + Name(dlg), error);
    PressKey(target, vk, ctrl, shift, alt);
    if (refused) return Refused("key " + t[2] + " in " + Name(dlg), error);
    return true;
  }
  if (t.size() < 3) {
    error = "usage: @dlg <window> " + action + " <control> ...";
    return false;
  }
  int id;
  HWND c = NULL;
  if (!ParseId(t[2], id) || !(c = FindControl(dlg, id))) {
    error = "no control " + t[2] + " in " + Name(dlg);
    return false;
  }
  std::string what = "control " + t[2] + " of " + Name(dlg);
  if (!Usable(c, error, what)) return false;
  WndState* w = Find(c);
  std::string value = Rest(args, 3);
  bool ok = true;

  if (action == "set" || action == "type") {
    if (IsClass(w, DATETIMEPICK_CLASS)) {
      COleDateTime now((DATE)Find(c)->dt), v;
      if (!ParseDateTime(value, now, v)) {
        error = "not a date or time: \"" + value + "\" (YYYY-MM-DD, HH:MM[:SS] or both)";
        return false;
      }
      if (ActRefused(c)) return Refused(what, error);
      ChangeFocus(c);
      if (!IsWindow(c)) return true;
      KdPickerSet(c, v);
    } else if (IsClass(w, TRACKBAR_CLASS) || IsClass(w, UPDOWN_CLASS)) {
      char* end = nullptr;
      long v = strtol(value.c_str(), &end, 10);
      if (value.empty() || *end) {
        error = "not a position: \"" + value + "\"";
        return false;
      }
      if (ActRefused(c)) return Refused(what, error);
      if (!(w = Find(c))) return true;
      HWND parent = w->parent;
      bool vert = IsClass(w, TRACKBAR_CLASS) ? (w->style & TBS_VERT) != 0 : !(w->style & UDS_HORZ);
      if (IsClass(w, UPDOWN_CLASS)) {
        NMUPDOWN nm{};
        nm.hdr.code = UDN_DELTAPOS;
        nm.iPos = w->pos;
        nm.iDelta = (int)v - w->pos;
        if (NotifyParent(c, &nm.hdr)) return true;   // refused by the owner
        if (!(w = Find(c))) return true;
        ((CSpinButtonCtrl*)CWnd::FromHandle(c))->SetPos((int)v);
      } else {
        ((CSliderCtrl*)CWnd::FromHandle(c))->SetPos((int)v);
      }
      int pos = Find(c) ? Find(c)->pos : (int)v;
      UINT sb = vert ? WM_VSCROLL : WM_HSCROLL;
      ::SendMessage(parent, sb, MAKEWPARAM(SB_THUMBPOSITION, pos), (LPARAM)c);
      if (IsWindow(c)) ::SendMessage(parent, sb, MAKEWPARAM(SB_ENDSCROLL, 0), (LPARAM)c);
      if (IsWindow(c) && IsClass(Find(c), TRACKBAR_CLASS)) {
        NMCUSTOMDRAW cd{};
        cd.hdr.code = NM_CUSTOMDRAW;
        cd.dwDrawStage = CDDS_PREPAINT;
        NotifyParent(c, &cd.hdr);
      }
    } else if (IsClass(w, WC_EDIT) || (IsClass(w, WC_COMBOBOX) && (w->style & 3) != CBS_DROPDOWNLIST)) {
      if (IsClass(w, WC_EDIT) && (w->style & ES_READONLY)) {
        error = what + " is read-only";
        return false;
      }
      if (action == "type" || IsClass(w, WC_EDIT)) {
        // A person's typing, key by key. Into the control that has the focus
        // it goes on from where the last key left it; a control newly reached
        // has its whole text selected first, as Tab selects it. set types the
        // whole value: it selects the whole text also when the edit has the focus.
        // A window that refuses input refuses each key as it comes; nothing
        // else moves the focus or the selection.
        // A key whose handling failed (told in its box) fails the line whole:
        // the field shows its text from before the line again, and no later
        // key goes in.
        const long failures = KdFailuresEnded();
        const std::string textBefore = w->text;
        const int selStart = w->selStart, selEnd = w->selEnd;
        auto failed = [&] {
          if (KdFailuresEnded() == failures) return false;
          if (WndState* e = Find(c)) {
            if (e->text != textBefore) ::SendMessage(c, WM_SETTEXT, 0, (LPARAM)textBefore.c_str());
            if (IsWindow(c)) ::SendMessage(c, EM_SETSEL, (WPARAM)selStart, (LPARAM)selEnd);
          }
          headless::PumpHost();
          error = what + " failed while typing \"" + value + "\": it shows its text from before the line";
          return true;
        };
        const bool refused = InputRefused(c);
        bool whole = !refused && FocusAsTab(c);
        if (!IsWindow(c)) return true;
        if (failed()) return false;
        if (action == "set" && !whole && !refused) whole = SelectAll(c);
        if (value.empty() && (whole || refused)) {
          // Nothing to type: the selected text is deleted.
          Deliver(MSG{c, WM_KEYDOWN, (WPARAM)VK_DELETE, 1, GetTickCount(), POINT{0, 0}});
          if (IsWindow(c)) Deliver(MSG{c, WM_KEYUP, (WPARAM)VK_DELETE, (LPARAM)0xC0000001, GetTickCount(), POINT{0, 0}});
        }
        for (unsigned char ch : value) {
          if (!IsWindow(c)) break;
          if (failed()) return false;
          TypeChar(c, ch);
        }
        if (IsWindow(c) && failed()) return false;
        if (refused) {
          headless::PumpHost();
          return Refused(what, error);
        }
        if (action == "set" && IsWindow(c)) {
          // Leaving the field as Tab does: the focus goes on to the next tab
          // stop (or the window itself), so the control's kill-focus handling runs.
          CWnd* next = CWnd::FromHandle(dlg)->GetNextDlgTabItem(CWnd::FromHandle(c), FALSE);
          FocusAsTab(next && next->m_hWnd != c ? next->m_hWnd : dlg);
          headless::PumpHost();
          if (!IsWindow(c)) return true;
          if (failed()) return false;
          std::string shown = Find(c)->text;
          if (!ShowsTyped(shown, value)) {
            error = what + " shows \"" + shown + "\" after typing \"" + value + "\"";
            return false;
          }
        }
      } else {
        if (ActRefused(c)) return Refused(what, error);
        ChangeFocus(c);
        if (!(w = Find(c))) return true;
        w->text = value;
        NotifyCommand(c, CBN_EDITUPDATE);
        if (IsWindow(c)) NotifyCommand(c, CBN_EDITCHANGE);
      }
    } else if (IsClass(w, WC_COMBOBOX) || IsClass(w, WC_LISTBOX)) {
      action = "choose";
    } else {
      error = what + " (" + w->cls + ") takes no text";
      return false;
    }
    if (action != "choose") {
      headless::PumpHost();
      return true;
    }
  }

  if (action == "choose") {
    w = Find(c);
    auto pick = [&](const std::vector<std::string>& items) -> int {
      if (!value.empty() && value[0] == '#') return atoi(value.c_str() + 1);
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == value) return (int)i;
      for (size_t i = 0; i < items.size(); ++i)
        if (_stricmp(items[i].c_str(), value.c_str()) == 0) return (int)i;
      return -1;
    };
    if (IsClass(w, WC_COMBOBOX) || IsClass(w, WC_LISTBOX)) {
      std::vector<std::string> items;
      for (auto& e : w->entries) items.push_back(e.text);
      int i = pick(items);
      if (i < 0 || i >= (int)items.size()) {
        error = "no item \"" + value + "\" in " + what;
        return false;
      }
      if (ActRefused(c)) return Refused(what, error);
      ChangeFocus(c);
      if (!(w = Find(c))) return true;
      if (IsClass(w, WC_COMBOBOX)) {
        NotifyCommand(c, CBN_DROPDOWN);
        if (!(w = Find(c))) return true;
        std::string old = w->text;
        bool edit = (w->style & 3) != CBS_DROPDOWNLIST;
        ::SendMessage(c, CB_SETCURSEL, (WPARAM)i, 0);
        if (edit && (w = Find(c))) w->text = old;   // the edit part follows after the notification
        NotifyCommand(c, CBN_SELCHANGE);
        if ((w = Find(c)) && edit) w->text = items[i];
        if (IsWindow(c)) NotifyCommand(c, CBN_SELENDOK);
        if (IsWindow(c)) NotifyCommand(c, CBN_CLOSEUP);
      } else {
        ::SendMessage(c, LB_SETCURSEL, (WPARAM)i, 0);
        if ((w = Find(c)) && (w->style & LBS_NOTIFY)) NotifyCommand(c, LBN_SELCHANGE);
      }
    } else if (IsClass(w, WC_LISTVIEW)) {
      std::vector<std::string> items;
      for (auto& r : w->rows) items.push_back(r.texts.empty() ? "" : r.texts[0]);
      int i = value.empty() || isdigit((unsigned char)value[0]) ? atoi(value.c_str()) : pick(items);
      if (i < 0 || i >= (int)items.size()) {
        error = "no row \"" + value + "\" in " + what;
        return false;
      }
      if (ActRefused(c)) return Refused(what, error);
      CListCtrl* list = (CListCtrl*)CWnd::FromHandle(c);
      list->EnsureVisible(i, FALSE);
      CRect r;
      list->GetItemRect(i, &r, LVIR_BOUNDS);
      Click(c, POINT{r.left + 20, r.top + 8});
    } else if (IsClass(w, WC_TREEVIEW)) {
      // A path of item texts separated by '/'.
      std::vector<TreeNode*>* level = &w->roots;
      TreeNode* n = nullptr;
      size_t a = 0;
      while (a <= value.size()) {
        size_t b = value.find('/', a);
        if (b == std::string::npos) b = value.size();
        std::string part = value.substr(a, b - a);
        TreeNode* found = nullptr;
        for (TreeNode* k : *level)
          if (k->text == part) found = k;
        // "#n": the n-th item of its level (from 0).
        if (!found && part.size() > 1 && part[0] == '#' && part.find_first_not_of("0123456789", 1) == std::string::npos) {
          const size_t n = (size_t)atoi(part.c_str() + 1);
          if (n < level->size()) found = (*level)[n];
        }
        if (!found) {
          error = "no item \"" + value + "\" in " + what;
          return false;
        }
        n = found;
        if (b < value.size()) level = &n->children;
        a = b + 1;
      }
      if (ActRefused(c)) return Refused(what, error);
      for (TreeNode* p = n->parent; p; p = p->parent) p->state |= TVIS_EXPANDED;
      CTreeCtrl* tree = (CTreeCtrl*)CWnd::FromHandle(c);
      CRect r;
      tree->GetItemRect((HTREEITEM)n, &r, FALSE);
      Click(c, POINT{20, r.top + 8});
    } else {
      error = what + " (" + w->cls + ") has no items";
      return false;
    }
    headless::PumpHost();
    return true;
  }

  if (action == "click" || action == "dblclick" || action == "rclick") {
    bool dbl = action == "dblclick", right = action == "rclick";
    POINT at = Center(c);
    if (IsClass(w, WC_LISTVIEW) && t.size() >= 4) {
      int row = atoi(t[3].c_str()), col = t.size() >= 5 ? atoi(t[4].c_str()) : 0;
      CListCtrl* list = (CListCtrl*)CWnd::FromHandle(c);
      if (row < 0 || row >= list->GetItemCount()) {
        error = "no row " + t[3] + " in " + what;
        return false;
      }
      CRect r;
      if (!list->GetSubItemRect(row, col, LVIR_BOUNDS, r)) {
        error = "no column " + std::to_string(col) + " in " + what;
        return false;
      }
      if (ActRefused(c)) return Refused(what, error);
      list->EnsureVisible(row, FALSE);
      list->GetSubItemRect(row, col, LVIR_BOUNDS, r);
      at = POINT{r.left + std::min(20, std::max(1, r.Width() / 2)), r.top + r.Height() / 2};
    } else if (t.size() >= 4) {
      // A cell of a control that knows its cells (a grid, a property list).
      const int row = atoi(t[3].c_str()), col = t.size() >= 5 ? atoi(t[4].c_str()) : 0;
      RECT r{};
      if (!::SendMessage(c, WM_KDCELLRECT, MAKEWPARAM(row, col), (LPARAM)&r)) {
        error = "no cell " + t[3] + "," + std::to_string(col) + " in " + what;
        return false;
      }
      if (ActRefused(c)) return Refused(what, error);
      at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    } else if (ActRefused(c)) {
      return Refused(what, error);
    }
    Click(c, at, dbl, right);
    headless::PumpHost();
    return true;
  }

  if (action == "check") {
    int bt = ButtonType(w);
    if (IsClass(w, WC_LISTVIEW) || (IsClass(w, WC_LISTBOX) && dynamic_cast<CCheckListBox*>(CWnd::FromHandlePermanent(c)))) {
      if (t.size() < 4) {
        error = "usage: @dlg <window> check <list> <row> [0|1]";
        return false;
      }
      int row = atoi(t[3].c_str());
      int want = t.size() >= 5 ? atoi(t[4].c_str()) : 1;
      if (IsClass(w, WC_LISTVIEW)) {
        CListCtrl* list = (CListCtrl*)CWnd::FromHandle(c);
        if (row < 0 || row >= list->GetItemCount()) {
          error = "no row " + t[3] + " in " + what;
          return false;
        }
        if ((list->GetCheck(row) != 0) != (want != 0)) {
          if (ActRefused(c)) return Refused(what, error);
          list->EnsureVisible(row, FALSE);
          CRect r;
          list->GetItemRect(row, &r, LVIR_BOUNDS);
          Click(c, POINT{r.left + 4, r.top + 8});
        }
      } else {
        CCheckListBox* box = (CCheckListBox*)CWnd::FromHandlePermanent(c);
        if (row < 0 || row >= box->GetCount()) {
          error = "no item " + t[3] + " in " + what;
          return false;
        }
        if (box->GetCheck(row) != want) {
          if (ActRefused(c)) return Refused(what, error);
          box->SetCheck(row, want);
          NotifyCommand(c, CLBN_CHKCHANGE);
        }
      }
      headless::PumpHost();
      return true;
    }
    if (bt != BS_CHECKBOX && bt != BS_AUTOCHECKBOX && bt != BS_3STATE && bt != BS_AUTO3STATE && bt != BS_RADIOBUTTON &&
        bt != BS_AUTORADIOBUTTON) {
      error = what + " is not a check box or radio button";
      return false;
    }
    int want = t.size() >= 4 ? atoi(t[3].c_str()) : 1;
    if (bt == BS_RADIOBUTTON || bt == BS_AUTORADIOBUTTON) {
      if (!want) {
        error = "a radio button is cleared by choosing another one";
        return false;
      }
      if (ActRefused(c)) return Refused(what, error);
      Click(c, Center(c));
    } else {
      // Clicked until it shows the state, unless its window refuses the click.
      if ((int)::SendMessage(c, BM_GETCHECK, 0, 0) != want && ActRefused(c)) return Refused(what, error);
      for (int k = 0; k < 3 && IsWindow(c) && (int)::SendMessage(c, BM_GETCHECK, 0, 0) != want; ++k) {
        Click(c, Center(c));
        headless::PumpHost();
        if (bt == BS_CHECKBOX || bt == BS_3STATE) break;   // the owner changes the state
      }
    }
    headless::PumpHost();
    return true;
  }

  if (action == "edit") {
    if (!IsClass(w, WC_LISTVIEW) || t.size() < 4) {
      error = "usage: @dlg <window> edit <list> <row> <text>";
      return false;
    }
    CListCtrl* list = (CListCtrl*)CWnd::FromHandle(c);
    int row = atoi(t[3].c_str());
    if (ActRefused(c)) return Refused(what, error);
    ChangeFocus(c);
    CEdit* e = list->EditLabel(row);
    if (!e) {
      error = "row " + t[3] + " of " + what + " cannot be edited";
      return false;
    }
    HWND eh = e->m_hWnd;
    ::SetWindowText(eh, Rest(args, 4).c_str());
    PressKey(eh, VK_RETURN, false, false, false);
    return true;
  }

  (void)ok;
  error = "unknown action \"" + t[1] + "\"";
  return false;
}

// Finds a tool bar button with that command id among the children of a window.
HWND FindToolBarButton(HWND h, int id) {
  WndState* w = Find(h);
  if (!w) return NULL;
  for (HWND c : w->children) {
    WndState* cw = Find(c);
    if (cw && IsClass(cw, TOOLBARCLASSNAME))
      for (auto& b : cw->buttons)
        if ((int)b.id == id && !(b.style & TBSTYLE_SEP)) return c;
  }
  return NULL;
}

bool DoMenu(const std::string& args, std::string& error) {
  std::optional<KdActScope> act;
  if (!BeginAct(act, error)) return false;
  std::vector<std::string> t = Split(args);
  bool drop = !t.empty() && Lower(t.back()) == "drop";
  if (drop) t.pop_back();
  if (t.empty() || t.size() > 2) {
    error = "usage: @menu [<window>] <command id> [drop]";
    return false;
  }
  int id;
  if (!ParseId(t.back(), id)) {
    error = "unknown command id \"" + t.back() + "\"";
    return false;
  }
  std::vector<HWND> candidates;
  if (t.size() == 2) {
    CWnd* p = AfxFindScriptWindow(t[0].c_str());
    if (!p) {
      error = "no open window \"" + t[0] + "\"";
      return false;
    }
    candidates.push_back(p->m_hWnd);
  } else {
    for (HWND h : TopLevelWindows())
      if (::IsWindowVisible(h)) candidates.push_back(h);
  }
  for (HWND h : candidates) {
    WndState* w = Find(h);
    if (!w) continue;
    UINT state = 0;
    if (w->menu && MenuFindCommand(w->menu, (UINT)id, &state)) {
      if (!Usable(h, error, Name(h))) return false;
      if (state & (MF_GRAYED | MF_DISABLED)) {
        error = "menu item " + t.back() + " of " + Name(h) + " is grey";
        return false;
      }
      ::SendMessage(h, WM_COMMAND, MAKEWPARAM(id, 0), 0);
      headless::PumpHost();
      return true;
    }
    if (HWND bar = FindToolBarButton(h, id)) {
      if (!Usable(bar, error, "tool bar of " + Name(h))) return false;
      WndState* b = Find(bar);
      TbButton* btn = nullptr;
      for (auto& x : b->buttons)
        if ((int)x.id == id) btn = &x;
      if (!(btn->state & TBSTATE_ENABLED) || (btn->state & TBSTATE_HIDDEN)) {
        error = "tool bar button " + t.back() + " of " + Name(h) + " is disabled";
        return false;
      }
      HWND owner = b->owner ? b->owner : b->parent;
      if (drop) {
        if (!(btn->style & TBSTYLE_DROPDOWN)) {
          error = "tool bar button " + t.back() + " has no drop-down";
          return false;
        }
        NMTOOLBAR nm{};
        nm.hdr.code = TBN_DROPDOWN;
        nm.iItem = id;
        nm.rcButton = ToolButtonRect(bar, id);
        NotifyParent(bar, &nm.hdr);
        (void)owner;
      } else {
        ::SendMessage(owner, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)bar);
      }
      headless::PumpHost();
      return true;
    }
  }
  error = "no window shows command " + t.back();
  return false;
}

// @mouse W C x,y ldown|lup|rdown|rup|move|wheel N: a button, a move or a wheel
// delta at a point of control C (relative to it). A static without SS_NOTIFY
// lets the mouse through to its parent, as the system's hit test does.
bool DoMouseAction(const std::vector<std::string>& t, std::string& error) {
  const char* usage = "usage: @mouse <window> <control> x,y ldown|lup|rdown|rup|move|wheel <delta>";
  CWnd* p = AfxFindScriptWindow(t[0].c_str());
  if (!p) {
    error = "no open window \"" + t[0] + "\"";
    return false;
  }
  int id;
  HWND c = NULL;
  if (!ParseId(t[1], id) || !(c = FindControl(p->m_hWnd, id))) {
    error = "no control " + t[1] + " in " + Name(p->m_hWnd);
    return false;
  }
  int px, py;
  if (sscanf(t[2].c_str(), "%d,%d", &px, &py) != 2) {
    error = usage;
    return false;
  }
  POINT pt{px, py};
  const std::string& act = t[3];
  int delta = 0;
  if (act == "wheel" && (t.size() < 5 || sscanf(t[4].c_str(), "%d", &delta) != 1)) {
    error = usage;
    return false;
  }
  HWND target = c;
  WndState* w = Find(c);
  if (w && w->cls == WC_STATIC && !(w->style & SS_NOTIFY) && ::GetParent(c)) {
    target = ::GetParent(c);
    ::MapWindowPoints(c, target, &pt, 1);
  }
  if (act == "move") {
    POINT s = pt;
    ::ClientToScreen(target, &s);
    SetCursorPos(s.x, s.y);
    KdMouseMovedTo(target);
    WPARAM keys = (GetKeyState(VK_LBUTTON) < 0 ? MK_LBUTTON : 0) | (GetKeyState(VK_RBUTTON) < 0 ? MK_RBUTTON : 0);
    Deliver(MSG{target, WM_MOUSEMOVE, keys, MAKELPARAM(pt.x, pt.y), GetTickCount(), s});
  } else if (act == "ldown") {
    MouseAt(target, WM_LBUTTONDOWN, pt, MK_LBUTTON);
  } else if (act == "lup") {
    MouseAt(target, WM_LBUTTONUP, pt);
  } else if (act == "rdown") {
    MouseAt(target, WM_RBUTTONDOWN, pt, MK_RBUTTON);
  } else if (act == "rup") {
    MouseAt(target, WM_RBUTTONUP, pt);
  } else if (act == "wheel") {
    POINT s = pt;
    ::ClientToScreen(target, &s);
    SetCursorPos(s.x, s.y);
    Deliver(MSG{target, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)delta), MAKELPARAM(s.x, s.y), GetTickCount(), s});
  } else {
    error = usage;
    return false;
  }
  headless::PumpHost();
  return true;
}

bool DoMouse(const std::string& args, std::string& error) {
  std::optional<KdActScope> act;
  if (!BeginAct(act, error)) return false;
  std::vector<std::string> t = Split(args);
  if (t.size() >= 4) return DoMouseAction(t, error);
  if (t.empty()) {
    error = "usage: @mouse x,y | @mouse <window> [<control> | x,y]";
    return false;
  }
  auto parsePt = [](const std::string& s, POINT& p) { return sscanf(s.c_str(), "%d,%d", &p.x, &p.y) == 2; };
  POINT screen{0, 0};
  HWND toolbar = NULL;
  int toolId = 0;
  if (t.size() == 1 && parsePt(t[0], screen)) {
  } else {
    CWnd* p = AfxFindScriptWindow(t[0].c_str());
    if (!p) {
      error = "no open window \"" + t[0] + "\"";
      return false;
    }
    HWND h = p->m_hWnd;
    POINT client = Center(h);
    if (t.size() >= 2 && !parsePt(t[1], client)) {
      int id;
      HWND c = NULL;
      if (!ParseId(t[1], id)) {
        error = "no control " + t[1] + " in " + Name(h);
        return false;
      }
      if ((c = FindControl(h, id))) {
        client = Center(c);
        // A point given after the control is relative to its top-left corner.
        if (t.size() >= 3) parsePt(t[2], client);
        ::MapWindowPoints(c, h, &client, 1);
      } else if ((toolbar = FindToolBarButton(h, id))) {
        toolId = id;
        client = ToolButtonRect(toolbar, id).CenterPoint();
        ::MapWindowPoints(toolbar, h, &client, 1);
      } else {
        error = "no control " + t[1] + " in " + Name(h);
        return false;
      }
    }
    screen = client;
    ::ClientToScreen(h, &screen);
  }
  SetCursorPos(screen.x, screen.y);
  HWND target = WindowFromPoint(screen);
  KdMouseMovedTo(target);
  if (target) {
    POINT client = screen;
    ::ScreenToClient(target, &client);
    Deliver(MSG{target, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y), GetTickCount(), screen});
  }
  KdCursorCameTo(target);
  if (toolbar && IsWindow(toolbar)) {
    CControlBar* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(toolbar));
    if (bar && (bar->m_dwStyle & CBRS_TOOLTIPS)) {
      WndState* b = Find(toolbar);
      HWND owner = b->owner ? b->owner : b->parent;
      NMTTDISPINFOA di{};
      di.hdr.hwndFrom = toolbar;
      di.hdr.idFrom = (UINT_PTR)toolId;
      di.hdr.code = TTN_NEEDTEXTA;
      ::SendMessage(owner, WM_NOTIFY, (WPARAM)toolId, (LPARAM)&di);
      std::string text = di.lpszText && !IS_INTRESOURCE(di.lpszText) ? di.lpszText : di.szText;
      if (!text.empty()) headless::OutLine("[tip] " + text);
    }
  }
  headless::PumpHost();
  return true;
}

bool Queue(headless::Answer kind, const std::string& args, std::string& error, const char* usage) {
  std::string v = Rest(args, 0);
  if (v.empty()) {
    error = usage;
    return false;
  }
  headless::QueueScriptAnswer(kind, v);
  return true;
}

}  // namespace

BOOL AfxRefusesInput(const MSG* pMsg, BOOL bOnlyAsk) {
  // A window whose answer failed (its box told it) takes nothing.
  g_askFailed = false;
  const long failures = KdFailuresEnded();
  for (HWND h = pMsg ? pMsg->hwnd : NULL; h;) {
    if (::SendMessage(h, WM_QUERYINPUT, (WPARAM)bOnlyAsk, (LPARAM)pMsg)) return TRUE;
    if (KdFailuresEnded() != failures) return g_askFailed = true, TRUE;
    WndState* w = Find(h);
    h = w && (w->style & WS_CHILD) ? w->parent : NULL;
  }
  return FALSE;
}

bool AfxScriptCondition(const std::string& text, std::function<bool()>& test, std::string& error) {
  // "<window> <control> lines N" or "<window> <control> enabled".
  std::vector<std::string> t = Split(text);
  const std::string what = t.size() >= 3 ? Lower(t[2]) : "";
  long lines = 0;
  char* end = nullptr;
  if (t.size() == 4 && what == "lines") lines = std::strtol(t[3].c_str(), &end, 10);
  int id = 0;
  if (!((t.size() == 4 && what == "lines" && end && *end == 0 && lines >= 0) || (t.size() == 3 && what == "enabled")) ||
      !ParseId(t[1], id)) {
    error = "usage: <window> <control> lines <n> | <window> <control> enabled";
    return false;
  }
  CWnd* pWnd = AfxFindScriptWindow(t[0].c_str());
  if (!pWnd) {
    error = "no open window \"" + t[0] + "\"";
    return false;
  }
  HWND c = FindControl(pWnd->m_hWnd, id);
  WndState* w = Find(c);
  if (!w) {
    error = "no control " + t[1] + " in " + Name(pWnd->m_hWnd);
    return false;
  }
  if (what == "lines" && !IsClass(w, WC_LISTBOX) && !IsClass(w, WC_COMBOBOX) && !IsClass(w, WC_LISTVIEW)) {
    error = "control " + t[1] + " (" + w->cls + ") has no lines";
    return false;
  }
  // The control is looked up again each time: a window that closed never meets it.
  test = [c, what, lines]() {
    WndState* k = Find(c);
    if (!k) return false;
    if (what == "enabled") return (k->style & WS_DISABLED) == 0;
    const size_t n = IsClass(k, WC_LISTVIEW) ? k->rows.size() : k->entries.size();
    return n >= (size_t)lines;
  };
  return true;
}

void AfxRegisterScriptVerbs() {
  headless::RegisterVerb("dlg", DoDlg);
  headless::RegisterVerb("menu", DoMenu);
  headless::RegisterVerb("mouse", DoMouse);
  headless::RegisterVerb("popup", [](const std::string& a, std::string& e) {
    return Queue(headless::Answer::PopupMenu, a, e, "usage: @popup <command id>|none");
  });
  headless::RegisterVerb("answer", [](const std::string& a, std::string& e) {
    return Queue(headless::Answer::MessageBox, a, e, "usage: @answer ok|cancel|yes|no|abort|retry|ignore");
  });
  headless::RegisterVerb("file", [](const std::string& a, std::string& e) {
    return Queue(headless::Answer::FileDialog, a, e, "usage: @file <path>|cancel");
  });
  headless::RegisterVerb("folder", [](const std::string& a, std::string& e) {
    return Queue(headless::Answer::FolderDialog, a, e, "usage: @folder <path>|cancel");
  });
  headless::RegisterVerb("color", [](const std::string& a, std::string& e) {
    return Queue(headless::Answer::Color, a, e, "usage: @color <index>|<r,g,b>|cancel");
  });
  headless::RegisterVerb("font", [](const std::string& a, std::string& e) {
    return Queue(headless::Answer::Font, a, e, "usage: @font <face>[,<height>]|cancel");
  });
  headless::RegisterVerb("timer", [](const std::string& args, std::string& error) {
    std::optional<KdActScope> act;
    if (!BeginAct(act, error)) return false;
    std::vector<std::string> t = Split(args);
    CWnd* p = NULL;
    UINT_PTR id = 0;
    if (!t.empty()) {
      p = AfxFindScriptWindow(t[0].c_str());
      if (!p) {
        error = "no open window \"" + t[0] + "\"";
        return false;
      }
    }
    if (t.size() >= 2) id = (UINT_PTR)strtoul(t[1].c_str(), nullptr, 0);
    int n = AfxFireTimers(p, id);
    if (n == 0 && !t.empty()) {
      error = "no timer running in " + t[0];
      return false;
    }
    return true;
  });
  if (!headless::HasVerb("pump")) {
    headless::RegisterVerb("pump", [](const std::string&, std::string&) {
      headless::Pump();
      return true;
    });
  }
}
