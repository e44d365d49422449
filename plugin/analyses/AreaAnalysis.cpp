/*
 * Runs the area analysis from prompts to labels. RunAreaAnalysis gathers obstructions, spacing and
 * a list of areas, logs the run, reads the obstruction records and settles the units;
 * MakeAreaSamples then lays the grids and RunAreaSweep fills in the shaded minutes. The lit
 * intervals are computed from those minutes before the labels are drawn, all within one undo
 * group.
 */
#include "AreaAnalysis.h"

#include "AssayLog.h"
#include "BoundaryInput.h"
#include "DictStorage.h"
#include "LineAnalysisFrame.h"
#include "LitIntervals.h"
#include "MainDialog.h"
#include "Refusal.h"
#include "ResultLabels.h"
#include "BuildingRecord.h"
#include "SamplePoints.h"
#include "SettingsFiles.h"
#include "TypedSizes.h"
#include "acedads.h"
#include "acutads.h"
#include "dbmain.h"
#include "ActVars.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "Failure.h"
#include "CommandLine.h"

namespace {

const char kFirstAreaPrompt[] = "\n回车退出 / 选择边界 X / 任意区域 R / 请点取矩形区域一角点:";
const char kNextAreaPrompt[] = "\n回车分析 / 选择边界 X / 任意区域 R / 请点取矩形区域一角点:";

// Ends after the analysis started: the status bar back, the panel shown.
int EndAfterStart() {
  // For ends after the progress meter is up; ends during the prompts only show the panel.
  acedRestoreStatusBar();
  ShowMainPanelAfterRun();
  return RTNORM;
}

}  // namespace

// The three arrays grow together, so one index addresses the same area in each of them.
void CAnalysisAreaList::Add(const AcGePoint3dArray& boundary, double height, int kind) {
  m_boundaries.Add(boundary);
  m_heights.Add(height);
  m_kinds.Add(kind);
}

bool MakeAreaSamples(const CAnalysisAreaList& areas, double spacing, double unitScale,
                     const CBuildingRecordArray& buildings, CSamplePointArray& samples) {
  samples.RemoveAll();
  // Summed as a double over all areas before any grid is built, so an oversized request is refused
  // without first filling memory.
  double nodes = 0;
  for (int i = 0; i < areas.GetCount(); ++i)
    nodes += AreaGridNodeCount(areas.m_kinds[i], spacing, areas.m_boundaries[i]);
  if (spacing > 0 && !SampleCountFits(nodes)) {
    TellRefusal(kTooManySamplesText);
    return false;
  }
  for (int i = 0; i < areas.GetCount(); ++i) {
    CArray<CSamplePoint> points;
    // A false answer has two meanings, told apart by the node count: with no nodes the area is
    // merely empty and the others go on, with nodes the user broke off and every sample is
    // dropped.
    if (!BuildAreaGridPoints(areas.m_kinds[i], spacing, areas.m_boundaries[i], buildings, points,
                             areas.m_heights[i]) &&
        AreaGridNodeCount(areas.m_kinds[i], spacing, areas.m_boundaries[i]) > 0) {  // a user break
      samples.RemoveAll();
      return false;
    }
    for (INT_PTR k = 0; k < points.GetSize(); ++k) {
      CSamplePoint p = points[k];
      // Metres become drawing units here: 1.35 m at a unit scale of 1000 gives z = 1350.
      p.m_pt.z = areas.m_heights[i] * unitScale;
      samples.Add(p);
    }
  }
  return true;
}

void RunAreaSweep(CSamplePointArray& samples, const CSolarStepArray& steps,
                  const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs) {
  // The pure geometry on every core; the same minutes as asking each sample
  // step by step.
  TestFacadePointsPerStep(buildings, roofs, steps, 0.0, 0.0, samples);
  acedSetStatusBarProgressMeterPos(100);
}

int RunAreaAnalysis() {
  PanelBackAtEnd back;
  CAnalysisParams params;
  CSolarStepArray steps;
  if (!BeginPointTestRun(params, steps)) return RTNORM;

  AcDbObjectIdArray obstructions;
  if (!SelectRunObstructions("\n回车退出 / 请选择遮挡建筑物及屋顶:", "没选择任何遮挡建筑物，程序退出!", params, obstructions)) return RTNORM;

  double spacingMetres = 1.0;
  if (!AskSampleSpacing(spacingMetres)) {
    ShowMainPanelAfterRun();
    return RTNORM;
  }
  // The grid works in drawing units; the log entry further down takes the metres as typed.
  double spacing = spacingMetres * params.m_dUnitScale;

  CAnalysisAreaList areas;
  double height = kDefaultAffectedHeight;
  bool given = false;
  for (;;) {
    AcGePoint3dArray boundary;
    const int kind = SelectAnalysisBoundary(given ? kNextAreaPrompt : kFirstAreaPrompt, boundary);
    // Esc ends the run even when areas were entered, so RTCAN is tested before the general kind <=
    // 0, which after a first area means start the analysis.
    if (kind == RTCAN || (kind <= 0 && !given)) {
      ShowMainPanelAfterRun();
      return RTNORM;
    }
    if (kind <= 0) break;
    // Set before the height prompt, so an area dropped there still leaves the later prompt in
    // force.
    given = true;
    CString prompt = "\n受影面高度(米)<" + FormatHeightDefault(height) + ">:";
    double answer = height;
    int rc = GetTypedReal(TypedSize::kPlaneHeight, prompt, answer);
    if (rc == RTNONE) answer = height;
    if (rc != RTNORM && rc != RTNONE) continue;  // Esc drops the area
    height = answer;
    areas.Add(boundary, height, kind);
  }

  TellProgress("\n正在分析，请等候......");
  acedSetStatusBarProgressMeter("正在分析,请等候...", 0, 100);
  acedSetStatusBarProgressMeterPos(0);
  TIME_0();

  AcDbHandleArray obstructionHandles, extra, related;
  IdArrToHandleArr(obstructionHandles, obstructions);
  // Logged before records are read and grids laid, so a run that ends without labels keeps its
  // entry. The height is that of the last area entered, even when the areas differ.
  if (g_pMainDlg != nullptr)
    LogAreaAnalysis(obstructionHandles, extra, related, GetAssayKindName(1, ASSAY_AREA), g_pMainDlg,
                    height, spacingMetres);

  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  const int records = ReadObstructionRecords(obstructions, buildings, roofs);
  // Negative is a read error and is reported; zero records end the run without a message.
  if (records < 0) {
    TellFailure("\n提取建筑物参数错误，程序结束!");
    return EndAfterStart();
  }
  if (records == 0) return EndAfterStart();

  if (!ApplyDrawingUnits(buildings, roofs, params, spacing)) return EndAfterStart();

  ActVars vars;
  vars.Quiet();
  CUIntArray hourColours;
  LoadHourColours(hourColours);
  const double textHeight = MultiPointLabelHeight(spacing, params.m_bSimpleDisplay);

  CSamplePointArray samples;
  const bool laid = MakeAreaSamples(areas, spacing, params.m_dUnitScale, buildings, samples);
  DropPointsBeyondRange(samples);
  if (samples.GetSize() == 0) {
    // Only a completed layout gets this message: when laid is false the refusal was already told
    // or the user broke off.
    if (laid) TellRefusal("没有得到计算点，请检查图形单位的设置与当前图是否匹配!");
    acedRestoreStatusBar();
    ShowMainPanelAfterRun();
    return RTNORM;
  }

  RunAreaSweep(samples, steps, buildings, roofs);
  acedRestoreStatusBar();
  TellProgress("\n正在分析............OK!");
  buildings.RemoveAll();
  roofs.RemoveAll();

  {
    // This object is destroyed at the closing brace, before KdUndoEnd, so whatever it puts back
    // belongs to the same undo group as the labels.
    ActVars output;
    output.KeepSettings();
    KdUndoInit();
    KdUndoBegin();
    output.UseLayer(kMultiPointLayer);
    TellProgress("\n正在输出结果，请等候............!");
    acedSetStatusBarProgressMeter("正在输出结果...", 0, 100);
    acedSetStatusBarProgressMeterPos(0);
    // The sweep leaves only shaded minutes; the labels need the lit totals derived here.
    ComputeLitIntervalsForPoints(params, steps, samples);
    const int count = (int)samples.GetSize();
    int d = count / 100;
    // Below 100 samples the division gives 0, which the modulo in the loop cannot take.
    if (d < 1) d = 1;
    for (int k = 0; k < count; ++k) {
      LabelAreaResults(samples[k], hourColours, textHeight, params);
      if ((k + 1) % d == 0) acedSetStatusBarProgressMeterPos((k + 1) / d);
    }
    acedRestoreStatusBar();
    samples.RemoveAll();
    steps.RemoveAll();
    TellProgress("\n正在输出结果，请等候............OK!");
  }
  KdUndoEnd();
  TIME_1(true);
  ShowMainPanelAfterRun();
  return RTNORM;
}
