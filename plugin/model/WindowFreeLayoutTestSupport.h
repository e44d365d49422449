// Test support of the window lay-out: a host with the real main panel, the
// window blocks in a scratch install folder, the lay-out entries registered
// as the plug-in's tables do, and readers of the laid windows.
#pragma once

#include "KdDirs.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "LayWindowDlg.h"
#include "MainDialog.h"
#include "ModelEntries.h"
#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "WindowGroup.h"
#include "accmd.h"
#include "acedads.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

namespace winlayout_test {

const TestLispFn kFns[] = {{"c:bzch", c_bzch}, {"c:DeployWindow", c_DeployWindow}};

inline AcRx::AppRetCode TestEntry(AcRx::AppMsgCode msg, void*) { return ServeLispTable(kFns, msg); }

// One laid window as the drawing holds it.
struct Laid {
  CWindowGroup group;
  double scaleX = 0;
  double rotation = 0;  // block, radians
};

class LayoutTest : public PanelHostTest {
 protected:
  explicit LayoutTest(const char* name) : PanelHostTest(name) {
    clear_install_ = true;
    open_panel_ = false;  // the test application loads first
  }
  void PrepareInstall() override {
    const std::string src = KdSourceDir() + "/install/";
    ASSERT_EQ(0, system(("cp " + src + "kdwinm.dxf " + src + "kdwinmm.dxf " + install_).c_str()));
  }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kdhost::LoadApplication("winlayouttest", TestEntry));
    acedRegCmds->addCommand("KD_WL_TEST", "LAYWINDOWBTNLAY", "LAYWINDOWBTNLAY", ACRX_CMD_MODAL,
                            LAYWINDOWBTNLAY);
    acedRegCmds->addCommand("KD_WL_TEST", "LAYWINDOWBTNDEF", "LAYWINDOWBTNDEF", ACRX_CMD_MODAL,
                            LAYWINDOWBTNDEF);
    headless::BeginCapture();
    ASSERT_TRUE(CreateMainDialog());
    headless::EndCapture();
    SetSysVar("CLAYER", "0");
    SetSysVar("OSMODE", 0);
  }
  void TearDown() override {
    DestroyLayWindowDlg();
    PanelHostTest::TearDown();
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  std::string SettingsFile() const { return install_ + "WindowPara.dat"; }

  // The window groups of the drawing by number.
  static std::vector<Laid> LaidWindows() {
    AcDbObjectIdArray ids;
    GetObjIdArrOnLayer("KD_RZ_WINGRP", ids, "INSERT");
    std::vector<Laid> out;
    for (int i = 0; i < ids.length(); ++i) {
      Laid w;
      if (!ReadWindowGroupXdata(ids[i], w.group)) continue;
      AcDbBlockReference* ref = nullptr;
      if (acdbOpenObject(ref, ids[i], AcDb::kForRead) == Acad::eOk) {
        w.scaleX = ref->scaleFactors().sx;
        w.rotation = ref->rotation();
        ref->close();
      }
      out.push_back(w);
    }
    return out;
  }
  // Texts on the window-group layer.
  static AcDbObjectIdArray Labels() {
    AcDbObjectIdArray ids;
    GetObjIdArrOnLayer("KD_RZ_WINGRP", ids, "TEXT");
    return ids;
  }
};

inline std::string Utf8(const CString& gbk) { return headless::GbkToUtf8((const char*)gbk); }

inline bool Has(const std::string& out, const std::string& what) {
  return out.find(what) != std::string::npos;
}

inline AcGePoint3d TextPoint(const AcDbObjectId& id) {
  AcGePoint3d p;
  GetEntData(id, 11, p);
  return p;
}

inline double TextAngle(const AcDbObjectId& id) {
  double a = 0;
  GetEntData(id, 50, a);
  return a;
}

inline CString TextOf(const AcDbObjectId& id) {
  CString t;
  GetEntData(id, 1, t);
  return t;
}

// A window group C<number> at (x, y) on the layer, as an earlier run leaves it.
inline void AddWindowGroup(int number, double x, double y) {
  AddNewLayer("KD_RZ_WINGRP");
  AcDbObjectId def;
  AcDbBlockTable* blocks = nullptr;
  acdbHostApplicationServices()->workingDatabase()->getBlockTable(blocks, AcDb::kForWrite);
  if (blocks->getAt("kdwinm", def) != Acad::eOk) {
    AcDbBlockTableRecord* rec = new AcDbBlockTableRecord;
    rec->setName("kdwinm");
    blocks->add(def, rec);
    rec->close();
  }
  blocks->close();
  AcDbBlockReference* ref = new AcDbBlockReference(AcGePoint3d(x, y, 0), def);
  AcDbObjectId id = engine_test::AddEntity(ref, "KD_RZ_WINGRP");
  CWindowGroup g;
  g.m_strAppName = "KD_TAMBERWIN";
  g.m_idBlock = id;
  g.m_nNumber = number;
  g.m_nFloorCount = 1;
  g.m_ptInsert = AcGePoint3d(x, y, 0);
  WriteWindowGroupXdata(g);
}

}  // namespace winlayout_test
