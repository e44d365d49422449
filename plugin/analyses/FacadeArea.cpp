/*
 * Runs an interactive analysis of sunlight on a vertical wall and draws the result as one label
 * per grid point. The run collects obstructions, two wall points, elevations and a spacing, and
 * refuses a grid that is too large or too small before it logs anything. One CFacadeGrid then
 * carries the data: BuildFacadeGrid places the samples, RunFacadeSweep adds shaded minutes to
 * them, and the label loop turns those minutes into lit intervals. The grid must be built before
 * the sweep, which takes the height of each sample from the row elevations.
 */
#include "FacadeArea.h"

#include <cmath>
#include <vector>

#include "AssayLog.h"
#include "AssayLogRecords.h"
#include "BuildingRecord.h"
#include "DictStorage.h"
#include "DrawingRoutines.h"
#include "LineAnalysisFrame.h"
#include "LitIntervals.h"
#include "MainDialog.h"
#include "Refusal.h"
#include "ResultLabels.h"
#include "SamplePoints.h"
#include "SettingsFiles.h"
#include "TypedSizes.h"
#include "acedads.h"
#include "acutads.h"
#include "dbmain.h"
#include <optional>

#include "ActVars.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "Failure.h"
#include "CommandLine.h"

namespace {

const char kExtractError[] = "\n提取建筑物参数错误，程序结束!";

// Advances a progress meter every d calls (d = total / 100, at least 1).
class MeterSteps {
 public:
  // The floor of 1 keeps the modulo in Advance from dividing by zero when total is below 100. A
  // total of 1900 gives d 19, so the meter moves on every 19th call and ends at 100.
  explicit MeterSteps(long total) : d_(total / 100 < 1 ? 1 : total / 100) {}
  void Advance() {
    if (++count_ % d_ == 0) acedSetStatusBarProgressMeterPos((int)(count_ / d_));
  }

 private:
  long d_;
  long count_ = 0;
};

}  // namespace

bool CountFacadeGrid(double bottom, double top, double spacing, double length, double unitScale,
                     int& rows, int& cols) {
  rows = cols = 0;
  // The counts stay double until they pass the checks, because converting a huge or non-finite
  // value to int is undefined. From 0 to 18.5 at spacing 1 this gives 18 + 1 = 19 rows.
  const double r = std::trunc((top - bottom) / spacing) + 1;
  // Length is in drawing units and spacing in metres, hence the division by unitScale: 10500 / 2 /
  // 1000 = 5.25 gives 6 columns.
  const double c = std::trunc(length / spacing / unitScale) + 1;
  // The one-third rule may add a row and a column.
  if (!SampleCountFits(r + 1) || !SampleCountFits(c + 1) || !SampleCountFits((r + 1) * (c + 1)))
    return false;
  rows = int(r);
  cols = int(c);
  return true;
}

void BuildFacadeGrid(const AcGePoint3d& p1, const AcGePoint3d& p2, double angle, double length,
                     double bottom, double top, double spacing, double unitScale,
                     CFacadeGrid& grid) {
  int rows = 0, cols = 0;
  // Cleared before the count check, so that a reused grid does not keep its old samples when the
  // counts are refused.
  grid.m_nRows = grid.m_nCols = 0;
  grid.m_rowElevations.RemoveAll();
  grid.m_samples.RemoveAll();
  if (!CountFacadeGrid(bottom, top, spacing, length, unitScale, rows, cols)) return;
  // At spacing 1 a top of 18.5 leaves 0.5 above row 18, at least a third, so a 20th row is added.
  // A top of 18.2 leaves 0.2, so the count stays 19 and the last row moves up from 18 to 18.2.
  if (top - ((rows - 1) * spacing + bottom) >= spacing / 3) ++rows;
  if (length / unitScale - (cols - 1) * spacing >= spacing / 3) ++cols;
  grid.m_nRows = rows;
  grid.m_nCols = cols;
  grid.m_rowElevations.RemoveAll();
  grid.m_samples.RemoveAll();

  const AcGePoint3d start(p1.x, p1.y, 0), end(p2.x, p2.y, 0);
  const double dx = spacing * unitScale * std::cos(angle);
  const double dy = spacing * unitScale * std::sin(angle);
  MeterSteps meter((long)rows * cols);
  for (int j = 0; j < rows; ++j) {
    // Pinning the last row to top makes the final gap uneven: from a third of the spacing up to
    // just under four thirds of it. The columns behave the same way at the second point.
    grid.m_rowElevations.Add(j == rows - 1 ? top : bottom + j * spacing);
    for (int k = 0; k < cols; ++k) {
      CSamplePoint sample;
      sample.m_pt = k == cols - 1 ? end : AcGePoint3d(start.x + k * dx, start.y + k * dy, 0);
      sample.m_nRow = j;
      sample.m_nCol = k;
      sample.m_nIndex = -1;
      grid.m_samples.Add(sample);
      meter.Advance();
    }
  }
}

bool RunFacadeSweep(CFacadeGrid& grid, const CSolarStepArray& steps,
                    const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                    double unitScale) {
  const int nb = (int)buildings.GetSize(), nr = (int)roofs.GetSize();
  const int cols = grid.m_nCols;
  const INT_PTR count = (INT_PTR)grid.m_nRows * cols;
  // Polled only when there is something to sweep, so an empty grid or step table returns true just
  // as the loops below would.
  if (steps.GetSize() > 0 && grid.m_nRows > 0 && acedUsrBrk()) return false;

  // The shaded steps of every sample at once, on every core.
  std::vector<AcGePoint3d> points((size_t)count);
  for (int j = 0; j < grid.m_nRows; ++j)
    for (int k = 0; k < cols; ++k) {
      const INT_PTR index = (INT_PTR)j * cols + k;
      const AcGePoint3d& at = grid.m_samples[index].m_pt;
      // The samples still have z 0 here, so the height is supplied from the row. It must equal the
      // z set in the replay below, or the hits would not agree with the record tests made there.
      points[(size_t)index] = AcGePoint3d(at.x, at.y, grid.m_rowElevations[j] * unitScale);
    }
  std::vector<std::vector<int>> hits;
  FindShadedSteps(buildings, roofs, steps, points, hits);

  // Replayed step by step. At a shaded step the records are searched cached
  // ones first, so that each sample's building cache and the shared roof
  // cache follow every hit; at a lit step no record shades, no cache changes.
  std::vector<size_t> next((size_t)count, 0);
  int roofCache = -1;
  MeterSteps meter((long)grid.m_nRows * steps.GetSize());
  // Steps must stay the outer loop. The roof cache passes from sample to sample within a step, and
  // a hit on it skips the building search, so another order could leave different building caches.
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
    const CSolarStep& step = steps[s];
    const int minute = FacadeStepMinute(step.m_dMinute);
    for (int j = 0; j < grid.m_nRows; ++j) {
      if (acedUsrBrk()) return false;
      meter.Advance();
      const double z = grid.m_rowElevations[j] * unitScale;
      for (int k = 0; k < cols; ++k) {
        const INT_PTR index = (INT_PTR)j * cols + k;
        CSamplePoint& sample = grid.m_samples[index];
        sample.m_pt.z = z;
        const std::vector<int>& shadedSteps = hits[(size_t)index];
        size_t& at = next[(size_t)index];
        if (at >= shadedSteps.size() || shadedSteps[at] != (int)s) continue;
        ++at;
        const int own = sample.m_nIndex >= 0 && sample.m_nIndex < nb ? sample.m_nIndex : -1;
        const int roof = roofCache >= 0 && roofCache < nr ? roofCache : -1;
        // A hit on a cached record leaves both caches as they are; the searches below run only
        // when both cached records miss.
        bool shaded = (own >= 0 && buildings[own].IsPointShaded(sample.m_pt, step)) ||
                      (roof >= 0 && roofs[roof].IsPointShaded(sample.m_pt, step));
        for (int i = 0; !shaded && i < nb; ++i) {
          if (i == own || !buildings[i].IsPointShaded(sample.m_pt, step)) continue;
          sample.m_nIndex = i;
          shaded = true;
        }
        // Reached only when no building shades the point, so a new roof is cached only for a point
        // that the roofs alone shade.
        for (int i = 0; !shaded && i < nr; ++i) {
          if (i == roof || !roofs[i].IsPointShaded(sample.m_pt, step)) continue;
          roofCache = i;
          shaded = true;
        }
        // Added once per step, however many records shade the point.
        if (shaded) sample.m_shadedMinutes.Add(minute);
      }
    }
  }
  return true;
}

int RunFacadeAreaAnalysis() {
  PanelBackAtEnd back;
  CAnalysisParams params;
  CSolarStepArray steps;
  if (!BeginPointTestRun(params, steps)) return RTNORM;

  AcDbObjectIdArray obstructions;
  if (!SelectRunObstructions("\n回车退出 / 请选择遮挡建筑物及屋顶:", "没有选择遮挡建筑物!", params, obstructions)) return RTNORM;

  ads_point first, second;
  int picked = acedGetPoint(nullptr, "\n请点取投影壁第一点:", first);
  if (picked == RTNORM) picked = acedGetPoint(first, "\n请点取投影壁第二点:", second);
  if (picked != RTNORM) {
    TellNothingSelected(picked == RTCAN, "没有选择投影壁,程序退出!");
    ShowMainPanelAfterRun();
    return RTNORM;
  }
  // Copied before z is set to 0 below, so the log keeps the heights as picked.
  const AcGePoint3d picked1(first[0], first[1], first[2]);
  const AcGePoint3d picked2(second[0], second[1], second[2]);

  double bottom = kFacadeDefaultBottom, top = kFacadeDefaultTop;
  int rc = GetTypedReal(TypedSize::kLevel, "\n输入投影壁底标高(米)<0.0>", bottom);
  if (rc == RTCAN) {
    ShowMainPanelAfterRun();
    return RTNORM;
  }
  if (rc != RTNORM) bottom = kFacadeDefaultBottom;
  rc = GetTypedReal(TypedSize::kLevel, "\n输入投影壁顶标高(米)<18>:", top);
  if (rc == RTCAN) {
    ShowMainPanelAfterRun();
    return RTNORM;
  }
  if (rc != RTNORM) top = kFacadeDefaultTop;
  // Also covers a typed bottom above the default top: 20 and then Enter gives a wall from 18 to
  // 20.
  if (top < bottom) std::swap(top, bottom);

  // The grid lies in plan: the length is measured with z 0, so that picked
  // points at different heights cannot put columns beyond the second point.
  first[2] = second[2] = 0;
  const double angle = acutAngle(first, second);
  const double length = acutDistance(first, second);
  const AcGePoint3d p1(first[0], first[1], 0), p2(second[0], second[1], 0);

  double spacing = kFacadeDefaultSpacing;
  // Zero and negative values are barred because CountFacadeGrid divides by the spacing and expects
  // positive counts.
  rc = GetTypedReal(TypedSize::kSpacing, "\n输入网格间距(米)<1>:", spacing, RSG_NOZERO | RSG_NONEG);
  if (rc == RTCAN) {
    TellNote("\n into (iRetCode == RTCAN)");
    ShowMainPanelAfterRun();
    return RTNORM;
  }
  if (rc != RTNORM) spacing = kFacadeDefaultSpacing;

  const double unitScale = params.m_dUnitScale;
  int rows = 0, cols = 0;
  if (!CountFacadeGrid(bottom, top, spacing, length, unitScale, rows, cols)) {
    TellRefusal(kTooManySamplesText);
    ShowMainPanelAfterRun();
    return RTNORM;
  }
  // Tested on the counts before the one-third rule, so a wall from 2 to 2.5 at spacing 1 is
  // refused although the rule would add a second row.
  if (rows < 2) {
    TellRefusal("投影壁太低，无法绘制等时线!");
    ShowMainPanelAfterRun();
    return RTNORM;
  }
  if (cols < 2) {
    TellRefusal("投影壁太短，无法绘制等时线!");
    ShowMainPanelAfterRun();
    return RTNORM;
  }

  CUIntArray hourColours;
  LoadHourColours(hourColours);
  AcDbHandleArray handles;
  IdArrToHandleArr(handles, obstructions);

  // Logged once the input is accepted but before the sweep, so a run stopped by a break still
  // leaves its entry. Without a panel nothing is logged.
  if (g_pMainDlg != nullptr) {
    const int continuous = g_pMainDlg->m_nStatMode == 0 ? 1 : 0;
    WriteFacadeAssayLog(handles, AcDbHandleArray(), GetAssayKindName(2, ASSAY_FACADE_AREA),
                        g_pMainDlg, picked1, picked2, bottom, top, spacing, 60, continuous, 0);
  }

  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  if (ReadObstructionRecords(obstructions, buildings, roofs) < 0) {
    TellFailure(kExtractError);
    ShowMainPanelAfterRun();
    return RTNORM;
  }

  acedSetStatusBarProgressMeter("正在分析，请稍候...", 0, 100);
  CFacadeGrid grid;
  BuildFacadeGrid(p1, p2, angle, length, bottom, top, spacing, unitScale, grid);
  acedSetStatusBarProgressMeterPos(100);

  // A break ends the run before the undo step opens, so no labels or group are drawn from a partly
  // swept grid.
  if (!RunFacadeSweep(grid, steps, buildings, roofs, unitScale)) {
    acedRestoreStatusBar();
    ShowMainPanelAfterRun();
    return RTNORM;
  }

  acedSetStatusBarProgressMeterPos(0);
  const double textHeight = MultiPointLabelHeight(unitScale * spacing, params.m_bSimpleDisplay);
  {
    ActVars vars;
    vars.KeepSettings();
    KdUndoInit();
    KdUndoBegin();
    std::optional<ActVars> onLayer;  // the layer before, back inside the undo step
    onLayer.emplace();
    onLayer->UseLayer(kMultiPointLayer);

    AcDbObjectIdArray labels;
    MeterSteps meter((long)grid.m_nRows * grid.m_nCols);
    CBeyondRangePoints beyond;  // named once after the points
    for (INT_PTR i = 0; i < grid.m_samples.GetSize(); ++i) {
      CSamplePoint& sample = grid.m_samples[i];
      // A point beyond the plan limit gets no label.
      if (beyond.InRange(sample.m_pt, int(i + 1))) {
        ComputeLitIntervals(params, steps, sample);
        AcDbObjectId label;
        LabelFacadeResults(sample, hourColours, textHeight, angle, params, label);
        if (!label.isNull()) labels.append(label);
      }
      meter.Advance();
    }
    beyond.Tell();

    acedSetStatusBarProgressMeterPos(100);
    acedRestoreStatusBar();
    AcDbObjectId group;
    GroupEntities(labels, group);
    // Reset by hand because the destructor would otherwise run at the end of the block, after
    // KdUndoEnd has closed the step.
    onLayer.reset();
    KdUndoEnd();
  }

  {
    ActVars quiet;
    quiet.Set("CMDECHO", 0);
    acedCommand(RTSTR, "zoom", 0);
    CancelCommandLine();
    CancelCommandLine();
  }
  ShowMainPanelAfterRun();
  return RTNORM;
}
