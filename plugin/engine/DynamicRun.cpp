/*
 * Works out how long points stay lit while buildings and roofs cast shadows through the day, and
 * labels the points with the hours. RunDynamicAnalysis loads the obstructions, casts their shadow
 * rings for one solar step at a time and notes the step's minute on the points inside them. Once
 * the steps are done, the noted minutes become lit durations and then labels. The rings are
 * scratch shared by the steps and emptied after each; the panel supplies the steps and the choice
 * of statistic. Two samplers turn curves into point records.
 */
#include "DynamicRun.h"

#include "ActVars.h"
#include "BuildingRecord.h"
#include "LabelRecords.h"
#include "MainDialog.h"
#include "Refusal.h"
#include "SamplePoints.h"
#include "SettingsFiles.h"
#include "ShadowRings.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "razod60.h"
#include "CommandLine.h"
#include "Failure.h"

namespace {

// Rings of one step by kind: a from roof edges, b from boxes as a coarse filter, c from box
// sweeps, d from tops and e from walls.
struct StepRings {
  CRingList a, b, c, d, e;
  void Clear() {
    a.setLogicalLength(0);
    b.setLogicalLength(0);
    c.setLogicalLength(0);
    d.setLogicalLength(0);
    e.setLogicalLength(0);
  }
};

bool InAny(const AcGePoint3d& pt, const CRingList& rings) {
  for (int i = 0; i < rings.length(); ++i)
    if (kdPtInArea(pt, rings[i], false)) return true;
  return false;
}

// Appends to r without clearing it, so the caller must empty r between steps.
void CastStep(const CAnalysisParams& params, const CSolarStep& step, const CShadowBuildingList& buildings,
              const CRoofEdgeList& roofs, StepRings& r) {
  AcGePoint3dArray ring;
  for (int i = 0; i < roofs.length(); ++i) {
    ring.setLogicalLength(0);
    if (GetWallSegmentShadow(params, roofs[i], step, ring)) r.a.append(ring);
  }
  for (int i = 0; i < buildings.length(); ++i) {
    const CShadowBuilding& b = buildings[i];
    ring.setLogicalLength(0);
    if (GetTopShadowRing(&params, step, b, ring)) r.d.append(ring);
    // Length of b before this building, to tell afterwards whether it added a box ring.
    const int coarse = r.b.length();
    CRingList boxes;
    if (GetBoxShadows(&params, step, b, boxes))
      for (int k = 0; k < boxes.length(); ++k) r.b.append(boxes[k]);
    ring.setLogicalLength(0);
    const bool swept = GetBoxSweepShadow(&params, step, b, ring);
    if (swept) r.c.append(ring);
    CRingList walls;
    if (GetWallShadows(params, b, step, walls))
      for (int k = 0; k < walls.length(); ++k) r.e.append(walls[k]);
    // A line-like outline has no box ring; its own sweep and wall shadows
    // stand as its coarse rings so that it shades on its own.
    if (b.m_bLineLike && r.b.length() == coarse) {
      if (swept) r.b.append(ring);
      for (int k = 0; k < walls.length(); ++k) r.b.append(walls[k]);
    }
  }
}

// Roof rings shade by themselves. A building shades only where a coarse ring and a ring of c, d or
// e both hold the point. The first coarse hit settles it: the finer lists span all buildings, so
// another hit would give the same answer.
bool IsShaded(const AcGePoint3d& pt, const StepRings& r) {
  if (InAny(pt, r.a)) return true;
  for (int i = 0; i < r.b.length(); ++i) {
    if (!kdPtInArea(pt, r.b[i], false)) continue;
    return InAny(pt, r.c) || InAny(pt, r.d) || InAny(pt, r.e);
  }
  return false;
}

void WriteLabel(const CAnalysisPointRecord& p, int v, double textHeight, const CUIntArray& colours,
                AcDbObjectIdArray& labelIds) {
  int colour = 256;
  if (colours.GetSize() > 0) {
    // One colour per whole hour, the last one serving longer times: with 3 colours, 250 minutes
    // gives 4, clamped to 2.
    int k = v / 60 < 0 ? 0 : v / 60;
    if (k >= colours.GetSize()) k = (int)colours.GetSize() - 1;
    colour = (int)colours[k];
  }
  AcDbObjectId id;
  MakeCenteredTextOnLayer(AcGePoint3d(p.m_pt.x, p.m_pt.y, 0), FormatDynamicLabel(v), textHeight, 0, colour, &id);
  if (id.isNull()) return;
  CString why;
  // A failure is told, but the label exists and still goes into labelIds.
  if (!WriteLitMinutes(id, {p.m_nTotalLit, p.m_nLongestLit}, &why)) TellFailure("\n" + why);
  labelIds.append(id);
}

template <class Record, class Fill>
bool MeasureCurves(const AcDbObjectIdArray& curves, CArray<Record, const Record&>& out, double spacing, Fill fill) {
  out.RemoveAll();
  // Checked before sampling, so a refusal leaves out empty.
  if (spacing > 0 && !SampleCountFits(CurveSampleCount(curves, spacing))) {
    TellRefusal(kTooManySamplesText);
    return false;
  }
  for (int i = 0; i < curves.length(); ++i) {
    AcGePoint3dArray pts;
    MeasurePline(curves[i], pts, spacing);
    // Flattened before the ends are compared, so ends that differ only in height count as a
    // repeat.
    for (int k = 0; k < pts.length(); ++k) pts[k].z = 0;
    if (pts.length() > 1 && pts[pts.length() - 1].isEqualTo(pts[0])) pts.setLogicalLength(pts.length() - 1);
    for (int k = 0; k < pts.length(); ++k) {
      Record r;
      fill(r, pts[k], curves[i]);
      out.Add(r);
    }
  }
  return out.GetSize() > 0;
}

}  // namespace

CString FormatDynamicLabel(int v) {
  CString text;
  // 150 gives "2+" and 149 gives "2".
  if (v % 60 >= 30)
    text.Format("%d+", v / 60);
  else
    text.Format("%d", v / 60);
  return text;
}

int RunDynamicAnalysis(const AcDbObjectIdArray& ids, CAnalysisPointRecordArray& points, double planeHeight,
                       double textHeight, AcDbObjectIdArray& labelIds, CAnalysisParams& params) {
  CUIntArray colours;
  LoadHourColours(colours);
  KdUndoInit();
  KdUndoBegin();
  ActVars vars;
  vars.Quiet();

  CSolarStepArray noSteps;
  // Without a panel there are no steps: no shaded minutes are added, yet labels are still written.
  const CSolarStepArray& steps = g_pMainDlg ? g_pMainDlg->m_solarSteps : noSteps;
  if (g_pMainDlg) {
    g_pMainDlg->m_regionArray.FillFromEntities(ids);
    g_pMainDlg->m_dUnitsPerMm = GetUnitScale() * 0.001;
  }

  AcDbObjectIdArray buildingIds, roofIds;
  SplitRoofEntities(ids, buildingIds, roofIds);
  CShadowBuildingList buildings;
  for (int i = 0; i < buildingIds.length(); ++i) {
    CShadowBuilding b;
    if (b.LoadFromEntity(buildingIds[i])) buildings.append(b);
  }
  CRoofEdgeList roofs;
  // A failed roof extraction only warns; the run goes on.
  if (roofIds.length() > 0 && ExtractIrregularRoofs(roofIds, roofs) == 0)
    TellNote("\n 警告: 提取异型屋顶参数出错!");
  params.m_dPlaneHeight = planeHeight;

  bool broken = false;
  StepRings rings;
  for (INT_PTR s = 0; s < steps.GetSize() && !broken; ++s) {
    // With the sun below the horizon every point is in the dark.
    const bool dark = steps[s].BelowHorizon();
    if (!dark) CastStep(params, steps[s], buildings, roofs, rings);
    const int minute = (int)(steps[s].m_dMinute + 0.5);
    for (INT_PTR i = 0; i < points.GetSize(); ++i) {
      if (acedUsrBrk()) {
        broken = true;
        break;
      }
      if (dark || IsShaded(points[i].m_pt, rings)) {
        CMinutePair shaded(1, minute);
        points[i].m_events.Add(shaded);
      }
    }
    rings.Clear();
  }

  // The events are step minutes; the window goes into the same basis.
  int offset = 0;
  // Shifts the window by the gap at its start: start 480 and first step 465 give 15, so an end of
  // 960 becomes 945.
  if (!params.m_bBeijingTime && steps.GetSize() > 0) offset = params.m_nStartMinBj - (int)steps[0].m_dMinute;
  const bool cumulative = g_pMainDlg && g_pMainDlg->m_nStatMode != 0;
  for (INT_PTR i = 0; i < points.GetSize() && !broken; ++i) {
    if (acedUsrBrk()) {
      broken = true;
      break;
    }
    CAnalysisPointRecord& p = points[i];
    p.m_nEndMin = params.m_nEndMinBj - offset;
    p.m_nStartMin = params.m_nStartMinBj - offset;
    p.m_nStep = params.m_nStep;
    p.ComputeDurations();
    WriteLabel(p, cumulative ? p.m_nTotalLit : p.m_nLongestLit, textHeight, colours, labelIds);
  }

  // Labels written before a break stay, and the undo group is closed either way.
  if (broken && g_pMainDlg) g_pMainDlg->ShowWindow(SW_SHOW);
  KdUndoEnd();
  return 1;
}

bool MeasureCurvesToAnalysisPoints(const AcDbObjectIdArray& curves, CAnalysisPointRecordArray& out, double spacing) {
  return MeasureCurves(curves, out, spacing, [](CAnalysisPointRecord& r, const AcGePoint3d& pt, AcDbObjectId id) {
    r.m_pt = pt;
    r.m_idEntity = id;
  });
}

bool MeasureCurvesToSamplePoints(const AcDbObjectIdArray& curves, CSamplePointArray& out, double spacing) {
  return MeasureCurves(curves, out, spacing, [](CSamplePoint& r, const AcGePoint3d& pt, AcDbObjectId id) {
    r.m_pt = pt;
    r.m_idSource = id;
  });
}
