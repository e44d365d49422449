// Window table, message dispatch, the Win32 calls on window handles and CWnd.
#include "WndImpl.h"

#include <cstdio>
#include <exception>

#include "afxpriv.h"
#include "headless.h"
#include "kdactscope.h"
#include "kdkeepfocus.h"
#include "kdturn.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <cstring>
#include <strings.h>
#include <typeinfo>

namespace kdui {
// Runs inside NewWindow before the record enters the table, so at that moment Find on the new
// handle still returns null. The set-up has to work from the pointer it receives.
void InitControlState(WndState* w);   // CommonControls.cpp
namespace {

// Guards the window table, the timer order and the script names. It must be recursive: NewWindow,
// for instance, holds it while calling Find, which locks it again. The lock covers the lookup, not
// the later use of the record that was found.
std::recursive_mutex g_mx;
// The table owns the records; an HWND is just the key. SendMessage looks up the handle here and
// runs the attached CWnd's WindowProc, or ClassProc when no CWnd is attached. Destroy takes the
// record out again. Top-level searches, hit tests and AfxResetWindows rely on key order being
// creation order.
std::map<HWND, std::unique_ptr<WndState>> g_wnds;   // ordered by handle = creation order
// Raised by 0x10 before use, so the first window gets 0x10010 and the next 0x10020. Numbers are
// not handed out again after a window goes, so an old handle finds nothing rather than a newer
// window.
uintptr_t g_next = 0x10000;
// Plain handles, which do not keep their windows alive. Destroy clears those that name the window
// going away, and GetFocus, GetActiveWindow and GetCapture still check the table before answering.
HWND g_focus = NULL, g_active = NULL, g_capture = NULL;
POINT g_cursor = {0, 0};
// Timers in the order they were first set, across windows. The callbacks live in each window's own
// `timers` map, so SetTimer, KillTimer and Destroy must keep the two in step.
std::vector<TimerRef> g_timerOrder;
std::map<HWND, std::string> g_scriptNames;
// The window whose UpdateData is running, or NULL. OnCommand compares it with its own handle and
// swallows control notifications while they match.
HWND g_lockoutNotify = NULL;
// Messages being handled on this thread, innermost last. Trivially destructible, so
// it stays usable while the thread (or the process) tears down: windows destroyed
// by static destructors still see a valid stack. Nesting beyond its size is
// counted and the deepest stored message stands for the current one.
struct MsgStack {
  static const int kSize = 256;
  MSG msgs[kSize];
  int depth;
  void push(const MSG& m) {
    if (depth < kSize) msgs[depth] = m;
    // Counted even when the slot was not stored, so that pushes and pops stay paired. The 257th
    // push raises depth to 257 without touching msgs[255], and its pop returns to 256 with that
    // entry intact.
    ++depth;
  }
  void pop() {
    if (depth > 0) --depth;
  }
  bool empty() const { return depth == 0; }
  // Needs a non-empty stack, since depth 0 would give index -1; the callers test empty() first.
  // Depth 5 reads msgs[4], and depth 300 reads msgs[255].
  const MSG& back() const { return msgs[(depth < kSize ? depth : kSize) - 1]; }
};
thread_local MsgStack t_current{};
SHORT g_keys[256] = {};

}  // namespace

// Returns null for a null or unknown handle. The record belongs to the table and lives until its
// window is destroyed. A message handler may destroy windows, so code that goes on using a record
// after sending a message has to look it up again.
WndState* Find(HWND h) {
  if (!h) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  auto it = g_wnds.find(h);
  return it == g_wnds.end() ? nullptr : it->second.get();
}
WndState* FindFromThread(HWND h) { return Find(h); }

// The static is set on the first call, so whichever thread asks first is the UI thread for the
// rest of the process.
std::thread::id UiThread() {
  static std::thread::id ui = std::this_thread::get_id();
  return ui;
}

// Makes the record and links it to its parent, and leaves the creation messages to CWnd::CreateEx,
// which sends WM_CREATE and the first WM_SIZE once the object is attached. A null text becomes an
// empty caption.
HWND NewWindow(const std::string& cls, LPCSTR text, DWORD style, DWORD exStyle, const CRect& rect, HWND parent,
               int id) {
  auto w = std::make_unique<WndState>();
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  HWND h = (HWND)(g_next += 0x10);
  w->hwnd = h;
  w->cls = cls;
  w->text = text ? text : "";
  w->style = style;
  w->exStyle = exStyle;
  w->rect = rect;
  w->id = id;
  // SendMessage compares this with the calling thread to decide between a direct call and a send
  // through the pump.
  w->thread = std::this_thread::get_id();
  // A child is listed under its parent and its rectangle is relative to it. Another window keeps
  // the same argument as its owner, which ties its lifetime to that window but not its position.
  if (style & WS_CHILD) {
    w->parent = parent;
    // Appending makes list order creation order. ChildAt searches it from the back, so later
    // siblings lie on top, and tab order runs from the front.
    if (WndState* p = Find(parent)) p->children.push_back(h);
  } else {
    w->owner = parent;
  }
  InitControlState(w.get());
  g_wnds[h] = std::move(w);
  return h;
}

std::vector<HWND> TopLevelWindows() {
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  std::vector<HWND> r;
  for (auto& kv : g_wnds)
    if (!(kv.second->style & WS_CHILD)) r.push_back(kv.first);
  return r;
}

// Leaves out windows whose destruction has begun. The result is a copy, so the caller can send
// messages or destroy windows while walking it.
std::vector<HWND> ThreadWindows() {
  const std::thread::id me = std::this_thread::get_id();
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  std::vector<HWND> r;
  for (auto& kv : g_wnds)
    if (kv.second->thread == me && !kv.second->destroying) r.push_back(kv.first);
  return r;
}

// Uses the next greater handle, so `after` need not exist any more. With windows 0x10010 and
// 0x10030 left, asking after a destroyed 0x10020 gives 0x10030. Passing NULL starts with the
// oldest.
HWND NextTopLevelWindow(HWND after) {
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  for (auto it = g_wnds.upper_bound(after); it != g_wnds.end(); ++it)
    if (!(it->second->style & WS_CHILD)) return it->first;
  return NULL;
}

std::string Lower(const std::string& s) {
  std::string r = s;
  // The cast matters for bytes from 0x80 up, as in multi-byte text: where char is signed they
  // would be negative, which tolower does not accept.
  for (auto& c : r) c = (char)tolower((unsigned char)c);
  return r;
}

// Allocates nothing: a window being destroyed asks it of its controls.
bool IsClass(const WndState* w, const char* cls) { return w && strcasecmp(w->cls.c_str(), cls) == 0; }
// Answers -1 for a window that is no button, so a comparison with a BS_ type fails without a
// separate class check.
int ButtonType(const WndState* w) { return IsClass(w, WC_BUTTON) ? (int)(w->style & BS_TYPEMASK) : -1; }
bool IsEdit(const WndState* w) { return IsClass(w, WC_EDIT); }
bool IsDialog(const WndState* w) { return w && w->cls == "#32770"; }

// A fixed 6 units per byte, whatever the font: "abc" is 18 wide. A multi-byte character counts
// once for each of its bytes.
int TextWidth(const std::string& s) { return (int)s.size() * 6; }

// Climbs the parents and adds their offsets. A child at (10, 20) in a top-level window at (100,
// 50) has its corner at (110, 70). Offsets start at the parent's outer corner because no frame or
// caption is modelled. An unknown handle gives an empty rectangle.
CRect ScreenRect(HWND h) {
  WndState* w = Find(h);
  if (!w) return CRect();
  CRect r = w->rect;
  if ((w->style & WS_CHILD) && w->parent) {
    CRect p = ScreenRect(w->parent);
    r.OffsetRect(p.left, p.top);
  }
  return r;
}

std::vector<TimerRef> AllTimers() {
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  return g_timerOrder;
}

// Packs the control's ID into the low word and the code into the high word, the layout
// CWnd::OnCommand takes apart. A top-level window has no `parent` and gets 0 without a message.
LRESULT NotifyCommand(HWND ctl, UINT code) {
  WndState* w = Find(ctl);
  if (!w || !w->parent) return 0;
  return ::SendMessage(w->parent, WM_COMMAND, MAKEWPARAM(w->id, code), (LPARAM)ctl);
}

// Fills in the sender fields, so a caller sets the code and any data of its own. A control without
// a parent reports to its owner. The send is synchronous, so the header may live on the caller's
// stack.
LRESULT NotifyParent(HWND ctl, NMHDR* hdr) {
  WndState* w = Find(ctl);
  if (!w) return 0;
  hdr->hwndFrom = ctl;
  hdr->idFrom = (UINT_PTR)w->id;
  HWND parent = w->parent ? w->parent : w->owner;
  if (!parent) return 0;
  return ::SendMessage(parent, WM_NOTIFY, (WPARAM)w->id, (LPARAM)hdr);
}

HWND ChangeFocus(HWND h) {
  HWND old = g_focus;
  if (old == h) return old;
  // Changed before either message goes out, so handlers asking GetFocus see the new window. The
  // two Find checks are made at the moment of sending, as the WM_KILLFOCUS handler may destroy the
  // window about to gain the focus.
  g_focus = h;
  if (old && Find(old)) ::SendMessage(old, WM_KILLFOCUS, (WPARAM)h, 0);
  if (h && Find(h)) ::SendMessage(h, WM_SETFOCUS, (WPARAM)old, 0);
  return old;
}

// ---- Destruction ----
namespace {
// The first top-level window owned by h and not being destroyed; NULL when none.
HWND FirstOwnedBy(HWND h) {
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  // Skipping windows already being destroyed lets the loop in Destroy end, since their records
  // stay in the table until their own destruction is complete.
  for (auto& kv : g_wnds)
    if (!(kv.second->style & WS_CHILD) && kv.second->owner == h && !kv.second->destroying) return kv.first;
  return NULL;
}
}  // namespace

thread_local int t_destroying = 0;   // windows being destroyed on this thread

namespace {
// A message to a window being destroyed: its handler's failure is ended by
// the guard (the destruction is a turn of its own, and no window is made
// whole meanwhile), so nothing comes out; should anything, the window still
// goes whole.
void SendEnded(HWND h, UINT msg) noexcept {
  try {
    ::SendMessage(h, msg, 0, 0);
  } catch (...) {
    headless::TellUnshownFailureBox();
  }
}
}  // namespace

// Allocates nothing of its own (the table is searched again after each window
// that goes), so that a window is destroyed whole however short memory is;
// the handlers' guards end what they throw.
static BOOL Destroy(HWND h) {
  WndState* w = Find(h);
  if (!w || w->destroying) return FALSE;
  // Its handlers end their own failures: the window goes whole. They begin
  // no act of the person's.
  headless::NewTurn turn;
  struct Destroying {
    int whole = t_wholeCreation;   // a window made whole around it: its failures are not this one's
    Destroying() noexcept {
      ++t_destroying;
      // Above zero, GuardHandler passes a failure on to the sender. Zero for the length of the
      // destruction means a failing handler here does not abort the creation of some other window
      // around it. The destructor puts the earlier count back.
      t_wholeCreation = 0;
    }
    ~Destroying() {
      --t_destroying;
      t_wholeCreation = whole;
    }
  } destroying;
  // Set before the first message. A handler that calls DestroyWindow on the same window then gets
  // FALSE at the top of this function instead of starting a second destruction.
  w->destroying = true;
  // Owned top-level windows go first, as the system destroys them with their owner.
  while (HWND o = FirstOwnedBy(h)) Destroy(o);
  // WM_DESTROY reaches a window while its children still exist, and WM_NCDESTROY comes after they
  // are gone. A handler that reads its controls one last time belongs in the first.
  SendEnded(h, WM_DESTROY);
  // The handler ran arbitrary code, so the record is looked up anew. If it is gone, the work is
  // finished.
  w = Find(h);
  if (!w) return TRUE;
  // Each child goes in order; one that stays (it is being destroyed already) is passed.
  for (size_t i = 0; (w = Find(h)) != nullptr && i < w->children.size();) {
    const HWND c = w->children[i];
    WndState* cw = Find(c);
    if (cw == nullptr || cw->destroying || !Destroy(c)) {
      ++i;
      continue;
    }
    w = Find(h);
    // If the entry is still in its slot although the child was destroyed, stepping past it keeps
    // the loop from visiting the same handle without end.
    if (w != nullptr && i < w->children.size() && w->children[i] == c) ++i;
  }
  if (!w) return TRUE;
  SendEnded(h, WM_NCDESTROY);
  w = Find(h);
  if (!w) return TRUE;
  if (g_focus == h) g_focus = NULL;
  if (g_active == h) g_active = NULL;
  if (g_capture == h) g_capture = NULL;
  ForgetActMembers(h);
  CWnd* p = w->pWnd;
  CWnd* a = w->pAuto;
  // Declared outside the locked block so the record is freed when the function returns, after the
  // lock has been let go. From the move on, Find(h) answers null.
  std::unique_ptr<WndState> rec;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mx);
    // Removing the handle from the parent's list is what lets the child loop of the parent's own
    // Destroy advance.
    if (WndState* parent = Find(w->parent)) {
      auto& v = parent->children;
      v.erase(std::remove(v.begin(), v.end(), h), v.end());
    }
    g_timerOrder.erase(std::remove_if(g_timerOrder.begin(), g_timerOrder.end(),
                                      [h](const TimerRef& t) { return t.hwnd == h; }),
                       g_timerOrder.end());
    g_scriptNames.erase(h);
    auto it = g_wnds.find(h);
    rec = std::move(it->second);
    g_wnds.erase(it);
  }
  if (a && a != p) {
    // The wrapper made by FromHandle belongs to the record and is deleted with it. Its handle is
    // cleared first so that ~CWnd does not try to destroy the window once more.
    a->m_hWnd = NULL;
    delete a;
  }
  if (p) {
    // An attached object belongs to the program and is not deleted here. The handle is cleared
    // before PostNcDestroy because an override may delete the object, and ~CWnd must then find
    // nothing left to destroy. Nothing touches `p` after the call.
    p->m_hWnd = NULL;
    p->PostNcDestroy();   // may delete the object
  }
  return TRUE;
}

// The number of CWnd::CreateEx calls under way on this thread. While it is above zero a handler's
// failure is rethrown, so that CreateEx can remove the half-made window.
thread_local int t_wholeCreation = 0;
thread_local long t_failuresEnded = 0;

// A message whose handler only answers a question or hears that a control
// got the focus: whether the input is taken (WM_QUERYINPUT), the host's
// keep-focus question, a focus given, told to the control and to its parent.
// Such a handler begins no act. Allocates nothing.
bool OnlyAsks(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_QUERYINPUT:
    case kKeepFocusMessage:
    case WM_SETFOCUS:
      return true;
    case WM_NOTIFY:
      // Notification codes are negative constants kept in an unsigned field, hence the cast before
      // comparing. A WM_NOTIFY without a header cannot be a focus report.
      return lParam != 0 && reinterpret_cast<const NMHDR*>(lParam)->code == (UINT)NM_SETFOCUS;
    case WM_COMMAND: {
      const WndState* from = lParam != 0 ? Find((HWND)lParam) : nullptr;
      if (from == nullptr) return false;
      const char* cls = from->cls.c_str();
      const UINT code = HIWORD(wParam);
      // The code is tested together with the class, because each control class numbers its own
      // notifications and the same value can mean something else for another one. strcasecmp
      // compares in place, where Lower would allocate a copy.
      return (strcasecmp(cls, WC_EDIT) == 0 && code == EN_SETFOCUS) ||
             (strcasecmp(cls, WC_BUTTON) == 0 && code == BN_SETFOCUS) ||
             (strcasecmp(cls, WC_COMBOBOX) == 0 && code == CBN_SETFOCUS) ||
             (strcasecmp(cls, WC_LISTBOX) == 0 && code == LBN_SETFOCUS);
    }
    default:
      return false;
  }
}

// The last guard of every handler: what it throws (no memory, or any other
// failure) ends the outermost handler of the turn with a box; the window and
// the host go on. `after` runs before the box is shown. It throws nothing
// itself: a box that cannot be shown leaves a fixed line. A handler sent from
// another one of the same turn, or run while a window is created whole,
// passes the failure on (after `after`) to the one that sent it.
void EndFailure(const std::exception_ptr& failure) noexcept;

template <class F, class A>
void GuardHandler(F run, A after, bool asks = false) {
  // Taken before inTurn exists, so it tells of handlers already running and not of this one. It
  // decides later whether a failure travels to the sender or ends here.
  const bool nested = headless::HandlersInTurn() > 0;
  // Told once, before the box, or on the way out when the failure's own text fails.
  // A handler whose entry fails (the host short of memory noting it) does not run.
  struct Leave {
    // Stays 0 when both attempts to enter failed. Tell then skips LeaveHandler, as there is no
    // entry to close.
    int depth = 0;
    bool ended = false, told = false;
    void Tell() noexcept {
      if (depth > 0 && !told) headless::LeaveHandler(depth, !ended);
      told = true;
    }
    ~Leave() { Tell(); }
  } leave;
  std::exception_ptr failure;
  {
    headless::HandlerInTurn inTurn;
    const long ends = headless::ScopeEndFailuresNoted();
    try {
      // No act of its own: one that only asks, one sent from another handler
      // (its failure goes on to that one's act), one of a window destroyed.
      // An entry the host could not note (short of memory) ran nothing and
      // is tried once more, as the message is still there; failing again,
      // the handler does not run and its failure is told.
      const bool noAct = asks || nested || t_destroying > 0;
      try {
        leave.depth = headless::EnterHandler(noAct);
      } catch (const std::bad_alloc&) {
        leave.depth = headless::EnterHandler(noAct);
      }
      run();
      // A step of its scopes' ends that failed fails it too.
      headless::EndScopeEndFailures(ends);
      // Reached when both the handler and the check of its scopes' ends came through without
      // throwing. Otherwise LeaveHandler is told that the handler failed.
      leave.ended = true;
    } catch (...) {
      headless::ForgetScopeEndFailures(ends);
      // Kept rather than dealt with on the spot, so that the handler's entry is closed and `after`
      // has popped the message before a box starts handling messages of its own.
      failure = std::current_exception();
    }
  }
  // What the failed handler left begun ends before its box.
  leave.Tell();
  after();
  if (!failure) return;
  // Say a WM_COMMAND handler sends WM_SETTEXT and that handler throws. The inner call is nested
  // and rethrows, the outer handler is cut short by the exception, and its own guard, not nested,
  // shows one box for the whole act.
  if (t_wholeCreation > 0 || nested) std::rethrow_exception(failure);
  EndFailure(failure);
}

// The box of a failure that ends an act (see GuardHandler). Throws nothing.
void EndFailure(const std::exception_ptr& failure) noexcept {
  try {
    CString failed;
    try {
      // Throwing the stored failure again lets the catch clauses below sort it by type. CException
      // is caught by pointer and released with Delete, as MFC throws it.
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      failed = "内存不足，操作已中止。";
    } catch (const std::exception& e) {
      failed.Format("操作出错，已中止：%s", e.what());
    } catch (CException* e) {
      // A user exception follows a message already shown.
      char why[512] = "";
      // For a CUserException the first test fails and `why` stays empty. For another exception
      // GetErrorMessage fills it, and the fixed sentence is used when that yields no text.
      if (!e->IsKindOf(RUNTIME_CLASS(CUserException)) && !e->GetErrorMessage(why, sizeof why))
        strcpy(why, "操作出错，已中止。");
      e->Delete();
      failed = why;
    } catch (...) {
      failed = "操作出错，已中止。";
    }
    // An empty text means the user has already been told, so neither the count nor the screen
    // changes.
    if (!failed.IsEmpty()) {
      ++t_failuresEnded;
      AfxMessageBox(failed, MB_OK | MB_ICONSTOP);
    }
  } catch (...) {
    ++t_failuresEnded;
    headless::TellUnshownFailureBox();
  }
}

}  // namespace kdui

void KdEndActFailure(const std::exception_ptr& failure) noexcept { kdui::EndFailure(failure); }

using namespace kdui;

// Failures the guard has ended on this thread (each with its box).
long KdFailuresEnded() { return t_failuresEnded; }

// ============================ Win32 calls ============================
LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Unknown handles answer 0. On the window's own thread the handler runs inside this call. From
  // another thread the call is carried over to the window's thread and waited for.
  WndState* w = Find(hWnd);
  if (!w) return 0;
  if (std::this_thread::get_id() != w->thread) {
    // A send from another thread waits until the window's thread pumps it.
    auto promise = std::make_shared<std::promise<LRESULT>>();
    // The promise is shared because the posted closure must be copyable and std::promise is not.
    // The sender blocks in get() until the window's thread pumps, so that thread must not
    // meanwhile wait for the sender. The posted call looks up the handle again, so a window gone
    // by then gives 0.
    std::future<LRESULT> result = promise->get_future();
    headless::Post([=]() { promise->set_value(::SendMessage(hWnd, msg, wParam, lParam)); });
    return result.get();
  }
  MSG m{hWnd, msg, wParam, lParam, 0, g_cursor};
  // Pushed before dispatch because Default, GetCurrentMessage and ReflectLastMsg read the message
  // from here. The guard's `after` step pops it on success and on failure alike.
  t_current.push(m);
  LRESULT r = 0;
  kdui::GuardHandler([&] {
    // A handler sent outside every act is one: what it noted is put back
    // when it fails (a verb's act copies the windows too: ScriptVerbs.cpp).
    std::optional<KdActScope> act;
    if (!KdActScope::Running() && t_destroying == 0) act.emplace(false);
    // Dispatch looks at the attached object alone. A temporary wrapper from FromHandle (pAuto)
    // receives no messages; its window is served by ClassProc.
    if (CWnd* p = w->pWnd)
      r = p->WindowProc(msg, wParam, lParam);
    else
      r = ClassProc(hWnd, msg, wParam, lParam);
  }, [] { t_current.pop(); }, OnlyAsks(msg, wParam, lParam));
  // Still 0 when the handler failed and the guard ended the failure with its box.
  return r;
}

// Queues the message and returns at once; TRUE says the window existed at that time. The
// parameters are copied but not what they point to, so a pointer passed here has to stay valid
// until the pump delivers it.
BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!Find(hWnd)) return FALSE;
  headless::Post([=]() {
    // An act of its own, also when pumped inside another: its failure puts
    // back what it noted, not the act that pumped it.
    KdActScope act(false);
    // Checked again at delivery, because the window may have been destroyed between the post and
    // the pump. The message is then dropped.
    if (Find(hWnd)) ::SendMessage(hWnd, msg, wParam, lParam);
  });
  return TRUE;
}

LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ClassProc(hWnd, msg, wParam, lParam);
}
LRESULT CallWindowProc(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hWnd, msg, wParam, lParam) : ClassProc(hWnd, msg, wParam, lParam);
}
LRESULT DispatchMessage(const MSG* msg) { return ::SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam); }
// Posted work waits as closures in headless::Post, not as MSG records, so there is nothing to hand
// out. A loop that drains messages with PeekMessage ends at once.
BOOL PeekMessage(LPMSG, HWND, UINT, UINT, UINT) { return FALSE; }

UINT RegisterWindowMessage(LPCSTR name) {
  static std::map<std::string, UINT> names;
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  std::string key = Lower(name ? name : "");
  auto it = names.find(key);
  if (it != names.end()) return it->second;
  // Numbers start at 0xC000, the base of the registered range, and grow with the map. Names are
  // compared without case and are not removed, so the same name keeps its number for the life of
  // the process.
  UINT id = 0xC000 + (UINT)names.size();
  names[key] = id;
  return id;
}

BOOL IsWindow(HWND hWnd) { return Find(hWnd) != nullptr; }
// A child is visible when it and its ancestors up to the top-level window carry WS_VISIBLE. A
// shown button in a hidden dialog is therefore not visible, and neither is a child whose parent is
// gone.
BOOL IsWindowVisible(HWND hWnd) {
  WndState* w = Find(hWnd);
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}
BOOL IsWindowEnabled(HWND hWnd) {
  WndState* w = Find(hWnd);
  return w && !(w->style & WS_DISABLED);
}
BOOL IsIconic(HWND hWnd) {
  WndState* w = Find(hWnd);
  return w && (w->style & WS_MINIMIZE);
}
BOOL IsZoomed(HWND hWnd) {
  WndState* w = Find(hWnd);
  return w && (w->style & WS_MAXIMIZE);
}
// True at any depth. The climb stops at the first window without WS_CHILD, so an owned pop-up is
// not a child of its owner, and a window is not a child of itself.
BOOL IsChild(HWND hWndParent, HWND hWnd) {
  WndState* w = Find(hWnd);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == hWndParent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  WndState* w = Find(hWnd);
  if (!w) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
  // Both former states are read before the style changes: the first is the return value, the
  // second decides whether a minimize or restore is a real change worth a WM_SIZE.
  bool wasMin = (w->style & WS_MINIMIZE) != 0;
  bool show = nCmdShow != SW_HIDE;
  if (show != (bool)wasVisible) {
    if (show)
      w->style |= WS_VISIBLE;
    else
      w->style &= ~WS_VISIBLE;
    ::SendMessage(hWnd, WM_SHOWWINDOW, show, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window, which would leave the old record
    // pointer dangling.
    w = Find(hWnd);
    if (!w) return wasVisible;
  }
  switch (nCmdShow) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      if (!wasMin) {
        w->style |= WS_MINIMIZE;
        w->style &= ~WS_MAXIMIZE;
        ::SendMessage(hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
      }
      break;
    case SW_MAXIMIZE:
      // Just the flags change. w->rect keeps the normal rectangle, which GetWindowPlacement
      // reports while the window is maximized.
      w->style |= WS_MAXIMIZE;
      w->style &= ~WS_MINIMIZE;
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      if (wasMin || (w->style & WS_MAXIMIZE)) {
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        ::SendMessage(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->rect.Width(), w->rect.Height()));
      }
      break;
    default:
      break;
  }
  w = Find(hWnd);
  // Activation is limited to top-level windows and to these three commands. SW_SHOWNA, which
  // SetWindowPos uses, shows a window and leaves the active one as it was.
  if (w && !(w->style & WS_CHILD) && show &&
      (nCmdShow == SW_SHOW || nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_RESTORE))
    g_active = hWnd;
  if (w && !show && g_active == hWnd) g_active = NULL;
  return wasVisible;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  WndState* w = Find(hWnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  // Equality means a change, as the two flags have opposite senses: enabling (1) a disabled (1)
  // window, or disabling (0) an enabled (0) one. Asking for the state it already has sends no
  // WM_ENABLE.
  if ((bool)bEnable == (bool)wasDisabled) {
    if (bEnable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
    ::SendMessage(hWnd, WM_ENABLE, bEnable, 0);
  }
  return wasDisabled;
}

BOOL DestroyWindow(HWND hWnd) { return Destroy(hWnd); }

// For a window without WS_CHILD this is the owner, as in Win32. Code that needs the real parent
// link has to check the style.
HWND GetParent(HWND hWnd) {
  WndState* w = Find(hWnd);
  if (!w) return NULL;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}
// Searches direct children in creation order. When two share an ID the older one is found, and
// controls nested deeper are not seen.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  WndState* w = Find(hDlg);
  if (!w) return NULL;
  for (HWND c : w->children) {
    WndState* cw = Find(c);
    if (cw && cw->id == nIDDlgItem) return c;
  }
  return NULL;
}
int GetDlgCtrlID(HWND hWnd) {
  WndState* w = Find(hWnd);
  return w ? w->id : 0;
}
HWND GetWindow(HWND hWnd, UINT cmd) {
  WndState* w = Find(hWnd);
  if (!w) return NULL;
  if (cmd == GW_CHILD) return w->children.empty() ? NULL : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  WndState* p = Find(w->parent);
  // The remaining commands walk the siblings in the parent's list. A top-level window has no such
  // list and gets NULL.
  if (!p) return NULL;
  auto& v = p->children;
  auto it = std::find(v.begin(), v.end(), hWnd);
  if (it == v.end()) return NULL;
  switch (cmd) {
    case GW_HWNDFIRST: return v.front();
    case GW_HWNDLAST: return v.back();
    case GW_HWNDNEXT: return (it + 1) == v.end() ? NULL : *(it + 1);
    case GW_HWNDPREV: return it == v.begin() ? NULL : *(it - 1);
  }
  return NULL;
}
HWND GetFocus() { return Find(g_focus) ? g_focus : NULL; }
HWND SetFocus(HWND hWnd) {
  if (hWnd && !Find(hWnd)) return NULL;
  return ChangeFocus(hWnd);
}
HWND GetActiveWindow() { return Find(g_active) ? g_active : NULL; }
HWND SetActiveWindow(HWND hWnd) {
  HWND old = GetActiveWindow();
  if (Find(hWnd)) g_active = hWnd;
  return old;
}
HWND GetForegroundWindow() { return GetActiveWindow(); }
BOOL SetForegroundWindow(HWND hWnd) {
  if (!Find(hWnd)) return FALSE;
  g_active = hWnd;
  return TRUE;
}
HWND GetCapture() { return Find(g_capture) ? g_capture : NULL; }
HWND SetCapture(HWND hWnd) {
  HWND old = GetCapture();
  g_capture = hWnd;
  return old;
}
BOOL ReleaseCapture() {
  HWND old = GetCapture();
  g_capture = NULL;
  // The capture is cleared before the message goes out, so a WM_CAPTURECHANGED handler already
  // sees no capture and can take a new one that stays in place.
  if (old) ::SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}
HWND GetDesktopWindow() { return NULL; }

static HWND ChildAt(HWND h, POINT screen) {
  WndState* w = Find(h);
  if (!w) return NULL;
  // Goes from the last child to the first because later siblings lie on top. The deepest visible
  // match wins: over a button inside a panel the button is returned, not the panel.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    WndState* c = Find(*it);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    if (ScreenRect(*it).PtInRect(screen)) {
      HWND deeper = ChildAt(*it, screen);
      return deeper ? deeper : *it;
    }
  }
  return NULL;
}
HWND WindowFromPoint(POINT pt) {
  std::vector<HWND> tops = TopLevelWindows();
  // Newest first, so a later top-level window covers an older one at the same place. Activating a
  // window does not alter this order.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if (!IsWindowVisible(*it)) continue;
    if (ScreenRect(*it).PtInRect(pt)) {
      HWND c = ChildAt(*it, pt);
      return c ? c : *it;
    }
  }
  return NULL;
}

BOOL SetWindowText(HWND hWnd, LPCSTR text) { return (BOOL)::SendMessage(hWnd, WM_SETTEXT, 0, (LPARAM)text); }
int GetWindowText(HWND hWnd, LPSTR text, int maxCount) {
  return (int)::SendMessage(hWnd, WM_GETTEXT, (WPARAM)maxCount, (LPARAM)text);
}
int GetWindowTextLength(HWND hWnd) { return (int)::SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0); }
BOOL SetDlgItemText(HWND hDlg, int id, LPCSTR text) {
  HWND c = ::GetDlgItem(hDlg, id);
  return c ? ::SetWindowText(c, text) : FALSE;
}
UINT GetDlgItemText(HWND hDlg, int id, LPSTR text, int maxCount) {
  HWND c = ::GetDlgItem(hDlg, id);
  if (!c) {
    // Leaves the caller an empty string rather than old buffer contents when the control does not
    // exist. With maxCount 0 there is no room even for the terminator.
    if (maxCount > 0) text[0] = 0;
    return 0;
  }
  return (UINT)::GetWindowText(c, text, maxCount);
}

BOOL GetWindowRect(HWND hWnd, LPRECT rect) {
  if (!Find(hWnd)) return FALSE;
  *rect = ScreenRect(hWnd);
  return TRUE;
}
// The client area is as large as the whole window, with its origin at (0, 0): a window at (50, 40,
// 250, 140) has the client rectangle (0, 0, 200, 100).
BOOL GetClientRect(HWND hWnd, LPRECT rect) {
  WndState* w = Find(hWnd);
  if (!w) return FALSE;
  ::SetRect(rect, 0, 0, w->rect.Width(), w->rect.Height());
  return TRUE;
}
// The window to insert after is ignored, so the stacking of siblings does not change here. Flags
// select which parts of the position apply, and messages are sent for what truly changed.
BOOL SetWindowPos(HWND hWnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  WndState* w = Find(hWnd);
  if (!w) return FALSE;
  CRect old = w->rect;
  if (!(flags & SWP_NOMOVE)) w->rect.MoveToXY(x, y);
  if (!(flags & SWP_NOSIZE)) {
    // Computed from the left edge after any move, so position and size combine properly. Negative
    // sizes become 0, which keeps the rectangle from turning inside out.
    w->rect.right = w->rect.left + std::max(cx, 0);
    w->rect.bottom = w->rect.top + std::max(cy, 0);
  }
  // A copy, because the WM_MOVE handler may move, resize or destroy the window. The messages then
  // still report the values set by this call, and the Find before each later step covers a
  // destroyed window.
  CRect now = w->rect;
  if (now.TopLeft() != old.TopLeft()) ::SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(now.left, now.top));
  if (Find(hWnd) && now.Size() != old.Size())
    ::SendMessage(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(now.Width(), now.Height()));
  if (Find(hWnd) && (flags & SWP_SHOWWINDOW)) ::ShowWindow(hWnd, SW_SHOWNA);
  if (Find(hWnd) && (flags & SWP_HIDEWINDOW)) ::ShowWindow(hWnd, SW_HIDE);
  return TRUE;
}
BOOL MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL) {
  return ::SetWindowPos(hWnd, NULL, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}
BOOL ScreenToClient(HWND hWnd, LPPOINT pt) {
  if (!Find(hWnd)) return FALSE;
  CRect r = ScreenRect(hWnd);
  pt->x -= r.left;
  pt->y -= r.top;
  return TRUE;
}
BOOL ClientToScreen(HWND hWnd, LPPOINT pt) {
  if (!Find(hWnd)) return FALSE;
  CRect r = ScreenRect(hWnd);
  pt->x += r.left;
  pt->y += r.top;
  return TRUE;
}
// A null handle stands for the screen. From a window at (100, 50) to one at (30, 20) the shift is
// (70, 30), so (5, 5) becomes (75, 35). The shift is also returned, x in the low word and y in the
// high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  CRect a = from ? ScreenRect(from) : CRect();
  CRect b = to ? ScreenRect(to) : CRect();
  for (UINT i = 0; i < count; ++i) {
    points[i].x += a.left - b.left;
    points[i].y += a.top - b.top;
  }
  return MAKELONG(a.left - b.left, a.top - b.top);
}
BOOL MapDialogRect(HWND, LPRECT) { return TRUE; }
// No update region is kept, so invalidating, validating and redrawing have nothing to record.
// GetUpdateRect accordingly reports an empty rectangle.
BOOL InvalidateRect(HWND, const RECT*, BOOL) { return TRUE; }
BOOL UpdateWindow(HWND) { return TRUE; }
BOOL RedrawWindow(HWND, const RECT*, HRGN, UINT) { return TRUE; }
BOOL ValidateRect(HWND, const RECT*) { return TRUE; }
BOOL GetUpdateRect(HWND, LPRECT rect, BOOL) {
  if (rect) ::SetRectEmpty(rect);
  return FALSE;
}

LONG GetWindowLong(HWND hWnd, int index) { return (LONG)::GetWindowLongPtr(hWnd, index); }
LONG SetWindowLong(HWND hWnd, int index, LONG value) { return (LONG)::SetWindowLongPtr(hWnd, index, value); }
LONG_PTR GetWindowLongPtr(HWND hWnd, int index) {
  WndState* w = Find(hWnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return (LONG_PTR)(LONG)w->style;
    case GWL_EXSTYLE: return (LONG_PTR)(LONG)w->exStyle;
    case GWL_ID: return w->id;
    case GWL_USERDATA: return w->userData;
  }
  return 0;
}
// Writes straight to the record and returns the former value. Changing WS_VISIBLE or WS_DISABLED
// this way sends no WM_SHOWWINDOW or WM_ENABLE. An index not listed changes nothing and gives 0.
LONG_PTR SetWindowLongPtr(HWND hWnd, int index, LONG_PTR value) {
  WndState* w = Find(hWnd);
  if (!w) return 0;
  LONG_PTR old = ::GetWindowLongPtr(hWnd, index);
  switch (index) {
    case GWL_STYLE: w->style = (DWORD)value; break;
    case GWL_EXSTYLE: w->exStyle = (DWORD)value; break;
    case GWL_ID: w->id = (int)value; break;
    case GWL_USERDATA: w->userData = value; break;
  }
  return old;
}

// The interval is ignored, because no clock drives these timers: they fire when AfxFireTimers is
// called.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT, TIMERPROC proc) {
  WndState* w = Find(hWnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  // Setting a timer again replaces its callback but keeps its place in the firing order and adds
  // no second entry.
  if (!w->timers.count(id)) g_timerOrder.push_back({hWnd, id});
  w->timers[id] = proc;
  return id ? id : 1;
}
BOOL KillTimer(HWND hWnd, UINT_PTR id) {
  WndState* w = Find(hWnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  // The window's own map decides whether the timer exists. Once it is erased there, the matching
  // entry has to leave g_timerOrder too, or AfxFireTimers would go on counting it.
  if (!w->timers.erase(id)) return FALSE;
  g_timerOrder.erase(std::remove_if(g_timerOrder.begin(), g_timerOrder.end(),
                                    [&](const TimerRef& t) { return t.hwnd == hWnd && t.id == id; }),
                     g_timerOrder.end());
  return TRUE;
}

BOOL CheckDlgButton(HWND hDlg, int id, UINT check) {
  HWND c = ::GetDlgItem(hDlg, id);
  if (!c) return FALSE;
  ::SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}
UINT IsDlgButtonChecked(HWND hDlg, int id) {
  HWND c = ::GetDlgItem(hDlg, id);
  return c ? (UINT)::SendMessage(c, BM_GETCHECK, 0, 0) : 0;
}
BOOL CheckRadioButton(HWND hDlg, int first, int last, int check) {
  // Covers the whole range, both ends included. With 10, 12 and 11, buttons 10 and 12 are cleared
  // and 11 is checked. IDs without a control are passed over.
  for (int id = first; id <= last; ++id) ::CheckDlgButton(hDlg, id, id == check ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}
LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = ::GetDlgItem(hDlg, id);
  return c ? ::SendMessage(c, msg, wParam, lParam) : 0;
}

BOOL GetCursorPos(LPPOINT pt) {
  *pt = g_cursor;
  return TRUE;
}
BOOL SetCursorPos(int x, int y) {
  g_cursor.x = x;
  g_cursor.y = y;
  return TRUE;
}
void AfxSetCursorPos(int x, int y) { ::SetCursorPos(x, y); }
// Packs the position with x in the low word and y in the high word. It is the cursor's place now,
// not the one stored with the message being handled.
DWORD GetMessagePos() { return (DWORD)MAKELONG(g_cursor.x, g_cursor.y); }
LONG GetMessageTime() { return (LONG)GetTickCount(); }
static HCURSOR g_cursorHandle = NULL;
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR o = g_cursorHandle;
  g_cursorHandle = cursor;
  return o;
}
HCURSOR GetCursor() { return g_cursorHandle; }
// Invents a handle from the low 16 bits of the name, so one resource ID gives the same cursor
// again: ID 0x7F00 yields 0x27F00. Nothing is loaded, which is why DestroyCursor has nothing to
// free. Icons use a separate base.
HCURSOR LoadCursor(HINSTANCE, LPCSTR name) { return (HCURSOR)(0x20000 + ((ULONG_PTR)name & 0xFFFF)); }
HICON LoadIcon(HINSTANCE, LPCSTR name) { return (HICON)(0x30000 + ((ULONG_PTR)name & 0xFFFF)); }
BOOL DestroyIcon(HICON) { return TRUE; }
BOOL DestroyCursor(HCURSOR) { return TRUE; }
int ShowCursor(BOOL show) { return show ? 0 : -1; }
SHORT GetKeyState(int vKey) { return (vKey >= 0 && vKey < 256) ? g_keys[vKey] : 0; }
SHORT GetAsyncKeyState(int vKey) { return GetKeyState(vKey); }
void KdSetKeyDown(int vKey, bool down) {
  // The high bit marks a pressed key, as in GetKeyState. It makes the SHORT negative, so both `<
  // 0` and `& 0x8000` work as tests. Codes outside 0 to 255 are ignored.
  if (vKey >= 0 && vKey < 256) g_keys[vKey] = down ? (SHORT)0x8000 : 0;
}
// A beep is heard, so a script run shows it: "[beep]".
BOOL MessageBeep(UINT) {
  headless::OutLine("[beep]");
  return TRUE;
}
// A window that asked for TME_LEAVE gets WM_MOUSELEAVE when the mouse moves to another window.
static HWND g_trackLeave = NULL;
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  if (!tme) return FALSE;
  if (tme->dwFlags & TME_CANCEL) {
    // A window can cancel its own request but not one that another window has made since. There is
    // one slot, so the latest TME_LEAVE request replaces the earlier one.
    if (g_trackLeave == tme->hwndTrack) g_trackLeave = NULL;
  } else if (tme->dwFlags & TME_LEAVE) {
    g_trackLeave = tme->hwndTrack;
  }
  return TRUE;
}
void KdMouseMovedTo(HWND target) {
  HWND tracked = g_trackLeave;
  if (tracked && tracked != target) {
    // Cleared before sending because a request is good for one WM_MOUSELEAVE. If the handler asks
    // for tracking again, its new request is not wiped out afterwards.
    g_trackLeave = NULL;
    if (Find(tracked)) ::SendMessage(tracked, WM_MOUSELEAVE, 0, 0);
  }
}

// Fixed values, so layout that depends on them comes out alike on each machine. An index not
// listed gives 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return 1024;
    case SM_CYSCREEN: return 768;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXFULLSCREEN: return 1024;
    // The screen height less one caption: 768 - 19 = 749.
    case SM_CYFULLSCREEN: return 749;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
  }
  return 0;
}
DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: case COLOR_BTNTEXT: case COLOR_MENUTEXT: case COLOR_CAPTIONTEXT: case COLOR_INFOTEXT:
      return RGB(0, 0, 0);
    case COLOR_BTNFACE: case COLOR_3DLIGHT: case COLOR_MENU: return RGB(212, 208, 200);
    case COLOR_BTNSHADOW: case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNHIGHLIGHT: case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(64, 64, 64);
    case COLOR_HIGHLIGHT: case COLOR_ACTIVECAPTION: return RGB(10, 36, 106);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_APPWORKSPACE: return RGB(128, 128, 128);
    case COLOR_BACKGROUND: return RGB(58, 110, 165);
  }
  // Indexes not listed get the button-face grey.
  return RGB(212, 208, 200);
}
HBRUSH GetSysColorBrush(int index) { return (HBRUSH)(0x40000 + (ULONG_PTR)index); }

BOOL PtInRect(const RECT* rect, POINT pt) { return CRect(*rect).PtInRect(pt); }
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  rect->left = left;
  rect->top = top;
  rect->right = right;
  rect->bottom = bottom;
  return TRUE;
}
BOOL SetRectEmpty(LPRECT rect) { return ::SetRect(rect, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT dst, const RECT* src) {
  *dst = *src;
  return TRUE;
}
BOOL InflateRect(LPRECT rect, int dx, int dy) {
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}
BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}
// Zero width or height counts as empty, and so does a rectangle whose edges are reversed.
BOOL IsRectEmpty(const RECT* rect) { return rect->left >= rect->right || rect->top >= rect->bottom; }
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  // Built in a local so that dst may be one of the inputs. (0, 0, 10, 10) and (5, 5, 20, 20) meet
  // in (5, 5, 10, 10). Rectangles that merely touch at x = 10 give left = right = 10, which is
  // empty, and dst is zeroed.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (::IsRectEmpty(&r)) {
    ::SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  // An empty input adds nothing, not even its position. Joining (0, 0, 0, 0) with (50, 50, 60, 60)
  // gives the second rectangle, not one stretched to the origin.
  if (::IsRectEmpty(a)) {
    *dst = *b;
  } else if (::IsRectEmpty(b)) {
    *dst = *a;
  } else {
    RECT r{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
           std::max(a->bottom, b->bottom)};
    *dst = r;
  }
  return !::IsRectEmpty(dst);
}
BOOL CRect::IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
BOOL CRect::UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }
void InitCommonControls() {}

// ============================ Command targets ============================
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
static const AFX_MSGMAP_ENTRY g_noEntries[] = {{0, 0, 0, 0, 0, (AFX_PMSG)0}};
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The end of the chain of maps. The null base stops the walk over classes, and the single entry
  // with a null pfn stops the scan of entries.
  static const AFX_MSGMAP map = {NULL, &g_noEntries[0]};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks from the most derived map to its bases, so a derived handler is found before the one it
// replaces.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg) {
  for (; pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL) {
    for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->pfn; ++e) {
      // Entries with a code or an ID belong to commands and notifications, which OnCmdMsg matches.
      if (e->nCode != 0 || e->nID != 0) continue;
      if (e->nMessage == nMsg) return e;
      // A registered message has no number at compile time. Its entry carries 0xC000 as a mark,
      // and nSig points to the variable that receives the number from RegisterWindowMessage, so
      // the value is read at each lookup.
      if (e->nMessage == 0xC000 && e->nSig && *(const UINT*)e->nSig == nMsg && nMsg >= 0xC000) return e;
    }
  }
  return NULL;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT nMsg = 0;
  // Other codes may carry a message in the high word: OnNotify packs its code with WM_NOTIFY, and
  // a plain command leaves 0 there, which becomes WM_COMMAND below. CN_UPDATE_COMMAND_UI is one
  // whole value and must not be split.
  if (nCode != (int)CN_UPDATE_COMMAND_UI) {
    nMsg = HIWORD(nCode);
    nCode = LOWORD(nCode);
  }
  if (nMsg == 0) nMsg = WM_COMMAND;
  for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap;
       pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL) {
    for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->pfn; ++e) {
      // Compared as 16 bits because packing keeps just the low word of a code. A notification code
      // of -2 arrives as 0xFFFE and still has to match its entry.
      if (e->nMessage != nMsg || (WORD)e->nCode != (WORD)nCode) continue;
      if (nID < e->nID || nID > e->nLastID) continue;
      // With an info block the caller is asking whether a handler exists. It is named but not run.
      if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        return TRUE;
      }
      BOOL handled = TRUE;
      e->pfn(this, (WPARAM)nID, (LPARAM)pExtra, &handled);
      // A handler can clear `handled` to decline. The search then goes on to later entries and to
      // the base maps.
      if (handled) return TRUE;
    }
  }
  return FALSE;
}

void CCmdUI::Enable(BOOL bOn) {
  if (m_pMenu) {
    m_pMenu->EnableMenuItem(m_nID, MF_BYCOMMAND | (bOn ? MF_ENABLED : MF_GRAYED));
  } else if (m_pOther) {
    m_pOther->EnableWindow(bOn);
  }
  // Set whichever way the item was switched. DoUpdate reads it to learn that an update handler has
  // decided the state itself.
  m_bEnableChanged = TRUE;
}
void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu)
    m_pMenu->CheckMenuItem(m_nID, MF_BYCOMMAND | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  else if (m_pOther)
    m_pOther->SendMessage(BM_SETCHECK, nCheck);
}
void CCmdUI::SetText(LPCSTR lpszText) {
  if (m_pMenu)
    m_pMenu->ModifyMenu(m_nID, MF_BYCOMMAND | MF_STRING, m_nID, lpszText);
  else if (m_pOther)
    m_pOther->SetWindowText(lpszText);
}
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  m_bEnableChanged = FALSE;
  BOOL bResult = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, NULL);
  // Nobody called Enable, so the item is enabled exactly when a handler for its command exists. A
  // button whose ID has no command entry on the target is greyed this way. Passing `info` keeps
  // the command from being carried out by the question.
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info = {NULL, NULL};
    BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
    Enable(bHandler);
  }
  return bResult;
}

// ============================ CWnd ============================
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &g_noEntries[0]};
  return &map;
}
const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

CWnd::CWnd() {}
// These objects carry special z-order values, not handles from the table. Find returns null for
// them, so ~CWnd has no window to destroy.
static CWnd MakeMarker(HWND h) {
  CWnd w;
  w.m_hWnd = h;
  return w;
}
const CWnd CWnd::wndTop = MakeMarker(HWND_TOP);
const CWnd CWnd::wndBottom = MakeMarker(HWND_BOTTOM);
const CWnd CWnd::wndTopMost = MakeMarker(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost = MakeMarker(HWND_NOTOPMOST);
CWnd::~CWnd() {
  if (m_hWnd) {
    HWND h = m_hWnd;
    WndState* w = Find(h);
    // Unlinked before Destroy runs. By now the derived parts of the object are gone, so the
    // destruction messages must go to ClassProc rather than back into this object, and
    // PostNcDestroy is not called on it either.
    if (w && w->pWnd == this) w->pWnd = nullptr;
    if (w && w->pAuto == this) w->pAuto = nullptr;
    m_hWnd = NULL;
    // A window already being destroyed is left to the Destroy call in progress, for example when a
    // handler deletes the object.
    if (w && !w->destroying) Destroy(h);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  WndState* w = Find(hWnd);
  return w ? w->pWnd : NULL;
}
// Prefers the attached object. Otherwise one wrapper is made on first request and kept in the
// record, so repeated calls return the same pointer. Destroy deletes it with the window, so
// callers neither delete it nor keep it past that point.
CWnd* CWnd::FromHandle(HWND hWnd) {
  WndState* w = Find(hWnd);
  if (!w) return NULL;
  if (w->pWnd) return w->pWnd;
  if (!w->pAuto) {
    w->pAuto = NewWrapper(w->cls);
    w->pAuto->m_hWnd = hWnd;
  }
  return w->pAuto;
}
BOOL CWnd::Attach(HWND hWndNew) {
  WndState* w = Find(hWndNew);
  // One window takes one attached object. A second attach fails and leaves the first in charge of
  // the messages.
  if (!w || w->pWnd) return FALSE;
  w->pWnd = this;
  m_hWnd = hWndNew;
  return TRUE;
}
// Gives up the link and leaves the window alive. Its later messages go to ClassProc, and this
// object's destructor no longer takes the window along.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  WndState* w = Find(h);
  if (w && w->pWnd == this) w->pWnd = nullptr;
  m_hWnd = NULL;
  return h;
}
// Attaching is what redirects the messages, since SendMessage dispatches to the attached object.
// PreSubclassWindow follows, so an override can already use m_hWnd.
BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  return TRUE;
}
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND h = ::GetDlgItem(KdSafeHwnd(pParent), (int)nID);
  return h ? SubclassWindow(h) : FALSE;
}
HWND CWnd::UnsubclassWindow() { return Detach(); }

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, NULL);
}
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, KdSafeHwnd(pParentWnd), (HMENU)(UINT_PTR)nID, lpParam);
}
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  // One object stands for one window at a time; a second create on it fails and leaves the first
  // window alone.
  if (m_hWnd) return FALSE;
  CREATESTRUCT cs{};
  cs.lpCreateParams = lpParam;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.style = (LONG)dwStyle;
  cs.lpszName = lpszWindowName;
  cs.lpszClass = lpszClassName;
  cs.dwExStyle = dwExStyle;
  // An override may change any field or refuse. The values below are therefore read from `cs`, not
  // from the arguments.
  if (!PreCreateWindow(cs)) return FALSE;
  if ((cs.style & WS_CHILD) && !Find(cs.hwndParent)) return FALSE;
  // A null class, or one given as a small integer instead of a string pointer, falls back to
  // "AfxWnd".
  std::string cls = cs.lpszClass && !IS_INTRESOURCE(cs.lpszClass) ? cs.lpszClass : "AfxWnd";
  // For a child the menu argument carries the control ID. A top-level window gets ID 0, and the
  // argument is not used as a menu at this point.
  int id = (cs.style & WS_CHILD) ? (int)(UINT_PTR)cs.hMenu : 0;
  HWND h = NewWindow(cls, cs.lpszName, (DWORD)cs.style, cs.dwExStyle, CRect(cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy),
                     cs.hwndParent, id);
  // Done before WM_CREATE is sent; otherwise the message would go to ClassProc and the object's
  // OnCreate would not run.
  Attach(h);
  // Made whole or not at all: a handler's failure while it is made passes on,
  // and the half-made window goes before it is thrown on.
  struct Whole {
    bool on = true;
    Whole() { ++t_wholeCreation; }
    void End() {
      // End is called both by hand and by the destructor. The flag makes the second call do
      // nothing, so the count drops once.
      if (on) --t_wholeCreation;
      on = false;
    }
    ~Whole() { End(); }
  } whole;
  try {
    PreSubclassWindow();
    // A handler returns -1 to refuse the creation. The window is destroyed and the caller sees
    // FALSE, not an exception.
    if (::SendMessage(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
      whole.End();
      ::DestroyWindow(h);
      return FALSE;
    }
    // The WM_CREATE handler may have destroyed the window without reporting failure.
    if (!Find(h)) return FALSE;
    WndState* w = Find(h);
    ::SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->rect.Width(), w->rect.Height()));
    // A window created with WS_VISIBLE already has the flag, so ShowWindow would see no change and
    // stay silent. The message is sent here so that handlers hear of the first showing.
    if ((w = Find(h)) && (w->style & WS_VISIBLE)) ::SendMessage(h, WM_SHOWWINDOW, TRUE, 0);
  } catch (...) {
    whole.End();
    if (Find(h)) ::DestroyWindow(h);
    throw;
  }
  return Find(h) != nullptr;
}
BOOL CWnd::DestroyWindow() {
  HWND h = m_hWnd;
  if (!h) return FALSE;
  return Destroy(h);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  WndState* w = Find(m_hWnd);
  if (!w) return;
  // Works on a copy, because a handler may create or destroy siblings while the loop runs. Each
  // handle is checked before use and again before going deeper.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    if (!Find(c)) continue;
    if (!bOnlyPerm || FromHandlePermanent(c)) ::SendMessage(c, message, wParam, lParam);
    if (bDeep && Find(c)) FromHandle(c)->SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
  }
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT lResult = 0;
  // A FALSE from OnWndMsg means no handler took the message, and the window class's own behaviour
  // applies. The result is the handler's or the class's, not a mix of both.
  if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
  return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT lResult = 0;
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *pResult = 1;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    NMHDR* pNMHDR = (NMHDR*)lParam;
    if (pNMHDR && pNMHDR->hwndFrom && OnNotify(wParam, lParam, &lResult)) {
      *pResult = lResult;
      return TRUE;
    }
    return FALSE;
  }
  // Scroll and owner-draw messages of a child control are first offered to it.
  if ((message == WM_HSCROLL || message == WM_VSCROLL) && lParam) {
    if (ReflectLastMsg((HWND)lParam, pResult)) return TRUE;
  }
  if (message == WM_DRAWITEM || message == WM_MEASUREITEM) {
    HWND child = NULL;
    if (message == WM_DRAWITEM && lParam) child = ((LPDRAWITEMSTRUCT)lParam)->hwndItem;
    // A measure request names its control by ID alone, since the structure has no window handle,
    // so the child has to be looked up.
    if (message == WM_MEASUREITEM && lParam) child = ::GetDlgItem(m_hWnd, (int)((LPMEASUREITEMSTRUCT)lParam)->CtlID);
    if (child) {
      CWnd* pChild = FromHandlePermanent(child);
      if (pChild && pChild->OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
    }
  }
  // Reached by messages that are neither commands nor notifications and that no child took over. A
  // command or notification without a handler has already returned FALSE above.
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), message);
  if (!e) return FALSE;
  BOOL handled = TRUE;
  *pResult = e->pfn(this, wParam, lParam, &handled);
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ClassProc(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG* pMsg) {
  (void)pMsg;
  return FALSE;
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* pWnd = FromHandlePermanent(hWndChild);
  if (!pWnd || t_current.empty()) return FALSE;
  // Hands the child the message its parent is handling, with the original parameters, which is why
  // this works just from inside the parent's handler. A child without an attached object cannot
  // take it and FALSE is returned.
  const MSG& m = t_current.back();
  return pWnd->OnChildNotify(m.message, m.wParam, m.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_COMMAND: {
      int nCode = HIWORD(wParam);
      // Adding WM_REFLECT_BASE keeps reflected messages apart from those the control gets from its
      // own children. Reflection entries carry ID 0, hence the 0. The qualified call goes straight
      // to the map search and bypasses an override of OnCmdMsg that would route the command
      // elsewhere.
      if (CCmdTarget::OnCmdMsg(0, MAKELONG(nCode, WM_REFLECT_BASE + WM_COMMAND), NULL, NULL)) {
        if (pResult) *pResult = 1;
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      NMHDR* pNMHDR = (NMHDR*)lParam;
      LRESULT r = 0;
      // The handler writes its result through this block. With no place given by the caller it
      // goes to the local and is dropped.
      AFX_NOTIFY notify = {pResult ? pResult : &r, pNMHDR};
      return CCmdTarget::OnCmdMsg(0, MAKELONG((WORD)pNMHDR->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, NULL);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      LRESULT r = 0;
      // The shifted number is looked up as an ordinary message in the child's map. FALSE tells the
      // parent to handle it itself.
      if (OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, &r)) {
        if (pResult) *pResult = r;
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  HWND hWndCtrl = (HWND)lParam;
  int nCode = HIWORD(wParam);
  if (hWndCtrl == NULL) {
    // No control means a menu or an accelerator. The high word may differ between the two, so it
    // is replaced by the one code that command entries are listed under.
    nCode = CN_COMMAND;
  } else {
    if (g_lockoutNotify == m_hWnd) return TRUE;   // notifications are locked out during UpdateData
    if (ReflectLastMsg(hWndCtrl)) return TRUE;    // eaten by the child
  }
  return OnCmdMsg(nID, nCode, NULL, NULL);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  NMHDR* pNMHDR = (NMHDR*)lParam;
  HWND hWndCtrl = pNMHDR->hwndFrom;
  // The control's present ID is preferred. The header's own field counts when hwndFrom is not a
  // window in the table.
  UINT nID = (UINT)(WORD)::GetDlgCtrlID(hWndCtrl);
  if (!Find(hWndCtrl)) nID = (UINT)(WORD)pNMHDR->idFrom;
  int nCode = (int)pNMHDR->code;
  if (ReflectLastMsg(hWndCtrl, pResult)) return TRUE;
  AFX_NOTIFY notify = {pResult, pNMHDR};
  return OnCmdMsg(nID, MAKELONG((WORD)nCode, WM_NOTIFY), &notify, NULL);
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Runs the class's behaviour with the message as it was sent. The On... handlers below rely on
// this and ignore their arguments, so an override that passes changed values to its base class has
// no effect on the outcome.
LRESULT CWnd::Default() {
  if (t_current.empty()) return 0;
  MSG m = t_current.back();
  return DefWindowProc(m.message, m.wParam, m.lParam);
}
const MSG* CWnd::GetCurrentMessage() {
  // Returned when no message is being handled, so callers can read the fields without a null
  // check. Otherwise the pointer leads into the stack and should be copied if it is needed after
  // the handler returns.
  static thread_local MSG empty{};
  return t_current.empty() ? &empty : &t_current.back();
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  WndState* w = Find(m_hWnd);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    WndState* cw = Find(c);
    // Controls without an ID of their own cannot be matched to a command, so they are left as they
    // are.
    if (!cw || cw->id == 0 || cw->id == IDC_STATIC) continue;
    CCmdUI ui;
    ui.m_nID = (UINT)cw->id;
    ui.m_pOther = FromHandle(c);
    // Automatic greying is limited to plain push buttons. A check box or an edit control without a
    // command handler stays enabled, since it is usable without one.
    ui.DoUpdate(pTarget, bDisableIfNoHndler && ButtonType(cw) == BS_PUSHBUTTON);
  }
}

DWORD CWnd::GetStyle() const {
  WndState* w = Find(m_hWnd);
  return w ? w->style : 0;
}
DWORD CWnd::GetExStyle() const {
  WndState* w = Find(m_hWnd);
  return w ? w->exStyle : 0;
}
BOOL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  WndState* w = Find(hWnd);
  if (!w) return FALSE;
  DWORD old = w->style;
  // Removal comes first, so a bit named in both masks ends up set. From 5, removing 1 and adding 2
  // gives 6.
  w->style = (w->style & ~dwRemove) | dwAdd;
  if (nFlags) ::SetWindowPos(hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | nFlags);
  return old != w->style;
}
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) { return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags); }
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT) {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  DWORD old = w->exStyle;
  w->exStyle = (w->exStyle & ~dwRemove) | dwAdd;
  return old != w->exStyle;
}
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int nID) { return (int)::SetWindowLongPtr(m_hWnd, GWL_ID, nID); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
BOOL CWnd::IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, KdSafeHwnd(pWnd)); }
void CWnd::SetWindowText(LPCSTR lpszString) { ::SetWindowText(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const {
  // The length comes first so that the buffer fits. The count passed on is one larger to leave
  // room for the terminating zero, and ReleaseBuffer then sets the string's length from it.
  int n = ::GetWindowTextLength(m_hWnd);
  ::GetWindowText(m_hWnd, rString.GetBuffer(n), n + 1);
  rString.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) { SendMessage(WM_SETFONT, (WPARAM)KdSafeHandle(pFont), bRedraw); }
CFont* CWnd::GetFont() const { return CFont::FromHandle((HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0)); }
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) { return (HICON)SendMessage(WM_SETICON, bBigIcon, (LPARAM)hIcon); }
HICON CWnd::GetIcon(BOOL bBigIcon) const { return (HICON)::SendMessage(m_hWnd, WM_GETICON, bBigIcon, 0); }

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  return ::SetWindowPos(m_hWnd, KdSafeHwnd(pWndInsertAfter), x, y, cx, cy, nFlags);
}
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
// Treats the rectangle as two points, (left, top) and (right, bottom), which lie next to each
// other in a RECT. The overloads of ScreenToClient and MapWindowPoints for rectangles rest on the
// same layout.
void CWnd::ClientToScreen(LPRECT r) const {
  ::ClientToScreen(m_hWnd, (LPPOINT)&r->left);
  ::ClientToScreen(m_hWnd, (LPPOINT)&r->right);
}
void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
void CWnd::ScreenToClient(LPRECT r) const {
  ::ScreenToClient(m_hWnd, (LPPOINT)&r->left);
  ::ScreenToClient(m_hWnd, (LPPOINT)&r->right);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
  ::MapWindowPoints(m_hWnd, KdSafeHwnd(pwndTo), (LPPOINT)lpRect, 2);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
  ::MapWindowPoints(m_hWnd, KdSafeHwnd(pwndTo), lpPoint, nCount);
}
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  WndState* w = Find(m_hWnd);
  if (!w) return;
  CRect within(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  HWND owner = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
  // The centre is taken from the given window, else from the parent or owner, else from the 1024
  // by 768 screen. A 200 by 100 window with neither lands at x = (1024 - 200) / 2 = 412 and y =
  // (768 - 100) / 2 = 334.
  if (owner && Find(owner)) within = ScreenRect(owner);
  CRect r = ScreenRect(m_hWnd);
  int x = within.left + (within.Width() - r.Width()) / 2;
  int y = within.top + (within.Height() - r.Height()) / 2;
  // The position was worked out on the screen, but a child's rectangle is relative to its parent,
  // so it is converted before the move.
  if (w->style & WS_CHILD) {
    POINT p = {x, y};
    ::ScreenToClient(w->parent, &p);
    x = p.x;
    y = p.y;
  }
  ::SetWindowPos(m_hWnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CWnd::Invalidate(BOOL) {}
void CWnd::InvalidateRect(LPCRECT, BOOL) {}
void CWnd::UpdateWindow() {}
BOOL CWnd::RedrawWindow(LPCRECT, CRgn*, UINT) { return TRUE; }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
// Moves the handle from one children list to the end of the other, which puts it on top and last
// in the tab order. The rectangle is kept, so a child shifts on the screen with its new parent. A
// window without WS_CHILD changes its owner.
CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
  WndState* w = Find(m_hWnd);
  if (!w) return NULL;
  CWnd* old = GetParent();
  HWND np = KdSafeHwnd(pWndNewParent);
  if (w->style & WS_CHILD) {
    if (WndState* p = Find(w->parent)) {
      auto& v = p->children;
      v.erase(std::remove(v.begin(), v.end(), m_hWnd), v.end());
    }
    w->parent = np;
    if (WndState* p = Find(np)) p->children.push_back(m_hWnd);
  } else {
    w->owner = np;
  }
  return old;
}
// An owner set with SetOwner takes precedence; a child that has none answers with its parent.
CWnd* CWnd::GetOwner() const {
  WndState* w = Find(m_hWnd);
  if (!w) return NULL;
  return FromHandle(w->owner ? w->owner : w->parent);
}
void CWnd::SetOwner(CWnd* pOwnerWnd) {
  if (WndState* w = Find(m_hWnd)) w->owner = KdSafeHwnd(pOwnerWnd);
}
CWnd* CWnd::GetParentOwner() const {
  HWND h = m_hWnd;
  WndState* w = Find(h);
  while (w && (w->style & WS_CHILD) && w->parent) {
    h = w->parent;
    w = Find(h);
  }
  // After the climb `h` is the top-level window. Its owner is returned if there is one, else the
  // window itself.
  return FromHandle(w ? (w->owner ? w->owner : h) : NULL);
}
CWnd* CWnd::GetTopLevelParent() const {
  HWND h = m_hWnd;
  WndState* w = Find(h);
  while (w && (w->style & WS_CHILD) && w->parent) {
    h = w->parent;
    w = Find(h);
  }
  return FromHandle(h);
}
CWnd* CWnd::GetTopLevelOwner() const {
  CWnd* p = GetTopLevelParent();
  WndState* w = p ? Find(p->m_hWnd) : nullptr;
  // Follows the owners to the end: for a dialog owned by a second dialog that the main frame owns,
  // the frame is returned.
  while (w && w->owner) {
    p = FromHandle(w->owner);
    w = Find(w->owner);
  }
  return p;
}
CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
static HWND Descendant(HWND h, int id) {
  WndState* w = Find(h);
  if (!w) return NULL;
  // The window's direct children are checked before going deeper, so a control of its own wins
  // over one with the same ID inside a nested panel.
  for (HWND c : w->children) {
    WndState* cw = Find(c);
    if (cw && cw->id == id) return c;
  }
  for (HWND c : w->children)
    if (HWND d = Descendant(c, id)) return d;
  return NULL;
}
CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const {
  HWND h = Descendant(m_hWnd, nID);
  return bOnlyPerm ? FromHandlePermanent(h) : FromHandle(h);
}
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }

static bool IsTabbable(HWND h) {
  WndState* w = Find(h);
  return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}
CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const {
  WndState* w = Find(m_hWnd);
  if (!w || w->children.empty()) return NULL;
  auto& v = w->children;
  auto it = std::find(v.begin(), v.end(), KdSafeHwnd(pWndCtl));
  if (it == v.end()) return NULL;
  // The group runs from the previous WS_GROUP control to the next one.
  size_t i = it - v.begin();
  size_t first = i;
  while (first > 0 && !(Find(v[first])->style & WS_GROUP)) --first;
  size_t last = i + 1;
  while (last < v.size() && !(Find(v[last])->style & WS_GROUP)) ++last;
  size_t n = last - first;
  for (size_t k = 1; k < n; ++k) {
    // Steps round the group with wrap-around. With first = 2, n = 3 and i = 3, one step forward
    // gives 2 + (1 + 1) % 3 = 4, and one step back gives 2 + (1 + 3 - 1) % 3 = 2. Adding n keeps
    // the unsigned difference from going below zero.
    size_t j = bPrevious ? first + (i - first + n - k) % n : first + (i - first + k) % n;
    if (IsTabbable(v[j])) return FromHandle(v[j]);
  }
  return pWndCtl;
}
CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
  WndState* w = Find(m_hWnd);
  if (!w || w->children.empty()) return NULL;
  auto& v = w->children;
  auto it = std::find(v.begin(), v.end(), KdSafeHwnd(pWndCtl));
  // A control that is not in the list gets a start just outside the ends. With four children,
  // going forward starts from 3, so the first step reaches 0; going back starts from 0 and reaches
  // 3.
  size_t i = it == v.end() ? (bPrevious ? 0 : v.size() - 1) : (size_t)(it - v.begin());
  size_t n = v.size();
  // Runs to n inclusive, so the starting control is tried last. A dialog with a single tab stop
  // returns that same control.
  for (size_t k = 1; k <= n; ++k) {
    size_t j = bPrevious ? (i + n - k) % n : (i + k) % n;
    WndState* c = Find(v[j]);
    if (c && IsTabbable(v[j]) && (c->style & WS_TABSTOP)) return FromHandle(v[j]);
  }
  return NULL;
}
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetDesktopWindow() { return NULL; }
CWnd* CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
CWnd* CWnd::ChildWindowFromPoint(POINT point) const {
  POINT s = point;
  ::ClientToScreen(m_hWnd, &s);
  WndState* w = Find(m_hWnd);
  if (!w) return NULL;
  for (HWND c : w->children)
    if (ScreenRect(c).PtInRect(s)) return FromHandle(c);
  // No child holds the point, so the window itself is the answer. OnToolHitTest compares with
  // `this` to report that there is no tool.
  return const_cast<CWnd*>(this);
}

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemText(m_hWnd, nID, lpszString); }
int CWnd::GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const {
  return (int)::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount);
}
int CWnd::GetDlgItemText(int nID, CString& rString) const {
  HWND c = ::GetDlgItem(m_hWnd, nID);
  rString.Empty();
  if (!c) return 0;
  FromHandle(c)->GetWindowText(rString);
  return rString.GetLength();
}
void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
  char buf[32];
  if (bSigned)
    snprintf(buf, sizeof buf, "%d", (int)nValue);
  else
    snprintf(buf, sizeof buf, "%u", nValue);
  SetDlgItemText(nID, buf);
}
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  CString s;
  GetDlgItemText(nID, s);
  const char* p = s;
  while (*p == ' ' || *p == '\t') ++p;
  char* end = nullptr;
  long long v = bSigned ? strtoll(p, &end, 10) : (long long)strtoull(p, &end, 10);
  // No digits were read when `end` has not moved, as with an empty field. Blanks around the number
  // are accepted and other trailing text is not: " 42 " gives 42, "12a" fails.
  bool ok = end && end != p;
  if (ok) {
    while (*end == ' ' || *end == '\t') ++end;
    // strtoull accepts a minus sign and wraps the value round, so "-5" is turned down here for an
    // unsigned read.
    ok = *end == 0 && (!(!bSigned && *p == '-'));
  }
  // Failure returns 0 as well, so this flag is the way to tell it from a field that holds 0.
  if (lpTrans) *lpTrans = ok;
  return ok ? (UINT)v : 0;
}
void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id)) return id;
  return 0;
}
LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
}
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  // The controls' notifications are held back while they are exchanged, and
  // let through again on every way out (a failed allocation too).
  struct Lockout {
    // The former value is restored, not NULL, so that an UpdateData called inside another window's
    // exchange leaves the outer one locked out.
    HWND old = g_lockoutNotify;
    ~Lockout() { g_lockoutNotify = old; }
  } lockout;
  g_lockoutNotify = m_hWnd;
  try {
    DoDataExchange(&dx);
  } catch (CException* e) {
    // A CException thrown during the exchange, as a failed validation does in MFC, ends it with
    // FALSE. Other kinds pass through, and the lockout is still undone on the way.
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void(CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD)) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
  return ::MessageBox(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}
INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  CWnd* c = ChildWindowFromPoint(point);
  if (!c || c == this) return -1;
  if (pTI) {
    pTI->hwnd = m_hWnd;
    // The child's handle serves as the tool's ID, which TTF_IDISHWND announces. The text is asked
    // for by callback when it is needed.
    pTI->uId = (UINT_PTR)c->m_hWnd;
    pTI->uFlags |= TTF_IDISHWND;
    pTI->lpszText = LPSTR_TEXTCALLBACK;
  }
  return c->GetDlgCtrlID();
}

CDC* CWnd::GetDC() {
  // Allocated on each call and owned by the caller until ReleaseDC deletes it, so the two calls
  // must be paired.
  CDC* dc = new CClientDC(this);
  return dc;
}
CDC* CWnd::GetWindowDC() { return GetDC(); }
int CWnd::ReleaseDC(CDC* pDC) {
  delete pDC;
  return 1;
}
CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) {
  if (lpPaint) *lpPaint = PAINTSTRUCT{};
  return GetDC();
}
void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT, UINT, LPRECT lpRectParam, LPCRECT, BOOL) {
  // Control bars stack from the top edge (status bars at the bottom), full width.
  WndState* w = Find(m_hWnd);
  if (!w) return;
  CRect client(0, 0, w->rect.Width(), w->rect.Height());
  int top = 0, bottom = client.bottom;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    WndState* cw = Find(c);
    // Hidden bars take no space, and children outside the ID range, such as the view between the
    // bars, are not moved.
    if (!cw || cw->id < (int)nIDFirst || cw->id > (int)nIDLast || !(cw->style & WS_VISIBLE)) continue;
    // A bar with no height yet gets 26. In a 400 by 300 client, a 26-high toolbar goes to y = 0
    // and a 20-high status bar to y = 280, which leaves (0, 26, 400, 280) for lpRectParam.
    int h = cw->rect.Height() > 0 ? cw->rect.Height() : 26;
    if (IsClass(cw, STATUSCLASSNAME) || (cw->style & CBRS_ALIGN_BOTTOM)) {
      bottom -= h;
      ::SetWindowPos(c, NULL, 0, bottom, client.Width(), h, SWP_NOZORDER);
    } else {
      ::SetWindowPos(c, NULL, 0, top, client.Width(), h, SWP_NOZORDER);
      top += h;
    }
  }
  if (lpRectParam) ::SetRect(lpRectParam, 0, top, client.right, bottom);
}

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, KdSafeHmenu(pMenu)); }
CMenu* CWnd::GetSystemMenu(BOOL) const { return NULL; }

void CWnd::SetScriptName(LPCSTR lpszName) {
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  if (m_hWnd) g_scriptNames[m_hWnd] = lpszName ? lpszName : "";
}

// Default message handlers: the window's own handling.
int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return (HCURSOR)Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return (HBRUSH)Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return (BOOL)Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
UINT CWnd::OnGetDlgCode() { return (UINT)Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnCancelMode() { Default(); }

// ============================ Lookup for the script ============================
static std::string Demangle(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  // A name that could not be made for memory is memory: a window looked up
  // by its class is not taken for one that is not there.
  if (status == -1) throw std::bad_alloc();
  std::string r = (status == 0 && d) ? d : name;
  // __cxa_demangle allocates the result with malloc, so it is released with free. A null pointer
  // from a failed call is harmless to free.
  free(d);
  // The class name without its namespaces.
  size_t colon = r.rfind("::");
  // "(anonymous namespace)::CProgressWnd" becomes "CProgressWnd". Names with template arguments
  // are left whole, because the last "::" may lie inside the angle brackets.
  if (colon != std::string::npos && r.find('<') == std::string::npos) r = r.substr(colon + 2);
  return r;
}

std::string KdScriptName(HWND h) {
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  auto it = g_scriptNames.find(h);
  if (it != g_scriptNames.end()) return it->second;
  WndState* w = Find(h);
  // typeid on the dereferenced object gives its actual derived class. A window with neither a
  // registered name nor an attached object has an empty name.
  if (w && w->pWnd) return Demangle(typeid(*w->pWnd).name());
  return "";
}

CWnd* AfxFindScriptWindow(LPCSTR lpszName) {
  std::string want = Lower(lpszName ? lpszName : "");
  std::vector<HWND> all;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mx);
    for (auto& kv : g_wnds) all.push_back(kv.first);
  }
  // Registered names, then class names, then captions; top-level windows first.
  for (int pass = 0; pass < 3; ++pass) {
    for (int top = 1; top >= 0; --top) {
      for (HWND h : all) {
        WndState* w = Find(h);
        // The comparison drops children in the top-level round and top-level windows in the child
        // round.
        if (!w || w->destroying || (bool)top == (bool)(w->style & WS_CHILD)) continue;
        std::string cand;
        if (pass == 0) {
          std::lock_guard<std::recursive_mutex> lock(g_mx);
          auto it = g_scriptNames.find(h);
          if (it == g_scriptNames.end()) continue;
          cand = it->second;
        } else if (pass == 1) {
          if (!w->pWnd) continue;
          cand = Demangle(typeid(*w->pWnd).name());
        } else {
          cand = w->text;
        }
        // Matching ignores case, and an empty name matches nothing. As the kind of name is the
        // outermost loop, a child with a registered name is found before a top-level window whose
        // class or caption fits.
        if (!cand.empty() && Lower(cand) == want) return CWnd::FromHandle(h);
      }
    }
  }
  return NULL;
}

int AfxFireTimers(CWnd* pWnd, UINT_PTR nIDEvent) {
  int n = 0;
  // AllTimers returns a copy, so timers set or killed while others fire do not disturb the loop. A
  // null window or an ID of 0 acts as a wildcard.
  for (const TimerRef& t : AllTimers()) {
    if (pWnd && t.hwnd != pWnd->m_hWnd) continue;
    if (nIDEvent && t.id != nIDEvent) continue;
    HWND h = t.hwnd;
    UINT_PTR id = t.id;
    headless::Post([h, id]() {
      WndState* w = Find(h);
      if (!w) return;
      // An earlier callback of the same round may have killed this timer or destroyed its window,
      // so both are looked up when its turn comes.
      auto it = w->timers.find(id);
      if (it == w->timers.end()) return;
      // A callback runs directly, not through SendMessage, so it needs a guard of its own. Nothing
      // was pushed on the message stack, which is why its `after` step is empty.
      if (TIMERPROC proc = it->second)
        GuardHandler([&] { proc(h, WM_TIMER, id, GetTickCount()); }, [] {});
      else
        ::SendMessage(h, WM_TIMER, id, 0);
    });
    ++n;
  }
  headless::PumpHost();
  // The number of timers queued, including those that found their window or timer gone when their
  // turn came.
  return n;
}

namespace {
// The newest top-level window of this thread not being destroyed; NULL when none.
HWND NewestTopLevelHere() {
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  for (auto it = g_wnds.rbegin(); it != g_wnds.rend(); ++it) {
    const WndState* w = it->second.get();
    if (!(w->style & WS_CHILD) && !w->destroying && w->thread == std::this_thread::get_id()) return it->first;
  }
  return NULL;
}
}  // namespace

void AfxResetWindows() {
  // Newest first; each window takes its children and owned windows along. A window
  // already being destroyed, or one of a thread that no longer pumps, is left alone.
  // Nothing is allocated here, so that it ends whole however short memory is.
  while (HWND h = NewestTopLevelHere())
    if (!Destroy(h)) break;
  try {
    headless::Pump();
  } catch (...) {
    // What was posted and could not run is dropped with the windows.
  }
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  // State outside the records is cleared by hand, so that a later run starts with no focus, no
  // timers, no script names, the cursor at (0, 0) and no key held down.
  g_focus = g_active = g_capture = NULL;
  g_timerOrder.clear();
  g_scriptNames.clear();
  g_cursor = {0, 0};
  for (auto& k : g_keys) k = 0;
}

// ============================ Window classes and lookups ============================
namespace {
std::map<std::string, WNDCLASS>& Classes() {
  // Built on first use, so a class can be registered from a static initialiser in another source
  // file, whatever the order of initialisation.
  static std::map<std::string, WNDCLASS> m;
  return m;
}
}  // namespace

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  Classes()[Lower(wc->lpszClassName)] = *wc;
  return (ATOM)(0xC000 + Classes().size());
}
BOOL AfxRegisterClass(WNDCLASS* lpWndClass) { return RegisterClass(lpWndClass) != 0; }
BOOL GetClassInfo(HINSTANCE, LPCSTR className, LPWNDCLASS wc) {
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  auto it = Classes().find(Lower(className ? className : ""));
  if (it == Classes().end()) return FALSE;
  if (wc) *wc = it->second;
  return TRUE;
}
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static std::map<std::string, std::unique_ptr<std::string>> names;
  char buf[96];
  // The name is derived from the four arguments, so equal arguments find the class made earlier
  // and different ones get a class of their own.
  snprintf(buf, sizeof buf, "Afx:%x:%p:%p:%p", nClassStyle, (void*)hCursor, (void*)hbrBackground, (void*)hIcon);
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  auto& n = names[buf];
  if (!n) {
    // The string sits behind a pointer in a static map and is not removed. The returned text
    // therefore stays valid for the life of the process, as callers pass it on to CreateEx later.
    n = std::make_unique<std::string>(buf);
    WNDCLASS wc{};
    wc.style = nClassStyle;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = n->c_str();
    RegisterClass(&wc);
  }
  return n->c_str();
}
int GetClassName(HWND hWnd, LPSTR className, int maxCount) {
  WndState* w = Find(hWnd);
  if (!w || maxCount <= 0) return 0;
  // Leaves room for the terminator. With maxCount 5, "Button" is cut to "Butt" and 4 is returned.
  int n = std::min((int)w->cls.size(), maxCount - 1);
  memcpy(className, w->cls.data(), n);
  className[n] = 0;
  return n;
}
// Returns the oldest top-level window that fits. A null argument matches anything; class names are
// compared without case, captions exactly.
HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  for (HWND h : TopLevelWindows()) {
    WndState* w = Find(h);
    if (!w) continue;
    if (className && !IS_INTRESOURCE(className) && Lower(className) != Lower(w->cls)) continue;
    if (windowName && w->text != windowName) continue;
    return h;
  }
  return NULL;
}
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  WndState* w = Find(parent);
  if (!w || !proc) return FALSE;
  // Copied because the callback may destroy windows. A handle gone by its turn is skipped, and a
  // child is reported before its own children.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    if (!Find(c)) continue;
    if (!proc(c, lParam)) return FALSE;
    EnumChildWindows(c, proc, lParam);
  }
  return TRUE;
}
BOOL LockWindowUpdate(HWND) { return TRUE; }
BOOL FlashWindow(HWND, BOOL) { return TRUE; }
BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* wp) {
  WndState* w = Find(hWnd);
  if (!w || !wp) return FALSE;
  wp->flags = 0;
  // Minimized is tested first, then maximized, then visible, so a hidden window that is minimized
  // reports SW_SHOWMINIMIZED. The rectangle is the stored one, relative to the parent for a child.
  wp->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                : (w->style & WS_VISIBLE) ? SW_SHOWNORMAL : SW_HIDE;
  wp->rcNormalPosition = w->rect;
  return TRUE;
}
BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* wp) {
  if (!Find(hWnd) || !wp) return FALSE;
  const RECT& r = wp->rcNormalPosition;
  ::MoveWindow(hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  ::ShowWindow(hWnd, (int)wp->showCmd);
  return TRUE;
}
DWORD GetWindowThreadProcessId(HWND, LPDWORD processId) {
  // Reports process 1 and thread 1 whatever the handle, so comparing two windows by these IDs
  // finds them together. The real thread is kept in the record's `thread` field.
  if (processId) *processId = 1;
  return 1;
}
