/*
 * Drives the about box by sending mouse messages straight to a dialog made with Create, without a
 * modal loop. The points come from the rectangles the dialog itself measured, so the tests do not
 * depend on pixel sizes. Clicks are checked through a subclass that records the targets, and once
 * through the real OpenArea with the output captured.
 */
#include "AboutDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acedhost.h"
#include "headless.h"

namespace {
// Replaces OpenArea so that a click stores the control id of its area and no modal dialog starts
// and blocks the test.
class RecordingAbout : public CAboutDlg {
 public:
  std::vector<int> opened;
  void OpenArea(int index) override { opened.push_back(s_ids[index]); }
};

void Send(CWnd& w, UINT msg, UINT flags, CPoint p) { w.SendMessage(msg, flags, MAKELPARAM(p.x, p.y)); }
}  // namespace

TEST(AboutDlg, InitialLabelsAndAreas) {
  kdhost::HostFixture host;
  CAboutDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_ABOUTBOX));
  CString web;
  dlg.m_labels[6].GetWindowText(web);
  EXPECT_STREQ(kMakerWebAddress, (const char*)web);
  EXPECT_EQ(RGB(0, 0, 255), dlg.m_labels[6].GetTextColor());
  EXPECT_EQ(RGB(0, 0, 0), dlg.m_labels[0].GetTextColor());
  for (int i = 0; i < CAboutDlg::kAreas; ++i) {
    EXPECT_FALSE(dlg.m_rects[i].IsRectEmpty()) << i;
    // The controls lack WS_VISIBLE but still have a rectangle, which is all the hit test needs.
    EXPECT_FALSE(dlg.m_labels[i].IsWindowVisible()) << i;
  }
  // Strictly inside: the border does not count.
  const CRect r = dlg.m_rects[3];
  EXPECT_EQ(3, dlg.AreaAt(r.CenterPoint()));
  EXPECT_EQ(-1, dlg.AreaAt(r.TopLeft()));
  dlg.DestroyWindow();
}

TEST(AboutDlg, HoverHighlightsOnlyTheAreaUnderThePointer) {
  kdhost::HostFixture host;
  CAboutDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_ABOUTBOX));
  Send(dlg, WM_MOUSEMOVE, 0, dlg.m_rects[1].CenterPoint());
  EXPECT_EQ(RGB(0, 0, 255), dlg.m_labels[1].GetTextColor());
  EXPECT_EQ(RGB(0, 0, 0), dlg.m_labels[2].GetTextColor());
  Send(dlg, WM_MOUSEMOVE, 0, dlg.m_rects[6].CenterPoint());
  // No message says that area 1 was left; the move over area 6 alone has to turn it black again.
  EXPECT_EQ(RGB(0, 0, 0), dlg.m_labels[1].GetTextColor());
  EXPECT_EQ(RGB(0, 0, 255), dlg.m_labels[6].GetTextColor());
  Send(dlg, WM_MOUSEMOVE, 0, CPoint(1, 1));
  EXPECT_EQ(RGB(0, 0, 255), dlg.m_labels[6].GetTextColor());  // the link stays blue
  dlg.DestroyWindow();
}

TEST(AboutDlg, ClicksOpenTargetsOrClose) {
  kdhost::HostFixture host;
  RecordingAbout dlg;
  ASSERT_TRUE(dlg.Create(IDD_ABOUTBOX));
  for (int i = 0; i < CAboutDlg::kAreas; ++i) Send(dlg, WM_LBUTTONDOWN, MK_LBUTTON, dlg.m_rects[i].CenterPoint());
  // These are the values of s_ids in index order: 516 is IDC_ABOUT_NEW_PRODUCT at index 0 and 432
  // is IDC_ABOUT_WEB at index 6.
  EXPECT_EQ(std::vector<int>({516, 515, 517, 514, 513, 433, 432, 652}), dlg.opened);
  // With a key held the click does nothing.
  Send(dlg, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, dlg.m_rects[0].CenterPoint());
  EXPECT_EQ(8u, dlg.opened.size());
  // Still -1, so neither the recorded clicks nor the one with Shift ended the dialog.
  EXPECT_EQ(-1, dlg.GetModalResult());
  Send(dlg, WM_LBUTTONDOWN, MK_LBUTTON, CPoint(1, 1));
  EXPECT_EQ(IDCANCEL, dlg.GetModalResult());
  dlg.DestroyWindow();
}

TEST(AboutDlg, WebAreaOpensTheMakersPage) {
  kdhost::HostFixture host;
  CAboutDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_ABOUTBOX));
  headless::BeginCapture();
  Send(dlg, WM_LBUTTONDOWN, MK_LBUTTON, dlg.m_rects[6].CenterPoint());
  std::string out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find(std::string("[ShellExecute] open \"") + kMakerWebAddress + "\"")) << out;
  dlg.DestroyWindow();
}
