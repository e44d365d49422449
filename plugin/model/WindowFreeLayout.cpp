/*
 * Lays numbered windows on the outline of one picked building until the user stops or a step
 * refuses. Each pass of the loop takes a point, commits the dialog's values, projects the pick
 * onto the outline and gets a width from the dialog or from a second pick. The wall directions
 * there then fill a window group, which is placed as block, record and label. The run's history,
 * extended by each placement and shortened by each undo, stays in step with the dialog's number
 * edit. Since prompts and messages can outlive the dialog, its global pointer is tested again
 * after them.
 */
#include "WindowFreeLayout.h"

#include "AskAgain.h"
#include "Refusal.h"

#include <cmath>

#include "BuildingDefinition.h"
#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "GeomHelpers.h"
#include "LayWindowDlg.h"
#include "MainDialog.h"
#include "StoreyLimits.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "WindowDefine.h"
#include "WindowOnWall.h"
#include "acedads.h"
#include "adscodes.h"
#include "ShowAtEnd.h"
#include "ActVars.h"
#include "razod60.h"

namespace {

constexpr double kTwoPi = 2 * M_PI;

// Takes off full turns until the angle is below 2 pi: 7.0 becomes about 0.717, and exactly 2 pi
// becomes 0. A negative angle passes unchanged.
double ReduceBelowTwoPi(double a) {
  while (a >= kTwoPi) a -= kTwoPi;
  return a;
}

AcGePoint3d ToPoint(const ads_point p) { return AcGePoint3d(p[X], p[Y], p[Z]); }

double PanelTextHeight() { return g_pMainDlg != nullptr ? g_pMainDlg->m_dTextHeight : 0.0; }

// The next number after the one just placed.
void AdvanceNumber(CLayWindow* dlg) {
  // With 5 just placed the edit shows 6; if 6 is taken and the largest number is 9, it shows 10.
  int next = dlg->GetWindowNumber() + 1;
  if (FindWindowBlockByNumber(next)) next = GetMaxWindowNumber() + 1;
  dlg->SetWindowNumber(next);
}

// State of one free lay-out run.
struct FreeRun {
  AcDbObjectId building;
  CString blockSpec;
  double u = 1.0;
  bool independent = false;
  CLaidWindows history;
};

// One window from its point W on the outline and its width (metres). False
// ends the command.
bool LayOne(FreeRun& run, const AcGePoint3d& w, double width) {
  double wall = 0, outward = 0;
  if (!GetWallDirectionsAtPoint(run.building, w, &wall, &outward)) return false;
  AcGePoint3d onOutline = w;
  GetClosestPoint(run.building, w, onOutline);
  double label = LayoutLabelAngle(run.building, onOutline);
  CWindowGroup group = MakeLaidGroup(width, outward, run.independent);
  // Narrower than the floor rule takes (StoreyLimits.h); one too wide for
  // the group's record is named by its writer.
  if (!(width >= kMinWindowWidth)) {
    TellRefusal("窗宽太小,不能布窗");
    return false;
  }
  return PlaceLaidWindow(group, w, run.blockSpec, wall, label, run.history);
}

// End-point mode after the first pick. False ends the command.
bool PickEnds(FreeRun& run, const AcGePoint3d& first) {
  AcGePoint3d a, b;
  if (!GetClosestPoint(run.building, first, a)) return false;
  ads_point base = {first.x, first.y, first.z}, picked;
  // No keywords here, so "U" is offered only at the first prompt of a pass.
  acedInitGet(0, nullptr);
  if (acedGetPoint(base, "\n回车退出 / 点取窗户第二个端点:", picked) != RTNORM) return false;
  if (!GetClosestPoint(run.building, ToPoint(picked), b)) return false;
  // Taken again because the dialog's values may have changed between the two picks.
  if (!TakeLayoutValues(true)) return false;
  AcGePoint3d w;
  double angle = 0;
  // On a curved outline the middle of the chord lies off the curve, so w is the point this call
  // returns. The width is the straight distance from a to b: ends 1500 units apart with u = 1000
  // give 1.5.
  if (!GetEntDirectionAtPoint(run.building, GetMidPt(a, b), w, angle)) return false;
  return LayOne(run, w, a.distanceTo(b) / run.u);
}

}  // namespace

bool TakeLayoutValues(bool withNumber) {
  CLayWindow* dlg = g_pLayWindowDlg;
  if (dlg == nullptr || dlg->m_hWnd == NULL) return false;
  // Evaluation stops at the first refusal, so later checks add no second message.
  return dlg->Commit() && (!withNumber || dlg->CheckWindowNumber()) && dlg->CheckFloorValues();
}

bool CheckLayoutNumber() {
  CLayWindow* dlg = g_pLayWindowDlg;
  // Without a dialog there is no number to test, and the answer is true.
  if (dlg == nullptr || !FindWindowBlockByNumber(dlg->GetWindowNumber())) return true;
  TellRefusal("此窗户编号已经存在！", {});
  if (g_pLayWindowDlg != nullptr) g_pLayWindowDlg->SetWindowNumber(GetMaxWindowNumber() + 1);
  return false;
}

CWindowGroup MakeLaidGroup(double width, double facing, bool independent) {
  CWindowGroup group;
  group.m_strAppName = "KD_TAMBERWIN";
  // A width measured between picks is stored to the record's millimetre (a
  // typed one is kept as it is: the floor rule took no more digits).
  group.m_dWindowWidth = WindowRecordValue(width, kWindowLengthDecimals);
  group.m_dAngle = facing;
  // Without a dialog these fields keep the defaults of CWindowGroup.
  if (CLayWindow* dlg = g_pLayWindowDlg) {
    group.m_nNumber = dlg->GetWindowNumber();
    group.m_nFloorCount = independent ? 1 : dlg->m_nFloorCount;
    group.m_dFloorHeight = independent ? 0.0 : dlg->m_dFloorHeight;
    group.m_dHeightDiff = independent ? 0.0 : dlg->m_dHeightDiff;
    group.m_dSillHeight = dlg->m_dSillHeight;
    group.m_dWindowHeight = dlg->m_dWindowHeight;
  }
  return group;
}

// The caller's group is changed: its angle is reduced, and the block id and insertion point are
// filled in before the record is written, because the record is attached to that block.
bool PlaceLaidWindow(CWindowGroup& group, const AcGePoint3d& at, const CString& blockSpec,
                     double blockRotation, double labelRotation, CLaidWindows& history) {
  const double u = GetUnitScale();
  AcDbObjectId block, label;
  {
    ActVars vars;
    vars.KeepSettings();
    group.m_dAngle = ReduceBelowTwoPi(group.m_dAngle);
    if (!InsertWindowBlock(blockSpec, at, group.m_dWindowWidth, blockRotation, block)) return false;
    group.m_idBlock = block;
    group.m_ptInsert = at;
    if (!WriteNewWindowGroup(group)) return false;

    CString text;
    text.Format("C%d", group.m_nNumber);
    const double h = PanelTextHeight();
    MakePanelTextStyleCurrent();
    // With h = 3 and u = 0.5 the label stands 2 units out from the window point and is 1.5 units
    // high.
    MakeCenteredTextOnLayer(Polar(at, group.m_dAngle, (h + 1) * u), text, h * u, labelRotation, 7,
                            &label);
    SetLayer(label, building_def::kWindowGroupLayer);
  }

  AcDbObjectIdArray both;
  both.append(block);
  both.append(label);
  AcDbObjectId grp;
  GroupEntities(both, grp);
  // The three arrays grow together, since Count() reads only the numbers and undo uses the same
  // index in all of them.
  history.numbers.Add((UINT)group.m_nNumber);
  history.blocks.append(block);
  history.labels.append(label);
  if (g_pLayWindowDlg != nullptr) AdvanceNumber(g_pLayWindowDlg);
  return true;
}

bool UndoLaidWindow(CLaidWindows& history) {
  const int n = history.Count();
  if (n == 0) {
    TellRefusal("无法回退！");
    return false;
  }
  AcDbObjectIdArray last;
  last.append(history.labels[n - 1]);
  last.append(history.blocks[n - 1]);
  EraseSs(last);
  // Read before the entry is removed. With 4 and 5 laid, the first undo shows 5 again; the second
  // empties the history, so the largest number left decides.
  int number = (int)history.numbers[n - 1];
  history.numbers.RemoveAt(n - 1);
  history.blocks.removeLast();
  history.labels.removeLast();
  if (history.Count() == 0) number = GetMaxWindowNumber() + 1;
  if (g_pLayWindowDlg != nullptr) g_pLayWindowDlg->SetWindowNumber(number);
  return true;
}

double LayoutLabelAngle(AcDbObjectId outline, const AcGePoint3d& onOutline) {
  AcGePoint3d a, b;
  double angle = 0;
  // A wall from (0,0) to (0,5) gives pi/2 before the label is turned upright.
  if (WindowOnWall(outline, onOutline, a, b)) angle = NormalizeAngle(std::atan2(b.y - a.y, b.x - a.x));
  return UprightLabelAngle(angle);
}

void LayWindowsFreely() {
  if (g_pMainDlg == nullptr || g_pLayWindowDlg == nullptr) return;
  FreeRun run;
  double factor = 1;
  run.u = GetUnitScale();
  GetWindowBlockSpec(run.blockSpec, factor);

  CKDEntsel pick;
  int rc;
  {
    // The object snap target takes the size of the pick box for this selection only; the scope
    // ends before any window point is asked for.
    ActVars picking;
    picking.Keep({"PICKBOX"});
    picking.Set("APERTURE", GetSysVar("PICKBOX"));
    rc = PickAskingAgain(pick, "\n回车结束 / 选择窗户所在的建筑物:", "LINE,ARC,CIRCLE,*PolyLine",
                         engine_names::kBuildingLayer);
  }
  if (rc != 1 || g_pLayWindowDlg == nullptr) return;
  run.building = pick.m_id;

  if (!TakeLayoutValues(true)) return;
  // Read once after the commit, so it holds for the whole run, while the mode is read again on
  // each pass.
  run.independent = g_pLayWindowDlg->m_bIndependent != 0;
  HighLight(run.building);
  ActVars vars;
  vars.Quiet();
  EnsureWindowGroupLayer();
  g_pLayWindowDlg->m_bRunning = 1;
  // Runs on every way out of the loop, and before vars is destroyed because it is declared later.
  const AtEnd ended([&run] {
    UnHighLight(run.building);
    if (g_pLayWindowDlg != nullptr) g_pLayWindowDlg->m_bRunning = 0;
  });
  KdUndoInit();

  for (;;) {
    CLayWindow* dlg = g_pLayWindowDlg;
    if (dlg == nullptr) break;
    // Kept for the pass, so the prompt and the handling of the pick agree even if the mode is
    // switched while waiting.
    const bool ends = dlg->m_nMode == CLayWindow::kModeEnds;
    // Repeated on each pass because the keyword list serves only the next input call.
    acedInitGet(0, "U");
    ads_point picked;
    rc = acedGetPoint(nullptr,
                      ends ? "\n回车退出 / 回退一步U / 点取窗户第一个端点:"
                           : "\n回车退出 / 回退一步U / 点取窗户中点:",
                      picked);
    if (g_pLayWindowDlg == nullptr) break;
    if (rc == RTKWORD) {
      char kw[133] = {0};
      acedGetInput(kw);
      if (CString(kw).CompareNoCase("U") == 0) UndoLaidWindow(run.history);
      // An undo with nothing left to remove does not end the run.
      continue;
    }
    if (rc != RTNORM) break;
    // Values typed meanwhile; a refused one ends the run (told once).
    if (!TakeLayoutValues(true) || !CheckLayoutNumber()) break;
    if (ends) {
      if (!PickEnds(run, ToPoint(picked))) break;
    } else {
      AcGePoint3d w;
      if (!GetClosestPoint(run.building, ToPoint(picked), w)) break;
      if (!LayOne(run, w, g_pLayWindowDlg->m_dWindowWidth)) break;
    }
  }

}
