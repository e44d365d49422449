/*
 * Checks what a window tied to one drawing lets through while another is current, and what happens
 * when drawings close. TiedWindow builds a real window with controls and ties it to the drawing
 * current at that moment; host commands then switch, open and close drawings. The first test runs
 * a table of messages through Refuses, counting the boxes shown, and then tries Dispatch and
 * ConfirmCurrent. The second follows the close routine and the main panel's visibility through the
 * last drawing and one that is not the last.
 */
#include "DocumentTie.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "DocEvents.h"
#include "afxcmn.h"
#include "afxpriv.h"
#include "acedhost.h"
#include "headless.h"

namespace {

// Counts matches that do not overlap: each search starts behind the previous match, so "aa" is
// found twice in "aaaa". The text sought must not be empty, since its size is what moves the
// search on.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Kept clear of IDOK (1) and IDCANCEL (2), which the tests use as passing commands.
enum { kAct = 10, kOption = 11, kEdit = 12, kCombo = 13, kList = 14 };

// A window with a push button, a check box, a closing button, an edit, a
// combo box and a list, tied to the drawing current when it is made; its
// close routine destroys it.
struct TiedWindow {
  // The routine holds this object's address, so a TiedWindow must stay where it was made; the
  // second test keeps it behind a unique_ptr. The tie is declared after the window and controls
  // and is therefore destroyed before them.
  TiedWindow() : tie([this] { Close(); }) {
    // The caption reappears in the box text that the first test expects.
    wnd.CreateEx(0, "Static", "结果", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0);
    act.Create("分析", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 50, 20), &wnd, kAct);
    option.Create("显示", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 30, 50, 50), &wnd, kOption);
    close.Create("退出", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 60, 50, 80), &wnd, IDCANCEL);
    edit.Create(WS_CHILD | WS_VISIBLE, CRect(60, 0, 100, 20), &wnd, kEdit);
    combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(60, 30, 100, 90), &wnd, kCombo);
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS, CRect(110, 0, 190, 90), &wnd, kList);
    // Until this runs Refuses lets every message through, so messages sent while the controls are
    // being created are not judged.
    tie.TieToCurrent();
  }
  // Destroys the window but not this object, so the count can still be read and the tie finds
  // itself alive when the routine returns.
  void Close() {
    ++closed;
    wnd.DestroyWindow();
  }
  // The click of a control as the window hears it; true when refused.
  bool Click(CWnd* control, int id) {
    // Without a control lParam is 0, which is how a menu item or an accelerator arrives.
    const LPARAM from = control != nullptr ? (LPARAM)control->m_hWnd : 0;
    LRESULT answer = 0;
    return tie.Refuses(wnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), from, {IDCANCEL}, answer);
  }
  CWnd wnd;
  CButton act, option, close;
  CEdit edit;
  CComboBox combo;
  CListCtrl list;
  CDocumentTie tie;
  int closed = 0;
};

TEST(DocumentTie, EveryEventActsOnlyWhileTheWindowsDrawingIsCurrent) {
  kdhost::HostFixture host;
  AcApDocument* own = host.Document();
  TiedWindow w;
  EXPECT_EQ(own, w.tie.Document());
  EXPECT_FALSE(w.Click(&w.act, kAct));

  // The new drawing becomes the current one while the tie keeps pointing at the first; the
  // assertion guards everything that follows.
  host.Run("@new");
  ASSERT_NE(own, acDocManager->curDocument());
  // The captured output is compared as UTF-8, so the title is converted from GBK first.
  const std::string title = headless::GbkToUtf8(own->docTitle());
  // Every kind of event: refused with the box (an act), refused without one
  // (what only follows an act, timers) or passing; the answer a refused
  // notification gives its control.
  enum Verdict { kBox, kSilent, kPasses };
  NMHDR custom{w.list.m_hWnd, kList, (UINT)NM_CUSTOMDRAW};
  // TTN_NEEDTEXTA is the older name of TTN_GETDISPINFOA, which NotifyEvent lets pass.
  NMHDR tip{w.list.m_hWnd, kList, (UINT)TTN_NEEDTEXTA};
  NMHDR click{w.list.m_hWnd, kList, (UINT)NM_CLICK};
  NMHDR rclick{w.list.m_hWnd, kList, (UINT)NM_RCLICK};
  NMHDR changed{w.list.m_hWnd, kList, (UINT)LVN_ITEMCHANGED};
  NMHDR focus{w.list.m_hWnd, kList, (UINT)NM_SETFOCUS};
  // A person's input asked of the window before it reaches a control.
  const HWND edit = w.edit.m_hWnd, close = w.close.m_hWnd, act = w.act.m_hWnd;
  const MSG key{edit, WM_KEYDOWN, '2', 1, 0, {}}, typed{edit, WM_CHAR, '2', 1, 0, {}};
  // Esc turns into IDCANCEL, so the same key passes or is refused depending on the passing list of
  // its row.
  const MSG keyUp{edit, WM_KEYUP, '2', 0, 0, {}}, esc{edit, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
  // The edit is no button and the window no CDialog, so KeyCommand makes IDOK of this Enter.
  const MSG enter{edit, WM_KEYDOWN, VK_RETURN, 1, 0, {}}, down{act, WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, {}};
  // The press on the closing button passes by the button's id, IDCANCEL, before the kind of mouse
  // message is looked at.
  const MSG up{act, WM_LBUTTONUP, 0, 0, 0, {}}, closeDown{close, WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, {}};
  // The wheel's turn sits in the high word; 120 is one notch.
  const MSG wheel{edit, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, 0, {}}, rdown{edit, WM_RBUTTONDOWN, MK_RBUTTON, 0, 0, {}};
  // A move asked about through WM_QUERYINPUT passes, while WM_MOUSEMOVE sent to the window itself
  // is refused silently; the table has a row for each.
  const MSG move{edit, WM_MOUSEMOVE, 0, 0, 0, {}}, onWindow{w.wnd.m_hWnd, WM_KEYDOWN, 'A', 1, 0, {}};
  NMLVDISPINFO begin{}, end{};
  begin.hdr = {w.list.m_hWnd, kList, (UINT)LVN_BEGINLABELEDIT};
  end.hdr = {w.list.m_hWnd, kList, (UINT)LVN_ENDLABELEDIT};
  // One message with the passing ids it is judged by. The answer is compared only for refused
  // rows, so the 0 in a passing row is a filler. For WM_QUERYINPUT a wParam of TRUE means the
  // window is merely asked, which turns a box into a silent refusal.
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::initializer_list<UINT> passing;
    Verdict verdict;
    LRESULT answer;
  } cases[] = {
      {"push button", WM_COMMAND, MAKEWPARAM(kAct, BN_CLICKED), (LPARAM)w.act.m_hWnd, {IDCANCEL}, kBox, 0},
      {"menu command", WM_COMMAND, MAKEWPARAM(kAct, 0), 0, {IDCANCEL}, kBox, 0},
      {"check box", WM_COMMAND, MAKEWPARAM(kOption, BN_CLICKED), (LPARAM)w.option.m_hWnd, {IDCANCEL}, kBox, 0},
      {"closing button", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)w.close.m_hWnd, {IDCANCEL}, kPasses, 0},
      {"Esc", WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0, {IDCANCEL}, kPasses, 0},
      {"Esc of a window that saves on closing", WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0, {}, kBox, 0},
      {"Enter", WM_COMMAND, MAKEWPARAM(IDOK, 0), 0, {IDCANCEL}, kBox, 0},
      {"typed into an edit", WM_COMMAND, MAKEWPARAM(kEdit, EN_CHANGE), (LPARAM)w.edit.m_hWnd, {IDCANCEL}, kBox, 0},
      {"an edit left", WM_COMMAND, MAKEWPARAM(kEdit, EN_KILLFOCUS), (LPARAM)w.edit.m_hWnd, {IDCANCEL}, kSilent, 0},
      {"an edit entered", WM_COMMAND, MAKEWPARAM(kEdit, EN_SETFOCUS), (LPARAM)w.edit.m_hWnd, {IDCANCEL}, kSilent, 0},
      {"combo box choice", WM_COMMAND, MAKEWPARAM(kCombo, CBN_SELCHANGE), (LPARAM)w.combo.m_hWnd, {IDCANCEL}, kBox, 0},
      {"combo box dropped", WM_COMMAND, MAKEWPARAM(kCombo, CBN_DROPDOWN), (LPARAM)w.combo.m_hWnd, {IDCANCEL}, kSilent, 0},
      {"list click", WM_NOTIFY, kList, (LPARAM)&click, {IDCANCEL}, kBox, 0},
      {"list right click", WM_NOTIFY, kList, (LPARAM)&rclick, {IDCANCEL}, kBox, 0},
      {"list row state", WM_NOTIFY, kList, (LPARAM)&changed, {IDCANCEL}, kSilent, 0},
      {"list focus", WM_NOTIFY, kList, (LPARAM)&focus, {IDCANCEL}, kSilent, 0},
      {"list edit begun", WM_NOTIFY, kList, (LPARAM)&begin, {IDCANCEL}, kBox, TRUE},
      {"list edit ended", WM_NOTIFY, kList, (LPARAM)&end, {IDCANCEL}, kBox, FALSE},
      {"list painted", WM_NOTIFY, kList, (LPARAM)&custom, {IDCANCEL}, kPasses, 0},
      {"tool tip", WM_NOTIFY, kList, (LPARAM)&tip, {IDCANCEL}, kPasses, 0},
      {"trackbar moved", WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), 0, {IDCANCEL}, kBox, 0},
      {"trackbar released", WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0, {IDCANCEL}, kSilent, 0},
      {"timer", WM_TIMER, 1, 0, {IDCANCEL}, kSilent, 0},
      {"mouse on the window", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), {IDCANCEL}, kBox, 0},
      {"wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, {IDCANCEL}, kBox, 0},
      {"mouse moved", WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), {IDCANCEL}, kSilent, 0},
      {"closed", WM_CLOSE, 0, 0, {IDCANCEL}, kPasses, 0},
      {"closed, saving", WM_CLOSE, 0, 0, {}, kBox, 0},
      {"system menu Close, saving", WM_SYSCOMMAND, SC_CLOSE, 0, {}, kBox, 0},
      {"painted", WM_PAINT, 0, 0, {}, kPasses, 0},
      {"key into an edit", WM_QUERYINPUT, FALSE, (LPARAM)&key, {IDCANCEL}, kBox, TRUE},
      {"key only asked about", WM_QUERYINPUT, TRUE, (LPARAM)&key, {IDCANCEL}, kSilent, TRUE},
      {"character", WM_QUERYINPUT, FALSE, (LPARAM)&typed, {IDCANCEL}, kBox, TRUE},
      {"key released", WM_QUERYINPUT, FALSE, (LPARAM)&keyUp, {IDCANCEL}, kSilent, TRUE},
      {"key on the window", WM_QUERYINPUT, FALSE, (LPARAM)&onWindow, {IDCANCEL}, kBox, TRUE},
      {"Esc, Cancel passing", WM_QUERYINPUT, FALSE, (LPARAM)&esc, {IDCANCEL}, kPasses, 0},
      {"Esc of a window that saves on closing", WM_QUERYINPUT, FALSE, (LPARAM)&esc, {}, kBox, TRUE},
      {"Enter, OK refused", WM_QUERYINPUT, FALSE, (LPARAM)&enter, {IDCANCEL}, kBox, TRUE},
      {"Enter, OK passing", WM_QUERYINPUT, FALSE, (LPARAM)&enter, {IDOK}, kPasses, 0},
      {"button pressed", WM_QUERYINPUT, FALSE, (LPARAM)&down, {IDCANCEL}, kBox, TRUE},
      {"button released", WM_QUERYINPUT, FALSE, (LPARAM)&up, {IDCANCEL}, kSilent, TRUE},
      {"closing button pressed", WM_QUERYINPUT, FALSE, (LPARAM)&closeDown, {IDCANCEL}, kPasses, 0},
      {"wheel on an edit", WM_QUERYINPUT, FALSE, (LPARAM)&wheel, {IDCANCEL}, kBox, TRUE},
      {"right button on an edit", WM_QUERYINPUT, FALSE, (LPARAM)&rdown, {IDCANCEL}, kBox, TRUE},
      {"mouse moved over an edit", WM_QUERYINPUT, FALSE, (LPARAM)&move, {IDCANCEL}, kPasses, 0},
      {"own message", WM_APP + 1, 0, 0, {}, kPasses, 0},
  };
  // Must match the text ConfirmCurrent builds for a tied window, with the caption first and then
  // the title of the window's own drawing, not of the current one.
  const std::string box = u8"窗口“结果”属于图形" + title + u8",请切换到该图形后再操作!";
  for (const Case& c : cases) {
    headless::BeginCapture();
    // Refuses sets the answer even when it lets a message pass; -1 is no expected value, so an
    // answer left unset would show up in a refused row.
    LRESULT answer = -1;
    const bool refused = w.tie.Refuses(w.wnd, c.message, c.wParam, c.lParam, c.passing, answer);
    const std::string shown = headless::EndCapture();
    EXPECT_EQ(c.verdict != kPasses, refused) << c.what;
    // Exactly one box for an act, so telling the person twice fails as well as not telling at all.
    EXPECT_EQ(c.verdict == kBox ? 1u : 0u, Count(shown, box)) << c.what << "\n" << shown;
    if (refused) {
      EXPECT_EQ(c.answer, answer) << c.what;
    }
  }
  // Dispatch hands on what passes, and the window's own message with what
  // it sends on (an edit's text set by the window).
  int handled = 0;
  // The timer is refused, so the handler does not run and the count stays at 0.
  w.tie.Dispatch(w.wnd, WM_TIMER, 1, 0, {IDCANCEL}, [&] { return ++handled, 0; });
  EXPECT_EQ(0, handled);
  // WM_APP + 1 is above WM_USER, so Dispatch raises its depth counter while the handler runs. The
  // EN_CHANGE sent inside, which earned a box in the table, now passes: one count for the outer
  // handler and one for the inner makes 2.
  w.tie.Dispatch(w.wnd, WM_APP + 1, 0, 0, {IDCANCEL}, [&] {
    ++handled;
    return w.tie.Dispatch(w.wnd, WM_COMMAND, MAKEWPARAM(kEdit, EN_CHANGE), (LPARAM)w.edit.m_hWnd, {IDCANCEL},
                          [&] { return ++handled, 0; });
  });
  EXPECT_EQ(2, handled);
  // A command that reaches the window finds it refused, the window shown again.
  w.wnd.ShowWindow(SW_HIDE);
  // ConfirmCurrent shows a hidden window again after its box, so the person can see which window
  // was meant.
  EXPECT_FALSE(w.tie.ConfirmCurrent(w.wnd));
  EXPECT_TRUE(w.wnd.IsWindowVisible());

  // Back on the window's own drawing, the same click and the same check go through.
  host.Run("@doc 1");
  EXPECT_FALSE(w.Click(&w.act, kAct));
  EXPECT_TRUE(w.tie.ConfirmCurrent(w.wnd));
}

// Uses host commands to close drawings, so the tie hears of each through its own reactor
// registration.
TEST(DocumentTie, TheWindowClosesWithItsDrawingAndThePanelStaysHiddenAfterTheLast) {
  kdhost::HostFixture host;
  CWnd panel;
  panel.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 0);
  // Static because the getter is a plain function pointer: a lambda converts to one only when it
  // captures nothing.
  static CWnd* s_panel = nullptr;
  s_panel = &panel;
  RegisterDocWindow(kDocWndMainPanel, [] { return s_panel; });

  auto w = std::make_unique<TiedWindow>();
  host.Run("@new");
  // Another drawing closes: the window stays.
  host.Run("@close");
  // The drawing that closed was the new one; the tie ignores a document other than its own.
  EXPECT_EQ(0, w->closed);
  // Its own, the last: it closes, and the panel is hidden.
  host.Run("@close");
  // One drawing was left, so documentCount was 1 and the tie hid the panel after running the close
  // routine.
  EXPECT_EQ(1, w->closed);
  EXPECT_FALSE(panel.IsWindowVisible());
  // The tie lets go of its document before it calls the close routine, so it ends up tied to none.
  EXPECT_EQ(nullptr, w->tie.Document());

  // Not the last: the panel is left as it is.
  host.Run("@new");
  // The part above left the panel hidden; it has to be visible for the last check to mean
  // anything.
  panel.ShowWindow(SW_SHOW);
  w = std::make_unique<TiedWindow>();
  // A second drawing is opened, the window's own made current again and closed. With two drawings
  // open it is not the last, so the window closes and the panel stays visible.
  host.Run(std::vector<std::string>{"@new", "@doc 1", "@close"});
  EXPECT_EQ(1, w->closed);
  EXPECT_TRUE(panel.IsWindowVisible());
  // The slot table outlives this test and its getter leads to a local window, so the slot is
  // emptied before the panel goes.
  UnregisterDocWindow(kDocWndMainPanel);
  panel.DestroyWindow();
}

}  // namespace
