/*
 * Checks that the registered text style reader answers false while g_pMainDlg is null, then
 * restores the pointer.
 */
#include "ToolHooks.h"

#include <gtest/gtest.h>

#include "DrawingToolHooks.h"
#include "MainDialog.h"

TEST(PanelToolHooks, TextStyleComesFromThePanelWhileItExists) {
  RegisterPanelToolHooks();
  Ctamberdlg* saved = g_pMainDlg;
  g_pMainDlg = nullptr;
  CString style, face;
  double height = 0;
  EXPECT_FALSE(ReadPanelTextStyle(&style, &face, &height));
  g_pMainDlg = saved;
}
