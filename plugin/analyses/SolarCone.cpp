/*
 * Draws the fan of sun rays for one point and colours each ray by whether an obstruction blocks
 * it. RunSolarCone builds the step table, asks for point, height and radius, then collects
 * buildings and roofs around the point into two record arrays. TestSolarConeRays turns these into
 * one flag per step, and the drawing loop reads steps and flags by the same index, so their order
 * must stay the same. The pieces drawn are gathered in one id list and grouped at the end.
 */
#include "SolarCone.h"

#include "ActVars.h"
#include <cmath>

#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "GeomHelpers.h"
#include "LayerTools.h"
#include "LineAnalysisFrame.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "ParameterChecks.h"
#include "TimeLabelCodecs.h"
#include "TypedSizes.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"
#include "razod60.h"
#include "Failure.h"
#include "CommandLine.h"

namespace {

const char* const kConeLayer = "KD_RZ_CONE";
const char* const kHiddenLayer = "KD_RZ_BLT";

int Colour(bool blocked) { return blocked ? 1 : 2; }

int Fail() {
  ShowMainPanelAfterRun();
  return RTERROR;
}

resbuf* ConeFilter(bool simplifiedRoofs) {
  // Two alternatives: plain curves on the building layer, or roof entities that carry the roof
  // height xdata. Roofs are LINE entities in simplified mode and REGION entities otherwise.
  return acutBuildList(-4, "<OR",
                       -4, "<AND", RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", 8, engine_names::kBuildingLayer,
                       -4, "AND>",
                       -4, "<AND", RTDXF0, simplifiedRoofs ? "LINE" : "REGION", 8,
                       engine_names::kRoofLayer, -3, 1001, engine_names::kRoofHeightApp, -4, "AND>",
                       -4, "OR>", RTNONE);
}

// The obstructions whose entities cross the square of half side r around p.
void ReadObstructions(const AcGePoint3d& p, double r, bool simplifiedRoofs, CBuildingRecordArray& buildings,
                      CRoofRecordArray& roofs) {
  resbuf* filter = ConeFilter(simplifiedRoofs);
  ArxDbgSelSet set;
  // The square's corners lie about 1.41 r from p, so this is only a coarse choice; the ray test
  // gets the radius again as its reach.
  set.crossingSelect(AcGePoint3d(p.x - r, p.y - r, 0), AcGePoint3d(p.x + r, p.y + r, 0), filter);
  // Released before the status check so that the early return does not leak the list.
  acutRelRb(filter);
  if (set.lastStatus() != ArxDbgSelSet::kSelected) return;
  AcDbObjectIdArray ids;
  set.asArray(ids);
  for (int i = 0; i < ids.length(); ++i) {
    CString layer;
    if (!GetEntData(ids[i], 8, layer)) continue;
    if (layer.CompareNoCase(engine_names::kBuildingLayer) == 0) {
      CBuildingRecord record;
      // An entity that cannot be read as a record is left out and so casts no shadow in the test.
      if (record.ReadFromEntity(ids[i])) buildings.Add(record);
    } else if (layer.CompareNoCase(engine_names::kRoofLayer) == 0) {
      CRoofRecord record;
      if (record.ReadFromEntity(ids[i])) roofs.Add(record);
    }
  }
}

bool AddConeEntity(AcDbEntity* ent, const CString& text, AcDbObjectIdArray& ids) {
  AcDbObjectId id;
  if (AddToDb(ent, id) != Acad::eOk) {
    // An entity that was not added still belongs to the caller, so it is deleted here.
    delete ent;
    return false;
  }
  CString why;
  // A failed text write is only reported: the entity is already in the drawing and still joins the
  // group.
  if (!KdWriteXdataItem(kConeTextRecord, id, std::string((const char*)text), &why))
    TellFailure(PrintedText("\n光线<%s>的文字\"%s\"未写入：%s", (LPCSTR)HandleText(id), (const char*)text, (const char*)why));
  ids.append(id);
  return true;
}

}  // namespace

CString SolarConeStepText(bool beijingTime, int minute, bool blocked) {
  CString text;
  text.Format(blocked ? "%s%d:%02d的光线;遮挡" : "%s%d:%02d的光线;日照", beijingTime ? "北京时" : "太阳时",
              minute / 60, minute % 60);
  return text;
}

void TestSolarConeRays(const AcGePoint3d& point, double reach, const CSolarStepArray& steps,
                       const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                       CUIntArray& blocked) {
  blocked.RemoveAll();
  // Indices of the last blockers, -1 for none. Neighbouring steps often meet the same obstruction,
  // so asking it first can save a full search.
  int lastBuilding = -1, lastRoof = -1;
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
    if (steps[s].BelowHorizon()) {  // no sunlight at all: the ray is blocked
      blocked.Add(1);
      continue;
    }
    const double azimuth = steps[s].m_dShadowAzimuth, cot = steps[s].m_dCotAltitude;
    auto buildingHits = [&](INT_PTR i) {
      return buildings[i].IsPointShadedWithinReach(point, point.z, azimuth, cot, reach);
    };
    auto roofHits = [&](INT_PTR i) {
      return roofs[i].IsPointShadedWithinReach(point, point.z, azimuth, cot, reach);
    };
    bool hit = (lastBuilding >= 0 && buildingHits(lastBuilding)) || (lastRoof >= 0 && roofHits(lastRoof));
    if (!hit) {
      int found = -1;
      // The remembered building has just been tested and missed, so it is skipped. If no other
      // building hits, the memory falls back to -1.
      for (INT_PTR i = 0; i < buildings.GetSize() && found < 0; ++i)
        if (i != lastBuilding && buildingHits(i)) found = (int)i;
      lastBuilding = found;
      hit = found >= 0;
    }
    // Roofs are searched only when no building blocks the ray; a building hit leaves the
    // remembered roof as it was.
    if (!hit) {
      int found = -1;
      for (INT_PTR i = 0; i < roofs.GetSize() && found < 0; ++i)
        if (i != lastRoof && roofHits(i)) found = (int)i;
      lastRoof = found;
      hit = found >= 0;
    }
    blocked.Add(hit ? 1 : 0);
  }
}

AcGePoint3d SolarConeRayEnd(const AcGePoint3d& apex, double r, const CSolarStep& step) {
  const double a = NormalizeAngle(step.m_dShadowAzimuth + M_PI);
  // With r = 50 and a cotangent of 2, the end lies 25 above the apex.
  return AcGePoint3d(apex.x + r * std::cos(a), apex.y + r * std::sin(a), apex.z + r / step.m_dCotAltitude);
}

int RunSolarCone() {
  PanelBackAtEnd back;
  if (confirmtamberstart() != RTNORM || checktamberpara() != RTNORM) return RTERROR;
  if (RefusedOnLockedLayer({kConeLayer})) return RTERROR;

  CAnalysisParams params;
  if (!GetAnalysisParams(params)) {
    TellFailure("\n 设置基础参数出错!");
    return Fail();
  }
  CSolarStepArray steps;
  if (!BuildSolarStepTable(params, steps)) {
    TellFailure("\n 得不到太阳位置参数!");
    return Fail();
  }

  const double u = GetUnitScale();
  ads_point pick;
  if (acedGetPoint(nullptr, "\n日照圆锥面绘制点:", pick) != RTNORM) return Fail();
  double pointHeight = 0.0;
  int rc = GetTypedReal(TypedSize::kLevel, "\n输入点高(m)<0>:", pointHeight);
  // Empty input takes the offered default of 0; any other result except RTNORM ends the command.
  if (rc == RTNONE)
    pointHeight = 0.0;
  else if (rc != RTNORM)
    return Fail();
  double r = 0.0;
  if (GetTypedDist(TypedSize::kRadius, pick, "\n指定圆锥面半径:", u, r) != RTNORM) return Fail();

  ActVars vars;
  vars.Quiet();
  // The flag true switches the layer off, false switches it on: the layer is off during selection
  // and drawing, and on afterwards whatever its state before.
  SetLayerOnOff(kHiddenLayer, true);
  // The height is typed in metres and scaled to drawing units here; the radius is used as
  // GetTypedDist returns it.
  const AcGePoint3d apex(pick[X], pick[Y], pointHeight * u);
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  ReadObstructions(apex, r, params.m_bSimplifiedRoofs, buildings, roofs);

  CUIntArray blocked;
  TestSolarConeRays(apex, r, steps, buildings, roofs, blocked);

  AddNewLayer(kConeLayer);
  const INT_PTR n = steps.GetSize();
  if (n > 0 && blocked.GetSize() == n) {
    const bool beijing = g_pMainDlg == nullptr || g_pMainDlg->m_bBeijingTime != 0;
    AcDbObjectIdArray ids;
    AcGePoint3d previous = SolarConeRayEnd(apex, r, steps[0]);
    // n steps give n - 1 faces and one line: three steps at 8:00, 8:30 and 9:00 give faces for the
    // first two and a line for 9:00.
    for (INT_PTR i = 1; i < n; ++i) {
      const AcGePoint3d end = SolarConeRayEnd(apex, r, steps[i]);
      // The face between rays i - 1 and i takes colour and text from its earlier ray.
      const bool hit = blocked[i - 1] != 0;
      // Repeating the end point makes the face a triangle. The edge back to the apex is hidden
      // because the next face or the closing line draws it.
      AcDbFace* face = new AcDbFace(apex, previous, end, end, true, true, false, false);
      face->setDatabaseDefaults();
      face->setColorIndex(Colour(hit));
      TransformToWcs(face);
      // Adding 0.5 before the cast rounds to the nearest minute, so 569.9999 reads 9:30 and not
      // 9:29.
      AddConeEntity(face, SolarConeStepText(beijing, (int)(steps[i - 1].m_dMinute + 0.5), hit), ids);
      previous = end;
    }
    const bool hit = blocked[n - 1] != 0;
    // After the loop previous holds the end of the last ray, also when there is just one step and
    // no face was drawn.
    AcDbLine* line = new AcDbLine(apex, previous);
    line->setDatabaseDefaults();
    line->setColorIndex(Colour(hit));
    AddConeEntity(line, SolarConeStepText(beijing, (int)(steps[n - 1].m_dMinute + 0.5), hit), ids);
    AcDbObjectId group;
    GroupEntities(ids, group);
  }

  SetLayerOnOff(kHiddenLayer, false);
  ShowMainPanelAfterRun();
  return RTNORM;
}
