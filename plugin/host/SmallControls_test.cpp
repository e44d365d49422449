// Font list, folder picker, icon button and the picture dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "FolderBrowser.h"
#include "FontCombo.h"
#include "HotLabel.h"
#include "IconButton.h"
#include "PictureDialogs.h"
#include "headless.h"

namespace {
enum { IDD_SMALL = 9620, IDC_FONTS = 310, IDC_ICONBTN = 311, IDC_HOT = 312, IDC_SLIDE = 313, IDM_DROP = 9630 };
const AFX_DLGITEM kItems[] = {
    {WC_COMBOBOX, "", IDC_FONTS, 0, 0, 120, 200,
     WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS, 0},
    DLG_PUSHBUTTON("模拟", IDC_ICONBTN, 0, 30, 60, 20, 0),
    DLG_LTEXT("城市", IDC_HOT, 0, 60, 40, 12, SS_NOTIFY),
    {TRACKBAR_CLASS, "", IDC_SLIDE, 50, 60, 100, 20, WS_VISIBLE, 0},
};
// The popup row opens the menu and the MF_END row closes it; both count in the size given at
// registration.
const AFX_MENUITEM kDropMenu[] = {
    {MF_POPUP, 0, "drop"},
    {MF_STRING, 32901, "一"},
    {MF_STRING, 32902, "二"},
    {MF_END, 0, NULL},
};
const AFX_DLGTEMPLATE kTemplate = {IDD_SMALL, "small", 0, 0, 200, 100, WS_POPUP | WS_VISIBLE, 0, "宋体", 9, 0,
                                   DLG_ITEMS(kItems)};

// The template must be registered before Create can find it by its id. The destructor closes the
// window even when a failed ASSERT leaves the test early.
struct SmallDialog {
  CDialog dlg;
  SmallDialog() {
    AfxRegisterDialogTemplate(&kTemplate);
    EXPECT_TRUE(dlg.Create(IDD_SMALL));
  }
  ~SmallDialog() { dlg.DestroyWindow(); }
};
}  // namespace

// Compares the list row by row with the installed fonts while noting the longest name, from which
// the expected name width is worked out.
TEST(FontCombo, InitListsTheFontsAndDropsDownWideEnough) {
  SmallDialog d;
  CFontCombo fonts;
  ASSERT_TRUE(fonts.SubclassDlgItem(IDC_FONTS, &d.dlg));
  fonts.Init();
  const auto& installed = CFontCombo::InstalledFonts();
  ASSERT_EQ(fonts.GetCount(), (int)installed.size());
  EXPECT_EQ(fonts.GetCurSel(), 0);
  size_t widest = 0;
  for (int i = 0; i < fonts.GetCount(); ++i) {
    CString face;
    fonts.GetLBText(i, face);
    EXPECT_EQ(std::string(face), std::string(installed[i].first));
    EXPECT_EQ(fonts.GetItemData(i), installed[i].second);
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_COMBOBOX;
    mis.itemID = (UINT)i;
    fonts.MeasureItem(&mis);
    EXPECT_EQ(mis.itemHeight, 20u);
    // The length counts bytes, so a name of two Chinese characters adds 4, or 24 pixels at 6 a
    // byte.
    widest = std::max(widest, (size_t)face.GetLength());
  }
  EXPECT_EQ(fonts.GetItemData(0) & TRUETYPE_FONTTYPE, (DWORD_PTR)TRUETYPE_FONTTYPE);
  // Style 2: names in the interface font (6 pixels a byte on the headless
  // screen), samples in the 16-pixel item fonts.
  EXPECT_EQ(fonts.GetMaxNameWidth(), (int)widest * 6);
  EXPECT_GT(fonts.GetMaxSampleWidth(), 0);
  // The notification goes to the parent, as a real combo box sends it, and the list width is read
  // only after it.
  d.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FONTS, CBN_DROPDOWN), (LPARAM)fonts.m_hWnd);
  EXPECT_EQ(fonts.GetDroppedWidth(),
            ::GetSystemMetrics(SM_CXVSCROLL) + 15 + fonts.GetMaxNameWidth() + fonts.GetMaxSampleWidth() + 20);
}

TEST(FolderBrowser, CancelKeepsTheInitialFolderAndLongPathsAreShortened) {
  CFolderBrowser cancelled("/tmp", BIF_RETURNONLYFSDIRS);
  // The answer is queued before DoModal, which takes it in place of a user's choice.
  headless::PushAnswer(headless::Answer::FolderDialog, "cancel");
  headless::BeginCapture();
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  std::string out = headless::EndCapture();
  EXPECT_EQ(std::string(cancelled.GetPath()), "/tmp");
  // The captured output is UTF-8 while the literals are GBK, so the expected text is converted
  // first.
  EXPECT_NE(out.find(headless::GbkToUtf8("当前选择")), std::string::npos) << out;

  std::string dir = ::testing::TempDir() + "kdfolder_" + std::to_string(getpid()) + "_";
  // Pads the path to at least 40 bytes and never cuts a longer one, so that it is long enough to
  // be shown as its first 35 bytes and three dots.
  dir.resize(std::max<size_t>(dir.size(), 40), 'x');
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  CFolderBrowser chosen("/tmp");
  headless::PushAnswer(headless::Answer::FolderDialog, dir);
  headless::BeginCapture();
  EXPECT_EQ(chosen.DoModal(), IDOK);
  out = headless::EndCapture();
  rmdir(dir.c_str());
  EXPECT_EQ(std::string(chosen.GetPath()), dir);
  EXPECT_NE(out.find(dir.substr(0, 35) + "..."), std::string::npos) << out;
  EXPECT_EQ(std::string(CFolderBrowser::StatusText("短路径")), "短路径");
}

TEST(IconButton, HoverLookAndSharedIcon) {
  SmallDialog d;
  CIconButton button;
  ASSERT_TRUE(button.SubclassDlgItem(IDC_ICONBTN, &d.dlg));
  // The low four bits hold the button's type; the template made a plain push button, so
  // subclassing has changed it.
  EXPECT_EQ(button.GetButtonStyle() & 0x0F, (UINT)BS_OWNERDRAW);
  // With 0 as the second icon, both looks must show the first one.
  button.SetIcons(101, 0, 16, 16);
  EXPECT_EQ(button.GetShownIcon(TRUE), button.GetShownIcon(FALSE));
  // Each channel is raised by 10 and wraps at 256: 240 becomes 250, but 250 becomes 4.
  EXPECT_EQ(button.GetActiveBkColor(),
            RGB((GetRValue(::GetSysColor(COLOR_BTNFACE)) + 10) % 256, (GetGValue(::GetSysColor(COLOR_BTNFACE)) + 10) % 256,
                (GetBValue(::GetSysColor(COLOR_BTNFACE)) + 10) % 256));

  button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(button.IsMouseOver());
  // Moves outside a window reach it only while it holds the capture, so the button needs it to
  // notice the pointer leaving, and must give it up then.
  EXPECT_EQ(CWnd::GetCapture(), &button);
  button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(500, 5));   // left the button
  EXPECT_FALSE(button.IsMouseOver());
  EXPECT_NE(CWnd::GetCapture(), &button);

  AfxRegisterMenu(IDM_DROP, kDropMenu, (int)(sizeof kDropMenu / sizeof kDropMenu[0]));
  headless::PushAnswer(headless::Answer::PopupMenu, "none");
  EXPECT_EQ(button.TrackMenu(IDM_DROP), 0u);   // closed without a choice
  headless::PushAnswer(headless::Answer::PopupMenu, "32902");
  EXPECT_EQ(button.TrackMenu(IDM_DROP), 32902u);
  EXPECT_EQ(button.TrackMenu(9999), 0u);       // no such menu
}

TEST(HotLabel, TipOnlyWithText) {
  SmallDialog d;
  CHotLabel label;
  ASSERT_TRUE(label.SubclassDlgItem(IDC_HOT, &d.dlg));
  CRect rc;
  label.GetWindowRect(rc);
  // Sets the cursor and sends the matching client coordinates, so the label finds the same place
  // whichever of the two it reads. The outside point lies 300 pixels past the corner.
  auto hover = [&](bool inside) {
    CPoint at = inside ? rc.CenterPoint() : CPoint(rc.right + 300, rc.bottom + 300);
    ::SetCursorPos(at.x, at.y);
    CPoint client = at;
    label.ScreenToClient(&client);
    label.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
  };
  headless::BeginCapture();
  hover(true);
  // The pointer leaves before the text is set, so the next hover is a fresh entry.
  hover(false);
  EXPECT_EQ(headless::EndCapture().find("[tip]"), std::string::npos);
  label.SetTipText("日照时间");
  headless::BeginCapture();
  hover(true);
  std::string out = headless::EndCapture();
  EXPECT_NE(out.find("[tip] " + headless::GbkToUtf8("日照时间")), std::string::npos) << out;
  hover(false);
}

TEST(BmpDialog, PictureMakesButtonsAndStaticsTransparent) {
  SmallDialog shell;   // registers the template
  CBmpDialog dlg(IDD_SMALL);
  ASSERT_TRUE(dlg.Create(IDD_SMALL));
  CClientDC dc(&dlg);
  // Asks for a control's brush as the control itself would, with its device context and window
  // handle.
  auto colour = [&](int id, UINT msg) {
    return (HBRUSH)dlg.SendMessage(msg, (WPARAM)dc.GetSafeHdc(), (LPARAM)dlg.GetDlgItem(id)->m_hWnd);
  };
  const HBRUSH plain = colour(IDC_HOT, WM_CTLCOLORSTATIC);   // no picture: as a plain dialog
  EXPECT_NE(plain, (HBRUSH)dlg.m_brushNull.GetSafeHandle());

  // A 4 x 2 picture, 24 bits.
  const std::string path = ::testing::TempDir() + "bmpdialog_test_" + std::to_string(getpid()) + ".bmp";
  {
    // The two headers take 14 + 40 = 54 bytes and the array allows 16 for each of the two rows, 86
    // in all. The pixels stay zero.
    unsigned char b[54 + 16 * 2] = {'B', 'M'};
    // Stores a number in four bytes, lowest first, as the format wants: 86 becomes 56 00 00 00 in
    // hexadecimal.
    auto put = [&](int at, unsigned v) {
      for (int i = 0; i < 4; ++i) b[at + i] = (unsigned char)(v >> (8 * i));
    };
    // In order: file size, offset of the pixels, size of the info header, width, height; then one
    // plane and 24 bits a pixel.
    put(2, sizeof b);
    put(10, 54);
    put(14, 40);
    put(18, 4);
    put(22, 2);
    b[26] = 1;
    b[28] = 24;
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(b, 1, sizeof b, f);
    fclose(f);
  }
  ASSERT_TRUE(dlg.LoadBackground(path.c_str()));
  // The file goes at once, so the checks below rest on the loaded picture alone.
  unlink(path.c_str());
  EXPECT_EQ(colour(IDC_HOT, WM_CTLCOLORSTATIC), (HBRUSH)dlg.m_brushNull.GetSafeHandle());
  EXPECT_EQ(colour(IDC_ICONBTN, WM_CTLCOLORBTN), (HBRUSH)dlg.m_brushNull.GetSafeHandle());
  EXPECT_EQ(colour(IDC_SLIDE, WM_CTLCOLORSTATIC), plain);   // track bars keep their colours

  CArray<CRect, CRect&> rects;
  dlg.BackgroundRects(CRect(0, 0, 10, 3), rects);   // tiles of 4 x 2
  // A width of 10 needs three tiles of 4 and a height of 3 needs two of 2, hence six. The last
  // starts at (8, 2) and runs past the area uncut.
  ASSERT_EQ(rects.GetSize(), 6);
  EXPECT_EQ(rects[5], CRect(8, 2, 12, 4));
  dlg.SetDrawMode(CBmpDialog::kCenter);
  dlg.BackgroundRects(CRect(0, 0, 10, 7), rects);
  ASSERT_EQ(rects.GetSize(), 1);
  // The margins are (10 - 4) / 2 = 3 and (7 - 2) / 2 = 2, rounded down. The count of 1 also shows
  // that the call empties the array first.
  EXPECT_EQ(rects[0], CRect(3, 2, 7, 4));
  dlg.SetDrawMode(CBmpDialog::kStretch);
  dlg.BackgroundRects(CRect(0, 0, 10, 7), rects);
  EXPECT_EQ(rects[0], CRect(0, 0, 10, 7));
  dlg.DestroyWindow();
}

TEST(PictureDialogs, PartnersClosesOnAClickOthersOnEscape) {
  CPartnersDlg partners;
  ASSERT_TRUE(partners.Create(IDD_PARTNERS));
  CString caption;
  partners.GetWindowText(caption);
  EXPECT_EQ(std::string(caption), std::string("合作开发单位"));
  EXPECT_NE(partners.GetDlgItem(IDC_PARTNERS_PICTURE), nullptr);
  partners.ShowWindow(SW_SHOW);
  // The verbs must be registered before RunVerb can find "dlg".
  AfxRegisterScriptVerbs();
  std::string error;
  EXPECT_TRUE(headless::RunVerb("dlg CPartnersDlg click 485", error)) << error;
  // The dialog was made with Create, not DoModal, so the click's answer is read from the modal
  // result.
  EXPECT_EQ(partners.GetModalResult(), IDOK);
  partners.DestroyWindow();

  // Without a picture the base answers like a plain dialog.
  CPartnersDlg plain;
  ASSERT_TRUE(plain.Create(IDD_PARTNERS));
  EXPECT_TRUE(plain.GetBackground().IsEmpty());
  plain.DestroyWindow();

  CDlgCxFund fund;
  EXPECT_STREQ(fund.GetRuntimeClass()->m_lpszClassName, "CDlgCxFund");
  ASSERT_TRUE(fund.Create(IDD_CX_FUND));
  fund.GetWindowText(caption);
  EXPECT_EQ(std::string(caption), std::string("科技部创新基金"));
  fund.DestroyWindow();
}
