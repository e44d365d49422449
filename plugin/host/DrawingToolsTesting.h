// Test support of the drawing tools (included by their tests only): an
// application that registers the tools' commands and LISP functions with the
// in-process host, a scratch install folder in the registry, and layer and
// entity helpers for small drawings.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DrawingCleanup.h"
#include "DrawingFrame.h"
#include "LayerTools.h"
#include "ModelessRegistry.h"
#include "TextTools.h"
#include "accmd.h"
#include "acedads.h"
#include "acedhost.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbsymtb.h"
#include "radove60.h"
#include "razod60.h"
#include "rxregsvc.h"

namespace drawtools_test {

// Script lines for HostFixture::Run.
using Lines = std::vector<std::string>;

// A LISP name with the C++ function behind it; the entry's place in kLisp decides its function
// code.
struct LispEntry {
  const char* name;
  int (*function)();
};

// The index ties the two uses of the table together: kLoadDwgMsg defines entry i under code i + 1
// and kInvkSubrMsg calls entry code - 1. "taketk" at index 2 is defined as code 3, and code 3
// leads back to index 2, so entries can be added or moved without other changes.
inline const LispEntry kLisp[] = {
    {"setlayeronoff", setlayeronoff},   {"c:kdClear", c_kdClear},
    {"taketk", taketk},                 {"c:insert_tk", c_insert_tk},
    {"getstandtxthight", getstandtxthight}, {"settextstyle", settextstyle},
    {"kdTamberMaketext", kdTamberMaketext}, {"c:kdDim", c_kdDim},
};
const int kLispCount = sizeof kLisp / sizeof kLisp[0];

// The one name serves as both the global and the local command name. Every command goes into the
// group KDTOOLTEST, which lets a single removeGroup take them all away.
inline void AddCommand(const char* name, AcRxFunctionPtr function) {
  acedRegCmds->addCommand("KDTOOLTEST", name, name, ACRX_CMD_MODAL, function, nullptr, -1,
                          nullptr, nullptr);
}

// Answers the host's life-cycle messages with kRetOK, including those it does not handle. Commands
// are registered once at load, LISP functions again for each drawing.
inline AcRx::AppRetCode Entry(AcRx::AppMsgCode message, void*) {
  switch (message) {
    case AcRx::kInitAppMsg:
      AddCommand("TCGL", TCGL);
      AddCommand("LAYOFFSEL", LAYOFFSEL);
      AddCommand("LAYOFFSELOUT", LAYOFFSELOUT);
      AddCommand("LAYLOCKSEL", LAYLOCKSEL);
      AddCommand("LAYLOCKSELOUT", LAYLOCKSELOUT);
      AddCommand("LAYFSEL", LAYFSEL);
      AddCommand("LAYFSELOUT", LAYFSELOUT);
      AddCommand("STARTCLEAR", STARTCLEAR);
      AddCommand("CLEARSCR", CLEARSCR);
      break;
    case AcRx::kLoadDwgMsg:
      // LISP functions belong to a document, so defining them at kInitAppMsg alone would leave
      // later drawings without them.
      for (int i = 0; i < kLispCount; ++i) acedDefun(kLisp[i].name, i + 1);
      break;
    case AcRx::kInvkSubrMsg: {
      // The void result is set before the function runs; set afterwards it would replace a value
      // the function had returned.
      acedRetVoid();
      int code = acedGetFunCode();
      // Codes start at 1, so 0 or a negative error code calls nothing, as does a code past the
      // table.
      if (code >= 1 && code <= kLispCount) kLisp[code - 1].function();
      break;
    }
    case AcRx::kUnloadAppMsg:
    case AcRx::kQuitMsg:
      acedRegCmds->removeGroup("KDTOOLTEST");
      DestroyModelessWindows();
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}

// A scratch install folder (emptied of the tools' files) registered as "Path".
inline std::string UseScratchInstallFolder() {
  // The path ends in a slash, so callers append file names directly, as the loop below does.
  std::string dir = ::testing::TempDir() + "kd_drawtools_install/";
  std::string registry = ::testing::TempDir() + "kd_drawtools_registry.txt";
  // The old file goes before the storage is pointed at it, so values of an earlier run do not
  // carry over.
  std::remove(registry.c_str());
  RegSetStorageFile(registry);
  CreateDirectory(dir.c_str(), NULL);
  // CreateDirectory fails harmlessly when the folder is left from an earlier run, and its files
  // would still be there; these four are therefore removed by name.
  for (const char* f : {"tksize.txt", "tkset.dat", "kdfont.dat", "tuqian.dxf"})
    std::remove((dir + f).c_str());
  CKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux")) {
    key.SetStringValue(dir.c_str(), "Path");
    key.Close();
  }
  return dir;
}

// The host's layer record of the current drawing.
struct LayerState {
  bool exists = false, off = false, frozen = false, locked = false;
};
// A missing layer and a layer table that cannot be opened look the same to the caller: exists is
// false and so are the other flags. Both the record and the table are closed before returning,
// since an object left open would block later writes to it.
inline LayerState GetLayerState(const char* name) {
  LayerState state;
  AcDbLayerTable* table = nullptr;
  if (acdbHostApplicationServices()->workingDatabase()->getLayerTable(table, AcDb::kForRead) !=
      Acad::eOk)
    return state;
  AcDbLayerTableRecord* record = nullptr;
  if (table->getAt(name, record, AcDb::kForRead) == Acad::eOk) {
    state.exists = true;
    state.off = record->isOff();
    state.frozen = record->isFrozen();
    state.locked = record->isLocked();
    record->close();
  }
  table->close();
  return state;
}

// Entities on a layer (created when missing); the current layer stays.
inline AcDbObjectId OnLayer(AcDbObjectId id, const char* layer) {
  SetLayer(id, layer);
  return id;
}
inline AcDbObjectId LineOn(const char* layer, double x0, double y0, double x1, double y1) {
  AcDbObjectId id;
  MakeLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0), id);
  return OnLayer(id, layer);
}
inline AcDbObjectId TextOn(const char* layer, double x, double y, const char* text) {
  AcDbObjectId id;
  MakeText(AcGePoint3d(x, y, 0), text, 1.0, 0.0, id);
  return OnLayer(id, layer);
}
inline AcDbObjectId PlineOn(const char* layer, double x, double y) {
  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(x, y, 0));
  pts.append(AcGePoint3d(x + 1, y, 0));
  pts.append(AcGePoint3d(x + 1, y + 1, 0));
  AcDbObjectId id;
  CreatePline(pts, id, 1);
  return OnLayer(id, layer);
}
inline AcDbObjectId CircleOn(const char* layer, double x, double y) {
  AcDbObjectId id;
  MakeCircle(AcGePoint3d(x, y, 0), 0.5, id);
  return OnLayer(id, layer);
}

// The last argument lets erased objects be opened too, so that isErased can answer for them. An id
// that cannot be opened even so, such as a null id, counts as erased.
inline bool IsErased(const AcDbObjectId& id) {
  AcDbEntity* entity = nullptr;
  if (acdbOpenObject(entity, id, AcDb::kForRead, true) != Acad::eOk) return true;
  bool erased = entity->isErased();
  entity->close();
  return erased;
}

// An empty part is found in any text, so such a check passes whatever the text is.
inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace drawtools_test
