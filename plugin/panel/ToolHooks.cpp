/*
 * Hands functions that read g_pMainDlg to the hook setters and registers the tooltip monitor. Each
 * callback checks for the panel when called, so registration does not need it to exist.
 */
#include "ToolHooks.h"

#include "DrawingToolHooks.h"
#include "MainDialog.h"
#include "TipPointMonitor.h"

namespace {

void ShowPanel() {
  if (g_pMainDlg != nullptr && g_pMainDlg->GetSafeHwnd() != nullptr) g_pMainDlg->ShowWindow(SW_SHOW);
}

// Null outputs are skipped; without a panel the outputs stay untouched.
bool ReadTextStyle(CString* style, CString* face, double* height) {
  if (g_pMainDlg == nullptr) return false;
  if (style) *style = g_pMainDlg->m_strTextStyle;
  if (face) *face = g_pMainDlg->m_strFontName;
  if (height) *height = g_pMainDlg->m_dTextHeight;
  return true;
}

// The tooltip monitor reads only the panel's time basis (it must stay quick and silent).
bool PanelUsesBeijingTime() { return g_pMainDlg == nullptr || g_pMainDlg->m_bBeijingTime != 0; }

}  // namespace

void RegisterPanelToolHooks() {
  SetMainPanelShower(ShowPanel);
  SetPanelTextStyleReader(ReadTextStyle);
  SetTipTimeBasisReader(PanelUsesBeijingTime);
  RegisterTipPointMonitor();
}
