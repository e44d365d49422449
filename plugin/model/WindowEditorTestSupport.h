// Test support of the window editor and numbering: window-group inserts on
// KD_RZ_WINGRP with their data, and a host that serves the editor's LISP
// functions and WINDIM.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildingTestSupport.h"
#include "DictStorage.h"
#include "ModelEntries.h"
#include "TestDrawing.h"
#include "WindowEditor.h"
#include "WindowGroup.h"
#include "accmd.h"
#include "dbents.h"
#include "razod60.h"

namespace wineditor_test {

// A window group of `floors` floors with standard values 3 / 0.9 / 1.5
// (width) / 1.8 (height), difference 0.45, facing -y, at (x, y).
inline CWindowGroup MakeGroup(int number, int floors, double x, double y) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* blocks = nullptr;
  db->getBlockTable(blocks, AcDb::kForWrite);
  AcDbObjectId defId;
  if (blocks->getAt("kdwinm", defId) != Acad::eOk) {
    AcDbBlockTableRecord* def = new AcDbBlockTableRecord();
    def->setName("kdwinm");
    blocks->add(defId, def);
    AcDbObjectId lineId;
    auto* line = new AcDbLine(AcGePoint3d(-0.75, 0, 0), AcGePoint3d(0.75, 0, 0));
    def->appendAcDbEntity(lineId, line);
    line->close();
    def->close();
  }
  blocks->close();
  AcDbBlockReference* ref = new AcDbBlockReference(AcGePoint3d(x, y, 0), defId);
  CWindowGroup g;
  g.m_idBlock = engine_test::AddEntity(ref, "KD_RZ_WINGRP");
  g.m_strAppName = "KD_TAMBERWIN";
  g.m_nNumber = number;
  g.m_nFloorCount = floors;
  g.m_dHeightDiff = 0.45;
  g.m_dFloorHeight = 3.0;
  g.m_dSillHeight = 0.9;
  g.m_dWindowWidth = 1.5;
  g.m_dWindowHeight = 1.8;
  g.m_dAngle = -1.5707963267948966;
  g.m_ptInsert = AcGePoint3d(x, y, 0);
  return g;
}

inline AcDbObjectId AddGroup(int number, int floors, double x, double y) {
  CWindowGroup g = MakeGroup(number, floors, x, y);
  WriteWindowGroupXdata(g);
  return g.m_idBlock;
}

// Stores on the group's block its header and overrides "<n>|3.3|.9|1.5|1.8"
// for floors 1, 2, ... while they fit the 16383 bytes one object holds (2 for
// the application, 12 and the text for each item). The reader takes ".9"; the
// writer stores "0.9", one byte more an override, so no rewrite of the group
// fits. The stored texts, header first.
inline std::vector<std::string> StoreRecordAtTheLimit(const CWindowGroup& g) {
  KeyedTexts texts = {{10000, (const char*)FormatWindowGroupHeader(g)}};
  size_t bytes = 2 + 12 + 12 + texts[0].second.size();
  for (int n = 1; n <= g.m_nFloorCount; ++n) {
    CString t;
    t.Format("%d|3.3|.9|1.5|1.8", n);
    if (bytes + 12 + t.GetLength() > 16383) break;
    bytes += 12 + t.GetLength();
    texts.emplace_back(10000 + n, (const char*)t);
  }
  CString why;
  EXPECT_TRUE(ReplaceXdataTexts(g.m_idBlock, "KD_TAMBERWIN", texts, &why)) << (const char*)why;
  std::vector<std::string> stored;
  for (const auto& t : texts) stored.push_back(t.second);
  return stored;
}

// The texts under keys 10000, 10001, ... up to the first missing key.
inline std::vector<std::string> StoredTexts(const AcDbObjectId& id) {
  std::vector<std::string> texts;
  CString s;
  for (int key = 10000; GetXdata(id, "KD_TAMBERWIN", key, 1000, s); ++key) texts.push_back((const char*)s);
  return texts;
}

inline CWindowGroup ReadGroup(const AcDbObjectId& id) {
  CWindowGroup g;
  ReadWindowGroupXdata(id, g);
  return g;
}

const TestLispFn kEditorFns[] = {
    {"c:kdEditWin", c_kdEditWin},
    {"c:kdEditWinDlg_SelWin", c_kdEditWinDlg_SelWin},
    {"c:kdEditWinDlg_ReNameWin", c_kdEditWinDlg_ReNameWin},
    {"winmodi_modiwin", winmodi_modiwin},
};

inline AcRx::AppRetCode EditorEntry(AcRx::AppMsgCode msg, void*) {
  return ServeLispTable(kEditorFns, msg);
}

class EditorHost : public building_test::PanelHost {
 protected:
  void SetUp() override {
    PanelHost::SetUp();
    ASSERT_TRUE(kdhost::LoadApplication("windoweditortest", EditorEntry));
    acedRegCmds->addCommand("KD_WINEDIT_TEST", "WINDIM", "WINDIM", ACRX_CMD_MODAL, WINDIM);
    SetSysVar("CLAYER", "0");
    SetSysVar("OSMODE", 0);
  }
  void TearDown() override {
    CloseEditWinDlg();
    PanelHost::TearDown();
  }
};

}  // namespace wineditor_test
