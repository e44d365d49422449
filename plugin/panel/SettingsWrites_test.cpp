// The panel's settings files on a full disk: every window that writes one
// keeps the previous file whole, leaves nothing beside it and tells the user.
#include <gtest/gtest.h>
#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "AsyDlg.h"
#include "CityDlg.h"
#include "DrawingToolHooks.h"
#include "FileSizeLimitTesting.h"
#include "LockParaDlg.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "PanelTestSupport.h"
#include "SysSetDlg.h"
#include "TextSetDlg.h"
#include "acedhost.h"
#include "headless.h"

namespace {

std::string U(const char* gbk) { return headless::GbkToUtf8(gbk); }

// Returns what run prints between the two capture calls. It serves the cases that open or destroy
// a window directly; the others get their text back from host_->Run.
std::string Captured(const std::function<void()>& run) {
  headless::BeginCapture();
  run();
  return headless::EndCapture();
}

class SettingsWritesTest : public PanelHostTest {
 protected:
  SettingsWritesTest() : PanelHostTest("writes") { clear_install_ = true; }
  void TearDown() override {
    DestroySysSettingsDlg();
    DestroyTextSettingsDlg();
    PanelHostTest::TearDown();
  }
  // Binary mode keeps the CR LF pairs, so the comparison with the previous bytes is exact. A
  // missing file reads as an empty string, which no case has as its previous content.
  std::string Read(const std::string& name) {
    std::ifstream in(install_ + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(install_ + name, std::ios::binary) << bytes;
  }
  // Counts directory entries with ".tmp" in their name. A directory that cannot be opened also
  // counts as 0.
  int FilesBeside() {
    int n = 0;
    if (DIR* d = opendir(install_.c_str())) {
      while (dirent* e = readdir(d)) n += std::string(e->d_name).find(".tmp") != std::string::npos;
      closedir(d);
    }
    return n;
  }
};

// Each case puts a previous file in place, runs its window's save under the size limit, then
// checks the file, the directory and the message. The cases share one host and one panel, so their
// order matters: kdTamber.sbd comes last because its write destroys the main dialog, which the
// checks of kdfont.dat and lockpara.dat read through g_pMainDlg.
TEST_F(SettingsWritesTest, AFullDiskKeepsThePreviousFileAndTellsTheUser) {
  RegisterTextSettingsWindow();
  const std::string notSaved = U("保存失败!");
  struct Case {
    const char* file;
    std::string previous;
    std::function<std::string()> write;
    std::string message;
    std::function<void()> after;  // what else the failure leaves
  } cases[] = {
      {"sysset.dat", "1\r\n1\r\n0\r\n0\r\n0\r\n2\r\n0\r\n0.00\r\n1\r\n",
       [&] {
         SETMPOINTDIS();
         return host_->Run("@dlg CSelDis click IDOK");
       },
       notSaved,
       [&] {
         // The options live in the file only: the window stays open on them.
         EXPECT_NE(nullptr, g_pSysSettingsDlg);
         // The failed save left this window open, so it is closed before the next case starts.
         DestroySysSettingsDlg();
       }},
      {"kdfont.dat", "宋体;2.5;5.0;OLDSTYLE;\r\n",
       [&] {
         GetTextSettingsOpener()();
         return host_->Run({U("@dlg 文字设置 set 231 NEWSTYLE"), U("@dlg 文字设置 click IDOK")});
       },
       notSaved, [&] { EXPECT_STREQ("NEWSTYLE", g_pMainDlg->m_strTextStyle); }},
      {"zTamberAsy.dat", "old texts",
       [&] {
         // The answers are queued before DoModal because the call returns only once the window has
         // been closed; nothing could be fed to it afterwards.
         kdhost::FeedLines({U("@dlg 分析说明： set 489 ") + std::string(40, 'x'), U("@dlg 分析说明： click IDOK")});
         return Captured([] {
           CAnaDescDlg dlg;
           EXPECT_EQ(IDOK, dlg.DoModal());
         });
       },
       notSaved, nullptr},
      {"citypos.dat", "北 京\r\n\t北 京 39°57′ 116°19′\r\n\t老 城 39°57′ 116°19′\r\n",
       [&] {
         kdhost::FeedLines({U("@dlg \"主要城市 [纬度] [经度]\" choose 227 \"北 京/老 城 39°57′ 116°19′\""),
                            U("@dlg \"主要城市 [纬度] [经度]\" click 32802"),
                            U("@dlg \"主要城市 [纬度] [经度]\" click IDOK")});
         return Captured([] { OpenCityDlg(); });
       },
       notSaved, nullptr},
      {"lockpara.dat", std::string(36, '\0') + "TAIL",
       [&] {
         kdhost::FeedLines({U("@dlg 锁定/解锁参数 check 503 0 1"), U("@dlg 锁定/解锁参数 click IDOK")});
         return Captured([] { OpenLockParaDlg(); });
       },
       U("运行时偶然错误"),
       [&] {
         // The window's defaults are applied, not stored.
         EXPECT_TRUE(g_pMainDlg->GetDlgItem(IDC_LATITUDE)->IsWindowEnabled());
         EXPECT_FALSE(g_pMainDlg->GetDlgItem(IDC_INTERVAL)->IsWindowEnabled());
       }},
      {"kdTamber.sbd", "old parameters", [&] { return Captured([] { DestroyMainDialog(); }); }, notSaved, nullptr},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.file);
    Write(c.file, c.previous);
    std::string shown;
    {
      // The limit lives only in this block. The previous file is written before it and the checks
      // run after it, so the window's own write is the one that meets the full disk.
      FileSizeLimit full(8);
      shown = c.write();
    }
    EXPECT_EQ(c.previous, Read(c.file));
    EXPECT_EQ(0, FilesBeside());
    EXPECT_NE(std::string::npos, shown.find(c.message)) << shown;
    EXPECT_NE(std::string::npos, shown.find(install_ + c.file)) << shown;  // the box names the file
    // Cases without further checks hold nullptr here, and calling an empty std::function would
    // throw.
    if (c.after) c.after();
  }
}

}  // namespace
