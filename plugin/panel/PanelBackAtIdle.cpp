/*
 * Puts work off until the host next goes idle: bringing back a panel that an act hid, and the
 * steps queued through AtHostIdle. Both wait in file-wide variables and share one idle
 * registration, BackNow. When the host calls it, BackNow unregisters itself, empties those
 * variables and passes first the steps, then the panel's return, to AtScopeEnd.
 */
#include "PanelBackAtIdle.h"

#include <new>
#include <utility>
#include <vector>

#include "MainDialog.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "ShowAtEnd.h"
#include "WindowBackAtIdle.h"
#include "acedidle.h"

namespace {

long g_windows = 0;      // the registry's mark when the first act handed over
bool g_panel = false;    // the panel is handed over
bool g_registered = false;
std::vector<std::function<void()>> g_steps;  // the windows handed over

bool PanelShown() {
  return g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible() &&
         !g_pMainDlg->IsIconic();
}

void PanelBackNow() {
  Ctamberdlg* panel = g_pMainDlg;
  if (ModelessWindowOpenSince(g_windows) || panel == nullptr || panel->m_hWnd == NULL) return;
  if (panel->IsIconic()) {
    ResourceScope resources;
    panel->ShowWindow(SW_RESTORE);
  } else if (!panel->IsWindowVisible()) {
    panel->ShowAgain();
  }
}

void BackNow() {
  acedRemoveOnIdleWinMsg(BackNow);
  g_registered = false;
  // The queue and flag are emptied before any step is passed on, so a step that queues more work
  // starts a fresh registration.
  std::vector<std::function<void()>> steps;
  steps.swap(g_steps);
  const bool panel = std::exchange(g_panel, false);
  for (const std::function<void()>& step : steps) AtScopeEnd(step);
  if (panel) AtScopeEnd(PanelBackNow);
}

bool Registered() {
  if (!g_registered) g_registered = acedRegisterOnIdleWinMsg(BackNow);
  return g_registered;
}

}  // namespace

PanelBackAtIdle::PanelBackAtIdle() : m_shown(PanelShown()), m_windows(ModelessWindowMark()) {}

PanelBackAtIdle::~PanelBackAtIdle() {
  // Registered() is tested last, so the idle call is requested only for a panel that has to come
  // back.
  AtScopeEnd([this] {
    // Handed over already: the first act's mark stands.
    if (m_shown && !PanelShown() && !g_panel && Registered()) {
      g_panel = true;
      g_windows = m_windows;
    }
  });
}

void AtHostIdle(std::function<void()> step) {
  g_steps.push_back(std::move(step));
  // With no idle call the step would never run, so it is taken out again.
  if (!Registered()) {
    g_steps.pop_back();
    throw std::bad_alloc();
  }
}

void DropPanelBackAtIdle() {
  acedRemoveOnIdleWinMsg(BackNow);
  g_registered = false;
  g_panel = false;
  g_steps.clear();
}
