/*
 * Splits one picked wall into stretches of equal lit hours and draws each as two extension lines,
 * a dimension line and two texts. RunTimeBoundary drives it: the picked wall is sampled, the
 * samples are swept against the obstructions, and the resulting boundary points are taken in
 * neighbouring pairs. The mark geometry is computed by functions that touch no drawing, and only
 * then drawn. A wall cut from an outline is a temporary entity that must outlive the drawing of
 * the marks, since an arc's radius is read from it, and must be erased at every end after the
 * pick.
 */
#include "TimeBoundary.h"

#include "ActVars.h"
#include <cmath>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "DrawingRoutines.h"
#include "GeomHelpers.h"
#include "LineAnalysisFrame.h"
#include "LitIntervals.h"
#include "LitLabels.h"
#include "MainDialog.h"
#include "PanelHooks.h"
#include "AskAgain.h"
#include "Refusal.h"
#include "SamplePoints.h"
#include "TypedSizes.h"
#include "acedads.h"
#include "acutads.h"
#include "dbapserv.h"
#include "dbents.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "Failure.h"
#include "CommandLine.h"

namespace {

const double kPi = 3.14159265358979323846;
const char kAbort[] = "发生错误,程序中止!";
const char kExtractError[] = "\n提取建筑物参数错误，程序结束!";

// Moves in plan only and carries z over, so marks built from samples lie at the samples' height.
AcGePoint3d Along(const AcGePoint3d& p, double angle, double distance) {
  return AcGePoint3d(p.x + distance * std::cos(angle), p.y + distance * std::sin(angle), p.z);
}

double PlanAngle(const AcGePoint3d& from, const AcGePoint3d& to) {
  return std::atan2(to.y - from.y, to.x - from.x);
}

// Text angle and positions from the dimension line's direction.
void PlaceTexts(double direction, const AcGePoint3d& a1, const AcGePoint3d& a2,
                const CTimeBoundarySizes& sizes, CTimeBoundaryMark& mark) {
  // A direction pointing left is turned by pi so the text reads left to right: 180 degrees becomes
  // 0, 100 becomes 280. The strict bounds leave 90 and 270 as they are.
  double t = NormalizeAngle(direction);
  if (t > kPi / 2 && t < 3 * kPi / 2) t = NormalizeAngle(t + kPi);
  mark.m_dRotation = t;
  const AcGePoint3d m((a1.x + a2.x) / 2, (a1.y + a2.y) / 2, (a1.z + a2.z) / 2);
  // The texts go to the upper side of the text as read, not to the side away from the wall. For a
  // westward stretch marked to the south they therefore stand between the dimension line and the
  // wall.
  mark.m_classPos = Along(m, t + kPi / 2, sizes.m_dFar * sizes.m_dBasis);
  mark.m_lengthPos = Along(m, t + kPi / 2, sizes.m_dNear * sizes.m_dBasis);
  // The height equals the near offset. With basis 1 and factors 0.7 and 0.3, texts 0.3 high
  // centred at 0.3 and 0.7 leave a gap of 0.1 between them.
  mark.m_dTextHeight = sizes.m_dNear * sizes.m_dBasis;
}

// The tests read marks back by drawing order: three lines, then the class text, then the length.
void DrawMark(const CTimeBoundaryMark& mark, const CString& classText, double unitScale) {
  AcDbObjectId id;
  MakeLine(mark.m_ext1From, mark.m_ext1To, id);
  MakeLine(mark.m_ext2From, mark.m_ext2To, id);
  MakeLine(mark.m_dimFrom, mark.m_dimTo, id);
  CString length;
  // The length is printed in drawing units without conversion; only the unit word depends on the
  // scale.
  length.Format(unitScale == 1 ? "%.3f米" : "%.3f毫米", mark.m_dLength);
  MakeText(mark.m_classPos, classText, mark.m_dTextHeight, mark.m_dRotation, id, "mc");
  MakeText(mark.m_lengthPos, length, mark.m_dTextHeight, mark.m_dRotation, id, "mc");
}

// The wall of a run: the part sampled and its geometry.
struct Wall {
  AcDbObjectId picked;  // the entity the user picked
  AcDbObjectId part;    // the sampled entity (picked or temporary)
  bool temporary = false;
  int kind = 0;  // 1 line, 2 arc, 3 circle
  AcGePoint3d centre;

  // Clearing the flag makes a second call harmless, and an entity the user picked is left alone
  // because the flag is not set for it.
  void EraseTemporary() {
    if (!temporary) return;
    AcDbObjectIdArray ids;
    ids.append(part);
    EraseSs(ids);
    temporary = false;
  }
};

// The wall pick of step 3; false after its message.
bool PickWall(Wall& wall) {
  ads_name ename;
  ads_point pt;
  const int picked = EntSelAskingAgain("\n请选择建筑物的单壁:", ename, pt);
  if (picked != RTNORM) {
    TellNothingSelected(picked == RTCAN, kAbort);
    return false;
  }
  if (acdbGetObjectId(wall.picked, ename) != Acad::eOk) {
    TellFailure(kAbort);
    return false;
  }
  CString type;
  GetEntData(wall.picked, 0, type);
  type.MakeUpper();
  if (type == "LINE" || type == "ARC" || type == "CIRCLE") {
    wall.part = wall.picked;
    wall.kind = type == "LINE" ? 1 : type == "ARC" ? 2 : 3;
    // Group 10 is the centre of an arc or circle but the start point of a line, so a line is
    // skipped.
    if (wall.kind != 1) {
      GetEntData(wall.picked, 10, wall.centre);
      wall.centre.z = 0;
    }
    return true;
  }
  if (!GetPickedWallPart(wall.picked, AcGePoint3d(pt[X], pt[Y], 0), wall.part, wall.kind,
                         wall.centre)) {
    TellRefusal(kAbort);
    return false;
  }
  // Set only once the part is in the drawing; from here the caller has to erase it.
  wall.temporary = true;
  return true;
}

// Index of the sample at p, from `from` on; -1 when none.
int SampleIndex(const CSamplePointArray& samples, const AcGePoint3d& p, int from) {
  // The comparison includes z, so p must already carry the samples' height.
  for (int i = from < 0 ? 0 : from; i < (int)samples.GetSize(); ++i)
    if (samples[i].m_pt.isEqualTo(p)) return i;
  return -1;
}

void DrawMarks(const Wall& wall, const CSamplePointArray& samples,
               const AcGePoint3dArray& boundary, const CStringArray& texts,
               const CTimeBoundarySizes& sizes, double unitScale) {
  AcGePoint3dArray outline;
  // Divides the picked entity, not the sampled part: for a wall cut from a building this gives the
  // whole outline, which is needed to tell inside from outside.
  if (wall.kind == 1) DivideEnt(wall.picked, outline, 8);
  double radius = 0;
  if (wall.kind != 1) GetEntData(wall.part, 40, radius);
  int index = 0;
  // Text k belongs to the stretch from point k to point k + 1, so n points give at most n - 1
  // marks.
  for (int k = 0; k + 1 < boundary.length() && k < texts.GetSize(); ++k) {
    const AcGePoint3d p1 = boundary[k], p2 = boundary[k + 1];
    CTimeBoundaryMark mark;
    if (wall.kind == 1) {
      // Starts on the left of the stretch and flips if a probe 0.1 units off falls inside the
      // outline. The top edge of a box run east to west has its left to the south, inside, so the
      // marks turn north. With three outline points or fewer the left side stays.
      double normal = PlanAngle(p1, p2) + kPi / 2;
      if (outline.length() > 3) {
        const AcGePoint3d probe = Along(GetMidPt(p1, p2), normal, 0.1);
        if (kdPtInArea(AcGePoint3d(probe.x, probe.y, 0), outline, true)) normal += kPi;
      }
      mark = LineStretchMark(p1, p2, normal, sizes);
    } else {
      const double a1 = NormalizeAngle(PlanAngle(wall.centre, p1));
      const double a2 = NormalizeAngle(PlanAngle(wall.centre, p2));
      const int i1 = SampleIndex(samples, p1, index);
      const int i2 = i1 < 0 ? -1 : SampleIndex(samples, p2, i1 + 1);
      double inside = -1;
      // The middle index lies strictly between the ends only if they are at least two apart: 3 and
      // 5 give 4, while 3 and 4 leave the angle unknown.
      if (i1 >= 0 && i2 > i1 + 1)
        inside = NormalizeAngle(PlanAngle(wall.centre, samples[(i1 + i2) / 2].m_pt));
      if (i1 >= 0) index = i1;
      mark = ArcStretchMark(p1, p2, wall.centre, radius, ArcStretchSweep(a1, a2, inside), sizes);
    }
    DrawMark(mark, texts[k], unitScale);
  }
}

}  // namespace

CTimeBoundarySizes::CTimeBoundarySizes(double textHeight, double unitScale, double spacing)
    : m_dOffset(2 * textHeight * unitScale), m_dOvershoot(0.2 * textHeight * unitScale) {
  // At unit scale 1, spacing 0.3 gives text 0.2 high and spacing 2 gives 0.6. In millimetres,
  // scale 1000 with spacing 1000 fails the test (500 < 1000) and gives 300.
  if (unitScale * 0.5 >= spacing) {
    m_dBasis = unitScale, m_dFar = 0.4, m_dNear = 0.2;
  } else {
    m_dBasis = spacing, m_dFar = 0.7, m_dNear = 0.3;
  }
}

CTimeBoundaryMark LineStretchMark(const AcGePoint3d& p1, const AcGePoint3d& p2, double normal,
                                  const CTimeBoundarySizes& sizes) {
  CTimeBoundaryMark mark;
  const double d = PlanAngle(p1, p2);
  mark.m_dLength = GetDist2d(p1, p2);
  const AcGePoint3d a1 = Along(p1, normal, sizes.m_dOffset);
  const AcGePoint3d a2 = Along(p2, normal, sizes.m_dOffset);
  mark.m_ext1From = p1, mark.m_ext1To = Along(a1, normal, sizes.m_dOvershoot);
  mark.m_ext2From = p2, mark.m_ext2To = Along(a2, normal, sizes.m_dOvershoot);
  mark.m_dimFrom = Along(a1, d + kPi, sizes.m_dOvershoot);
  mark.m_dimTo = Along(a2, d, sizes.m_dOvershoot);
  PlaceTexts(d, a1, a2, sizes, mark);
  return mark;
}

CTimeBoundaryMark ArcStretchMark(const AcGePoint3d& p1, const AcGePoint3d& p2,
                                 const AcGePoint3d& centre, double radius, double sweep,
                                 const CTimeBoundarySizes& sizes) {
  CTimeBoundaryMark mark;
  const double a1 = NormalizeAngle(PlanAngle(centre, p1));
  const double a2 = NormalizeAngle(PlanAngle(centre, p2));
  // The length follows the curve although the dimension line is a straight chord: radius 10 over
  // 20 degrees gives 3.491, not the wall chord's 3.473.
  mark.m_dLength = radius * sweep;
  const AcGePoint3d e1 = Along(p1, a1, sizes.m_dOffset);
  const AcGePoint3d e2 = Along(p2, a2, sizes.m_dOffset);
  mark.m_ext1From = p1, mark.m_ext1To = Along(e1, a1, sizes.m_dOvershoot);
  mark.m_ext2From = p2, mark.m_ext2To = Along(e2, a2, sizes.m_dOvershoot);
  const double chord = PlanAngle(e1, e2);  // from A1 towards A2
  mark.m_dimFrom = Along(e2, chord, sizes.m_dOvershoot);
  mark.m_dimTo = Along(e1, chord + kPi, sizes.m_dOvershoot);
  PlaceTexts(chord + kPi, e1, e2, sizes, mark);
  return mark;
}

double ArcStretchSweep(double a1, double a2, double inside) {
  const double span = std::fabs(a1 - a2);
  // From 350 to 10 degrees the span is 340; an inside angle of 355 is not between 10 and 350, so
  // the piece crosses 0 and the result is 20. From 10 to 350 with 180 inside it stays 340. Equal
  // angles give a full circle when an inside angle is known, and 0 when it is not.
  const double lo = a1 < a2 ? a1 : a2, hi = a1 < a2 ? a2 : a1;
  bool holdsZero;
  if (inside >= 0)
    holdsZero = !(inside > lo && inside < hi);
  else
    holdsZero = a2 < a1;  // counter-clockwise from a1 passes 0
  return holdsZero ? 2 * kPi - span : span;
}

bool GetPickedWallPart(const AcDbObjectId& outline, const AcGePoint3d& pick, AcDbObjectId& part,
                       int& kind, AcGePoint3d& centre) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenObject(ent, outline, AcDb::kForRead) != Acad::eOk) return false;
  AcDbVoidPtrArray parts;
  // The exploded parts belong to this function: each one must be deleted or handed to the drawing.
  const Acad::ErrorStatus es = ent->explode(parts);
  ent->close();
  if (es != Acad::eOk || parts.length() == 0) {
    for (int i = 0; i < parts.length(); ++i) delete static_cast<AcDbEntity*>(parts[i]);
    return false;
  }
  const AcGePoint3d p(pick.x, pick.y, 0);
  int best = -1;
  double bestDistance = 0;
  for (int i = 0; i < parts.length(); ++i) {
    AcDbEntity* e = static_cast<AcDbEntity*>(parts[i]);
    bool qualifies = false;
    double distance = 0;
    if (AcDbLine* line = AcDbLine::cast(e)) {
      qualifies = PointLineDistance(p, line->startPoint(), line->endPoint(), distance);
    } else if (AcDbArc* arc = AcDbArc::cast(e)) {
      const double start = arc->startAngle();
      double end = arc->endAngle();
      // An arc crossing 0 degrees is unrolled so that the steps run forward: 350 to 10 becomes 350
      // to 370.
      if (end < start) end += 2 * kPi;
      const AcGePoint3d c = arc->center();
      const double r = arc->radius();
      AcGePoint3d prev;
      for (int k = 0; k <= 12; ++k) {
        const double a = start + (end - start) * k / 12.0;
        const AcGePoint3d q(c.x + r * std::cos(a), c.y + r * std::sin(a), c.z);
        double dk = 0;
        // Step 0 only sets the first chord's start. Here qualifies also means that an earlier
        // chord has already given a distance to beat.
        if (k > 0 && PointLineDistance(p, prev, q, dk) && (!qualifies || dk < distance)) {
          distance = dk;
          qualifies = true;
        }
        prev = q;
      }
    }
    if (qualifies && (best < 0 || distance < bestDistance)) {
      best = i;
      bestDistance = distance;
    }
  }
  bool ok = false;
  for (int i = 0; i < parts.length(); ++i) {
    AcDbEntity* e = static_cast<AcDbEntity*>(parts[i]);
    if (i == best) {
      kind = AcDbArc::cast(e) ? 2 : 1;
      if (kind == 2) {
        const AcGePoint3d c = AcDbArc::cast(e)->center();
        centre = AcGePoint3d(c.x, c.y, 0);
      }
      // Once added, the part belongs to the drawing, so continue skips the delete. If adding
      // fails, it is deleted like the others. Kind and centre may be set even then, so callers
      // should read them only on true.
      if (AddToDb(e, part) == Acad::eOk) {
        ok = true;
        continue;
      }
    }
    delete e;
  }
  return ok;
}

int RunTimeBoundary() {
  PanelBackAtEnd back;
  acedGetArgs();  // arguments, if any, are ignored
  CAnalysisParams params;
  CSolarStepArray steps;
  if (!BeginPointTestRun(params, steps)) return RTNORM;

  Wall wall;
  if (!PickWall(wall)) return RTNORM;
  // Every end from here on erases a temporary wall part.
  auto quit = [&wall]() {
    wall.EraseTemporary();
    ShowMainPanelAfterRun();
    return RTNORM;
  };

  AcDbObjectIdArray obstructions;
  if (SelectObstructions("\n回车退出 / 请选择遮挡建筑物及屋顶:", params.m_bSimplifiedRoofs,
                         obstructions) != ArxDbgSelSet::kSelected)
    return quit();

  double height = kDefaultAffectedHeight;
  int rc = GetTypedReal(TypedSize::kPlaneHeight, "\n受影面高度(米)<1.35>:", height);
  if (rc == RTNONE) height = kDefaultAffectedHeight;
  else if (rc != RTNORM) return quit();
  double spacingMetres = 1.0;
  // Zero or less is left to the sampling, which ends the run with its line.
  rc = GetRealBelowBound(TypedSize::kSpacing, "\n采样点间距(米)<1.0>:", spacingMetres);
  if (rc == RTNONE) spacingMetres = 1.0;
  else if (rc != RTNORM) return quit();
  double spacing = spacingMetres * params.m_dUnitScale;

  TellProgress("\n正在分析，请等候......");
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  const int records = ReadObstructionRecords(obstructions, buildings, roofs);
  if (records < 0) {
    TellFailure(kExtractError);
    return quit();
  }
  if (records == 0) {
    AfxMessageBox("\n提取建筑物参数错误2，程序结束!", MB_OK | MB_ICONSTOP);
    return quit();
  }
  // Must come before u is read and the height is scaled, since the unit question can turn the run
  // into millimetres: spacing 1 then becomes 1000 and height 1.35 becomes 1350.
  if (!ApplyDrawingUnits(buildings, roofs, params, spacing)) return quit();
  const double u = params.m_dUnitScale;

  const double incidence = params.m_bIncidenceCheck ? params.m_dMinIncidenceDeg : 0.0;
  AcDbObjectIdArray curve;
  curve.append(wall.part);
  CArray<double> angles;
  angles.Add(incidence);
  CSamplePointArray samples;
  if (!SampleBoundaryPoints(curve, angles, samples, spacing) || samples.GetSize() == 0) {
    TellRefusal(NoSampleText(curve, spacing, u));
    return quit();
  }
  for (INT_PTR i = 0; i < samples.GetSize(); ++i) samples[i].m_pt.z = height * u;
  // Points beyond the plan limit are named and left out.
  DropPointsBeyondRange(samples);
  if (samples.GetSize() == 0) return quit();

  ActVars act;
  act.Quiet();
  TIME_0();
  KdUndoInit();
  KdUndoBegin();
  {
    // The inner block destroys vars before KdUndoEnd; the tests expect the current layer to be
    // back at 0 after the run.
    ActVars vars;
    vars.KeepSettings();
    vars.UseLayer(kMultiPointLayer);
    acedSetStatusBarProgressMeter("正在分析...", 0, 100);

    // A break in the sweep skips all marks but still reaches the shared clean-up below.
    if (RunPointTestSweep(samples, steps, buildings, roofs, incidence)) {
      acedRestoreStatusBar();
      vars.UseLayer(kTimeBoundaryLayer);
      ComputeLitIntervalsForPoints(params, steps, samples);
      AcGePoint3dArray boundary;
      CStringArray texts;
      BuildHourClassLegendTexts(samples, boundary, texts);
      // Without a panel the height is 0, which makes offset and overshoot 0; the text sizes still
      // follow the basis.
      const double th = g_pMainDlg != nullptr ? g_pMainDlg->m_dTextHeight : 0.0;
      DrawMarks(wall, samples, boundary, texts, CTimeBoundarySizes(th, u, spacing), u);
      TellProgress("\n正在分析............OK!");
      acedSetStatusBarProgressMeter("正在输出结果...", 0, 100);
    }

    wall.EraseTemporary();
    acedRestoreStatusBar();
    samples.RemoveAll();
  }
  KdUndoEnd();
  TIME_1(true);
  ShowMainPanelAfterRun();
  return RTNORM;
}
