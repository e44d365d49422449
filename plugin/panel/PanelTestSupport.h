// Test support: a private registry file whose "Path" names a test's install
// folder, so a test's panel reads and writes its own files; and a fixture
// base that opens the main panel in a fresh host on such a folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "MainDialog.h"
#include "ParameterChecks.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acedhost.h"
#include "headless.h"
#include "radove60.h"
#include "rxdefs.h"

// registry: the registry file to use (replaced). False when the key cannot be opened.
inline bool PointRegistryAt(const std::string& install, const std::string& registry) {
  std::remove(registry.c_str());
  RegSetStorageFile(registry);
  CKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux")) return false;
  key.SetStringValue(install.c_str(), "Path");
  key.Close();
  return true;
}

// 08:00-16:00 at 5 minutes on the panel, in Beijing or true solar time; the
// statistics mode too when statMode >= 0.
inline void SetDayPeriod(Ctamberdlg* dlg, bool beijing = true, int statMode = -1) {
  dlg->m_bBeijingTime = beijing ? 1 : 0;
  dlg->m_timeStart = COleDateTime(1899, 12, 30, 8, 0, 0);
  dlg->m_timeEnd = COleDateTime(1899, 12, 30, 16, 0, 0);
  dlg->m_strInterval = "5";
  if (statMode >= 0) dlg->m_nStatMode = statMode;
  dlg->UpdateData(FALSE);
}

// The panel's check of its parameters with its output kept off the screen.
inline int CheckPanelQuietly() {
  headless::BeginCapture();
  int rc = checktamberpara();
  headless::EndCapture();
  return rc;
}

// A LISP function of a test application's table.
struct TestLispFn {
  const char* name;
  int (*f)();
};

// A test application's entry: defines the table's functions (codes 1..N) at
// drawing load and runs the one invoked.
template <size_t N>
AcRx::AppRetCode ServeLispTable(const TestLispFn (&fns)[N], AcRx::AppMsgCode msg) {
  if (msg == AcRx::kLoadDwgMsg)
    for (int i = 0; i < (int)N; ++i) acedDefun(fns[i].name, i + 1);
  if (msg == AcRx::kInvkSubrMsg) {
    int code = acedGetFunCode();
    if (code >= 1 && code <= (int)N) fns[code - 1].f();
  }
  return AcRx::kRetOK;
}

// A main panel in a fresh host with its own install folder, every parameter
// group unlocked (lockpara.dat of zeros). The name keeps each test program's
// folder and registry file apart. A derived fixture writes or removes install
// files in PrepareInstall (before the host starts) and does its own set-up
// after calling SetUp.
class PanelHostTest : public ::testing::Test {
 protected:
  explicit PanelHostTest(std::string name) : name_(std::move(name)) {}

  // Extra files of the install folder; install_ exists and holds lockpara.dat.
  virtual void PrepareInstall() {}

  void SetUp() override {
    install_ = ::testing::TempDir() + "kdtamber_" + name_ + "_install/";
    const std::string clear = clear_install_ ? "rm -rf " + install_ + " && " : std::string();
    ASSERT_EQ(0, system((clear + "mkdir -p " + install_).c_str()));
    std::ofstream(install_ + "lockpara.dat", std::ios::binary).write(std::string(36, '\0').data(), 36);
    PrepareInstall();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PointRegistryAt(install_, ::testing::TempDir() + "kdtamber_" + name_ + "_registry.txt"));
    host_ = new kdhost::HostFixture();
    if (!open_panel_) return;
    headless::BeginCapture();
    const bool opened = CreateMainDialog();
    opening_ = headless::EndCapture();
    ASSERT_TRUE(opened);
  }
  void TearDown() override {
    if (g_pMainDlg) DestroyMainDialog();
    delete host_;
    host_ = nullptr;
  }

  bool open_panel_ = true;      // false: the host only; the test opens the panel
  bool clear_install_ = false;  // true: the folder is emptied first
  std::string install_;
  std::string opening_;  // what opening the panel showed
  kdhost::HostFixture* host_ = nullptr;

 private:
  std::string name_;
};

// A host with a stand-in main panel (no window) whose text settings and unit
// scale the routines read: style TAMBERTXT, font 宋体, text height 2.5, metres.
class StandInPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_panel.m_strTextStyle = "TAMBERTXT";
    m_panel.m_strFontName = "宋体";
    m_panel.m_dTextHeight = 2.5;
    m_panel.m_nUnitScale = 1;
    SetPanelUnitScaleSource(&m_panel.m_nUnitScale);
    g_pMainDlg = &m_panel;
  }
  void TearDown() override {
    g_pMainDlg = nullptr;
    SetPanelUnitScaleSource(nullptr);
  }

  kdhost::HostFixture m_host;
  Ctamberdlg m_panel;
};
