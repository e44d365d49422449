#include "ShadowIsochrones.h"

#include <algorithm>
#include <cmath>

#include "AssayLog.h"
#include "BuildingRecord.h"
#include "DictStorage.h"
#include "DurationRegions.h"
#include "EngineNames.h"
#include "MainDialog.h"
#include "ModuleResources.h"
#include "PanelHooks.h"
#include "SettingsFiles.h"
#include "ShadowAnalysis.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"
#include "razod60.h"
#include "rxmfcapi.h"

namespace {

const char* const kIsoLayer = "KD_RZ_SML";
const char* const kIsoApp = "TAMBER_MAPLINE";

const char* const kUnitWarning =
    "警告：\n\n程序分析认为您的图中单位可能为毫米(mm)，然而您在参数设置中指定的单位为米(m).\n\n"
    "这可能会引起严重的问题!"
    "\n\n如果您确认图中单位为米(m)，请选择“是(Y)”按钮.\n\n"
    "如果图中单位为毫米(mm)，请选择“否(N)”按钮.\n\n退出程序，选择“取消”按钮.";

void ShowPanel() {
  if (g_pMainDlg == nullptr || g_pMainDlg->GetSafeHwnd() == NULL) return;
  ResourceScope resources;
  g_pMainDlg->ShowWindow(SW_SHOW);
}

resbuf* ObstructionFilter(bool simplifiedRoofs) {
  return acutBuildList(-4, "<OR",
                       -4, "<AND", RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", 8,
                       engine_names::kBuildingLayer, -4, "AND>",
                       -4, "<AND", RTDXF0, simplifiedRoofs ? "LINE" : "REGION", 8,
                       engine_names::kRoofLayer, -3, 1001, engine_names::kRoofHeightApp, -4,
                       "AND>",
                       -4, "OR>", RTNONE);
}

// Drawing coordinates of an internal point.
struct Placement {
  AcGePoint3d centre{0, 0, 0};
  bool metres = true;
  AcGePoint3d Out(AcGePoint3d p) const {
    OffsetPoint(-centre.x, -centre.y, p);
    if (metres) ScalePointToMetres(&p);
    return p;
  }
};

int HourColour(const CUIntArray& colours, int minutes) {
  if (colours.GetSize() == 0) return 7;
  int hour = std::min<int>(minutes / 60, int(colours.GetSize()) - 1);
  return int(colours[std::max(0, hour)]);
}

void Tag(const AcDbObjectId& id, int colour, int selector, int minutes) {
  SetLayer(id, kIsoLayer);
  SetEntData(id, 62, colour);
  SetXdata(id, kIsoApp, selector, 1070, minutes);
}

void GroupIds(const AcDbObjectIdArray& ids) {
  ads_name ss;
  if (!ObjIdArr2Ss(ids, ss)) return;
  acedCommand(RTSTR, "_.Group", RTSTR, "C", RTSTR, "*", RTSTR, "", RTPICKS, ss, RTSTR, "",
              RTNONE);
  acedSSFree(ss);
}

// Every ring of the region as a tagged polyline; a group when more than one.
void DrawRegionRings(AcDbRegion* region, const Placement& at, int colour, int selector,
                     int minutes) {
  if (region == nullptr) return;
  CRingList rings;
  GetBrepLoopRings(region, rings);
  AcDbObjectIdArray ids;
  for (int r = 0; r < rings.length(); ++r) {
    AcGePoint3dArray ring;
    for (int i = 0; i < rings[r].length(); ++i) ring.append(at.Out(rings[r][i]));
    AcDbObjectId id;
    if (!CreatePline(ring, id, 0, 0.0)) continue;
    Tag(id, colour, selector, minutes);
    ids.append(id);
  }
  if (ids.length() > 1) GroupIds(ids);
}

bool IsLine(const AcDbObjectId& id) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk || ent == nullptr) return false;
  bool line = ent->isKindOf(AcDbLine::desc());
  ent->close();
  return line;
}

// One middle isochrone: the lines drawn, joined into polylines with the
// host's polyline edit, tagged and grouped.
void DrawLevelLines(const CLineList& lines, const Placement& at, int colour, int selector,
                    int minutes) {
  AcDbObjectId last;
  GetLastEnt(last);
  AcDbObjectIdArray pending;
  for (int i = 0; i < lines.length(); ++i) {
    if (lines[i] == nullptr) continue;
    AcDbLine* line = new AcDbLine(at.Out(lines[i]->startPoint()), at.Out(lines[i]->endPoint()));
    line->setDatabaseDefaults();
    AcDbObjectId id;
    if (AddToDb(line, id) != Acad::eOk) {
      delete line;
      continue;
    }
    SetLayer(id, kIsoLayer);
    SetEntData(id, 62, colour);
    pending.append(id);
  }
  AcDbObjectIdArray joined;
  while (pending.length() > 0) {
    ads_name ss, first;
    if (!ObjIdArr2Ss(pending, ss)) break;
    if (acdbGetAdsName(first, pending[0]) == Acad::eOk)
      acedCommand(RTSTR, "_.pedit", RTENAME, first, RTSTR, "Y", RTSTR, "J", RTPICKS, ss, RTSTR,
                  "", RTSTR, "", RTNONE);
    acedSSFree(ss);
    const int before = pending.length();
    pending.removeAll();
    AcDbObjectIdArray created;
    GetSsFromLastEnt(last, created);
    for (int i = 0; i < created.length(); ++i) {
      if (IsLine(created[i])) {
        pending.append(created[i]);
      } else if (!joined.contains(created[i])) {
        SetXdata(created[i], kIsoApp, selector, 1070, minutes);
        joined.append(created[i]);
      }
    }
    if (pending.length() >= before) break;  // the edit joined nothing
  }
  if (joined.length() > 0) GroupIds(joined);
}

struct RunState {
  CString layer;
  bool layerSaved = false;
  void RestoreLayer() {
    if (layerSaved) SetSysVar("clayer", (LPCSTR)layer);
  }
};

}  // namespace

int ClampLevelStep(int minutes) { return std::min(60, std::max(10, minutes)); }

bool AdjustIsochronePeriod(CAnalysisParams& params, int levelStep, int& span) {
  const int L = levelStep;
  if (params.m_nStep > 30) {
    ::MessageBox(NULL, "请输入 < 30 分钟的时间间隔!", "注意", MB_OK);
    return false;
  }
  if (params.m_nStep < 5) {
    if (::MessageBox(NULL, " < 5 分钟的时间间隔,处理时间较长,是否继续!", "注意", MB_YESNO) != IDYES)
      return false;
    if (params.m_nStep < 3) params.m_nStep = 3;
  }
  if (L < params.m_nStep)
    params.m_nStep = L;
  else
    while (L % params.m_nStep != 0) ++params.m_nStep;
  if (params.m_nEndMinBj - params.m_nStartMinBj < L) {
    AfxMessageBox("\n有效日照时段太小，无法绘制日照等时线!");
    return false;
  }
  if (params.m_bBeijingTime) {
    while ((params.m_nEndMinBj - params.m_nStartMinBj) % L != 0) --params.m_nEndMinBj;
  } else {
    while ((params.m_nEndMinSolar - params.m_nStartMinSolar) % L != 0) --params.m_nEndMinSolar;
  }
  span = params.m_nEndMinBj - params.m_nStartMinBj;
  return true;
}

void RunShadowIsochronesAll() {
  // 1. Level step.
  CString prompt;
  prompt.Format("\n等时线阶差(10 ~ 60)(分钟)<%d>:", 60);
  acedInitGet(6, nullptr);
  int L = 60;
  int rc = acedGetInt(prompt, &L);
  if (rc == RTCAN) return ShowPanel();
  if (rc == RTNONE) L = 60;
  else if (rc != RTNORM) return ShowPanel();
  L = ClampLevelStep(L);

  // 2-4. Parameters, period and steps.
  CAnalysisParams params;
  if (!GetAnalysisParams(params)) {
    AfxMessageBox("\n 设置基础参数出错!");
    return ShowPanel();
  }
  Placement at;
  at.metres = !(params.m_dUnitScale > 999);
  int span = 0;
  if (!AdjustIsochronePeriod(params, L, span)) return ShowPanel();
  CSolarStepArray steps;
  if (!BuildSolarStepTable(params, steps)) {
    AfxMessageBox("\n 设置太阳位置参数错误!");
    return ShowPanel();
  }
  CUIntArray colours;
  LoadHourColours(colours);

  // 6. Selection.
  AcDbObjectIdArray selected;
  {
    resbuf* filter = ObstructionFilter(params.m_bSimplifiedRoofs);
    ArxDbgSelSet set;
    ArxDbgSelSet::SelSetStatus status =
        set.userSelect("\n回车退出 / 请选择建筑物及屋顶:", nullptr, filter);
    acutRelRb(filter);
    if (status == ArxDbgSelSet::kSelected) set.asArray(selected);
  }
  if (selected.isEmpty()) {
    acutPrintf("\n没有选择建筑物!");
    return ShowPanel();
  }

  // 7. Receiving plane.
  CString heightPrompt;
  heightPrompt.Format("\n受影面高度(米)<%.2f>:", g_dLastPlaneHeight);
  double plane = g_dLastPlaneHeight;
  rc = acedGetReal(heightPrompt, &plane);
  g_dLastPlaneHeight = plane;
  if (rc != RTNORM && rc != RTNONE) return ShowPanel();
  params.m_dPlaneHeight = plane;

  // 8-9. Start and log entry.
  TIME_0();
  acutPrintf("\n开始分析，请稍候......\n");
  const int selector = (g_pMainDlg != nullptr && g_pMainDlg->m_nStatMode == 0) ? 10702 : 10701;
  AcDbHandleArray handles, related;
  IdArrToHandleArr(handles, selected);
  ClearPairArr(related);
  if (g_pMainDlg != nullptr)
    LogFullIsochrone(handles, related, GetAssayKindName(1, ASSAY_FULL_ISO), g_pMainDlg, plane, L);

  // 10. Obstructions.
  AcDbObjectIdArray buildingIds, roofIds;
  SplitRoofEntities(selected, buildingIds, roofIds);
  CShadowBuildingList buildings;
  for (int i = 0; i < buildingIds.length(); ++i) {
    CShadowBuilding b;
    if (!b.LoadFromEntity(buildingIds[i])) continue;
    bool ok = at.metres ? b.LoadFromEntityMm(buildingIds[i]) : b.LoadFromEntity(buildingIds[i]);
    if (ok) buildings.append(b);
  }
  CRoofEdgeList scratch, roofs;
  ComputeEdgeFacings(buildingIds, scratch, int(params.m_dUnitScale), buildings);
  if (at.metres)
    ExtractIrregularRoofsMm(roofIds, roofs);
  else
    ExtractIrregularRoofs(roofIds, roofs);
  if (buildings.isEmpty() && roofs.isEmpty()) {
    AfxMessageBox("\n提取建筑物参数错误，程序结束!");
    return ShowPanel();
  }

  // 11. Unit check over every obstruction point.
  AcGePoint3dArray all;
  for (int i = 0; i < roofs.length(); ++i) {
    if (roofs[i].m_bSloped) {
      all.append(roofs[i].m_points);
    } else {
      all.append(roofs[i].m_start);
      all.append(roofs[i].m_end);
    }
  }
  for (int i = 0; i < buildings.length(); ++i) all.append(buildings[i].m_boxRing);
  AcGePoint3d lo(0, 0, 0), hi(0, 0, 0);
  GetPointListBounds(lo, hi, all);
  at.centre = AcGePoint3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0);
  if (params.m_dUnitScale < 999) params.m_dUnitScale = 1000;
  if ((hi.x - lo.x > 1e7 || hi.y - lo.y > 1e7) && at.metres) {
    int answer = AfxMessageBox(kUnitWarning, MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_TASKMODAL);
    if (answer == IDNO) {
      at.metres = false;
      ScalePointToMetres(&at.centre);
      for (int i = 0; i < buildings.length(); ++i) {
        for (int k = 0; k < buildings[i].m_outline.length(); ++k)
          ScalePointToMetres(&buildings[i].m_outline[k]);
        for (int k = 0; k < buildings[i].m_boxRing.length(); ++k)
          ScalePointToMetres(&buildings[i].m_boxRing[k]);
      }
      for (int i = 0; i < roofs.length(); ++i) {
        ScalePointToMetres(&roofs[i].m_start);
        ScalePointToMetres(&roofs[i].m_end);
        for (int k = 0; k < roofs[i].m_points.length(); ++k)
          ScalePointToMetres(&roofs[i].m_points[k]);
      }
    } else if (answer != IDYES) {
      return ShowPanel();
    }
  }

  // 12. Around the centre.
  for (int i = 0; i < roofs.length(); ++i) roofs[i].Translate(at.centre.x, at.centre.y);
  for (int i = 0; i < buildings.length(); ++i) buildings[i].Translate(at.centre.x, at.centre.y);

  // 13. Layer.
  RunState state;
  state.layerSaved = GetSysVar("clayer", state.layer);
  if (!CKDLayer::MakeLayer(kIsoLayer, 7, "continuous", -3.0)) {
    AfxMessageBox("\n创建图层错误!");
    return ShowPanel();
  }

  // 14-15. Step shadows.
  CStepShadows shadows;
  if (!BuildStepShadows(params, steps, buildings, roofs, GetUnitScale() * 1e-7, shadows)) {
    CPhaseProgress::Close();
    ShowPanel();
    return state.RestoreLayer();
  }
  if (shadows.m_regions.isEmpty()) {
    CPhaseProgress::Close();
    AfxMessageBox("影子的数量为0,程序无法继续!");
    return state.RestoreLayer();
  }

  // 16. The 0-minute isochrone, its own undo step.
  {
    CString vars = SaveVar();
    KdUndoInit();
    KdUndoBegin();
    AcDbRegion* zero = ZeroMinuteRegion(shadows);
    DrawRegionRings(zero, at, HourColour(colours, 0), selector, 0);
    delete zero;
    KdUndoEnd();
    RestoreVar(vars);
  }

  // 17. Micro-regions and durations.
  CDurationRegions durations(params, steps, selector, L, span);
  DurationStatus status = durations.Compute(shadows);
  if (status != kDurationsDone) {
    CPhaseProgress::Close();
    if (status == kDurationsNoEdges)
      AfxMessageBox("\n数据不足，无法生成日照等时线，程序退出!");
    else if (status == kDurationsUnformable)
      acutPrintf("\n出现不能构成的微区！\n");
    ShowPanel();
    return state.RestoreLayer();
  }

  // 18. Drawing.
  acutPrintf("\n绘制...\n");
  CString vars = SaveVar();
  KdUndoInit();
  KdUndoBegin();
  const int last = durations.LastLevel();
  durations.StartLevelLines();
  for (int j = 1; j < last; ++j) {
    durations.NextLevelLines(j);
    const int v = j * L;
    DrawLevelLines(durations.CurrentLines(), at, HourColour(colours, v), selector, v);
  }
  const int V = last * L;
  AcDbRegion* whole = WholePeriodRegion(shadows);
  DrawRegionRings(whole, at, HourColour(colours, V), selector, V);
  delete whole;

  // 19. End.
  CPhaseProgress::Close();
  KdUndoEnd();
  RestoreVar(vars);
  TIME_1(true);
  ShowPanel();
  state.RestoreLayer();
}

namespace {
int ShadowIsochronesAllBody() {
  RunShadowIsochronesAll();
  return RTNORM;
}
}  // namespace

void RegisterShadowIsochrones() { SetPanelBody(kBodyIsochronesAll, ShadowIsochronesAllBody); }
