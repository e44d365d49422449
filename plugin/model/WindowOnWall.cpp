/*
 * Places windows on a building outline. DefineWindowsOnWall asks for the outline once, then loops
 * over picks of single objects or of a whole class. Each pass fills one CWindowGroup from the
 * dialog, and DefineOnWall completes it per object with the wall point, the facing and the block.
 * The facing comes from GetWallDirectionsAtPoint, which for a polyline needs a point already on
 * the outline. The window number runs on through a pass and is written back to the dialog, where
 * the next pass reads it.
 */
#include "WindowOnWall.h"

#include "ActVars.h"
#include "AskAgain.h"
#include "Refusal.h"

#include <cmath>

#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "GeomHelpers.h"
#include "MainDialog.h"
#include "ModuleResources.h"
#include "SegmentRoutines.h"
#include "TamberNames.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "WindowDefine.h"
#include "WindowGroup.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbents.h"
#include "razod60.h"
#include "Failure.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kHalfPi = 1.5707963267948966;

double PlanAngle(const AcGePoint3d& from, const AcGePoint3d& to) {
  return NormalizeAngle(std::atan2(to.y - from.y, to.x - from.x));
}

// Plan distance from p to the arc segment of a polyline (centre, radius,
// start and end angles counter-clockwise); a large value when the foot
// falls outside the arc.
double DistanceToArc(const AcGePoint3d& p, const AcGePoint3d& c, double r, double a0, double a1) {
  double a = NormalizeAngle(std::atan2(p.y - c.y, p.x - c.x));
  // Both angles are measured from a0, so an arc across the zero direction needs no special case:
  // from 270 to 90 degrees the span is 180, and a point at 0 degrees lies 90 into it.
  double span = NormalizeAngle(a1 - a0), rel = NormalizeAngle(a - a0);
  if (rel > span + 1e-9) return 1e300;
  return std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r);
}

bool PolylineDirections(const AcDbPolyline* pl, const AcGePoint3d& point, double* wall,
                        double* outward) {
  unsigned n = pl->numVerts();
  if (n < 2) return false;
  AcGePoint3dArray ring;
  for (unsigned i = 0; i < n; ++i) {
    AcGePoint2d v;
    pl->getPointAt(i, v);
    ring.append(AcGePoint3d(v.x, v.y, 0));
  }
  bool clockwise = PolyIsClockWise(ring);
  unsigned segments = pl->isClosed() ? n : n - 1;
  AcGePoint3d p(point.x, point.y, 0);
  int best = -1;
  double bestDist = 1e300;
  bool bestArc = false;
  AcGePoint3d bestCentre;
  for (unsigned i = 0; i < segments; ++i) {
    AcGePoint3d a = ring[i], b = ring[(i + 1) % n];
    double bulge = 0;
    pl->getBulgeAt(i, bulge);
    double d = 1e300;
    AcGePoint3d centre;
    bool arc = std::fabs(bulge) > 1e-12 && a.distanceTo(b) > 1e-12;
    if (arc) {
      // Centre left of a->b for a counter-clockwise arc (bulge > 0) of at
      // most a half turn; the signed formula covers the other cases.
      double c = a.distanceTo(b);
      // For (10,0) to (10,10) with bulge 1, c is 10, off is 0 and r is 5, which puts the centre at
      // (10,5). A negative bulge changes the sign of off, so the centre moves to the other side.
      double off = (c / 2) * (1 - bulge * bulge) / (2 * bulge);
      double r = std::fabs((c / 2) * (1 + bulge * bulge) / (2 * bulge));
      double left = std::atan2(b.y - a.y, b.x - a.x) + kHalfPi;
      centre.set((a.x + b.x) / 2 + std::cos(left) * off, (a.y + b.y) / 2 + std::sin(left) * off, 0);
      double s = std::atan2(a.y - centre.y, a.x - centre.x);
      double e = std::atan2(b.y - centre.y, b.x - centre.x);
      // A negative bulge runs clockwise from a to b, so the ends are swapped to give DistanceToArc
      // a counter-clockwise range.
      d = bulge > 0 ? DistanceToArc(p, centre, r, s, e) : DistanceToArc(p, centre, r, e, s);
    } else {
      AcGePoint3d foot;
      ProjectPointOntoLine(p, a, b, &foot);
      double t = (b - a).length() > 1e-12 ? (foot - a).dotProduct(b - a) / (b - a).lengthSqrd() : 0;
      if (t < 0) foot = a;
      if (t > 1) foot = b;
      d = p.distanceTo(foot);
    }
    if (d < bestDist) {
      bestDist = d;
      best = int(i);
      bestArc = arc;
      bestCentre = centre;
    }
  }
  if (best < 0 || bestDist > 1e-4) return false;
  if (bestArc) {
    *outward = PlanAngle(bestCentre, p);
    *wall = *outward - kHalfPi;
  } else {
    double dir = PlanAngle(ring[best], ring[(best + 1) % n]);
    // Turning the direction gives the counter-clockwise sense, in which the outside is on the
    // right. A clockwise box runs along its south wall at 180 degrees; turned it is 360, and
    // outward becomes 270.
    if (clockwise) dir += kPi;
    *wall = dir;
    *outward = dir - kHalfPi;
  }
  return true;
}

// Facing reduced by 2 pi while it is at least 2 pi.
double ReduceFacing(double a) {
  while (a >= 2 * kPi) a -= 2 * kPi;
  // Negative angles pass unchanged, so a south wall drawn from west to east is recorded as -pi/2
  // and not as 3 pi/2.
  return a;
}

// Opening for read is the test itself: a null or erased id fails it, and the entity is closed at
// once so that later routines can open it.
bool IsUsable(AcDbObjectId id) {
  AcDbEntity* ent = nullptr;
  if (id.isNull() || acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return false;
  ent->close();
  return true;
}

void HideMainPanel() {
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    g_pMainDlg->ShowWindow(SW_HIDE);
}

enum class OnWall { kDefined, kUnusable, kFailed };

// One object to one window group on the building: kUnusable when the object
// gives no point on a wall, kFailed when the group could not be made.
OnWall DefineOnWall(AcDbObjectId object, AcDbObjectId building, CWindowGroup& group,
                    const CString& spec, double u) {
  AcGePoint3d ref, w;
  double wall = 0, outward = 0;
  if (!GetEntityAnchorPoint(ref, object) || !GetClosestPoint(building, ref, w) ||
      !GetWallDirectionsAtPoint(building, w, &wall, &outward))
    return OnWall::kUnusable;
  group.m_dAngle = ReduceFacing(outward);

  double label = 0;
  AcGePoint3d near, a, b;
  if (GetClosestPoint(building, w, near) && WindowOnWall(building, near, a, b))
    label = PlanAngle(a, b);
  // A wall at 200 degrees gets its label at 20; when no wall segment is found the angle going in
  // is 0.
  label = UprightLabelAngle(label);

  AcDbObjectId block;
  if (!InsertWindowBlock(spec, w, group.m_dWindowWidth, WindowBlockRotation(group.m_dAngle),
                         block))
    return OnWall::kFailed;
  // The block has to exist first, because the record is stored on it; the insertion point is then
  // read back from the block itself.
  group.m_idBlock = block;
  GetEntData(block, 10, group.m_ptInsert);
  if (!WriteNewWindowGroup(group)) return OnWall::kFailed;

  double textHeight = g_pMainDlg != nullptr ? g_pMainDlg->m_dTextHeight : 0;
  CString text;
  text.Format("C%d", group.m_nNumber);
  AcDbObjectId textId;
  // The label stands outside the wall by the text height plus 1, scaled by u: with height 2.5 and
  // u 1 that is 3.5 from w.
  MakeCenteredTextOnLayer(Polar(w, outward, (textHeight + 1) * u), text, textHeight * u, label, 7,
                          &textId);
  SetLayer(textId, KD_RZ_WINGRP);

  AcDbObjectIdArray pair;
  pair.append(block);
  pair.append(textId);
  AcDbObjectId groupId;
  GroupEntities(pair, groupId);
  return OnWall::kDefined;
}

}  // namespace

// The outputs are written only on success and either may be null. The single close after the
// branches serves each kind, so no branch may return early.
bool GetWallDirectionsAtPoint(AcDbObjectId outline, AcGePoint3d point, double* wallDirection,
                              double* outwardDirection) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, outline, AcDb::kForRead) != Acad::eOk) return false;
  double wall = 0, outward = 0;
  bool ok = true;
  if (AcDbLine* line = AcDbLine::cast(ent)) {
    wall = PlanAngle(line->startPoint(), line->endPoint());
    // The outside of a line is on its left, while a counter-clockwise polyline has it on the
    // right; the side on which the picked object lies plays no part.
    outward = wall + kHalfPi;
  } else if (AcDbArc* arc = AcDbArc::cast(ent)) {
    outward = PlanAngle(arc->center(), point);
    wall = outward - kHalfPi;
  } else if (AcDbCircle* circle = AcDbCircle::cast(ent)) {
    outward = PlanAngle(circle->center(), point);
    wall = outward - kHalfPi;
  } else if (AcDbPolyline* pl = AcDbPolyline::cast(ent)) {
    ok = PolylineDirections(pl, point, &wall, &outward);
  } else {
    ok = false;
  }
  ent->close();
  if (!ok) return false;
  if (wallDirection) *wallDirection = wall;
  if (outwardDirection) *outwardDirection = outward;
  return true;
}

void DefineWindowsOnWall() {
  PanelBackAtEnd back;
  if (g_pMainDlg == nullptr) return;
  ResourceScope resources;
  OpenWinDefineDlg();
  HideMainPanel();
  ActVars vars;
  vars.Quiet();
  double u = GetUnitScale();
  CString spec;
  double factor = 1;
  GetWindowBlockSpec(spec, factor);

  int pickbox = GetSysVar("PICKBOX"), aperture = GetSysVar("APERTURE");
  vars.Set("APERTURE", pickbox);
  AcDbObjectId building;
  // It captures building by reference, so it sees the later pick. The loop below must be left with
  // break, not return, or the outline could stay highlighted.
  auto finish = [&] {
    if (!building.isNull()) UnHighLight(building);
  };

  CKDEntsel pick;
  if (PickAskingAgain(pick, "\n回车退出 / 选择窗户所在的建筑物:", "LINE,ARC,CIRCLE,*PolyLine",
                      engine_names::kBuildingLayer) != 1) {
    finish();
    return;
  }
  building = pick.m_id;
  HighLight(building);

  for (;;) {
    AcDbObjectIdArray objects;
    CKDEntsel sel;
    int rc = PickAskingAgain(sel, "\n回车退出  / 分类选择 D / 选择要定义为窗户的对象 :", "*", "*", "", "D");
    if (rc == 1) {
      objects.append(sel.m_id);
    } else if (rc == 2 && sel.m_strKword.CompareNoCase("D") == 0) {
      CKDEntsel sample;
      sample.SetPrompt("\n空选退出 / 请选择某类图形:");
      if (PickAskingAgain(sample, true) != 1) break;
      vars.Set("APERTURE", aperture);
      HighLight(sample.m_id);
      CString type, layerName;
      GetEntData(sample.m_id, 0, type);
      GetEntData(sample.m_id, 8, layerName);
      type.Trim();
      layerName.Trim();
      CString prompt;
      prompt.Format("\n该类图形为%s层的%s,请选择编辑范围:", (const char*)layerName,
                    (const char*)type);
      resbuf* filter =
          acutBuildList(RTDXF0, (const char*)type, 8, (const char*)layerName, RTNONE);
      ArxDbgSelSet ss;
      ArxDbgSelSet::SelSetStatus st = ss.userSelect(prompt, nullptr, filter);
      acutRelRb(filter);
      if (st != ArxDbgSelSet::kSelected) {
        TellRefusal("没有选择任何实体!", {});
        break;
      }
      UnHighLight(building);
      ss.asArray(objects);
    } else {
      break;
    }

    // The pass's template from the dialog.
    CWinDefineDlg* dlg = g_pWinDefineDlg;
    // The dialog is looked up again in each pass, as the pointer or its window may be gone after
    // the prompts.
    if (dlg == nullptr || dlg->m_hWnd == NULL) break;
    // A refused value (told once naming the field, the text as typed) ends
    // the command.
    if (!dlg->CommitTyped() || !dlg->CheckWindowNumber() || !dlg->CheckFloorValues()) break;
    CWindowGroup group;
    group.m_strAppName = KD_TAMBERWIN;
    int number = dlg->GetWindowNumber();
    // Only the first number of a pass is refused when taken. With C5 and C12 present, 5 is refused
    // and the edit moves to 13.
    if (FindWindowBlockByNumber(number)) {
      TellRefusal("此窗户编号已经存在！", {});
      dlg->SetWindowNumber(GetMaxWindowNumber() + 1);
      break;
    }
    dlg->GetParams().ApplyTo(group);
    EnsureWindowGroupLayer();
    // No path leaves the code between here and KdUndoEnd, so begin and end stay paired around the
    // whole pass.
    KdUndoInit();
    KdUndoBegin();
    {
      ActVars vars;
      vars.KeepSettings();

      for (int i = 0; i < objects.length(); ++i) {
        if (!IsUsable(objects[i])) continue;
        group.m_nNumber = number;
        const OnWall made = DefineOnWall(objects[i], building, group, spec, u);
        if (made != OnWall::kDefined) {
          // Left highlighted: an object that gives no window is refused, one
          // whose window could not be made failed.
          HighLight(objects[i]);
          if (made == OnWall::kUnusable)
            TellRefusal("\n加亮实体不可处理!");
          else
            TellFailure("\n加亮实体不可处理!");
          continue;
        }
        // Only a made window uses up a number. A taken one sends the count past the largest: from
        // 6 with C7 present the windows become 6, 8 and 9.
        ++number;
        if (FindWindowBlockByNumber(number)) number = GetMaxWindowNumber() + 1;
        if (g_pWinDefineDlg != nullptr) g_pWinDefineDlg->SetWindowNumber(number);
      }
    }
    KdUndoEnd();
  }
  finish();
}
