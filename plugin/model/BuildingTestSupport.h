// Test support of the building model: a host with a stand-in main panel whose
// unit scale and text settings the tests set, a scratch install folder with
// the label block, and small drawing queries.
#pragma once

#include "KdDirs.h"
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "UnitsAndPaths.h"
#include "acdb.h"
#include "acedhost.h"
#include "adscodes.h"
#include "dbents.h"
#include "razod60.h"

namespace building_test {

// The stand-in panel with a scratch install folder.
class PanelHost : public StandInPanelTest {
 protected:
  void SetUp() override {
    // A scratch install folder holding the label block of the source tree.
    std::string dir = ::testing::TempDir() + "kd_model_install/";
    CreateDirectory(dir.c_str(), NULL);
    std::ifstream block(KdSourceDir() + "/install/TriAngle.dxf", std::ios::binary);
    std::ofstream(dir + "TriAngle.dxf", std::ios::binary) << block.rdbuf();
    UseInstall(dir);
    StandInPanelTest::SetUp();
  }
  void UseInstall(const std::string& dir) {
    ASSERT_TRUE(PointRegistryAt(dir, ::testing::TempDir() + "kd_model_registry.txt"));
  }
};

// Entities of model space of the type on the layer (no case), in drawing order.
inline AcDbObjectIdArray OnLayer(const char* layer, const char* types = "*") {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer(layer, ids, types);
  return ids;
}

inline CString TextOf(const AcDbObjectId& id) {
  CString text;
  GetEntData(id, 1, text);
  return text;
}

inline bool Has(const std::string& out, const std::string& what) {
  return out.find(what) != std::string::npos;
}

}  // namespace building_test
