// A window analysis window opened on a small drawing of window groups, for
// the tests of its export, zoom, window choice and storey edits.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AnalysesEntries.h"
#include "AnalysesTestSupport.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "WindowAnalysisDlg.h"
#include "WindowEntries.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"

namespace winexport_test {

using analyses_test::Has;
using analyses_test::U;

// A south-facing window group block on KD_RZ_WINGRP with an optional override
// of one storey's sill height.
inline AcDbObjectId AddWindowGroup(int number, double x, double y, int storeys, double storeyHeight,
                                   int overrideStorey = 0, double overrideSill = 0) {
  AcDbBlockReference* ref = new AcDbBlockReference(AcGePoint3d(x, y, 0), AcDbObjectId());
  CWindowGroup g;
  g.m_strAppName = "KD_TAMBERWIN";
  g.m_nNumber = number;
  g.m_nFloorCount = storeys;
  g.m_dHeightDiff = 0.3;
  g.m_dFloorHeight = storeyHeight;
  g.m_dSillHeight = 0.9;
  g.m_dWindowWidth = 1.5;
  g.m_dWindowHeight = 1.5;
  g.m_dAngle = -1.5707963267948966;
  if (overrideStorey > 0) {
    CWindowGroupFloor f;
    f.m_nFloor = overrideStorey;
    f.m_dFloorHeight = storeyHeight;
    f.m_dSillHeight = overrideSill;
    f.m_dWindowWidth = 1.5;
    f.m_dWindowHeight = 0;
    g.m_floors.Add(f);
  }
  g.m_idBlock = engine_test::AddEntity(ref, "KD_RZ_WINGRP");
  WriteWindowGroupXdata(g);
  return g.m_idBlock;
}

inline void WinAnalyseCommand() { winanalyse(); }

class WindowDlgTest : public PanelHostTest {
 protected:
  explicit WindowDlgTest(const char* name, int rule = 0) : PanelHostTest(name), rule_(rule) {}
  // sysset.dat with the window rule: 0 both ends, 1 the centre.
  void PrepareInstall() override {
    std::ofstream f(install_ + "sysset.dat");
    f << rule_ << "\r\n0\r\n0\r\n0\r\n0\r\n2\r\n0\r\n0\r\n0\r\n";
  }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    SetDayPeriod(g_pMainDlg, true, 1);
    ASSERT_EQ(RTNORM, CheckPanelQuietly());
    RegisterWindowBodies();
    acedRegCmds->addCommand("KD_WX_TEST", "KDWINANA", "KDWINANA", ACRX_CMD_MODAL, WinAnalyseCommand);
  }
  void TearDown() override {
    CloseWindowAnalysisDlg();
    acedRegCmds->removeGroup("KD_WX_TEST");
    PanelHostTest::TearDown();
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  // Opens the window on every window group of the drawing, with one
  // building far away as the obstruction.
  CWindowAnalysisDlg* Open() {
    engine_test::AddBox(500, 500, 510, 510, 0, 10);
    Run({"KDWINANA", "ALL", "", "ALL", ""});
    return g_pWindowAnalysisDlg;
  }
  // Runs a call of the window with scripted lines; answers the output.
  template <typename F>
  std::string Drive(const std::vector<std::string>& lines, F call) {
    kdhost::FeedLines(lines);
    headless::BeginCapture();
    call();
    return headless::EndCapture();
  }
  // The grid row (group or storey, shown or collapsed) whose first cell is
  // the text.
  CSuperGridCtrl::CTreeItem* RowNamed(const char* text) {
    CWinResultGrid& grid = g_pWindowAnalysisDlg->m_grid;
    for (int i = 0; i < grid.GetRootCount(); ++i) {
      CSuperGridCtrl::CTreeItem* root = grid.GetRootItem(i);
      if (grid.GetData(root)->GetItemText() == text) return root;
      POSITION pos = grid.GetHeadPosition(root);
      while (pos != nullptr) {
        CSuperGridCtrl::CTreeItem* child = grid.GetNextChild(root, pos);
        if (grid.GetData(child)->GetItemText() == text) return child;
      }
    }
    return nullptr;
  }
  int rule_;
};

}  // namespace winexport_test
