#include "WindowBySample.h"

#include <optional>

#include "AskAgain.h"
#include "Refusal.h"

#include <cmath>

#include "EngineNames.h"
#include "GeomHelpers.h"
#include "LayWindowDlg.h"
#include "MainDialog.h"
#include "SegmentRoutines.h"
#include "ShadowBuilding.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "WindowDefine.h"
#include "WindowGroup.h"
#include "BuildingDefinition.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "ShowAtEnd.h"
#include "ActVars.h"
#include "razod60.h"

namespace {

constexpr double kTwoPi = 2 * M_PI;

double ReduceBelowTwoPi(double a) {
  while (a >= kTwoPi) a -= kTwoPi;
  return a;
}

// An object that gives no window on the building: refused, left highlighted.
void Unusable(const AcDbObjectId& id) {
  HighLight(id);
  TellRefusal("\n加亮实体不可处理!");
}

// The facing at F on a wall of direction d: away from the inside of the
// outline, else as the user points it. False when the user gives no point.
bool FindFacing(const CShadowBuilding& building, const AcGePoint3d& f, double d, double u,
                double& facing) {
  const double g = d + M_PI / 2;
  if (building.ContainsPoint(Polar(f, g, 0.001 * u), false)) {
    facing = g + M_PI;
  } else if (building.ContainsPoint(Polar(f, g + M_PI, 0.001 * u), false)) {
    facing = g;
  } else {
    ads_point base = {f.x, f.y, f.z}, picked;
    acedInitGet(0, nullptr);
    if (acedGetPoint(base, "\n点示窗户朝向:", picked) != RTNORM) return false;
    AcGePoint3d foot;
    FootOfPerpendicular(AcGePoint3d(picked[X], picked[Y], picked[Z]), f, Polar(f, g, 1.0), &foot);
    facing = std::atan2(foot.y - f.y, foot.x - f.x);
    if (facing < 0) facing += kTwoPi;
  }
  facing = ReduceBelowTwoPi(facing);
  return true;
}

bool IsUsable(const AcDbObjectId& id) {
  if (id.isNull()) return false;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return false;
  bool erased = ent->isErased();
  ent->close();
  return !erased;
}

}  // namespace

void DefineWindowsBySample() {
  if (g_pMainDlg == nullptr || g_pLayWindowDlg == nullptr) return;
  const double u = GetUnitScale();
  CString spec;
  double factor = 1;
  GetWindowBlockSpec(spec, factor);
  int number = GetMaxWindowNumber();

  // The pick settings, back once the picks are done (or however the run ends).
  std::optional<ActVars> picking;
  picking.emplace();
  picking->Keep({"PICKBOX"});
  picking->Set("APERTURE", GetSysVar("PICKBOX"));
  auto restorePicks = [&] { picking.reset(); };
  CKDEntsel pick;
  if (PickAskingAgain(pick, "\n回车结束 / 选择窗户所在的建筑物:", "LINE,ARC,CIRCLE,*PolyLine",
                      engine_names::kBuildingLayer) != 1) {
    restorePicks();
    return;
  }
  const AcDbObjectId building = pick.m_id;
  HighLight(building);
  CShadowBuilding outline;
  // An outline the reader refuses (named by it: a level or plan coordinate
  // beyond what the runs hold) gets no windows.
  if (!outline.LoadFromEntity(building)) {
    restorePicks();
    UnHighLight(building);
    return;
  }

  // The sample: the pick settings are restored on every way on.
  CKDEntsel sample;
  sample.SetPrompt("\n空选退出 / 请选择要定义的窗户中的一个作为样本:");
  int rc = PickAskingAgain(sample, true);
  restorePicks();
  if (rc != 1) {
    UnHighLight(building);
    return;
  }
  HighLight(sample.m_id);
  CString type, layer;
  GetEntData(sample.m_id, 0, type);
  GetEntData(sample.m_id, 8, layer);
  type.Trim();
  layer.Trim();
  resbuf* filter = acutBuildList(RTDXF0, (const char*)type, 8, (const char*)layer, RTNONE);
  AcDbObjectIdArray objects;
  {
    ArxDbgSelSet ss;
    ss.userSelect(filter);
    ss.asArray(objects);
  }
  acutRelRb(filter);
  if (objects.isEmpty()) {
    TellRefusal("没有选择任何实体!", {});
    UnHighLight(building);
    UnHighLight(sample.m_id);
    return;
  }
  UnHighLight(building);
  if (g_pLayWindowDlg == nullptr) return;

  CLayWindow* dlg = g_pLayWindowDlg;
  // A value refused (told once, naming the field) makes nothing.
  if (!dlg->Commit() || !dlg->CheckFloorValues()) {
    UnHighLight(sample.m_id);
    return;
  }
  CWindowGroup group;
  group.m_strAppName = "KD_TAMBERWIN";
  group.m_nNumber = number + 1;
  group.m_nFloorCount = dlg->m_nFloorCount;
  group.m_dFloorHeight = dlg->m_dFloorHeight;
  group.m_dHeightDiff = dlg->m_dHeightDiff;
  group.m_dSillHeight = dlg->m_dSillHeight;
  group.m_dWindowWidth = dlg->m_dWindowWidth;
  group.m_dWindowHeight = dlg->m_dWindowHeight;
  EnsureWindowGroupLayer();
  dlg->m_bRunning = 1;
  const AtEnd notRunning([] {
    if (g_pLayWindowDlg != nullptr) g_pLayWindowDlg->m_bRunning = 0;
  });
  KdUndoInit();
  KdUndoBegin();
  ActVars vars;
  vars.KeepSettings();

  for (int i = 0; i < objects.length(); ++i) {
    const AcDbObjectId id = objects[i];
    if (!IsUsable(id)) continue;
    AcGePoint3d ref, f;
    double d = 0;
    if (!GetEntityAnchorPoint(ref, id) || !GetEntDirectionAtPoint(building, ref, f, d)) {
      Unusable(id);
      continue;
    }
    double facing = 0;
    if (!FindFacing(outline, f, d, u, facing)) continue;
    const double label = UprightLabelAngle(d);
    AcDbObjectId block;
    if (!InsertWindowBlock(spec, f, group.m_dWindowWidth, d, block)) continue;
    group.m_idBlock = block;
    group.m_ptInsert = f;
    group.m_dAngle = facing;
    // A refused record would be refused for the next objects as well.
    if (!WriteNewWindowGroup(group)) break;
    CString text;
    text.Format("C%d", group.m_nNumber);
    AcDbObjectId labelId;
    MakeCenteredTextOnLayer(Polar(f, facing, 1.9 * u), text, 1.8 * u, label, 7, &labelId);
    SetLayer(labelId, building_def::kWindowGroupLayer);
    ++group.m_nNumber;
  }

  KdUndoEnd();
}
