// Test support of the multi-floor comparison windows: a panel host with the
// comparison commands and LISP functions registered, the comparison block in
// the install folder, and the grid's rows as texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AnalysesTestSupport.h"
#include "CompareDialogs.h"
#include "CompareTable.h"
#include "ComparisonEntries.h"
#include "GridTestSupport.h"
#include "TestDrawing.h"
#include "accmd.h"

namespace compare_test {

using analyses_test::Has;
using analyses_test::U;

using grid_test::Row;

inline int SetMlaySel() { return setmlayparasel(); }
inline int SetMptSel() { return setmptparasel(); }
const TestLispFn kCompareFns[] = {{"setmlayparasel", SetMlaySel}, {"setmptparasel", SetMptSel}};
inline AcRx::AppRetCode CompareTestEntry(AcRx::AppMsgCode msg, void*) { return ServeLispTable(kCompareFns, msg); }

using grid_test::GridRows;

inline std::vector<std::string> Headers(CSuperGridCtrl& grid) {
  CGridTable table;
  ReadGridTable(grid, table);
  std::vector<std::string> out;
  for (const CString& h : table.headers) out.push_back(U(h));
  return out;
}

// The panel at 08:00-16:00 Beijing time, 5-minute steps; the comparison
// entries registered as the plug-in's tables register them.
class CompareHostTest : public PanelHostTest {
 protected:
  explicit CompareHostTest(std::string name) : PanelHostTest(std::move(name)) {}
  void PrepareInstall() override {
    std::remove((install_ + "clrchg.dat").c_str());
    std::remove((install_ + "smlp.dat").c_str());
    std::remove((install_ + "mptcmp.dat").c_str());
    analyses_test::WriteSysset(install_);
    const std::string block = std::string(std::getenv("KD_SOURCE_DIR")) + "/install/SCMPtamber.dxf";
    ASSERT_EQ(0, system(("cp " + block + " " + install_).c_str()));
  }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    SetDayPeriod(g_pMainDlg, true, 0);
    ASSERT_EQ(RTNORM, CheckPanelQuietly());
    ASSERT_TRUE(kdhost::LoadApplication("comparetest", CompareTestEntry));
    const struct {
      const char* name;
      void (*f)();
    } commands[] = {{"TAMBERCMDLINECOMPARE", TAMBERCMDLINECOMPARE},
                    {"TAMBERCMDPTCOMPARE", TAMBERCMDPTCOMPARE},
                    {"TAMBERCMDLINECOMPAREANALYZE", TAMBERCMDLINECOMPAREANALYZE},
                    {"TAMBERCMDPTCOMPAREANALYZE", TAMBERCMDPTCOMPAREANALYZE},
                    {"DEFINEMLAYPARABUILD", DEFINEMLAYPARABUILD},
                    {"INSERTCMPPT", INSERTCMPPT},
                    {"MLSPDLGDRAWTABLE", MLSPDLGDRAWTABLE},
                    {"MPTDLGDRAWTABLE", MPTDLGDRAWTABLE}};
    for (const auto& c : commands) acedRegCmds->addCommand("KD_MLCMP_TEST", c.name, c.name, ACRX_CMD_MODAL, c.f);
    SetSysVar("PICKBOX", 3);
  }
  void TearDown() override {
    CloseLineCompareDlg();
    ClosePointCompareDlg();
    acedRegCmds->removeGroup("KD_MLCMP_TEST");
    PanelHostTest::TearDown();
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }

  CSetMLayParaDlg* OpenLine() {
    Run({"TAMBERCMDLINECOMPARE"});
    return g_pLineCompareDlg;
  }
  CSetMLayParaPTDlg* OpenPoint() {
    Run({"TAMBERCMDPTCOMPARE"});
    return g_pPointCompareDlg;
  }
  // A selection call-back typed as the pick buttons type it, then a crossing
  // window from a to b (or an empty selection when a is empty).
  std::string Select(const char* form, const char* a, const char* b = "") {
    if (*a == 0) return Run({form, ""});
    return Run({form, "C", a, b, ""});
  }
  // The edit shows the text and loses the focus.
  void Leave(CWnd* dlg, int id, const char* text) {
    dlg->SetDlgItemText(id, text);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), (LPARAM)dlg->GetDlgItem(id)->m_hWnd);
  }
  std::string Text(CWnd* dlg, int id) {
    CString t;
    dlg->GetDlgItemText(id, t);
    return U(t);
  }
};

}  // namespace compare_test
