#include "ToolHooks.h"

#include "DrawingToolHooks.h"
#include "MainDialog.h"

namespace {

void ShowPanel() {
  if (g_pMainDlg != nullptr && g_pMainDlg->GetSafeHwnd() != nullptr) g_pMainDlg->ShowWindow(SW_SHOW);
}

bool ReadTextStyle(CString* style, CString* face, double* height) {
  if (g_pMainDlg == nullptr) return false;
  if (style) *style = g_pMainDlg->m_strTextStyle;
  if (face) *face = g_pMainDlg->m_strFontName;
  if (height) *height = g_pMainDlg->m_dTextHeight;
  return true;
}

}  // namespace

void RegisterPanelToolHooks() {
  SetMainPanelShower(ShowPanel);
  SetPanelTextStyleReader(ReadTextStyle);
}
