/*
 * Checks the palette table, the nearest-colour search and the dialog base class. The dialog test
 * registers a template, creates a small dialog from it and resizes it, comparing control
 * rectangles with values worked out from the template. The resize rules are set while the dialog
 * initialises, so the template size is the reference for each later move.
 */
#include <gtest/gtest.h>

#include "acui.h"
#include "headless.h"

namespace {

TEST(AciPalette, StandardColoursAndNearestIndex) {
  struct Case {
    int index;
    int r, g, b;
  } cases[] = {{1, 255, 0, 0},     {2, 255, 255, 0},   {5, 0, 0, 255},     {7, 255, 255, 255}, {8, 128, 128, 128},
               {9, 192, 192, 192}, {10, 255, 0, 0},    {11, 255, 127, 127}, {12, 204, 0, 0},   {13, 204, 102, 102},
               {18, 76, 0, 0},     {19, 76, 38, 38},   {20, 255, 63, 0},   {21, 255, 159, 127}, {23, 204, 127, 102},
               {130, 0, 255, 255}, {170, 0, 0, 255},   {250, 51, 51, 51},  {254, 214, 214, 214}, {256, 0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(RGB(c.r, c.g, c.b), AcUiColorFromIndex(c.index)) << c.index;
  EXPECT_EQ(1, AcUiIndexFromColor(RGB(255, 0, 0)));   // the first of equal colours
  EXPECT_EQ(13, AcUiIndexFromColor(RGB(204, 102, 102)));
  // Grey 250 is (51, 51, 51), a squared distance of 1 + 1 + 0 = 2.
  EXPECT_EQ(250, AcUiIndexFromColor(RGB(50, 52, 51)));   // nearest
  CAcUiColorComboBox combo;
  EXPECT_EQ(RGB(0, 255, 0), combo.GetColorFromIndex(3));
}

enum { IDD_RESIZE = 9100, IDC_VIEW = 100, IDC_BAR = 101, IDC_BTN = 102 };
const AFX_DLGITEM kItems[] = {
    {WC_STATIC, "", IDC_VIEW, 5, 5, 190, 100, WS_VISIBLE, 0},
    {TRACKBAR_CLASS, "", IDC_BAR, 5, 110, 150, 20, WS_VISIBLE, 0},
    DLG_PUSHBUTTON("退出", IDC_BTN, 160, 110, 35, 14, 0),
};
const AFX_DLGTEMPLATE kTemplate = {IDD_RESIZE, "仿真", 0, 0, 200, 140, WS_POPUP | WS_THICKFRAME, 0, "宋体", 9, 0,
                                   DLG_ITEMS(kItems)};

class CResizeDlg : public CAcUiDialog {
 public:
  CResizeDlg() : CAcUiDialog(IDD_RESIZE) {}
  BOOL OnInitDialog() override {
    CAcUiDialog::OnInitDialog();
    // IDC_VIEW has one row per direction; rows of the same control add up.
    DLGCTLINFO rules[] = {{IDC_VIEW, ELASTICX, 100}, {IDC_VIEW, ELASTICY, 100}, {IDC_BAR, ELASTICX, 100},
                          {IDC_BAR, MOVEY, 100},      {IDC_BTN, MOVEXY, 100}};
    SetControlProperty(rules, 5);
    return TRUE;
  }
};

TEST(AcUiDialog, ResizeTableAndKeepFocusQuery) {
  // The template has to be registered before Create looks it up by its id.
  AfxRegisterDialogTemplate(&kTemplate);
  CResizeDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_RESIZE, NULL));
  EXPECT_EQ(0, dlg.SendMessage(WM_ACAD_KEEPFOCUS));
  dlg.SetKeepFocus(TRUE);
  EXPECT_EQ(1, dlg.SendMessage(WM_ACAD_KEEPFOCUS));

  dlg.MoveWindow(0, 0, 260, 170);   // 60 wider, 30 higher
  CRect r;
  dlg.GetDlgItem(IDC_VIEW)->GetWindowRect(&r);
  // The view only stretches: right 195 + 60 = 255, bottom 105 + 30 = 135.
  EXPECT_EQ(CRect(5, 5, 255, 135), r);
  dlg.GetDlgItem(IDC_BAR)->GetWindowRect(&r);
  // The bar widens by 60 and moves down by 30, keeping its height of 20.
  EXPECT_EQ(CRect(5, 140, 215, 160), r);
  dlg.GetDlgItem(IDC_BTN)->GetWindowRect(&r);
  // The button keeps its size and moves by the full change: 160 + 60 and 110 + 30.
  EXPECT_EQ(CRect(220, 140, 255, 154), r);
  // Places are computed from the start rectangles, not the last ones, so going back leaves no
  // drift.
  dlg.MoveWindow(0, 0, 200, 140);   // back to the start: back to the template's places
  dlg.GetDlgItem(IDC_BTN)->GetWindowRect(&r);
  EXPECT_EQ(CRect(160, 110, 195, 124), r);
  dlg.ShowWindow(SW_MINIMIZE);   // a minimised window keeps its controls
  dlg.GetDlgItem(IDC_BTN)->GetWindowRect(&r);
  EXPECT_EQ(CRect(160, 110, 195, 124), r);
  dlg.DestroyWindow();
}

}  // namespace
