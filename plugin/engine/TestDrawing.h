// Small drawing builders for the engine's tests (header only), and a sun of
// fixed motion.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "AnalysisParams.h"
#include "EngineNames.h"
#include "acdb.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbregion.h"
#include "razod60.h"

namespace engine_test {

// The TEXT, LINE and 3DFACE entities of a layer in drawing order, opened for
// read until Close.
struct LayerEntities {
  std::vector<AcDbText*> texts;
  std::vector<AcDbLine*> lines;
  std::vector<AcDbFace*> faces;
  explicit LayerEntities(const char* layer) {
    AcDbObjectIdArray ids;
    GetObjIdArrOnLayer(layer, ids);
    for (int i = 0; i < ids.length(); ++i) {
      AcDbEntity* e = nullptr;
      if (acdbOpenAcDbEntity(e, ids[i], AcDb::kForRead) != Acad::eOk) continue;
      if (AcDbText* t = AcDbText::cast(e))
        texts.push_back(t);
      else if (AcDbLine* l = AcDbLine::cast(e))
        lines.push_back(l);
      else if (AcDbFace* f = AcDbFace::cast(e))
        faces.push_back(f);
      else
        e->close();
    }
  }
  void Close() {
    for (auto* t : texts) t->close();
    for (auto* l : lines) l->close();
    for (auto* f : faces) f->close();
  }
};

inline AcDbObjectId AddEntity(AcDbEntity* ent, const char* layer) {
  AddNewLayer(layer);
  ent->setLayer(layer);
  AcDbObjectId id;
  if (AddToDb(ent, id) != Acad::eOk) delete ent;
  return id;
}

inline AcDbObjectId AddPline(const std::vector<AcGePoint2d>& pts, bool closed, double elevation,
                             double thickness, const char* layer = engine_names::kBuildingLayer) {
  AcDbPolyline* pl = new AcDbPolyline;
  for (size_t i = 0; i < pts.size(); ++i) pl->addVertexAt((unsigned)i, pts[i]);
  pl->setClosed(closed);
  pl->setElevation(elevation);
  pl->setThickness(thickness);
  return AddEntity(pl, layer);
}

// An axis-parallel box outline, counter-clockwise.
inline AcDbObjectId AddBox(double x0, double y0, double x1, double y1, double base, double height,
                           const char* layer = engine_names::kBuildingLayer) {
  return AddPline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true, base, height, layer);
}

inline AcDbObjectId AddLine(const AcGePoint3d& a, const AcGePoint3d& b, double thickness,
                            const char* layer) {
  AcDbLine* line = new AcDbLine(a, b);
  line->setThickness(thickness);
  return AddEntity(line, layer);
}

// A planar face through the points (a closed chain of lines).
inline AcDbObjectId AddRegion(const std::vector<AcGePoint3d>& pts, const char* layer) {
  AcDbVoidPtrArray curves, regions;
  for (size_t i = 0; i < pts.size(); ++i)
    curves.append(new AcDbLine(pts[i], pts[(i + 1) % pts.size()]));
  Acad::ErrorStatus es = AcDbRegion::createFromCurves(curves, regions);
  for (int i = 0; i < curves.length(); ++i) delete static_cast<AcDbLine*>(curves[i]);
  if (es != Acad::eOk || regions.length() == 0) return AcDbObjectId();
  for (int i = 1; i < regions.length(); ++i) delete static_cast<AcDbRegion*>(regions[i]);
  return AddEntity(static_cast<AcDbRegion*>(regions[0]), layer);
}

inline void MarkDrawingUnits(const AcDbObjectId& id) {
  SetXdata(id, engine_names::kUnitMarkApp, engine_names::kTextKey, 1000, "5.5");
}

inline void SetRoofHeight(const AcDbObjectId& id, const AcGePoint3d& p) {
  SetXdata(id, engine_names::kRoofHeightApp, engine_names::kRoofHeightKey, 1010, p);
}

// Noon at 12:15 Beijing time; the sun moves 15 degrees an hour; the altitude
// is the same all day (45 degrees unless set).
class FakeSun : public ISolarGeometry {
 public:
  double altitude = M_PI / 4;
  double SolarToBeijing(double t) override { return t + 0.25; }
  void GetAltitudeAzimuth(int h, int m, int s, double& alt, double& az) override {
    double t = h + m / 60.0 + s / 3600.0;
    alt = altitude;
    az = std::fabs(t - 12.25) * 15.0 * M_PI / 180.0;
  }
};

// The sun at 40 degrees north on the winter solstice (declination -23.44),
// true solar time equal to the clock.
class WinterSun : public ISolarGeometry {
 public:
  double SolarToBeijing(double t) override { return t; }
  void GetAltitudeAzimuth(int h, int m, int s, double& alt, double& az) override {
    const double phi = 40 * M_PI / 180, delta = -23.44 * M_PI / 180;
    double t = h + m / 60.0 + s / 3600.0;
    double H = (t - 12) * 15 * M_PI / 180;
    double sinAlt = std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(H);
    alt = std::asin(sinAlt);
    double c = (sinAlt * std::sin(phi) - std::sin(delta)) / (std::cos(alt) * std::cos(phi));
    az = std::acos(std::max(-1.0, std::min(1.0, c)));
  }
};

}  // namespace engine_test
