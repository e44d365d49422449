#include "PanelBackAtIdle.h"

#include "MainDialog.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "ShowAtEnd.h"
#include "acedidle.h"

namespace {

long g_windows = 0;  // the registry's mark when the first act handed over

bool PanelShown() {
  return g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible() &&
         !g_pMainDlg->IsIconic();
}

void PanelBackNow() {
  acedRemoveOnIdleWinMsg(PanelBackNow);
  Ctamberdlg* panel = g_pMainDlg;
  if (ModelessWindowOpenSince(g_windows) || panel == nullptr || panel->m_hWnd == NULL) return;
  if (panel->IsIconic()) {
    ResourceScope resources;
    panel->ShowWindow(SW_RESTORE);
  } else if (!panel->IsWindowVisible()) {
    panel->ShowAgain();
  }
}

}  // namespace

PanelBackAtIdle::PanelBackAtIdle() : m_shown(PanelShown()), m_windows(ModelessWindowMark()) {}

PanelBackAtIdle::~PanelBackAtIdle() {
  AtScopeEnd([this] {
    // Registered already: the first act's mark stands.
    if (m_shown && !PanelShown() && acedRegisterOnIdleWinMsg(PanelBackNow)) g_windows = m_windows;
  });
}

void DropPanelBackAtIdle() { acedRemoveOnIdleWinMsg(PanelBackNow); }
