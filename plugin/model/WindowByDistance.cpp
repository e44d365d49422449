/*
 * Asks for a wall, then lays windows on it one typed distance at a time. DeployWindowsByDistance
 * fills a WallRun with the wall's ends, angles and starting reference, and Loop and LayAt pass it
 * along, with AskWidth joining in when the width is typed too. Dialog values are taken afresh
 * after prompts, because the user can change them while a prompt waits. The references array stays
 * one longer than the windows laid, so a step back can drop its last entry.
 */
#include "WindowByDistance.h"

#include <cmath>

#include "AskAgain.h"
#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "GeomHelpers.h"
#include "LayWindowDlg.h"
#include "MainDialog.h"
#include "StoreyLimits.h"
#include "RoofFaces.h"
#include "RoofPicks.h"
#include "UnitsAndPaths.h"
#include "WindowDefine.h"
#include "WindowFreeLayout.h"
#include "WindowOnWall.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "ShowAtEnd.h"
#include "ActVars.h"
#include "razod60.h"

namespace {

// In [0, 2 pi).
double PlanAngle(const AcGePoint3d& from, const AcGePoint3d& to) {
  // Height is ignored. atan2 gives -pi/2 for a wall running straight down in plan, which becomes 3
  // pi/2.
  return NormalizeAngle(std::atan2(to.y - from.y, to.x - from.x));
}

// State of one run along one wall.
struct WallRun {
  AcDbObjectId wall;
  CString blockSpec;
  // Drawing units per metre: 1000 in a millimetre drawing, so a typed 1500 is a 1.5 m window.
  double u = 1.0;
  bool independent = false;
  AcGePoint3d r0, far;         // near and far end of the wall
  double direction = 0;        // from r0 towards far
  double blockRotation = 0;    // wall direction from WindowOnWall
  double labelRotation = 0;
  AcGePoint3dArray references; // reference points; the last is R
  double lastDistance = 0;
  double lastWidth = 1.5;
  CLaidWindows history;
  // Needs at least one reference. The result points into the array, so copy it before appending.
  const AcGePoint3d& R() const { return references.last(); }
};

// AskWidth repeats its own question and returns just kGot or kEnd; kAgain comes from LayAt alone.
enum Answer { kGot, kAgain, kEnd };

// End-point mode: the width after P. kGot gives Q.
Answer AskWidth(WallRun& run, const AcGePoint3d& p, AcGePoint3d& q) {
  for (;;) {
    CString prompt = "\n退出E / 输入窗宽<" + FormatHeightText(run.lastWidth) + ">:";
    acedInitGet(RSG_NONEG, "E");
    ads_point base = {p.x, p.y, p.z};
    double width = run.lastWidth;
    int rc = acedGetDist(base, prompt, &width);
    if (rc == RTKWORD) {
      char kw[133] = {0};
      acedGetInput(kw);
      if (CString(kw).CompareNoCase("E") == 0) return kEnd;
      continue;
    }
    if (rc == RTNONE) width = run.lastWidth;
    else if (rc != RTNORM) return kEnd;
    // Stored before the check, so a refused width is still the default offered at the next prompt.
    run.lastWidth = width;
    // At least the width the floor rule takes (StoreyLimits.h), in metres.
    if (GetDist2d(p, run.far) <= width || !(width / run.u >= kMinWindowWidth)) {
      AskAgain("无效窗宽!");
      continue;
    }
    // Snaps the computed point back onto the wall entity, so Q lies on it.
    if (!GetClosestPoint(run.wall, Polar(p, run.direction, width), q)) return kEnd;
    return kGot;
  }
}

// One typed distance d from R. kAgain asks the distance again.
Answer LayAt(WallRun& run, double d) {
  // Values typed meanwhile; a refused one ends the run (told once).
  if (!TakeLayoutValues(true) || !CheckLayoutNumber()) return kEnd;
  // Reaching the far end exactly is refused too: on a 12 m wall with R at 6, a distance of 6 asks
  // again.
  if (GetDist2d(run.R(), run.far) <= d) {
    AskAgain("无效距离!");
    return kAgain;
  }
  AcGePoint3d p;
  if (!GetClosestPoint(run.wall, Polar(run.R(), run.direction, d), p)) return kEnd;
  CLayWindow* dlg = g_pLayWindowDlg;
  if (dlg == nullptr) return kEnd;
  AcGePoint3d w, next;
  double width = 0;
  // Read once before the width prompt, so switching the mode during that prompt cannot mix the two
  // ways of finding W and the width.
  const bool ends = dlg->m_nMode == CLayWindow::kModeEnds;
  if (ends) {
    // With R at 2.5, a distance of 2 and a width of 1.5, P is 4.5, Q is 6, the window's middle is
    // 5.25 and the next R is 6.
    AcGePoint3d q;
    if (AskWidth(run, p, q) != kGot) return kEnd;
    w = GetMidPt(p, q);
    width = p.distanceTo(q) / run.u;
    next = q;
  } else {
    w = p;
    next = p;
  }
  // Values typed while the width was asked; in middle-point mode the width
  // is the dialog's, as taken now (a narrow one refused by the floor rule).
  if (!TakeLayoutValues(true)) return kEnd;
  if (!ends) width = g_pLayWindowDlg->m_dWindowWidth;
  double wallDir = 0, outward = 0;
  if (!GetWallDirectionsAtPoint(run.wall, w, &wallDir, &outward)) return kEnd;
  CWindowGroup group = MakeLaidGroup(width, outward, run.independent);

  // Taken back below when placing fails, which keeps the references in step with the history.
  run.references.append(next);
  KdUndoBegin();
  bool placed = PlaceLaidWindow(group, w, run.blockSpec, run.blockRotation, run.labelRotation,
                                run.history);
  // Reached on failure as well, so the undo group is closed before the run ends.
  KdUndoEnd();
  if (!placed) {
    run.references.removeLast();
    return kEnd;
  }
  return kGot;
}

void Loop(WallRun& run) {
  for (;;) {
    CLayWindow* dlg = g_pLayWindowDlg;
    if (dlg == nullptr) return;
    const bool ends = dlg->m_nMode == CLayWindow::kModeEnds;
    const bool atStart = run.R().isEqualTo(run.r0);
    CString prompt;
    if (atStart) {
      prompt = ends ? "\n退出E / 输入参考点到窗端点的距离:" : "\n退出E / 输入参考点到窗中点的距离:";
    } else {
      prompt = ends ? "\n退出E / 回退一步U / 输入参考点到窗端点的距离<"
                    : "\n退出E / 回退一步U / 输入参考点到窗中点的距离<";
      prompt += FormatHeightText(run.lastDistance) + ">:";
    }
    // U is accepted even at the start, where the prompt does not offer it; UndoLaidWindow then
    // finds nothing to take back.
    acedInitGet(RSG_NONEG, "E U");
    const AcGePoint3d& r = run.R();
    ads_point base = {r.x, r.y, r.z};
    double d = run.lastDistance;
    int rc = acedGetDist(base, prompt, &d);
    // The dialog can go away while the prompt waits.
    if (g_pLayWindowDlg == nullptr) return;
    if (rc == RTKWORD) {
      char kw[133] = {0};
      acedGetInput(kw);
      if (CString(kw).CompareNoCase("U") != 0) return;
      // The reference steps back only when a window was really removed, and the wall's end itself
      // stays in the array.
      if (UndoLaidWindow(run.history) && run.references.length() > 1) run.references.removeLast();
      continue;
    }
    // Enter repeats the last distance. At the first prompt that is 0, which in middle-point mode
    // puts the window right on the wall's end.
    if (rc == RTNONE) d = run.lastDistance;
    else if (rc != RTNORM) return;
    run.lastDistance = d;
    if (LayAt(run, d) == kEnd) return;
  }
}

}  // namespace

int DeployWindowsByDistance() {
  if (g_pMainDlg == nullptr || g_pLayWindowDlg == nullptr) return RTNORM;
  WallRun run;
  double factor = 1;
  run.u = GetUnitScale();
  GetWindowBlockSpec(run.blockSpec, factor);
  run.lastWidth = 1.5 * run.u;

  AcGePoint3d pick;
  // Starts as a rejection so that the loop below asks at least once.
  int rc = RTREJ;
  {
    ActVars picking;
    picking.Keep({"PICKBOX"});
    picking.Set("APERTURE", GetSysVar("PICKBOX"));
    resbuf* filter =
        acutBuildList(RTDXF0, "LINE,ARC,CIRCLE,*PolyLine", 8, engine_names::kBuildingLayer, RTNONE);
    while (rc == RTREJ)  // nothing taken: told, asked again
      rc = PickFilteredEntity(run.wall, pick, "\n回车结束 / 选择窗户所在建筑物的墙壁:", filter);
    // Freed only after the loop, since each repeated pick uses the same filter.
    acutRelRb(filter);
  }
  if (rc != RTNORM || !TakeLayoutValues(true)) return RTNORM;
  // Read once, so it holds for the whole run.
  run.independent = g_pLayWindowDlg->m_bIndependent != 0;

  AcGePoint3d c, a, b;
  if (!GetClosestPoint(run.wall, pick, c) || !WindowOnWall(run.wall, c, a, b)) return RTNORM;
  // The nearer end; B when both are equally near.
  if (GetDist2d(c, a) < GetDist2d(c, b)) {
    run.r0 = a;
    run.far = b;
  } else {
    run.r0 = b;
    run.far = a;
  }
  // Differs from the block's rotation by pi when B is the nearer end: with A at (0,0), B at (12,0)
  // and a pick at x = 10, the walk goes at pi while the blocks stay at 0.
  run.direction = PlanAngle(run.r0, run.far);
  run.blockRotation = PlanAngle(a, b);
  run.labelRotation = UprightLabelAngle(run.blockRotation);
  run.references.append(run.r0);

  ActVars vars;
  vars.Quiet();
  EnsureWindowGroupLayer();
  g_pLayWindowDlg->m_bRunning = 1;
  // Clears the flag however the run ends; the dialog is checked again because it may be gone by
  // then.
  const AtEnd ended([] {
    if (g_pLayWindowDlg != nullptr) g_pLayWindowDlg->m_bRunning = 0;
  });
  KdUndoInit();
  Loop(run);
  return RTNORM;
}
