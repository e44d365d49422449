#include "MovedBuildings.h"

#include "Refusal.h"

#include "ActVars.h"
#include "ShowAtEnd.h"
#include "AnalysisParams.h"
#include "AskAgain.h"
#include "EngineNames.h"
#include "LayerTools.h"
#include "LineAnalysisFrame.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "ParameterChecks.h"
#include "TypedSizes.h"
#include "acedads.h"
#include "acutads.h"
#include "razod60.h"
#include "Failure.h"

namespace {

const char* const kLabelLayer = "KD_RZ_MFX";

// Building outlines, and roofs taken as lines whatever the roof mode.
resbuf* MovedBuildingsFilter() {
  return acutBuildList(-4, "<OR",
                       -4, "<AND", RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", 8, engine_names::kBuildingLayer,
                       -4, "AND>",
                       -4, "<AND", RTDXF0, "LINE", 8, engine_names::kRoofLayer, -3, 1001,
                       engine_names::kRoofHeightApp, -4, "AND>",
                       -4, "OR>", RTNONE);
}

void EraseLabels(AcDbObjectIdArray& labels) {
  for (int i = 0; i < labels.length(); ++i) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, labels[i], AcDb::kForWrite) != Acad::eOk) continue;
    ent->erase();
    ent->close();
  }
  labels.removeAll();
}

void ToAds(const AcGePoint3d& p, ads_point out) {
  out[X] = p.x;
  out[Y] = p.y;
  out[Z] = p.z;
}

}  // namespace

void MoveAnalysisPoints(const AcGePoint3d& from, const AcGePoint3d& to, CAnalysisPointRecordArray& points) {
  // The move is taken in the plan.
  ads_point a, b;
  ToAds(AcGePoint3d(from.x, from.y, 0), a);
  ToAds(AcGePoint3d(to.x, to.y, 0), b);
  const double angle = acutAngle(a, b);
  const double distance = acutDistance(a, b);
  for (INT_PTR i = 0; i < points.GetSize(); ++i) {
    CAnalysisPointRecord& p = points[i];
    ads_point at, moved;
    ToAds(AcGePoint3d(p.m_pt.x, p.m_pt.y, 0), at);
    acutPolar(at, angle, distance, moved);
    p.m_pt.set(moved[X], moved[Y], 0.0);
    p.m_events.RemoveAll();
    p.m_nReserved2 = 0;
    p.m_nTotalLit = 0;
    p.m_nLongestLit = 0;
    p.m_nStartMin = 0;
    p.m_nEndMin = 0;
    p.m_nIndex1 = -1;
    p.m_nIndex2 = -1;
    p.m_nStep = 1;
  }
}

void TranslateSelection(const AcGePoint3d& from, const AcGePoint3d& to, const ads_name ss) {
  ads_matrix m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0 : 0.0;
  m[0][3] = to.x - from.x;
  m[1][3] = to.y - from.y;
  m[2][3] = 0.0;
  acedXformSS(ss, m);
}

void RunMovedBuildingsAnalysis() {
  // The layer and variables come back however the run ends (a pick, Esc).
  ActVars state;
  state.Quiet();
  if (confirmtamberstart() != RTNORM || checktamberpara() != RTNORM) return;
  // The labels of an earlier run are erased there.
  if (RefusedOnLockedLayer({kLabelLayer})) return;

  CAnalysisParams params;
  if (!GetAnalysisParams(params)) {
    TellFailure("\n 设置基础参数出错!");
    return;
  }
  if (!BuildSolarStepTable(params, g_pMainDlg->m_solarSteps)) {
    TellFailure("\n 设置太阳位置参数错误!");
    return;
  }

  resbuf* filter = MovedBuildingsFilter();
  ArxDbgSelSet obstructions, moved;
  obstructions.userSelect("\n回车退出 / 请选择遮挡建筑物及屋顶:\n", nullptr, filter);
  moved.userSelect("\n回车退出 / 请选择要移动的被遮挡建筑物及屋顶:\n", nullptr, filter);
  acutRelRb(filter);
  if (obstructions.lastStatus() != ArxDbgSelSet::kSelected || obstructions.isEmpty()) {
    TellRefusal("请选择有效的建筑物", {MB_OK});
    return;
  }
  if (moved.lastStatus() != ArxDbgSelSet::kSelected || moved.isEmpty()) {
    TellRefusal("请选择有效的移动建筑物", {MB_OK});
    return;
  }
  AcDbObjectIdArray movedIds, obstructionIds;
  moved.asArray(movedIds);
  for (int i = 0; i < movedIds.length(); ++i)
    if (!obstructions.member(movedIds[i])) obstructions.add(movedIds[i]);
  obstructions.asArray(obstructionIds);

  // Below their lower bounds the defaults are taken; above their upper
  // bounds the prompts ask again.
  double height = 0.0;
  if (GetRealBelowBound(TypedSize::kPlaneHeight, "\n请输入受影高度(米)<0>:", height) != RTNORM || height < 0) height = 0.0;
  double spacing = 1.0;
  if (GetRealBelowBound(TypedSize::kSpacing, "\n请输入采样点的距离(米)<1.0>:", spacing) != RTNORM || spacing < 0.5)
    spacing = 1.0;
  const double unitScale = params.m_dUnitScale;
  const double spacingUnits = spacing * unitScale;
  const double textHeight = spacingUnits * 0.5;

  CAnalysisPointRecordArray points;
  if (!MeasureCurvesToAnalysisPoints(movedIds, points, spacingUnits)) {
    TellRefusal("没有得到计算点，请检查图形单位的设置与当前图是否匹配!");
    ShowMainPanelAfterRun();
    return;
  }

  state.UseLayer(kLabelLayer);
  AcDbObjectIdArray labels;
  RunDynamicAnalysis(obstructionIds, points, height, textHeight, labels, params);

  ads_point basePick;
  if (acedGetPoint(nullptr, "请选择移动的基点:\n", basePick) != RTNORM) return;
  const AcGePoint3d base(basePick[X], basePick[Y], basePick[Z]);
  AcGePoint3d current = base;

  ads_name movedSet;
  moved.asAdsName(movedSet);
  for (;;) {
    int type = 0;
    resbuf input;
    input.restype = RTNONE;
    const int rc = acedGrRead(9, &type, &input);
    if (rc == RTCAN) {
      EraseLabels(labels);
      TranslateSelection(current, base, movedSet);
      ShowMainPanelAfterRun();
      return;
    }
    if (rc != RTNORM || (type != GR_DRAG && type != GR_PICK) ||
        (input.restype != RT3DPOINT && input.restype != RTPOINT)) {
      if (rc == RTNORM && type == GR_KEY) AskAgain();   // a typed answer is no point
      continue;
    }
    const AcGePoint3d at(input.resval.rpoint[X], input.resval.rpoint[Y], input.resval.rpoint[Z]);
    if (current.distanceTo(at) > unitScale * 0.001) {
      EraseLabels(labels);
      MoveAnalysisPoints(current, at, points);
      TranslateSelection(current, at, movedSet);
      RunDynamicAnalysis(obstructionIds, points, height, textHeight, labels, params);
      current = at;
    }
    if (type == GR_PICK) return;
  }
}
