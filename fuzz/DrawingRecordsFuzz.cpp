// The plug-in's own records inside a drawing, read through the routines the
// commands use:
//   assaylog   the analysis log's dictionaries: the counters, the index strings
//              and every record, loaded as the log window loads them, with the
//              detail text of each row; what it loads, its codec takes back;
//   buildings  building outlines, roofs and walls with their extended data, as
//              the analyses turn them into records, then asked for shadows (the
//              fast point run answering what the plain run does);
//   docdata    the per-drawing data: the north angle from the drawing's north
//              arrow, as every analysis start and the log's north text read it;
//   logcounters  the log's counters: the next numbers of the total and of
//              every kind are new, within their range or none, and the log
//              window lists no more rows than there are index strings;
//   paramrecord  the panel's parameter record "kdtamber"/"kdtamber", taken
//              whole within the panel's ranges or not at all.
//
// assaylog, logcounters and paramrecord input: one Xrecord item per line,
// after the Xrecord it belongs to:
//   x DICT<TAB>KEY   an Xrecord at NOD[DICT][KEY] (the dictionary made when missing)
//   t TEXT           a text item (group 1)
//   r X              a real (group 40)
//   p X Y Z          a point (group 10)
// buildings and docdata input: a DXF drawing; a missing end of its last
// section and of the file is supplied, so that a cut input still reaches the
// readers (the reader's own refusal of cut files is the dxf target's).
#include "FuzzTarget.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include <afxcmn.h>

#include "AssayLog.h"
#include "AssayLogInference.h"
#include "AssayLogRecords.h"
#include "BuildingRecord.h"
#include "DictStorage.h"
#include "DocData.h"
#include "EngineNames.h"
#include "LogFileDlg.h"
#include "MainDialog.h"
#include "acdocman.h"
#include "acedhost.h"
#include "acutads.h"
#include "dbents.h"
#include "dbmain.h"
#include "headless.h"
#include "razod60.h"
#include "rxmfcapi.h"

namespace {

// Stores the Xrecords of the input in the working database.
void StoreXrecords(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string line, dict, key;
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  auto flush = [&]() {
    if (!dict.empty() && !key.empty()) SetDictXrecordChain(dict.c_str(), key.c_str(), head, nullptr);
    acutRelRb(head);
    head = tail = nullptr;
  };
  while (std::getline(in, line)) {
    if (line.size() < 2) continue;
    const std::string value = line.substr(2);
    resbuf* rb = nullptr;
    switch (line[0]) {
      case 'x': {
        flush();
        size_t tab = value.find('\t');
        dict = value.substr(0, tab);
        key = tab == std::string::npos ? std::string() : value.substr(tab + 1);
        continue;
      }
      case 't':
        rb = acutNewRb(1);
        rb->resval.rstring = acutNewString(value.c_str());
        break;
      case 'r':
        rb = acutNewRb(40);
        rb->resval.rreal = std::atof(value.c_str());
        break;
      case 'p': {
        rb = acutNewRb(10);
        std::istringstream xyz(value);
        for (double& v : rb->resval.rpoint) {
          v = 0;
          xyz >> v;
        }
        break;
      }
      default:
        continue;
    }
    (tail ? tail->rbnext : head) = rb;
    tail = rb;
  }
  flush();
}

// The input as a DXF file with the end supplied.
std::string WriteDrawing(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text += "\n  0\nENDSEC\n  0\nEOF\n";
  return kdfuzz::WriteInstallFile("fuzz_drawing.dxf", reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A few steps of a winter day: shadows toward north-west, north and north-east.
CSolarStepArray Steps() {
  CSolarStepArray steps;
  const double azimuths[] = {0.6, 1.57, 2.5}, cots[] = {3.2, 1.7, 0.0};
  for (int i = 0; i < 3; ++i) {
    CSolarStep s;
    s.m_dShadowAzimuth = azimuths[i];
    s.m_dCotAltitude = cots[i];
    s.m_dMinute = 540 + 120 * i;
    s.m_dAltitude = std::atan2(1.0, cots[i]);
    steps.Add(s);
  }
  return steps;
}

// The log window's list filled from the working drawing, with the detail
// text of every row; answers the number of rows.
int FillLogWindow() {
  headless::BeginCapture();  // the window's message boxes
  int rows = 0;
  {
    CTamberAllLogFileDlg dlg;
    KD_FUZZ_REQUIRE(dlg.m_list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 400, 300), acedGetAcadFrame(),
                                      CTamberAllLogFileDlg::IDC_LIST));
    dlg.m_list.InitColumns();
    dlg.FillCheckList();
    rows = dlg.m_list.GetItemCount();
    // What the window read, its store's check takes back (a height record of
    // the older layout is only read: written, it takes the present header).
    auto takesBack = [](const auto& records, const auto& codec) {
      for (const auto& record : records) KD_FUZZ_REQUIRE(KdTakesBack(codec, record));
    };
    takesBack(dlg.m_general, kGeneralAssayLogCodec);
    takesBack(dlg.m_facade, kFacadeAssayLogCodec);
    takesBack(dlg.m_window, kWindowAssayLogCodec);
    takesBack(dlg.m_compare, kCompareAssayLogCodec);
    takesBack(dlg.m_pos, kPosAssayLogCodec);
    for (const CHeightAssayLog& record : dlg.m_height)
      if (record.m_nOwnLayout) KD_FUZZ_REQUIRE(KdTakesBack(kHeightAssayLogCodec, record));
    for (int row = 0; row < rows; ++row) {
      int entry = 0;
      if (!dlg.m_list.GetEntryNumber(row, &entry)) continue;
      CString kind = dlg.m_list.GetItemText(row, 1);
      dlg.DetailText(kind, dlg.FindRecord(kind, entry));
    }
    dlg.m_list.DestroyWindow();
  }
  headless::EndCapture();
  return rows;
}

// The number of entries of a sub-dictionary of the named objects (0 when
// there is none).
int EntryCount(const char* name) {
  AcDbDictionary* nod = nullptr;
  if (acdbHostApplicationServices()->workingDatabase()->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk)
    return 0;
  AcDbObject* obj = nullptr;
  const bool opened = nod->getAt(name, obj, AcDb::kForRead) == Acad::eOk;
  nod->close();
  if (!opened) return 0;
  int count = 0;
  if (AcDbDictionary* dict = AcDbDictionary::cast(obj)) count = (int)dict->numEntries();
  obj->close();
  return count;
}

// A new drawing, working while it lives, holding the input's Xrecords.
struct XrecordDrawing {
  AcDbDatabase db{true, true};
  XrecordDrawing(const uint8_t* data, size_t size) {
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    StoreXrecords(data, size);
  }
  ~XrecordDrawing() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
};

}  // namespace

KD_FUZZ_DRAWING_TARGET(assaylog) {
  XrecordDrawing drawing(data, size);
  FillLogWindow();
  return 0;
}

KD_FUZZ_DRAWING_TARGET(logcounters) {
  XrecordDrawing drawing(data, size);
  const char* const total = "Log_TotalCmdNumber";
  auto requireNew = [](const char* dict, const char* counter) {
    const int n = NextAssayLogNumber(dict, counter);
    KD_FUZZ_REQUIRE(n >= 0 && n <= kMaxLogNumber);
    CString key;
    key.Format("%d", n);
    resbuf* chain = nullptr;
    if (n > 0) KD_FUZZ_REQUIRE(!GetDictXrecord(dict, key, &chain, nullptr));
    acutRelRb(chain);
  };
  requireNew(total, total);
  CStringArray kinds1, kinds2;
  GetAssayKindLists(kinds1, kinds2);
  for (const CStringArray* kinds : {&kinds1, &kinds2})
    for (INT_PTR i = 0; i < kinds->GetSize(); ++i) requireNew(kinds->GetAt(i), "NO_Number");
  KD_FUZZ_REQUIRE(FillLogWindow() <= EntryCount(total));
  return 0;
}

KD_FUZZ_DRAWING_TARGET(paramrecord) {
  XrecordDrawing drawing(data, size);
  Ctamberdlg panel;
  panel.LoadDefaults();
  headless::BeginCapture();
  const int loaded = panel.LoadFromDrawing();
  headless::EndCapture();
  KD_FUZZ_REQUIRE(loaded == panel.m_bSavedLoaded);
  if (!loaded) {
    // Refused whole: the defaults as they were.
    KD_FUZZ_REQUIRE(panel.m_svYear == 1987 && panel.m_svInterval == 10 && panel.m_svLatDeg == 39);
  } else {
    KD_FUZZ_REQUIRE(COleDateTime(panel.m_svYear, panel.m_svMonth, panel.m_svDay, 0, 0, 0).GetStatus() ==
                    COleDateTime::valid);
    KD_FUZZ_REQUIRE(panel.m_svInterval >= 1 && panel.m_svInterval <= 120);
    KD_FUZZ_REQUIRE(panel.m_svContinuousStd >= 60 && panel.m_svContinuousStd <= 180);
    KD_FUZZ_REQUIRE(std::isfinite(panel.m_svMinAltitude) && panel.m_svMinAltitude >= 0 && panel.m_svMinAltitude <= 90);
    KD_FUZZ_REQUIRE(panel.m_svLatSec >= 0 && panel.m_svLatSec < 60 && panel.m_svLonSec >= 0 && panel.m_svLonSec < 60);
    KD_FUZZ_REQUIRE(panel.m_svLatDeg >= 0 && panel.m_svLatDeg <= 90 && panel.m_svLonDeg >= 0 && panel.m_svLonDeg <= 180);
    KD_FUZZ_REQUIRE(panel.m_svStartSecond >= 0 && panel.m_svStartSecond <= 59);
  }
  return 0;
}

KD_FUZZ_DRAWING_TARGET(buildings) {
  AcDbDatabase db(true, true);
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  if (db.dxfIn(WriteDrawing(data, size).c_str()) == Acad::eOk) {
    // The analyses' selection: outlines on the building layer, roofs and
    // walls on the roof layer that carry the roof height.
    AcDbObjectIdArray selection, outlines, roofs;
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead) == Acad::eOk) {
      for (AcDbObjectId id : space->entityIds()) {
        CString layer, type;
        GetEntData(id, 8, layer);
        GetEntData(id, 0, type);
        AcGePoint3d roofHeight;
        bool outline = layer.CompareNoCase(engine_names::kBuildingLayer) == 0 &&
                       (type.CompareNoCase("LINE") == 0 || type.CompareNoCase("ARC") == 0 ||
                        type.CompareNoCase("CIRCLE") == 0 || type.Right(8).CompareNoCase("POLYLINE") == 0);
        bool roof = layer.CompareNoCase(engine_names::kRoofLayer) == 0 &&
                    GetXdata(id, engine_names::kRoofHeightApp, engine_names::kRoofHeightKey, 1010, roofHeight);
        if (outline || roof) selection.append(id);
      }
      space->close();
    }
    SplitRoofEntities(selection, outlines, roofs);
    CBuildingRecordArray buildings;
    CRoofRecordArray roofRecords;
    for (int i = 0; i < outlines.length(); ++i) {
      CBuildingRecord r;
      if (r.ReadFromEntity(outlines[i])) buildings.Add(r);
    }
    for (int i = 0; i < roofs.length(); ++i) {
      CRoofRecord r;
      if (r.ReadFromEntity(roofs[i])) roofRecords.Add(r);
    }
    // Points around every record, then the plain run and the shadow outlines.
    CSamplePointArray points;
    auto addPoint = [&](double x, double y, double z) {
      if (points.GetSize() >= 24) return;
      CSamplePoint p;
      p.m_pt.set(x, y, z);
      points.Add(p);
    };
    for (INT_PTR i = 0; i < buildings.GetSize(); ++i)
      addPoint(buildings[i].m_circle.center().x, buildings[i].m_circle.center().y - buildings[i].m_circle.radius() - 1, 0);
    for (INT_PTR i = 0; i < roofRecords.GetSize(); ++i)
      addPoint(roofRecords[i].m_circle.center().x, roofRecords[i].m_circle.center().y - 1, 1);
    addPoint(0, 0, 0);
    const CSolarStepArray steps = Steps();
    CSamplePointArray fast = points;
    TestFacadePointsPerStepReference(buildings, roofRecords, steps, 0, 0, points);
    // The fast run answers what the plain run does.
    TestFacadePointsPerStepThreads(buildings, roofRecords, steps, 0, 0, fast, 1);
    for (INT_PTR i = 0; i < points.GetSize(); ++i) {
      KD_FUZZ_REQUIRE(fast[i].m_shadedMinutes.GetSize() == points[i].m_shadedMinutes.GetSize());
      for (INT_PTR k = 0; k < points[i].m_shadedMinutes.GetSize(); ++k)
        KD_FUZZ_REQUIRE(fast[i].m_shadedMinutes[k] == points[i].m_shadedMinutes[k]);
    }
    for (const CSolarStep& step : {steps[0], steps[1]}) {
      for (INT_PTR i = 0; i < buildings.GetSize(); ++i) {
        CPolygonList rings;
        buildings[i].GetShadowPolygons(0, step, rings);
      }
      for (INT_PTR i = 0; i < roofRecords.GetSize(); ++i) {
        AcGePoint3dArray ring;
        roofRecords[i].GetShadowOutline(0, step, ring);
      }
    }
  }
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  return 0;
}

KD_FUZZ_DRAWING_TARGET(docdata) {
  static const bool started = [] {
    kdhost::Reset();
    return true;
  }();
  (void)started;
  std::string error;
  AcApDocument* doc = kdhost::OpenDocument(WriteDrawing(data, size), error);
  if (!doc) return 0;
  headless::BeginCapture();
  RefreshNorthAngle();
  const double angle = g_DocDataManager.Current().m_dNorthAngle;
  KD_FUZZ_REQUIRE(std::isfinite(angle));
  double degrees = 0;
  GetNorthAngle(degrees);
  headless::EndCapture();
  kdhost::CloseDocument(doc);
  return 0;
}
