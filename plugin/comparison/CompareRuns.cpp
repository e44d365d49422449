/*
 * Carries out the two sunlight comparisons behind the panel's windows, along analysis lines and at
 * chosen points. A run checks the window's input, forms the obstruction sets after and before the
 * construction, and then goes storey by storey through one pass per set. A pass marks the shaded
 * minutes of its points over the solar steps, turns them into a value and a text, and appends
 * these to the record with the same index as the point. Points and records must therefore stay
 * parallel, and values lie in storey order. The window receives the records at the end, unless Esc
 * stopped the run.
 */
#include "CompareRuns.h"

#include "Refusal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ShowAtEnd.h"
#include "AssayLog.h"
#include "BuildingRecord.h"
#include "AssayLogRecords.h"
#include "BuildingNames.h"
#include "CompareDialogs.h"
#include "IdIndex.h"
#include "LineAnalysisFrame.h"
#include "LitIntervals.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "ParameterChecks.h"
#include "SamplePoints.h"
#include "StoreyLimits.h"
#include "acedads.h"
#include "acutads.h"
#include "ActVars.h"
#include "razod60.h"
#include "Failure.h"
#include "CommandLine.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Both the source of the numbering and the layer of the new labels, so a later run continues where
// this one stopped.
const char* const kLineLabelLayer = "KD_RZ_DIMLINECMP";

// Takes minutes since midnight: 485 and 600 give "08:05 - 10:00".
CString Clock2(const CMinutePair& pair) {
  CString s;
  s.Format("%02d:%02d - %02d:%02d", pair.m_nStart / 60, pair.m_nStart % 60, pair.m_nEnd / 60, pair.m_nEnd % 60);
  return s;
}

// Command echo off for the run, and with the layer that was current at the
// start, back at every end.
class RunScope {
 public:
  RunScope() { vars_.Set("CMDECHO", 0); }

 private:
  ActVars vars_;
};

// A refusal of the run: told in its box, the window shown.
void Refuse(CWnd* dlg, const char* text) {
  TellRefusal(text, {});
  if (dlg != nullptr) dlg->ShowWindow(SW_SHOW);
}

// The obstructions after the construction (both lists, existing first) and
// before it (those not proposed); false, after the message, when they do
// not split into outlines and roofs.
bool SplitSchemes(const AcDbObjectIdArray& existing, const AcDbObjectIdArray& proposed, AcDbObjectIdArray& after,
                  AcDbObjectIdArray& before) {
  after = existing;
  after.append(proposed);
  AcDbObjectIdArray outlines, roofs;
  // Called for its verdict alone; the two lists it fills are not used further.
  if (!SplitRoofEntities(after, outlines, roofs)) {
    TellFailure("\n提取建筑物参数错误，程序结束!");
    ShowMainPanelWindow();
    return false;
  }
  before.setLogicalLength(0);
  const CIdIndex proposedIds(proposed);
  // Filters the joined list and not the existing one, so an entity chosen in both lists counts as
  // proposed: existing A, B and proposed B, C leave just A before the construction.
  for (int i = 0; i < after.length(); ++i)
    if (!proposedIds.Contains(after[i])) before.append(after[i]);
  return true;
}

// One pass of one storey over the chosen points, their values and texts
// appended to the records (after or before).
void RunStoreyPass(CSamplePointArray& points, CCompareRecordArray& records,
                   const std::function<bool(const CSamplePoint&)>& chosen, double z, const AcDbObjectIdArray& ids,
                   bool afterPass, const CAnalysisParams& params, const CSolarStepArray& steps, double minRad,
                   bool cumulativeValue, bool allTexts, const std::function<void()>& tick) {
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  ReadObstructionRecords(ids, buildings, roofs);
  ShadeStoreyPass(points, chosen, z, buildings, roofs, steps, minRad, tick);
  // Records are matched to points by index, and the same predicate picks them for shading and for
  // the result. A chosen point gets exactly one value and one text per pass, so entry k of its
  // arrays belongs to the k-th storey run for it.
  for (INT_PTR i = 0; i < points.GetSize() && i < records.GetSize(); ++i) {
    if (!chosen(points[i])) continue;
    int value = 0;
    CString text;
    PointResult(params, steps, points[i], cumulativeValue, allTexts, value, text);
    CCompareRecord& r = records[i];
    (afterPass ? r.afterValues : r.beforeValues).Add(value);
    AppendString(afterPass ? r.afterTexts : r.beforeTexts, text);
  }
}

// Filters 0 and 3 decide by themselves whether equal rows stay; the m_bShowSame box counts for the
// others.
bool KeepEqualFlag(const CCompareDlgBase& dlg) {
  if (dlg.m_nFilter == 0) return true;
  if (dlg.m_nFilter == 3) return false;
  return dlg.m_bShowSame != 0;
}

// The open window once the panel's guards have passed; null otherwise.
template <class Dlg>
Dlg* GuardedWindow(Dlg* const& slot) {
  // The null test comes first, so no guard runs without a window. The slot is a reference to the
  // pointer, so the line after it reads the pointer as it stands once the guards have run.
  if (slot == nullptr || confirmtamberstart() != RTNORM || checktamberpara() != RTNORM) return nullptr;
  return WindowOnCurrentDrawing(slot);
}

// Without a main window the longest lit run is the value.
bool StatCumulative() { return g_pMainDlg != nullptr && g_pMainDlg->m_nStatMode != 0; }

// The run's progress on the status bar, one position per storey pass, and
// Esc polled after every step; false once Esc was pressed.
class PassMeter {
 public:
  explicit PassMeter(double passes) {
    // A count outside the range is replaced by 1, which also keeps the conversion to int within
    // its limits.
    acedSetStatusBarProgressMeter("正在分析,请等候...", 0, passes > 0 && passes < 1e9 ? (int)passes : 1);
    acedSetStatusBarProgressMeterPos(0);
  }
  ~PassMeter() { AtScopeEnd([] { acedRestoreStatusBar(); }); }
  bool Step() {
    // Once set, the flag stays and the key is not polled again, so all loops that ask later see
    // the same stop.
    if (!broken_ && acedUsrBrk()) broken_ = true;
    return !broken_;
  }
  void PassDone() { acedSetStatusBarProgressMeterPos(++done_); }
  bool Broken() const { return broken_; }

 private:
  int done_ = 0;
  bool broken_ = false;
};

}  // namespace

const char* const kTooMuchCompareWorkText = "计算点过多：点数×楼层数×方案数多于100万个，请减少点数或楼层数!";

// Counts one unit per sample, storey and scheme: a line with 50 samples and 6 heights in 2 passes
// gives 600. The spacing is in drawing units. The sum is a double, so large input cannot overflow
// it before it is compared with the limit.
double LineComparisonWork(const CStoreyParaArray& tables, const AcDbObjectIdArray& lines, double spacing,
                          int passes) {
  double total = 0;
  const CIdIndex lineIds(lines);
  for (INT_PTR t = 0; t < tables.GetSize(); ++t) {
    if (!lineIds.Contains(tables[t].objectId)) continue;
    // Counted line by line because each line is multiplied by its own number of heights.
    AcDbObjectIdArray one;
    one.append(tables[t].objectId);
    total += CurveSampleCount(one, spacing) * (double)tables[t].heights.GetSize() * passes;
  }
  return total;
}

// The factor 2 is fixed because the point run makes both passes even with one kind of building:
// 10000 points on 50 storeys make 1000000.
double PointComparisonWork(double points, double storeys) { return points * storeys * 2; }

// Needs a point that has been through ComputeLitIntervals. Two intervals give "(08:00 - 10:00
// 13:00 - 14:30)"; a point without sun gives an empty text, not empty brackets.
void FormatLitIntervals(const CSamplePoint& point, CString& out) {
  out.Empty();
  if (point.m_nTotalLit == 0) return;
  CString body;
  for (INT_PTR i = 0; i < point.m_litIntervals.GetSize(); ++i) body += Clock2(point.m_litIntervals[i]) + " ";
  body.TrimRight();
  out = "(" + body + ")";
}

void FormatLongestRun(const CSamplePoint& point, CString& out) {
  out.Empty();
  if (point.m_nLongestLit == 0) return;
  out = "(" + Clock2(point.m_longest) + ")";
}

int AppendString(CStringArray& array, const CString& text) { return (int)array.Add(text); }

// Angles are in radians. The difference is folded into 0 to pi, so both ends of the facade line
// count alike: with a minimum of 15 degrees, differences of 10, 170 and 190 degrees are below it
// and 90 is not. A difference of just the minimum is not below. A direction of -0.1 or less, or a
// minimum of about 0, switches the test off, and the negated comparisons do the same for NaN.
bool IsBelowMinIncidence(double shadowAzimuth, double direction, double minAngle) {
  if (!(direction > -0.1) || !(std::fabs(minAngle) > 1e-7)) return false;
  const double a = std::fmod(std::fabs(shadowAzimuth - direction), kPi);
  const double b = std::fabs(kPi - minAngle);
  return minAngle - a > 1e-7 || a - b > 1e-7;
}

void ShadeStoreyPass(CSamplePointArray& points, const std::function<bool(const CSamplePoint&)>& chosen, double z,
                     const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                     const CSolarStepArray& steps, double minIncidenceRad, const std::function<void()>& tick) {
  // Clears the points that are not chosen as well, so no minutes of an earlier storey or scheme
  // remain anywhere.
  for (INT_PTR i = 0; i < points.GetSize(); ++i) points[i].m_shadedMinutes.RemoveAll();
  // The chosen points at z, gathered here so the run's threads touch no host.
  std::vector<INT_PTR> picked;
  std::vector<AcGePoint3d> at;
  for (INT_PTR i = 0; i < points.GetSize(); ++i) {
    if (!chosen(points[i])) continue;
    // Entry j of picked, at, byRecords and next all mean the same point; picked[j] leads back to
    // its place in points.
    picked.push_back(i);
    at.emplace_back(points[i].m_pt.x, points[i].m_pt.y, z);
  }
  std::vector<std::vector<int>> byRecords;
  if (!at.empty()) FindShadedSteps(buildings, roofs, steps, at, byRecords);
  // Step by step as the meter counts: a step too flat for the facade is
  // shaded whatever the records say.
  std::vector<size_t> next(picked.size(), 0);
  // Runs through the steps even when no point was chosen, so the progress still moves by the full
  // number of steps.
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
    const CSolarStep& step = steps[s];
    // Rounds to the nearest whole minute: 485.6 becomes 486.
    const int minute = (int)(step.m_dMinute + 0.5);
    for (size_t j = 0; j < picked.size(); ++j) {
      CSamplePoint& p = points[picked[j]];
      const std::vector<int>& hits = byRecords[j];
      bool shaded = IsBelowMinIncidence(step.m_dShadowAzimuth, p.m_dDirection, minIncidenceRad);
      // hits is read with one cursor and so has to hold the step indices in ascending order. The
      // cursor must move on even when the angle test has already shaded the step; otherwise it
      // would stay on that index and miss the later ones. A step shaded for both reasons is still
      // added once.
      if (next[j] < hits.size() && hits[next[j]] == (int)s) {
        shaded = true;
        ++next[j];
      }
      if (shaded) p.m_shadedMinutes.Add(minute);
    }
    if (tick) tick();
  }
}

void PointResult(const CAnalysisParams& params, const CSolarStepArray& steps, const CSamplePoint& point,
                 bool cumulativeValue, bool allIntervalsText, int& value, CString& text) {
  // The lit intervals are written into the point they are computed for, so a copy takes them and
  // the caller's point keeps just its shaded minutes.
  CSamplePoint copy(point);
  ComputeLitIntervals(params, steps, copy);
  // The value and the text are chosen separately: the total can go with the text of the longest
  // run, and the other way round.
  value = cumulativeValue ? copy.m_nTotalLit : copy.m_nLongestLit;
  if (allIntervalsText)
    FormatLitIntervals(copy, text);
  else
    FormatLongestRun(copy, text);
}

// ---- Along-line comparison ----

void RunLineComparison() {
  PanelBackAtEnd back;
  CSetMLayParaDlg* dlg = GuardedWindow(g_pLineCompareDlg);
  if (dlg == nullptr) return;
  RunScope scope;
  CAnalysisParams params;
  CSolarStepArray steps;
  if (!BeginPointTestRun(params, steps)) return;
  const AcDbObjectIdArray existing = dlg->m_existingIds, proposed = dlg->m_proposedIds;
  // A copy, because it is cut down below to the lines that have a storey table.
  AcDbObjectIdArray lines = dlg->m_lineIds;
  CStoreyParaArray tables;
  tables.Copy(dlg->m_lineStoreyParas);
  if (dlg->m_nExistingCount == 0 && dlg->m_nProposedCount == 0) {
    TellRefusal("请选择现状建筑物或拟建建筑物中的一种！", {});
    return;
  }
  if (!IsSpacingValue(dlg->m_dSpacing)) return Refuse(dlg, "采样间距应在0.1到10000之间,请重新输入!");
  if (tables.GetSize() == 0) return Refuse(dlg, "请定义分析沿线!");
  if (lines.length() == 0) return Refuse(dlg, "请选择要分析沿线!");
  AcDbObjectIdArray defined;
  CollectStoreyParaIds(tables, defined);
  // Checked after the two empty cases, so 0 here means that lines were chosen but none of them has
  // a table. The window's selection is then emptied too, and UpdateData(FALSE) shows that.
  if (KeepDefinedLines(lines, defined) == 0) {
    Refuse(dlg, "选择的分析沿线都未定义，请重新选择分析沿线!");
    dlg->m_lineIds.setLogicalLength(0);
    dlg->m_nLineCount = 0;
    dlg->UpdateData(FALSE);
    return;
  }
  // With one kind of building there is nothing to compare, so just the after pass runs and the
  // before arrays stay empty.
  const int passes = dlg->m_nExistingCount >= 1 && dlg->m_nProposedCount >= 1 ? 2 : 1;
  const double work = LineComparisonWork(tables, lines, dlg->m_dSpacing * params.m_dUnitScale, passes);
  // Estimated from the curves before any sample is made, so an excessive run stops before it
  // builds its points.
  if (!SampleCountFits(work)) return Refuse(dlg, kTooMuchCompareWorkText);
  CCompareAssaySource source;
  dlg->FillAssaySource(source);
  WriteLineCompareAssayLog(GetAssayKindName(2, ASSAY_LINE_COMPARE), g_pMainDlg, &source);
  const double scale = params.m_dUnitScale;
  const double spacing = dlg->m_dSpacing * scale;
  TellProgress("\n正在分析，请等候......");
  // With the check off the minimum is 0, which IsBelowMinIncidence takes as no limit.
  const double minDeg = params.m_bIncidenceCheck ? params.m_dMinIncidenceDeg : 0.0;
  CArray<double> angles;
  for (int i = 0; i < lines.length(); ++i) angles.Add(minDeg);
  CArray<CSamplePoint> samples;
  if (!SampleBoundaryPoints(lines, angles, samples, spacing)) {
    TellRefusal(NoSampleText(lines, spacing, scale));
    ShowMainPanelWindow();
    return;
  }
  // Has to happen before the records are made: dropping points later would shift them against
  // their records and leave gaps in the numbers.
  DropPointsBeyondRange(samples);
  int largest = 0;
  GetMaxNumberLabel(kLineLabelLayer, &largest);
  // Compares with the room left instead of adding to largest, so the sum cannot overflow.
  if (samples.GetSize() > kMaxPointNumber - largest) {
    CString text;
    text.Format("多层点编号已达%d,不能再增加!", (int)kMaxPointNumber);
    TellRefusal(text);
    ShowMainPanelWindow();
    return;
  }
  CCompareRecordArray records;
  for (INT_PTR i = 0; i < samples.GetSize(); ++i) {
    CCompareRecord r;
    r.position = samples[i].m_pt;
    // After a largest label of 12 the new points are 13, 14 and so on.
    r.number = largest + (int)i + 1;
    r.sourceId = samples[i].m_idSource;
    r.valid = 1;
    records.Add(r);
  }
  AcDbObjectIdArray after, before;
  if (!SplitSchemes(existing, proposed, after, before)) return;

  dlg->ShowRunButtons(false);
  dlg->m_progress.ShowWindow(SW_SHOW);
  dlg->SetProgressRange(0, passes * (int)steps.GetSize() * dlg->m_nStoreyCount);
  dlg->m_progress.SetPos(0);
  int position = 0;
  double storeyPasses = 0;
  // Tables whose line is not selected are counted as well, since the loop below goes through their
  // passes too, with no point chosen.
  for (INT_PTR t = 0; t < tables.GetSize(); ++t) storeyPasses += (double)tables[t].heights.GetSize() * passes;
  PassMeter meter(storeyPasses);
  // Called once per solar step. Esc is noted here but does not cut the pass short; the loops below
  // test it before they begin another pass.
  auto tick = [&] {
    dlg->m_progress.SetPos(++position);
    meter.Step();
  };
  TIME_0();
  KdUndoInit();
  KdUndoBegin();
  const bool cumulativeValue = StatCumulative();
  const bool allTexts = dlg->m_bCumulative != 0;
  const double minRad = minDeg * kPi / 180.0;
  CSamplePointArray points;
  // Same order as the samples, so points[i] still belongs to records[i].
  for (INT_PTR i = 0; i < samples.GetSize(); ++i) points.Add(samples[i]);
  samples.RemoveAll();
  for (INT_PTR t = 0; t < tables.GetSize() && !meter.Broken(); ++t) {
    const CStoreyParaRecord& table = tables[t];
    // Limits a storey to the points of this table's own line, as lines may differ in their
    // heights.
    auto onLine = [&table](const CSamplePoint& p) { return p.m_idSource == table.objectId; };
    for (INT_PTR k = 0; k < table.heights.GetSize() && !meter.Broken(); ++k) {
      for (int pass = 0; pass < passes && meter.Step(); ++pass) {
        // Pass 0 is the state after the construction. The heights are in metres-like input units
        // and are scaled to drawing units like the spacing.
        RunStoreyPass(points, records, onLine, scale * table.heights[k], pass == 0 ? after : before, pass == 0,
                      params, steps, minRad, cumulativeValue, allTexts, tick);
        meter.PassDone();
      }
    }
  }
  // Placed before the Esc test so that a stopped run also gives the window its buttons back and
  // hides the bar.
  dlg->ShowRunButtons(true);
  dlg->m_progress.SetPos(0);
  dlg->m_progress.ShowWindow(SW_HIDE);
  if (meter.Broken()) {  // Esc: the window keeps the last results
    // The undo group is open by now and has to be closed on this way out too.
    KdUndoEnd();
    return;
  }

  {
    // The block ends the layer change right after the labels. The layer has to be set first
    // because the labels go to the current one; a spacing of 2 gives text 0.6 high.
    ActVars labels;
    labels.UseLayer(kLineLabelLayer);
    DrawNumberLabels(records, 0.3 * spacing);
  }

  dlg->m_results.Copy(records);
  dlg->m_grid.DeleteAll();
  dlg->SetResultColumns();
  CCompareGridSource grid;
  dlg->FillGridSource(grid);
  FillFloorResultGridLine(grid, &dlg->m_grid, KeepEqualFlag(*dlg), dlg->m_bShowPeriods != 0);
  KdUndoEnd();
  TIME_1(true);
}

// ---- Point comparison ----

void RunPointComparison() {
  PanelBackAtEnd back;
  CSetMLayParaPTDlg* dlg = GuardedWindow(g_pPointCompareDlg);
  if (dlg == nullptr) return;
  RunScope scope;
  CAnalysisParams params;
  CSolarStepArray steps;
  if (!BeginPointTestRun(params, steps)) return;
  const AcDbObjectIdArray existing = dlg->m_existingIds, proposed = dlg->m_proposedIds;
  if (existing.length() == 0 && proposed.length() == 0) return Refuse(dlg, "请选择建筑物!");
  // 3 when both kinds are chosen, 1 for proposed alone, 2 for existing alone.
  const int mode = existing.length() > 0 && proposed.length() > 0 ? 3 : (proposed.length() > 0 ? 1 : 2);
  // Never negative and never more than the rows there are, so the row index below stays valid: a
  // count of 6 with 4 rows runs 4 storeys.
  const int storeys = (int)std::min<INT_PTR>(std::max(dlg->m_nStoreyCount, 0), dlg->m_storeyRows.GetSize());
  if (!SampleCountFits(PointComparisonWork((double)dlg->m_points.GetSize(), storeys)))
    return Refuse(dlg, kTooMuchCompareWorkText);
  CCompareAssaySource source;
  dlg->FillAssaySource(source);
  // Set after the window has filled the source, since these two values replace whatever it put
  // there.
  source.m_dSpacing = 0;
  source.m_nFurther = dlg->m_nSingleScheme;
  WritePointCompareAssayLog(GetAssayKindName(2, ASSAY_POINT_COMPARE), g_pMainDlg, &source);
  TellProgress("\n正在分析，请等候......");
  // A point beyond the plan range is named and left out of the run.
  CSamplePointArray points;
  CCompareRecordArray records;
  CBeyondRangePoints beyond;
  for (INT_PTR i = 0; i < dlg->m_points.GetSize(); ++i) {
    const CSamplePoint& p = dlg->m_points[i];
    // Skipping before both Add calls keeps points and records parallel. The points keep their own
    // numbers, so one left out leaves a gap instead of renumbering the rest.
    if (!beyond.InRange(p.m_pt, p.m_nIndex)) continue;
    points.Add(p);
    CCompareRecord r;
    r.position = p.m_pt;
    r.number = p.m_nIndex;
    r.sourceId = p.m_idSource;
    r.valid = 1;
    records.Add(r);
  }
  beyond.Tell();
  AcDbObjectIdArray after, before;
  if (!SplitSchemes(existing, proposed, after, before)) return;
  TIME_0();
  KdUndoInit();
  KdUndoBegin();
  dlg->m_progress.ShowWindow(SW_SHOW);
  dlg->SetProgressRange(0, 2 * dlg->m_nStoreyCount * (int)steps.GetSize());
  dlg->m_progress.SetPos(0);
  int position = 0;
  PassMeter meter(2.0 * storeys);
  auto tick = [&] {
    dlg->m_progress.SetPos(++position);
    meter.Step();
  };
  const bool cumulativeValue = StatCumulative();
  const bool allTexts = dlg->m_bCumulative != 0;
  const double scale = params.m_dUnitScale;
  auto every = [](const CSamplePoint&) { return true; };
  for (int k = 0; k < storeys && !meter.Broken(); ++k) {
    const double z = scale * dlg->m_storeyRows[k].m_dAbsHeight;
    // Both passes run whatever the mode: with existing buildings alone the two sets are the same,
    // and with proposed ones alone the before set is empty.
    for (int pass = 0; pass < 2 && meter.Step(); ++pass) {
      // The minimum angle 0.0 turns the incidence test off, so just the obstructions shade these
      // points.
      RunStoreyPass(points, records, every, z, pass == 0 ? after : before, pass == 0, params, steps, 0.0,
                    cumulativeValue, allTexts, tick);
      meter.PassDone();
    }
  }
  dlg->m_progress.SetPos(0);
  dlg->m_progress.ShowWindow(SW_HIDE);
  if (meter.Broken()) {  // Esc: the window keeps the last results
    KdUndoEnd();
    return;
  }
  dlg->m_results.Copy(records);
  dlg->m_grid.DeleteAll();
  // Differences are shown when both kinds were chosen; otherwise the grid gets the columns of a
  // single scheme, and mode tells which one it is.
  if (mode == 3) {
    CCompareGridSource grid;
    dlg->FillGridSource(grid);
    FillFloorResultGridPt(grid, &dlg->m_grid, KeepEqualFlag(*dlg), dlg->m_bShowPeriods != 0);
  } else {
    dlg->SetSingleSchemeColumns();
    dlg->FillSingleSchemeGrid(records, mode);
  }
  KdUndoEnd();
  TIME_1(true);
}
