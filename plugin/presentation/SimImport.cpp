// Opening the simulation window and filling its scene from the drawing.
#include <cmath>
#include <unordered_map>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "MainDialog.h"
#include "MlPt.h"
#include "ModuleResources.h"
#include "PanelEntries.h"
#include "ParameterChecks.h"
#include "RingTests.h"
#include "RoofFaces.h"
#include "SimulationCommands.h"
#include "ShowAtEnd.h"
#include "SimulationDlg.h"
#include "TamberNames.h"
#include "UnitsAndPaths.h"
#include "WindowGroup.h"
#include "acedads.h"
#include "acutads.h"
#include "razod60.h"

namespace {

// Buildings on KD_RZ_LK, roof faces and walls on KD_RZ_WD, window groups.
resbuf* SceneFilter() {
  // The three groups are joined by OR, and the -3/1001 pairs narrow the region and insert groups
  // to entities carrying that application's xdata. The chain belongs to the caller, which releases
  // it with acutRelRb once the selection is made.
  return acutBuildList(-4, "<OR", -4, "<AND", RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", 8, "KD_RZ_LK", -4, "AND>", -4,
                       "<AND", RTDXF0, "REGION", 8, "KD_RZ_WD", -3, 1001, "KD_RZ_WDDG", -4, "AND>", -4, "<AND",
                       RTDXF0, "INSERT", 8, (const char*)KD_RZ_WINGRP, -3, 1001, (const char*)KD_TAMBERWIN, -4,
                       "AND>", -4, "OR>", RTNONE);
}

const CVector3d kFaceColour(128, 223, 255);

// A window group as the view draws it; heights in drawing units.
bool MakeWindowGroup(const AcDbObjectId& id, double scale, CSimWindowGroup& out) {
  // When the xdata cannot be read, out is left untouched, so the caller must use it only on true.
  CWindowGroup g;
  if (!ReadWindowGroupXdata(id, g)) return false;
  out = CSimWindowGroup();
  out.m_id = id;
  out.m_nNumber = g.m_nNumber;
  out.m_insert.Set(g.m_ptInsert.x, g.m_ptInsert.y, 0);
  out.m_dAngle = g.m_dAngle;
  out.m_bVisible = true;
  out.m_dPaneOffset = 0.01;
  // Every storey starts from the group's common heights and sizes; the records in m_floors then
  // override single storeys. Elevations are read from pt only after the last override, so they
  // take in the changed heights.
  CMlPt pt(g.m_nNumber, g.m_ptInsert, g.m_nFloorCount, g.m_dFloorHeight, g.m_dSillHeight, g.m_dHeightDiff);
  std::vector<CSimWindowFloor> floors(pt.storeys.GetSize());
  for (CSimWindowFloor& f : floors) {
    f.m_dWidth = g.m_dWindowWidth;
    f.m_dHeight = g.m_dWindowHeight;
  }
  for (INT_PTR i = 0; i < g.m_floors.GetSize(); ++i) {
    const CWindowGroupFloor& o = g.m_floors[i];
    // Floor numbers count from 1, so floor 3 writes floors[2]. A record outside the storey count
    // is skipped, which keeps the index in range.
    if (o.m_nFloor < 1 || o.m_nFloor > (int)floors.size()) continue;
    pt.SetStoreyHeight(o.m_nFloor, o.m_dFloorHeight);
    pt.SetSillHeight(o.m_nFloor, o.m_dSillHeight);
    floors[o.m_nFloor - 1].m_dWidth = o.m_dWindowWidth;
    floors[o.m_nFloor - 1].m_dHeight = o.m_dWindowHeight;
  }
  // Scaling comes last because pt and the overrides hold unscaled values. Both sources then pass
  // through the factor exactly once.
  for (size_t k = 0; k < floors.size(); ++k) {
    floors[k].m_dElevation = pt.storeys[(INT_PTR)k].elevation * scale;
    floors[k].m_dWidth *= scale;
    floors[k].m_dHeight *= scale;
  }
  out.m_floors = floors;
  return true;
}

bool IsWallRegion(const AcDbObjectId& id) {
  KdMark mark;
  // Any result other than Read makes the region a roof face, which the import draws two-sided.
  return KdReadXdataItem(kWallMarkRecord, id, mark) == KdRecordRead::Read;
}

}  // namespace

int RunSimulationCommand() {
  PanelBackAtEnd back;
  if (confirmtamberstart() != RTNORM || checktamberpara() != RTNORM) return RTERROR;
  CAnalysisParams params;
  // Equal times are refused too. If the parameters cannot be read, the comparison is skipped and
  // the dialog opens.
  if (GetAnalysisParams(params) && params.m_nStartMinBj >= params.m_nEndMinBj) {
    AfxMessageBox("结束北京时(太阳时)必须大于开始北京时(太阳时)!", MB_OK | MB_ICONSTOP);
    ShowMainPanelWindow();
    return RTNORM;
  }
  OpenSimulationDlg();
  return RTNORM;
}

int ImportRenderModel() {
  CSimulationDlg* dlg = WindowOnCurrentDrawing(g_pSimulationDlg);
  if (dlg == nullptr) return RTERROR;
  // The dialog stays marked not ready while its scene is gathered and replaced; the flag returns
  // just before RebuildView.
  dlg->m_bReady = false;
  dlg->SetReadyText("正在导入模型.....");
  dlg->ShowProgress(true);
  const double scale = GetUnitScale();
  std::vector<CRenderMesh> meshes;
  std::vector<CSimWindowGroup> windows;
  AcGePoint3dArray extents;
  double top = 0;
  {
    resbuf* filter = SceneFilter();
    ArxDbgSelSet ss;
    ss.allSelect(filter);
    acutRelRb(filter);
    AcDbObjectIdArray ids;
    ss.asArray(ids);
    int n = ids.length();
    // Below 100 entities n / 100 is 0, and the minimum of 1 keeps the modulo below from dividing
    // by zero.
    int per = std::max(1, n / 100);
    for (int c = 1; c <= n; ++c) {
      const AcDbObjectId id = ids[c - 1];
      if (c % per == 0) dlg->SetProgress(c / per);
      if (id.isNull()) continue;
      CString type;
      GetEntData(id, 0, type);
      if (type == "INSERT") {
        CSimWindowGroup w;
        if (MakeWindowGroup(id, scale, w)) windows.push_back(w);
      } else if (type == "REGION") {
        AcGePoint3dArray pts;
        if (!GetRegionBoundary(id, pts)) continue;
        CRenderMesh m;
        bool wall = IsWallRegion(id);
        if (AddWallToMesh(pts, kFaceColour, m, wall)) {
          m.m_bTwoSided = !wall;
          m.m_nSource = id;
          meshes.push_back(m);
        }
        // The boundary counts towards the extents even when no mesh came of it.
        extents.append(pts);
      } else {
        AcGePoint3dArray pts;
        DivideEnt(id, pts, 15);
        double base = 0, height = 0;
        GetEntityBaseElevation(id, base);
        GetEntityHeight(id, height);
        base *= scale;
        height *= scale;
        // An outline whose top is at or below zero adds neither mesh nor extents: base -3 with
        // height 2 ends at -1 and is dropped, while base -1 with height 3 stays and reaches 2.
        if (base + height <= 0) continue;
        // Repeats the first point to close a circle's ring; the length test comes first because an
        // empty array has no first or last point.
        if (type == "CIRCLE" && pts.length() > 0 && !pts.last().isEqualTo(pts.first())) pts.append(pts.first());
        CRenderMesh m;
        CVector3d colour;
        GetEntityRGB(id, colour);
        if (AddOutlineToMesh(pts, base, height, colour, m)) {
          m.m_nSource = id;
          meshes.push_back(m);
        }
        top = std::max(top, base + height);
        extents.append(pts);
      }
    }
  }
  // The scene is moved so that the middle of its plan lies at the origin; z is kept. For x from
  // 100 to 300 and y from 50 to 150, half is 100 and the centre (200, 100), so x 100 becomes -100.
  // Window groups follow the shift but do not count in the extents.
  double lo[2] = {0, 0}, hi[2] = {0, 0};
  GetPointsExtents(extents, lo, hi);
  double dx = hi[0] - lo[0], dy = hi[1] - lo[1];
  double half = std::max(dx, dy) / 2;
  if (half <= 0) half = 1;  // a scene of fewer than two points
  double cx = lo[0] + dx / 2, cy = lo[1] + dy / 2;
  for (CRenderMesh& m : meshes)
    for (CVector3d& v : m.m_vertices) {
      v.x -= cx;
      v.y -= cy;
    }
  for (CSimWindowGroup& w : windows) {
    w.m_insert.x -= cx;
    w.m_insert.y -= cy;
  }
  dlg->SetReadyText("就绪");
  dlg->SetProgress(100);
  if (CSimGLView* view = dlg->m_pView) {
    view->m_meshes = meshes;
    view->m_windows = windows;
    view->m_dHalfExtent = view->m_dInitialHalfExtent = half;
    view->m_dSceneTop = top;
    // These bounds are already in shifted coordinates, so they are symmetric about the origin in x
    // and y.
    view->m_sceneMin.Set(-dx / 2, -dy / 2, 0);
    view->m_sceneMax.Set(dx / 2, dy / 2, top);
  }
  dlg->m_bReady = true;
  dlg->RebuildView();
  dlg->ShowProgress(false);
  return RTNORM;
}

int SelectRenderModel() {
  CSimulationDlg* dlg = WindowOnCurrentDrawing(g_pSimulationDlg);
  if (dlg == nullptr) return RTERROR;
  ResourceScope resources;
  dlg->ShowWindow(SW_HIDE);
  ShowWindowAtEnd<CSimulationDlg> shown(g_pSimulationDlg);
  resbuf* filter = SceneFilter();
  ArxDbgSelSet ss;
  ss.userSelect("\n回车退出 / 请选择建筑物,屋顶及窗户:", nullptr, filter);
  acutRelRb(filter);
  AcDbObjectIdArray ids;
  // A cancelled or empty selection leaves ids empty, and the view then keeps its present
  // visibility.
  if (ss.lastStatus() == ArxDbgSelSet::kSelected) ss.asArray(ids);
  if (ids.length() > 0 && dlg->m_pView != nullptr) {
    dlg->m_bReady = false;
    CSimGLView* view = dlg->m_pView;
    // Each picked id shows one mesh or window group, the first that has it.
    std::unordered_map<AcDbObjectId, int> left;
    for (const AcDbObjectId& id : ids) ++left[id];
    // Each hit uses up one count: an id picked once shows the first of two meshes sharing it and
    // hides the second.
    auto take = [&left](AcDbObjectId id) {
      auto it = left.find(id);
      if (it == left.end() || it->second == 0) return false;
      --it->second;
      return true;
    };
    // Every mesh gets a new flag, so one hidden by an earlier selection can return without another
    // import. Meshes draw on the counts before window groups do. A hidden mesh still casts its
    // shadow.
    for (CRenderMesh& m : view->m_meshes) m.m_bVisible = take(m.m_nSource);
    for (CSimWindowGroup& w : view->m_windows) w.m_bVisible = take(w.m_id);
    dlg->m_bReady = true;
    dlg->RebuildView();
  }
  return RTNORM;
}
