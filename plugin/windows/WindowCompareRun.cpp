/*
 * Compares the sunlight on windows before and after proposed buildings are added, and shows the
 * result storey by storey in a grid. Analyse turns the windows into sample points, copies them,
 * and runs RunComparePoints on one copy against the existing obstacles and on the other against
 * existing plus proposed ones. The finished arrays are kept in m_beforePoints and m_afterPoints,
 * and FillGrid works from these, so a changed option or limit refills the grid without a new
 * analysis. Under the both-ends rule the two ends of a window sit next to each other in the
 * arrays, and the grid code reads them as pairs.
 */
#include "WindowCompareRun.h"

#include "Refusal.h"

#include <cmath>
#include <vector>

#include "BuildingRecord.h"
#include "CompareRuns.h"
#include "DrawingRoutines.h"
#include "LitIntervals.h"
#include "SamplePoint.h"
#include "SamplePoints.h"
#include "StoreyLimits.h"
#include "TableExport.h"
#include "TimeText.h"
#include "WindowAnalysisRun.h"
#include "WindowCompareDlg.h"
#include "WindowSamplePoints.h"
#include "acedads.h"

namespace {

const double kPi = 3.14159265358979323846;

}  // namespace

// Picks the view FillGrid draws: 1 shows the before points, 2 the after points, 3 both side by
// side. With neither count above zero the answer is still 1.
int CompareViewByCounts(int existingCount, int proposedCount) {
  if (existingCount > 0 && proposedCount > 0) return 3;
  if (existingCount <= 0 && proposedCount > 0) return 2;
  return 1;
}

// Row filter for the side-by-side view. With a limit of 120, a row going from 130 to 110 is kept
// by options 1 and 3 and dropped by 2 and 4. A value equal to the limit counts as meeting it. Any
// other option, 0 included, keeps every row.
bool CompareRowKept(int option, int before, int after, int controlMinutes, bool showEqual) {
  const bool differs = showEqual || before != after;
  switch (option) {
    case 1: return after < controlMinutes && differs;
    case 2: return before >= controlMinutes && after >= controlMinutes && differs;
    // No test for equal values here: one value at or above the limit and the other below it
    // already differ.
    case 3: return before >= controlMinutes && after < controlMinutes;
    case 4: return before < controlMinutes && after < controlMinutes && differs;
    default: return true;
  }
}

// 125 minutes give "2:05". The stored span text is appended with no separator, so it has to bring
// its own brackets or spacing.
CString CompareCellText(int minutes, const CString& storedText, bool showSpans) {
  if (minutes == 0) return "0";
  CString s;
  s.Format("%d:%02d", minutes / 60, minutes % 60);
  if (showSpans) s += storedText;
  return s;
}

CString CompareFullCellText(int minutes, const CMinutePairArray& intervals, bool showSpans) {
  if (minutes < 1) return "0";
  CString s = FormatMinutes(minutes);
  if (showSpans) s += FormatIntervals(intervals);
  return s;
}

CString CompareAllIntervalsText(const CMinutePairArray& intervals) {
  if (intervals.GetSize() == 0) return "";
  return FormatIntervalList(intervals);
}

// The zeros go first and the point second: "12.500000" becomes "12.5", and "10.000000" becomes
// "10." and then "10". The point stops the first trim, so zeros of the whole part survive.
CString CompareElevationText(double elevation) {
  CString s;
  s.Format("%f", elevation);
  s.TrimRight('0');
  s.TrimRight('.');
  return s;
}

// Value of the full window, taken from the time both ends are lit at once. Whatever shown held
// before is cleared; it ends up with all overlaps in cumulative mode, otherwise with the longest
// one, or empty when there is none.
int CompareFullWindowValue(const CAnalysisParams& params, const CMlPtFloor& left,
                           const CMlPtFloor& right, bool cumulative, CMinutePairArray& shown) {
  CMinutePairArray overlap;
  const int total = IntersectLitIntervals(params, left.litIntervals, right.litIntervals, overlap);
  shown.RemoveAll();
  if (cumulative) {
    shown.Copy(overlap);
    return total;
  }
  CMinutePair longest;
  const int length = FindLongestInterval(overlap, longest);
  if (length > 0) shown.Add(longest);
  return length;
}

double WindowCompareWork(const CArray<CWindowGroup, const CWindowGroup&>& windows, bool centreRule) {
  // Doubled for the before and the after run, even when only one of them will take place.
  return 2 * WindowAnalysisWork(windows, centreRule);
}

// Fills the shaded minutes, lit intervals, longest run and total of every storey of the points.
// Shaded minutes are appended and not cleared first, so the points must come in without any.
// Returns false when tick asks to stop; the points are then half filled, with no lit results, and
// the caller must drop them.
bool RunComparePoints(CMlPtArray& points, const CBuildingRecordArray& buildings,
                      const CRoofRecordArray& roofs, CAnalysisParams& params,
                      const CAnalysisParams& fresh, const CSolarStepArray& steps, bool centreRule,
                      const std::function<bool()>& tick) {
  // The incidence limit comes from fresh, while the scale and the lit-interval rules come from
  // params.
  const double minAngle = fresh.m_dMinIncidenceDeg * kPi * (1.0 / 180.0);
  const bool incidence = fresh.m_bIncidenceCheck && fresh.m_dMinIncidenceDeg > 1e-7;
  const double scale = params.m_dUnitScale;
  // The shaded steps of every storey at once, on every core; the steps are
  // then replayed in order for the incidence limit, the minutes and the ticks.
  std::vector<AcGePoint3d> tests;
  // One test per storey, points outside and storeys inside. The replay below counts t in the same
  // nesting, so both loops must keep the same order for hits[t] to belong to the right storey.
  for (INT_PTR p = 0; p < points.GetSize(); ++p) {
    const CMlPt& point = points[p];
    for (INT_PTR k = 0; k < point.storeys.GetSize(); ++k)
      tests.emplace_back(point.basePoint.x, point.basePoint.y, point.storeys[k].elevation * scale);
  }
  std::vector<std::vector<int>> hits;
  FindShadedSteps(buildings, roofs, steps, tests, hits);
  // One cursor per test into its list of shaded steps. This relies on each list being in ascending
  // step order.
  std::vector<size_t> next(tests.size(), 0);
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
    if (tick && !tick()) return false;
    const CSolarStep& step = steps[s];
    // Rounds to the nearest whole minute: 480.6 becomes 481.
    const int m = (int)(step.m_dMinute + 0.5);
    size_t t = 0;
    for (INT_PTR p = 0; p < points.GetSize(); ++p) {
      CMlPt& point = points[p];
      for (INT_PTR k = 0; k < point.storeys.GetSize(); ++k, ++t) {
        bool shaded = false;
        if (incidence) {
          // Folds the difference into one half turn, so directions near 0 and near 180 degrees
          // both count as too flat. With a limit of 15 degrees, 10 and 170 are shaded and 90 is
          // not; the small tolerance leaves a value right on the limit unshaded.
          const double a = std::fmod(std::fabs(step.m_dShadowAzimuth - point.facingAngle), kPi);
          shaded = a < minAngle - 1e-7 || a > kPi - minAngle + 1e-7;
        }
        const std::vector<int>& shadedSteps = hits[t];
        // Tested even when the incidence limit has already shaded the step. If the cursor did not
        // move past this hit, it would stay on an old step and every later hit of the storey would
        // be missed.
        if (next[t] < shadedSteps.size() && shadedSteps[next[t]] == (int)s) {
          ++next[t];
          shaded = true;
        }
        if (shaded) point.storeys[k].shadedMinutes.Add(m);
      }
    }
  }
  // The window's parameters are given back on every way out (a failure too):
  // a later run and the table read them.
  struct Restore {
    // A reference, so the destructor writes into the caller's object; the two members after it are
    // copies taken before the override below.
    CAnalysisParams& params;
    const decltype(params.m_bMinRunCheck) check;
    const decltype(params.m_nMinRunMinutes) minutes;
    ~Restore() {
      params.m_bMinRunCheck = check;
      params.m_nMinRunMinutes = minutes;
    }
  } restore{params, params.m_bMinRunCheck, params.m_nMinRunMinutes};
  // The ends are evaluated with a run minimum of 0. The caller's own values are back by the time
  // FillGrid intersects the two ends with m_params.
  if (!centreRule) {
    params.m_bMinRunCheck = true;
    params.m_nMinRunMinutes = 0;
  }
  for (INT_PTR p = 0; p < points.GetSize(); ++p) {
    CMlPt& point = points[p];
    // Marks the point as analysed; FillGrid writes result cells only for rows whose point carries
    // this flag.
    point.flag = 1;
    for (INT_PTR k = 0; k < point.storeys.GetSize(); ++k) {
      CMlPtFloor& floor = point.storeys[k];
      CSamplePoint sample;
      sample.m_shadedMinutes.Copy(floor.shadedMinutes);
      ComputeLitIntervals(params, steps, sample);
      floor.litIntervals.Copy(sample.m_litIntervals);
      CString longest;
      if (sample.m_nLongestLit > 0)
        longest.Format("(%02d:%02d - %02d:%02d)", sample.m_longest.m_nStart / 60,
                       sample.m_longest.m_nStart % 60, sample.m_longest.m_nEnd / 60,
                       sample.m_longest.m_nEnd % 60);
      // Storeys are numbered from 1 in this call, hence k + 1. With no lit time the text stays
      // empty.
      point.SetLongestRun((int)k + 1, sample.m_nLongestLit, longest);
      point.SetTotalLit((int)k + 1, sample.m_nTotalLit,
                          CompareAllIntervalsText(sample.m_litIntervals));
    }
  }
  return true;
}

// ---- The dialog's analysis and grid ----

void CWindowCompareDlg::SetupColumns(bool twoResults) {
  if (m_grid.m_hWnd == NULL) return;
  // Column 0 is deleted until the call fails, since the remaining columns move down one place each
  // time.
  while (m_grid.DeleteColumn(0)) {
  }
  CRect rect;
  m_grid.GetWindowRect(&rect);
  const int base = rect.Width() - GetSystemMetrics(SM_CXVSCROLL) - 105;
  const int w = m_bCentreRule ? base / 5 : base / 9;
  m_grid.InsertColumn(0, "编号", LVCFMT_LEFT, m_bCentreRule ? 150 : 100);
  m_grid.InsertColumn(1, "绝对高度", LVCFMT_LEFT, 60);
  // The title order must match the order in which FillGrid adds its cells, because cells are
  // placed by position alone.
  static const char* const kBothTwo[] = {"建前左端", "建后左端", "建前右端", "建后右端", "建前满窗", "建后满窗"};
  static const char* const kBothOne[] = {"左端", "右端", "满窗"};
  static const char* const kCentreTwo[] = {"建前满窗", "建后满窗"};
  static const char* const kCentreOne[] = {"满窗"};
  const char* const* titles;
  int count;
  if (!m_bCentreRule) {
    titles = twoResults ? kBothTwo : kBothOne;
    count = twoResults ? 6 : 3;
  } else {
    titles = twoResults ? kCentreTwo : kCentreOne;
    count = twoResults ? 2 : 1;
  }
  for (int i = 0; i < count; ++i) m_grid.InsertColumn(2 + i, titles[i], LVCFMT_LEFT, 2 * w);
}

// Rebuilds the whole grid from stored results, after reading the dialog's controls into its
// members. The arrays passed in are sorted in place.
void CWindowCompareDlg::FillGrid(CMlPtArray& before, CMlPtArray& after, int view) {
  if (m_hWnd != NULL) UpdateData(TRUE);
  if (before.GetSize() == 0 && after.GetSize() == 0) return;
  // Both arrays are read with the same index in this view, so unequal sizes cannot be paired.
  if (view == 3 && before.GetSize() != after.GetSize()) return;
  if (m_comboOptions.m_hWnd == NULL || m_comboOptions.GetCurSel() < 0) return;
  const int option = m_comboOptions.GetCurSel();
  // Side-by-side rows rely on the sort giving both arrays the same order, and the both-ends rule
  // on it keeping the two ends of a window adjacent.
  if (view != 2 && before.GetSize() > 1) SortMlPts(before, 0, (int)before.GetSize() - 1);
  if (view != 1 && after.GetSize() > 1) SortMlPts(after, 0, (int)after.GetSize() - 1);
  SetupColumns(view == 3);
  m_grid.DeleteAll();
  // In the side-by-side view the after points supply the name, elevation and flag of each row.
  CMlPtArray& shown = view == 1 ? before : after;
  const bool cumulative = m_nCumulative == 1;
  const bool spans = m_bShowSpans != 0;
  const int stride = m_bCentreRule ? 1 : 2;
  // value and cell text of one storey of a centre point or an end
  // (end cells of the both-ends rule always show the cumulative result)
  auto single = [&](CMlPt& pt, int k, int& value) {
    const CMlPtFloor& f = pt.storeys[k];
    const bool total = cumulative || !m_bCentreRule;
    value = total ? f.totalMinutes : f.longestMinutes;
    return CompareCellText(value, total ? f.intervalsText : f.longestText, spans);
  };
  // The overlap is worked out anew on every fill, so switching between cumulative and longest
  // needs no new analysis.
  auto full = [&](CMlPt& l, CMlPt& r, int k, int& value) {
    CMinutePairArray list;
    value = CompareFullWindowValue(m_params, l.storeys[k], r.storeys[k], cumulative, list);
    return CompareFullCellText(value, list, spans);
  };
  // The bound stops an end without a partner from being read as a pair.
  for (INT_PTR i = 0; i + stride - 1 < shown.GetSize(); i += stride) {
    CMlPt& pt = shown[i];
    CString rootText;
    rootText.Format("C%d", pt.key);
    // Created only when a first storey is kept, so a window whose rows are all filtered out leaves
    // no empty node.
    CSuperGridCtrl::CTreeItem* root = nullptr;
    for (int k = 0; k < (int)pt.storeys.GetSize(); ++k) {
      CItemInfo* info = new CItemInfo();
      CString text;
      text.Format("%s-%d", (const char*)rootText, k + 1);
      info->SetItemText(text);
      info->AddSubItemText(CompareElevationText(pt.storeys[k].elevation));
      if (pt.flag) {
        // b and a are the full-window values given to the filter; v takes values that are shown
        // but not judged, such as those of the single ends.
        int b = 0, a = 0, v = 0;
        if (!m_bCentreRule) {
          if (view == 3) {
            info->AddSubItemText(single(before[i], k, v));
            info->AddSubItemText(single(after[i], k, v));
            info->AddSubItemText(single(before[i + 1], k, v));
            info->AddSubItemText(single(after[i + 1], k, v));
            info->AddSubItemText(full(before[i], before[i + 1], k, b));
            info->AddSubItemText(full(after[i], after[i + 1], k, a));
          } else {
            info->AddSubItemText(single(shown[i], k, v));
            info->AddSubItemText(single(shown[i + 1], k, v));
            info->AddSubItemText(full(shown[i], shown[i + 1], k, v));
          }
        } else if (view == 3) {
          info->AddSubItemText(single(before[i], k, b));
          info->AddSubItemText(single(after[i], k, a));
        } else {
          info->AddSubItemText(single(shown[i], k, v));
        }
        if (view == 3 && !CompareRowKept(option, b, a, m_nControlMinutes, m_bShowEqual != 0)) {
          // The row has not been handed to the grid yet, so it is freed here.
          delete info;
          continue;
        }
      }
      if (root == nullptr) {
        CItemInfo* rootInfo = new CItemInfo();
        rootInfo->SetItemText(rootText);
        root = m_grid.InsertRootItem(rootInfo);
      }
      m_grid.InsertItem(root, info);
    }
  }
  if (m_hWnd != NULL) UpdateData(FALSE);
}

// Runs the analysis and replaces the stored results. It does nothing without windows or without
// any building or roof, and refuses too large a job before any point is built.
void CWindowCompareDlg::Analyse() {
  if (m_hWnd != NULL) UpdateData(TRUE);
  CAnalysisParams fresh;
  GetAnalysisParams(fresh);
  if (m_windows.GetSize() == 0) return;
  if (m_existingBuildings.GetSize() + m_existingRoofs.GetSize() + m_proposedBuildings.GetSize() +
          m_proposedRoofs.GetSize() ==
      0)
    return;
  if (!SampleCountFits(WindowCompareWork(m_windows, m_bCentreRule != 0))) {
    TellRefusal(kTooMuchCompareWorkText, {});
    ShowWindow(SW_SHOW);
    return;
  }
  CMlPtArray first;
  CBeyondRangePoints beyond;
  for (INT_PTR w = 0; w < m_windows.GetSize(); ++w) {
    // A window beyond the plan limit is named by its number (once for all) and left out.
    if (!beyond.InRange(m_windows[w].m_ptInsert, m_windows[w].m_nNumber)) continue;
    CMlPt a, b;
    if (!BuildWindowSamplePoints(m_windows[w], a, b, m_bCentreRule != 0)) continue;
    first.Add(a);
    // Added straight after its partner, which creates the pairs that FillGrid steps through two at
    // a time.
    if (!m_bCentreRule) first.Add(b);
  }
  beyond.Tell();
  // Copied before the first run, so the second starts without the shaded minutes of the first.
  CMlPtArray second;
  second.Copy(first);
  const int stepCount = (int)m_steps.GetSize();
  m_progress.ShowWindow(SW_SHOW);
  m_progress.SetRange32(0, stepCount);
  m_progress.SetStep(1);
  auto tick = [this] {
    m_progress.StepIt();
    // acedUsrBrk is non-zero once the user has pressed Esc, which ends the run at the next solar
    // step.
    return acedUsrBrk() == 0;
  };
  auto broken = [&] {
    m_progress.SetPos(stepCount);
    m_progress.ShowWindow(SW_HIDE);
  };
  if (m_nExistingCount > 0) {
    m_progress.SetPos(0);
    if (!RunComparePoints(first, m_existingBuildings, m_existingRoofs, m_params, fresh, m_steps,
                          m_bCentreRule != 0, tick)) {
      broken();
      return;
    }
    m_progress.SetPos(0);
  }
  if (m_nProposedCount > 0) {
    // Existing obstacles stay in place for the after run; the proposed ones are added to them.
    CBuildingRecordArray buildings;
    buildings.Copy(m_existingBuildings);
    buildings.Append(m_proposedBuildings);
    CRoofRecordArray roofs;
    roofs.Copy(m_existingRoofs);
    roofs.Append(m_proposedRoofs);
    m_progress.SetPos(0);
    if (!RunComparePoints(second, buildings, roofs, m_params, fresh, m_steps, m_bCentreRule != 0,
                          tick)) {
      broken();
      return;
    }
    m_progress.SetPos(0);
  }
  // Stored only after the runs have finished, so a break leaves the previous results in place.
  m_beforePoints.Copy(first);
  m_afterPoints.Copy(second);
  FillGrid(m_beforePoints, m_afterPoints, ViewByCounts());
  m_progress.ShowWindow(SW_HIDE);
}

void CWindowCompareDlg::OnOptionChanged() {
  if (m_hWnd != NULL) UpdateData(TRUE);
  const int option = m_comboOptions.GetCurSel();
  CWnd* minutes = GetDlgItem(IDC_CONTROL_MINUTES);
  CWnd* equal = GetDlgItem(IDC_SHOW_EQUAL);
  // Option 0 keeps every row whatever the limit, so the minutes have no effect there.
  if (minutes != nullptr) minutes->EnableWindow(option != 0);
  // Only these options look at showEqual in CompareRowKept.
  if (equal != nullptr) equal->EnableWindow(option == 1 || option == 2 || option == 4);
  FillGrid(m_beforePoints, m_afterPoints, ViewByCounts());
}

void CWindowCompareDlg::OnCheckChanged() { FillGrid(m_beforePoints, m_afterPoints, ViewByCounts()); }

// The typed minutes alone are committed, their text left as typed; a
// half-typed value (empty while retyping) waits for the next change.
static bool ControlMinutesText(CWnd& edit, int& minutes) {
  CString text;
  edit.GetWindowText(text);
  return ParseWholeText(text, minutes) && minutes >= 0 && minutes <= 10000;
}

void CWindowCompareDlg::OnControlMinutesChanged() {
  int minutes = 0;
  if (m_editControlMinutes.m_hWnd == NULL || !ControlMinutesText(m_editControlMinutes, minutes)) return;
  // An unchanged number needs no refill, which also covers the kill-focus handler writing the
  // current value back.
  if (minutes == m_nControlMinutes) return;
  m_nControlMinutes = minutes;
  FillGrid(m_beforePoints, m_afterPoints, ViewByCounts());
}

void CWindowCompareDlg::OnControlMinutesKillFocus() {
  int minutes = 0;
  // A valid value needs nothing here, as the change handler commits it while it is typed.
  if (ControlMinutesText(m_editControlMinutes, minutes)) return;
  // Left empty or outside its range: told, and the minutes in use shown again.
  TellRefusal("控制时间应在0到10000分钟之间,请重新输入!", {});
  CString shown;
  shown.Format("%d", m_nControlMinutes);
  m_editControlMinutes.SetWindowText(shown);
}

void CWindowCompareDlg::OnExport() { ExportWindowCompareTable("窗户比较分析", "wincompare.txt", 4, &m_grid); }
