// Test support of the window definition commands: a panel host whose scratch
// install folder also holds the window blocks, the two commands registered,
// and readers of the groups and labels they draw.
#pragma once

#include "KdDirs.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "BuildingTestSupport.h"
#include "ModelEntries.h"
#include "TestDrawing.h"
#include "WindowDefine.h"
#include "WindowGroup.h"
#include "accmd.h"
#include "dbents.h"

namespace window_test {

constexpr double kPi = 3.14159265358979323846;

class WindowHost : public building_test::PanelHost {
 protected:
  void SetUp() override {
    PanelHost::SetUp();
    m_dir = ::testing::TempDir() + "kd_model_install/";
    for (const char* name : {"kdwinm.dxf", "kdwinmm.dxf"}) {
      std::ifstream block(KdSourceDir() + "/install/" + name, std::ios::binary);
      std::ofstream(m_dir + name, std::ios::binary) << block.rdbuf();
    }
    std::remove(SettingsFile().c_str());
    acedRegCmds->addCommand("KD_WD_TEST", "DEFINEWIN", "DEFINEWIN", ACRX_CMD_MODAL, DEFINEWIN);
    acedRegCmds->addCommand("KD_WD_TEST", "WINDEFINE", "WINDEFINE", ACRX_CMD_MODAL, WINDEFINE);
    SetSysVar("CLAYER", "0");
  }
  void TearDown() override {
    DestroyWinDefineDlg();
    acedRegCmds->removeGroup("KD_WD_TEST");
    PanelHost::TearDown();
  }
  std::string SettingsFile() const { return m_dir + "defwindow.dat"; }

  std::string m_dir;
};

// Window groups of the drawing in drawing order.
inline std::vector<CWindowGroup> Groups() {
  std::vector<CWindowGroup> out;
  AcDbObjectIdArray ids = building_test::OnLayer("KD_RZ_WINGRP", "INSERT");
  for (int i = 0; i < ids.length(); ++i) {
    CWindowGroup g;
    if (ReadWindowGroupXdata(ids[i], g)) out.push_back(g);
  }
  return out;
}

inline AcDbObjectIdArray Labels() { return building_test::OnLayer("KD_RZ_WINGRP", "TEXT"); }

inline AcDbBlockReference* OpenBlock(const AcDbObjectId& id) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return nullptr;
  return AcDbBlockReference::cast(ent);
}

// An existing window group with that number at x (facing south).
inline void AddGroup(int number, double x) {
  AcDbBlockReference* ref = new AcDbBlockReference(AcGePoint3d(x, 0, 0), AcDbObjectId());
  CWindowGroup g;
  g.m_strAppName = "KD_TAMBERWIN";
  g.m_nNumber = number;
  g.m_nFloorCount = 1;
  g.m_dAngle = -kPi / 2;
  g.m_idBlock = engine_test::AddEntity(ref, "KD_RZ_WINGRP");
  WriteWindowGroupXdata(g);
}

}  // namespace window_test
