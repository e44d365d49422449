// The isochrones' readers of drawing values:
//   mapline  the points and minutes that the LISP function mapline contours:
//            each entity's group 11 point and its TAMBER_MAPLINE minutes
//            (group 1070, a 16-bit integer) checked, laid on the grid of the
//            cell size and traced, as mapline does after its argument checks.
//
// mapline input: the first line "STEP KEY CELL" (mapline's last three
// arguments; a step below 10, a key other than 10701 and 10702 or a cell not
// above 0 is refused by mapline itself, so the input ends there), then one
// entity a line, "X Y MINUTES": a LINE ending at (X, Y) that carries the
// minutes (cut to 16 bits, as the extended data holds them) under KEY.
#include "FuzzTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "PointContours.h"
#include "TamberNames.h"
#include "acutads.h"
#include "dbents.h"
#include "dbmain.h"
#include "headless.h"
#include "razod60.h"

KD_FUZZ_DRAWING_TARGET(mapline) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  if (!std::getline(in, line)) return 0;
  long step = 0, key = 0;
  double cell = 0;
  std::istringstream head(line);
  if (!(head >> step >> key >> cell)) return 0;
  if (step < 10 || step > 32767 || (key != 10701 && key != 10702) || !(cell > 0)) return 0;

  AcDbDatabase db(true, true);
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  AcDbObjectIdArray ids;
  int lo = 32767, hi = -32768;
  while (std::getline(in, line) && ids.length() < 400) {
    std::istringstream item(line);
    double x = 0, y = 0;
    long minutes = 0;
    if (!(item >> x >> y >> minutes)) continue;
    AcDbLine* entity = new AcDbLine(AcGePoint3d(x - 0.25, y - 0.25, 0), AcGePoint3d(x, y, 0));
    AcDbObjectId id;
    if (AddToDb(entity, id) != Acad::eOk) {
      delete entity;
      continue;
    }
    const int value = int(int16_t(uint16_t(minutes)));
    SetXdata(id, TAMBER_MAPLINE, int(key), 1070, value);
    lo = std::min(lo, value), hi = std::max(hi, value);
    ids.append(id);
  }
  ads_name ss;
  if (!ids.isEmpty() && ObjIdArr2Ss(ids, ss)) {
    headless::BeginCapture();
    CGridPointArray points;
    CString refusal;
    const bool loaded = LoadGridPoints(ss, int(key), &cell, &points, &refusal);
    // A laid grid holds every point within its reach of the first one, with
    // minutes of a day; a refused one holds nothing.
    KD_FUZZ_REQUIRE(loaded == (points.GetSize() == ids.length()));
    KD_FUZZ_REQUIRE(refusal.IsEmpty() || points.GetSize() == 0);
    for (INT_PTR i = 0; i < points.GetSize(); ++i) {
      KD_FUZZ_REQUIRE(points[i].m_nColumn >= 0 && points[i].m_nColumn <= 2 * kMaxGridCells);
      KD_FUZZ_REQUIRE(points[i].m_nRow >= 0 && points[i].m_nRow <= 2 * kMaxGridCells);
      KD_FUZZ_REQUIRE(points[i].m_nValue >= 0 && points[i].m_nValue <= kMaxPointMinutes);
    }
    if (refusal.IsEmpty()) ContourKeyedPoints(points, int(key), int(step));
    headless::EndCapture();
    acedSSFree(ss);
    // Every line drawn lies on a multiple of the step between the values.
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead) == Acad::eOk) {
      for (AcDbObjectId id : space->entityIds()) {
        CString layer;
        GetEntData(id, 8, layer);
        if (layer.CompareNoCase(KD_RZ_SML) != 0) continue;
        int level = 0;
        KD_FUZZ_REQUIRE(GetXdata(id, TAMBER_MAPLINE, int(key), 1070, level));
        KD_FUZZ_REQUIRE(level % step == 0 && lo <= level && level <= hi);
      }
      space->close();
    }
  }
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  return 0;
}
