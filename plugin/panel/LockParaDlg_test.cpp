/*
 * Runs the lock window modally from script lines and checks three results: the ticks at opening,
 * the bytes left in lockpara.dat and the enabled state of the panel's controls. The fixture starts
 * from a file of nine free flags; a test may overwrite or remove it before calling Run. The last
 * tests call the file functions directly, without a window.
 */
#include "LockParaDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "acedhost.h"
#include "headless.h"
#include "radove60.h"

namespace {

// Script lines and captured output are UTF-8, so the GBK literals must be converted before they
// are used or compared.
std::string U(const char* gbk) { return headless::GbkToUtf8(gbk); }
// A script line to the lock window, named by its caption.
std::string L(const char* rest) { return U("@dlg 锁定/解锁参数 ") + rest; }

// Builds the file bytes with its own loop instead of the codec, so the expected bytes do not
// depend on the code under test.
std::string Flags(const std::vector<int>& v, const std::string& tail = "") {
  std::string s;
  for (int f : v)
    for (int b = 0; b < 4; ++b) s += (char)((unsigned)f >> (8 * b));
  return s + tail;
}

// The lock window with a look at it once it is filled.
class LookedAt : public CLockParaDlg {
 public:
  // Called after the base OnInitDialog, when the rows are filled and ticked; may be left empty.
  std::function<void(LookedAt&)> look;
  BOOL OnInitDialog() override {
    CLockParaDlg::OnInitDialog();
    if (look) look(*this);
    return TRUE;
  }
  // One character a row, top row first. Eight rows stand for nine flags, so "00000111" means flags
  // 6, 7 and 8 are locked.
  std::string Ticks() {
    std::string s;
    for (int r = 0; r < m_list.GetCount(); ++r) s += m_list.GetCheck(r) ? '1' : '0';
    return s;
  }
};

class LockParaDlgTest : public PanelHostTest {
 protected:
  LockParaDlgTest() : PanelHostTest("lock") {}
  void PrepareInstall() override { Write(Flags({0, 0, 0, 0, 0, 0, 0, 0, 0})); }
  std::string File() const { return install_ + "lockpara.dat"; }
  // The temporary stream closes at the end of the statement, so the bytes are written before the
  // next step reads them.
  void Write(const std::string& bytes) { std::ofstream(File(), std::ios::binary) << bytes; }
  std::string Read() {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs the window with the script lines; answers the rows' ticks at opening.
  std::string Run(const std::vector<std::string>& lines, std::string* shown = nullptr) {
    LookedAt dlg;
    std::string ticks;
    // The ticks are copied while the window is open, as the list no longer exists once DoModal
    // returns.
    dlg.look = [&](LookedAt& d) { ticks = d.Ticks(); };
    // Must be fed before DoModal, which blocks until a line closes the window; each script
    // therefore ends with a click on IDOK or IDCANCEL.
    kdhost::FeedLines(lines);
    headless::BeginCapture();
    INT_PTR rc = dlg.DoModal();
    std::string out = headless::EndCapture();
    // DoModal answers -1 when the window could not be created.
    EXPECT_NE(-1, rc);
    if (shown) *shown = out;
    return ticks;
  }
  bool Enabled(int id) { return g_pMainDlg->GetDlgItem(id)->IsWindowEnabled(); }
};

// The short case passes its length explicitly, because its zero bytes would otherwise end the
// string after one character.
TEST_F(LockParaDlgTest, MissingEmptyAndShortFilesGiveTheWindowDefaults) {
  std::string out;
  // Empty, short, or a flag neither free nor locked: the window's defaults,
  // and the file named.
  for (const std::string& bytes : {std::string(), std::string("\1\0\0", 3), Flags({0, 0, 0, 0, 0, 0, 1, 1, 2}),
                                   Flags({-1, 0, 0, 0, 0, 0, 0, 0, 0})}) {
    Write(bytes);
    EXPECT_EQ("00000111", Run({L("click IDCANCEL")}, &out));
    // One box, which names the file.
    EXPECT_NE(std::string::npos, out.find(U("运行时偶然错误，将使用默认值\n") + File())) << out;
    // The first and last place of the name are the same, so it was told exactly once.
    EXPECT_EQ(out.find(File()), out.rfind(File())) << out;
    // Opened again on the same bytes: not told again.
    EXPECT_EQ("00000111", Run({L("click IDCANCEL")}, &out));
    EXPECT_EQ(std::string::npos, out.find(File())) << out;
  }
  // A missing file is not a damaged one: no box appears, and OK creates the file from the
  // defaults.
  std::remove(File().c_str());
  EXPECT_EQ("00000111", Run({L("click IDOK")}, &out));
  EXPECT_EQ(std::string::npos, out.find(U("运行时偶然错误"))) << out;
  EXPECT_EQ(Flags({0, 0, 0, 0, 0, 0, 1, 1, 1}), Read());
  EXPECT_FALSE(Enabled(IDC_INTERVAL));
  EXPECT_TRUE(Enabled(IDC_LATITUDE));
}

TEST_F(LockParaDlgTest, LockingTheTimesWritesBothFlagsAndKeepsTheTail) {
  Write(Flags({0, 0, 0, 0, 0, 0, 0, 0, 0}, "TAIL"));
  std::string out;
  // Sets row 3 of list 503 to ticked. That row is flag 3, and OK copies it to flag 4, hence the
  // two ones below.
  EXPECT_EQ("00000000", Run({L("check 503 3 1"), L("click IDOK")}, &out)) << out;
  EXPECT_EQ(Flags({0, 0, 0, 1, 1, 0, 0, 0, 0}, "TAIL"), Read());
  for (int id : {IDC_TIME_START, IDC_TIME_END, IDC_LBL_START, IDC_LBL_END}) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_EQ(0, g_pMainDlg->m_bStartPickerUnlocked);
  EXPECT_EQ(0, g_pMainDlg->m_bEndPickerUnlocked);
  EXPECT_TRUE(Enabled(IDC_DATE));

  // An end flag unlike the start flag: the row shows the start flag; OK evens them.
  Write(Flags({0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ("00000000", Run({L("click IDOK")}));
  EXPECT_EQ(Flags({0, 0, 0, 0, 0, 0, 0, 0, 0}), Read());
  EXPECT_TRUE(Enabled(IDC_TIME_END));
  EXPECT_EQ(1, g_pMainDlg->m_bEndPickerUnlocked);
}

TEST_F(LockParaDlgTest, AltitudeLockLeavesTheEditOfAClearBox) {
  g_pMainDlg->m_chkMinAltitude.SetCheck(0);
  g_pMainDlg->m_editMinAltitude.EnableWindow(TRUE);
  // Row 4 is flag 5, since the end time has no row. The edit was enabled by hand under a clear box
  // and must stay so.
  Run({L("check 503 4 1"), L("click IDOK")});
  EXPECT_FALSE(Enabled(IDC_MIN_ALTITUDE_ON));
  EXPECT_TRUE(Enabled(IDC_MIN_ALTITUDE));
  EXPECT_EQ(Flags({0, 0, 0, 0, 0, 1, 0, 0, 0}), Read());
}

TEST_F(LockParaDlgTest, DoubleClickTogglesAllRowsAndTimeRowFollowsThePanel) {
  // Set before DoModal, because the window reads this label only while it opens.
  g_pMainDlg->SetDlgItemText(IDC_LBL_START, "开始太阳时:");
  std::string row3, first, second;
  LookedAt dlg;
  dlg.look = [&](LookedAt& d) {
    CString text;
    d.m_list.GetText(3, text);
    row3 = (LPCSTR)text;
    HWND list = d.m_list.m_hWnd;
    // The notification as a list box sends it: control id in the low word, code in the high word.
    // SendMessage returns after the handler has run, so Ticks already sees the change.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CLockParaDlg::IDC_LIST, LBN_DBLCLK), (LPARAM)list);
    first = d.Ticks();
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CLockParaDlg::IDC_LIST, LBN_DBLCLK), (LPARAM)list);
    second = d.Ticks();
  };
  kdhost::FeedLines({L("click IDCANCEL")});
  dlg.DoModal();
  // Compared without U, since this text comes straight from the control and not from the captured
  // output.
  EXPECT_EQ("开始/结束太阳时", row3);
  EXPECT_EQ("11111111", first);
  EXPECT_EQ("00000000", second);
  EXPECT_EQ(Flags({0, 0, 0, 0, 0, 0, 0, 0, 0}), Read());  // cancel writes nothing
}

TEST_F(LockParaDlgTest, SharedReaderLeavesFlagsOnFailure) {
  // 7 is no valid flag, so a slot the reader left alone can be told from one it filled.
  int flags[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  Write(Flags({1, 0, 1, 0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(LockFileRead::Read, ReadLockParaFile(File().c_str(), flags));
  EXPECT_EQ(1, flags[8]);
  EXPECT_EQ(0, flags[7]);
  flags[0] = 7;
  std::remove(File().c_str());
  EXPECT_EQ(LockFileRead::Missing, ReadLockParaFile(File().c_str(), flags));
  EXPECT_EQ(7, flags[0]);
}

// Any flags the window can write read back equal; flags the reader would
// refuse are never written.
TEST_F(LockParaDlgTest, WhatIsWrittenReadsBackEqual) {
  // Steps of 7 from 0 reach 511 exactly (73 * 7), so the 74 patterns include all free and all
  // locked.
  for (int bits = 0; bits < (1 << LOCK_FLAG_COUNT); bits += 7) {
    int flags[LOCK_FLAG_COUNT], got[LOCK_FLAG_COUNT];
    // Bit i becomes flag i; -5 marks a slot the reader failed to fill.
    for (int i = 0; i < LOCK_FLAG_COUNT; ++i) flags[i] = (bits >> i) & 1, got[i] = -5;
    ASSERT_TRUE(WriteLockParaFile(File().c_str(), flags));
    ASSERT_EQ(LockFileRead::Read, ReadLockParaFile(File().c_str(), got));
    for (int i = 0; i < LOCK_FLAG_COUNT; ++i) EXPECT_EQ(flags[i], got[i]) << bits << " " << i;
  }
  // The last pattern written was 511, nine ones. The refused writes below are mostly zeros, so one
  // that got through would show.
  const std::string kept = Read();
  // 256 has a zero low byte and would pass as free if only that byte were checked; -1 covers the
  // negative side.
  for (int bad : {2, -1, 256}) {
    int flags[LOCK_FLAG_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    flags[4] = bad;
    EXPECT_FALSE(WriteLockParaFile(File().c_str(), flags)) << bad;
    EXPECT_EQ(kept, Read());
  }
}

}  // namespace
