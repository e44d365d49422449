// Shared set-up of the window table and elevation tests: a window analysis
// window over window groups whose storey rows get chosen lit-time texts, and
// a dump of what was drawn on KD_RZ_WINFX.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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
#include "WindowGroup.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"
#include "DxfCheck.h"

namespace windraw_test {

using analyses_test::Has;
using analyses_test::U;

// One entity drawn on KD_RZ_WINFX.
struct Drawn {
  std::string kind;  // "text", "line", "pline"
  std::string text;  // UTF-8
  std::vector<AcGePoint3d> pts;  // text: alignment point; line: ends; pline: vertices
  int colour = 256;
  double width = 0;  // constant width of a polyline
  bool closed = false;
  std::string linetype;
  double ltscale = 1;
};

inline std::vector<Drawn> DrawnOnLayer() {
  std::vector<Drawn> out;
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_WINFX", ids);
  for (int i = 0; i < ids.length(); ++i) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    Drawn d;
    d.colour = e->colorIndex();
    char* lt = e->linetype();
    d.linetype = lt ? lt : "";
    acutDelString(lt);
    d.ltscale = e->linetypeScale();
    if (AcDbText* t = AcDbText::cast(e)) {
      d.kind = "text";
      d.text = headless::GbkToUtf8(t->textStringConst());
      d.pts.push_back(t->alignmentPoint());
    } else if (AcDbLine* l = AcDbLine::cast(e)) {
      d.kind = "line";
      d.pts = {l->startPoint(), l->endPoint()};
    } else if (AcDbPolyline* p = AcDbPolyline::cast(e)) {
      d.kind = "pline";
      for (unsigned v = 0; v < p->numVerts(); ++v) {
        AcGePoint3d pt;
        p->getPointAt(v, pt);
        d.pts.push_back(pt);
      }
      p->getConstantWidth(d.width);
      d.closed = p->isClosed();
    }
    e->close();
    out.push_back(d);
  }
  return out;
}

inline const Drawn* FindText(const std::vector<Drawn>& all, const std::string& text) {
  for (const Drawn& d : all)
    if (d.kind == "text" && d.text == text) return &d;
  return nullptr;
}

inline int Count(const std::vector<Drawn>& all, const std::string& kind) {
  int n = 0;
  for (const Drawn& d : all) n += d.kind == kind;
  return n;
}

inline bool Near(const AcGePoint3d& p, double x, double y) {
  return std::fabs(p.x - x) < 1e-6 && std::fabs(p.y - y) < 1e-6;
}

// A window group block on KD_RZ_WINGRP facing south.
inline AcDbObjectId AddWindowGroup(int number, double x, int storeys, double width = 1.5) {
  AcDbBlockReference* ref = new AcDbBlockReference(AcGePoint3d(x, 0, 0), AcDbObjectId());
  CWindowGroup g;
  g.m_strAppName = "KD_TAMBERWIN";
  g.m_nNumber = number;
  g.m_nFloorCount = storeys;
  g.m_dHeightDiff = 0.3;
  g.m_dFloorHeight = 3.0;
  g.m_dSillHeight = 0.9;
  g.m_dWindowWidth = width;
  g.m_dWindowHeight = 1.5;
  g.m_dAngle = -1.5707963267948966;
  g.m_idBlock = engine_test::AddEntity(ref, "KD_RZ_WINGRP");
  WriteWindowGroupXdata(g);
  return g.m_idBlock;
}

// The drawing saves as DXF and passes the outside reader's audit (when the
// shared tools and ezdxf are there). The fixture's window blocks have no block
// definition, so they are erased first.
inline void ExpectSavesClean(kdhost::HostFixture* host, const std::string& name) {
  AcDbObjectIdArray blocks;
  GetObjIdArrOnLayer("KD_RZ_WINGRP", blocks);
  for (int i = 0; i < blocks.length(); ++i) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, blocks[i], AcDb::kForWrite) != Acad::eOk) continue;
    e->erase();
    e->close();
  }
  std::string path = ::testing::TempDir() + name + ".dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(host->Document(), path, error)) << error;
  EXPECT_EQ("", KdDxfCheck(path));
}

inline void WinAnalyseCommand() { winanalyse(); }
inline void DrawTableCommand() { winmodi_drawtable(); }

class WindowDrawTest : public PanelHostTest {
 protected:
  explicit WindowDrawTest(const char* name) : PanelHostTest(name) {}
  void PrepareInstall() override { WriteRule(0); }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    SetDayPeriod(g_pMainDlg, true, 1);
    ASSERT_EQ(RTNORM, CheckPanelQuietly());
    RegisterWindowBodies();
    acedRegCmds->addCommand("KD_WD_TEST", "KDWINANA", "KDWINANA", ACRX_CMD_MODAL, WinAnalyseCommand);
    acedRegCmds->addCommand("KD_WD_TEST", "KDWINTABLE", "KDWINTABLE", ACRX_CMD_MODAL,
                            DrawTableCommand);
    acedRegCmds->addCommand("KD_WD_TEST", "WINANAVDRAW", "WINANAVDRAW", ACRX_CMD_MODAL,
                            WINANAVDRAW);
  }
  void TearDown() override {
    CloseWindowAnalysisDlg();
    acedRegCmds->removeGroup("KD_WD_TEST");
    PanelHostTest::TearDown();
  }
  // sysset.dat with the window rule: 0 both ends, 1 the centre.
  void WriteRule(int rule) {
    std::ofstream f(install_ + "sysset.dat");
    f << rule << "\r\n0\r\n0\r\n0\r\n0\r\n2\r\n0\r\n0\r\n0\r\n";
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  // Opens the window over everything; the dialog, or null.
  CWindowAnalysisDlg* Open() {
    engine_test::AddBox(-6, -60, 6, -50, 0, 3);
    Run({"KDWINANA", "ALL", "", "ALL", ""});
    return g_pWindowAnalysisDlg;
  }
  // Gives storey row j of group row i the lit-time texts (left, right, full;
  // GBK-free ASCII) and refills the grid.
  void SetTexts(int group, int storey, const char* left, const char* right, const char* full) {
    CWinResultRow* g = g_pWindowAnalysisDlg->m_resultTree.GetRoot()->m_children[group];
    CWinResultRow* s = g->m_children[storey];
    s->m_texts[4] = left;
    s->m_texts[5] = right;
    s->m_texts[6] = full;
    g_pWindowAnalysisDlg->FillGrid();
  }
};

}  // namespace windraw_test
