// The host's frame services (main frame, command-line window, resource
// instance), the status-bar progress meter, and the test fixture.
#include <cstdio>

#include "Runtime.h"
#include "headless.h"

#if __has_include(<afxwin.h>)
#include <afxwin.h>
#define KD_HAVE_WINDOWS 1
#endif

namespace kdhost {
namespace {

struct Progress {
  bool on = false;
  std::string label;
  int min = 0, max = 100;
  // Starts below zero so that the first position, even 0%, counts as a new tenth and gets printed.
  int lastTenth = -1;
};

Progress& Meter() {
  static Progress p;
  return p;
}

}  // namespace

HINSTANCE CurrentResourceHandle();

// ---- fixture ----

HostFixture::HostFixture() {
  Reset();
  InstallModalLoop();
  NewDocument();
}

HostFixture::HostFixture(const std::string& drawing) {
  Reset();
  InstallModalLoop();
  std::string error;
  // A drawing that can't be opened doesn't stop the fixture: the error goes to the printed output
  // and a new document takes its place.
  if (!OpenDocument(drawing, error)) {
    Print(error + "\n");
    NewDocument();
  }
}

HostFixture::~HostFixture() {
  // Closes a capture that is still running before the state is reset.
  if (headless::Capturing()) headless::EndCapture();
  Reset();
}

std::string HostFixture::Run(const std::vector<std::string>& utf8Lines) {
  // If a capture is already running, this call leaves it open and returns an empty string; the
  // output stays with whoever began that capture.
  bool outer = headless::Capturing();
  if (!outer) BeginCapture();
  FeedLines(utf8Lines);
  // The qualifier is needed: a plain Run() would look among the member overloads, which all take
  // an argument.
  kdhost::Run();
  return outer ? std::string() : EndCapture();
}

std::string HostFixture::Run(const std::string& utf8Text) {
  bool outer = headless::Capturing();
  if (!outer) BeginCapture();
  FeedText(utf8Text);
  kdhost::Run();
  return outer ? std::string() : EndCapture();
}

AcApDocument* HostFixture::Document() const { return acDocManager->curDocument(); }

AcDbDatabase* HostFixture::Database() const {
  AcApDocument* d = acDocManager->curDocument();
  return d ? d->database() : nullptr;
}

}  // namespace kdhost

using namespace kdhost;

// ---- frame ----

#ifdef KD_HAVE_WINDOWS
CMDIFrameWnd* acedGetAcadFrame() {
  static CMDIFrameWnd frame;
  // Created on first use; a failed creation is tried again on the next call.
  if (!frame.GetSafeHwnd() && frame.Create(nullptr, "AutoCAD", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1024, 768)))
    frame.ShowWindow(SW_SHOW);   // shown, so its child windows can be used
  return &frame;
}
CWinApp* acedGetAcadWinApp() { return AfxGetApp(); }
CView* acedGetAcadDwgView() { return nullptr; }
// The command-line window: its first child shows the prompt of the moment.
CWnd* acedGetAcadDockCmdLine() {
  static CWnd window;
  static CWnd prompt;
  if (!window.GetSafeHwnd()) {
    window.Create(nullptr, "CommandLine", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1024, 60), acedGetAcadFrame(), 0xE900);
    prompt.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1024, 20), &window, 1);
  }
  // The text is refreshed only here, so a caller must ask for the window again to see a later
  // prompt.
  prompt.SetWindowText(PromptText().c_str());
  return &window;
}
CWnd* acedGetAcadTextCmdLine() { return acedGetAcadDockCmdLine(); }
#else
CMDIFrameWnd* acedGetAcadFrame() { return nullptr; }
CWinApp* acedGetAcadWinApp() { return nullptr; }
CView* acedGetAcadDwgView() { return nullptr; }
CWnd* acedGetAcadDockCmdLine() { return nullptr; }
CWnd* acedGetAcadTextCmdLine() { return nullptr; }
#endif

HINSTANCE acedGetAcadResourceInstance() {
  // Only the address matters: it gives a non-null handle that stays the same for the whole run.
  static int host;
  return reinterpret_cast<HINSTANCE>(&host);
}

// ---- progress meter: the label once, then every tenth of the way ----

int acedSetStatusBarProgressMeter(const char* label, int minPos, int maxPos) {
  Progress& m = Meter();
  m.on = true;
  m.label = label ? label : "";
  m.min = minPos;
  // An empty or reversed range becomes one step wide, so 5 to 5 is kept as 5 to 6 and the position
  // call has no zero divisor.
  m.max = maxPos > minPos ? maxPos : minPos + 1;
  m.lastTenth = -1;
  EnsureLineStart();
  Print("[进度] " + m.label + "\n");
  return 0;
}

int acedSetStatusBarProgressMeterPos(int pos) {
  Progress& m = Meter();
  if (!m.on) return -1;
  int p = pos < m.min ? m.min : pos > m.max ? m.max : pos;
  // Integer division rounds down: with a range of 0 to 250, position 130 gives 1300 / 250 = 5,
  // printed as 50%. 10LL makes the product 64-bit.
  int tenth = static_cast<int>(10LL * (p - m.min) / (m.max - m.min));
  // Moving back or staying within a tenth prints nothing, and a jump from 20% to 70% prints one
  // line.
  if (tenth > m.lastTenth) {
    m.lastTenth = tenth;
    char buf[64];
    std::snprintf(buf, sizeof buf, " %d%%\n", tenth * 10);
    EnsureLineStart();
    Print("[进度] " + m.label + buf);
  }
  return 0;
}

// Label and range stay, but position calls return -1 until the meter is set again.
void acedRestoreStatusBar() { Meter().on = false; }
