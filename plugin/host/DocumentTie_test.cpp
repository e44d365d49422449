#include "DocumentTie.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DocEvents.h"
#include "acedhost.h"
#include "headless.h"

namespace {

enum { kAct = 10, kOption = 11 };

// A window with a push button, a check box and a closing button, tied to
// the drawing current when it is made; its close routine destroys it.
struct TiedWindow {
  TiedWindow() : tie([this] { Close(); }) {
    wnd.CreateEx(0, "Static", "结果", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0);
    act.Create("分析", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 50, 20), &wnd, kAct);
    option.Create("显示", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 30, 50, 50), &wnd, kOption);
    close.Create("退出", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 60, 50, 80), &wnd, IDCANCEL);
    tie.TieToCurrent();
  }
  void Close() {
    ++closed;
    wnd.DestroyWindow();
  }
  // The click of a control as the window hears it; true when refused.
  bool Click(CWnd* control, int id) {
    const LPARAM from = control != nullptr ? (LPARAM)control->m_hWnd : 0;
    return tie.RefusesCommand(wnd, MAKEWPARAM(id, BN_CLICKED), from);
  }
  CWnd wnd;
  CButton act, option, close;
  CDocumentTie tie;
  int closed = 0;
};

TEST(DocumentTie, ButtonsActOnlyWhileTheWindowsDrawingIsCurrent) {
  kdhost::HostFixture host;
  AcApDocument* own = host.Document();
  TiedWindow w;
  EXPECT_EQ(own, w.tie.Document());
  EXPECT_FALSE(w.Click(&w.act, kAct));

  host.Run("@new");
  ASSERT_NE(own, acDocManager->curDocument());
  const std::string title = headless::GbkToUtf8(own->docTitle());
  struct Case {
    const char* what;
    CWnd* control;
    int id;
    bool refused;
  } cases[] = {
      {"push button", &w.act, kAct, true},
      {"menu command", nullptr, kAct, true},
      {"check box", &w.option, kOption, false},
      {"closing button", &w.close, IDCANCEL, false},
  };
  for (const Case& c : cases) {
    headless::BeginCapture();
    EXPECT_EQ(c.refused, w.Click(c.control, c.id)) << c.what;
    const std::string shown = headless::EndCapture();
    EXPECT_EQ(c.refused, shown.find(u8"窗口“结果”属于图形" + title + u8",请切换到该图形后再操作!") !=
                             std::string::npos)
        << c.what << "\n" << shown;
  }
  // A command that reaches the window finds it refused, the window shown again.
  w.wnd.ShowWindow(SW_HIDE);
  EXPECT_FALSE(w.tie.ConfirmCurrent(w.wnd));
  EXPECT_TRUE(w.wnd.IsWindowVisible());

  host.Run("@doc 1");
  EXPECT_FALSE(w.Click(&w.act, kAct));
  EXPECT_TRUE(w.tie.ConfirmCurrent(w.wnd));
}

TEST(DocumentTie, TheWindowClosesWithItsDrawingAndThePanelStaysHiddenAfterTheLast) {
  kdhost::HostFixture host;
  CWnd panel;
  panel.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 0);
  static CWnd* s_panel = nullptr;
  s_panel = &panel;
  RegisterDocWindow(kDocWndMainPanel, [] { return s_panel; });

  auto w = std::make_unique<TiedWindow>();
  host.Run("@new");
  // Another drawing closes: the window stays.
  host.Run("@close");
  EXPECT_EQ(0, w->closed);
  // Its own, the last: it closes, and the panel is hidden.
  host.Run("@close");
  EXPECT_EQ(1, w->closed);
  EXPECT_FALSE(panel.IsWindowVisible());
  EXPECT_EQ(nullptr, w->tie.Document());

  // Not the last: the panel is left as it is.
  host.Run("@new");
  panel.ShowWindow(SW_SHOW);
  w = std::make_unique<TiedWindow>();
  host.Run(std::vector<std::string>{"@new", "@doc 1", "@close"});
  EXPECT_EQ(1, w->closed);
  EXPECT_TRUE(panel.IsWindowVisible());
  UnregisterDocWindow(kDocWndMainPanel);
  panel.DestroyWindow();
}

}  // namespace
