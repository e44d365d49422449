/*
 * Runs the along-line analysis from the first prompt to the finished labels. The user picks
 * obstructions, a sample spacing and then groups of lines, each group with one affected height
 * that is also stored on its lines. RunLineAnalysis gathers the lines in a CAnalysisLineList,
 * reads the obstruction records and settles the drawing units; the samples to be swept are made
 * only after that, because spacing and heights both depend on the unit scale. The sweep marks each
 * sample's shaded minutes, from which lit intervals and labels follow.
 */
#include "LineAnalysis.h"

#include "ActVars.h"
#include <cstdlib>

#include "AnalysisParams.h"
#include "AskAgain.h"
#include "AssayLog.h"
#include "BuildingRecord.h"
#include "DictStorage.h"
#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "LineAnalysisFrame.h"
#include "LitIntervals.h"
#include "LitLabels.h"
#include "MainDialog.h"
#include "PanelHooks.h"
#include "Refusal.h"
#include "SamplePoints.h"
#include "SettingsFiles.h"
#include "StoreyLimits.h"
#include "acedads.h"
#include "acutads.h"
#include "dbmain.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "Failure.h"
#include "CommandLine.h"

double g_dLineMinIncidence = 0.0;

namespace {

const char kLineTypes[] = "*POLYLINE,LINE,ARC,CIRCLE";
const char kExtractError[] = "\n提取建筑物参数错误，程序结束!";

// The panel's "沿线分析" item reaches the run through the panel's hook.
const bool g_registered = (SetPanelBody(kBodyLineAnalysis, RunLineAnalysis), true);

// One pass of the line prompt: the status of the selection and the picks.
int PickLines(bool accepted, AcDbObjectIdArray& picked) {
  picked.removeAll();
  resbuf* filter = acutBuildList(RTDXF0, kLineTypes, 0);
  ArxDbgSelSet set;
  int status = set.userSelect(accepted ? "\n回车分析 / 选择要计算日照时间的线:"
                                       : "\n回车退出 / 选择要计算日照时间的线:",
                              nullptr, filter);
  acutRelRb(filter);
  if (status == ArxDbgSelSet::kSelected) set.asArray(picked);
  // A selection that yields no ids counts as none, so the caller never asks a height for an empty
  // pick.
  if (status == ArxDbgSelSet::kSelected && picked.isEmpty()) status = ArxDbgSelSet::kNone;
  return status;
}

// The samples of every listed line, line after line, z at the line's height;
// none, with a message, when the lines would give too many in all.
void MakeSamples(const CAnalysisLineList& lines, double spacing, double unitScale,
                 CSamplePointArray& samples) {
  samples.RemoveAll();
  // The total is checked before the first line is sampled, so a refusal leaves samples empty,
  // which RunLineAnalysis takes as nothing to sweep.
  if (spacing > 0 && !SampleCountFits(CurveSampleCount(lines.m_ids, spacing))) {
    TellRefusal(kTooManySamplesText);
    return;
  }
  for (int i = 0; i < lines.GetCount(); ++i) {
    // Lines are sampled one at a time so that the points can take their own line's height; a line
    // that cannot be sampled is passed over.
    AcDbObjectIdArray one;
    one.append(lines.m_ids[i]);
    CArray<double> angles;
    angles.Add(lines.m_incidences[i]);
    CArray<CSamplePoint> points;
    if (!SampleBoundaryPoints(one, angles, points, spacing)) continue;
    for (INT_PTR k = 0; k < points.GetSize(); ++k) {
      CSamplePoint p = points[k];
      // Heights are kept in metres and z in drawing units: 1.35 at a unit scale of 1000 gives
      // 1350.
      p.m_pt.z = lines.m_heights[i] * unitScale;
      samples.Add(p);
    }
  }
}

}  // namespace

void CAnalysisLineList::AddOrReplace(AcDbObjectId id, double height, double incidenceDeg) {
  // emplace is given the index the id will get from the append below, and leaves an existing entry
  // alone. With A and B listed, picking A again at 3.0 overwrites m_heights[0] and the order stays
  // A, B. New lines must come in through here, or m_at and the three arrays no longer agree.
  auto listed = m_at.emplace(id, m_ids.length());
  if (!listed.second) {
    m_heights[listed.first->second] = height;
    m_incidences[listed.first->second] = incidenceDeg;
    return;
  }
  m_ids.append(id);
  m_heights.Add(height);
  m_incidences.Add(incidenceDeg);
}

void CAnalysisLineList::RemoveAll() {
  m_at.clear();
  m_ids.removeAll();
  m_heights.RemoveAll();
  m_incidences.RemoveAll();
}

double GetDefaultAffectedHeight(const AcDbObjectIdArray& picked) {
  bool found = false;
  double common = 0;
  for (int i = 0; i < picked.length(); ++i) {
    CString layer;
    if (!GetLayerFromObjId(picked[i], layer)) continue;
    if (layer.CompareNoCase(engine_names::kBuildingLayer) != 0) continue;
    const KdXdataItem<double>& r = kAffectedHeightRecord;
    std::string value;
    if (!KdReadXdataItemBytes(picked[i], r.app, r.key, r.group, value) || value.empty()) continue;
    double h = 0;
    CString why;
    if (!r.codec.parse(value, h, why)) {
      TellNote("\n线<%s>的受影面高度数据有误，已忽略！", (LPCSTR)HandleText(picked[i]));
      continue;
    }
    if (!found) {
      common = h, found = true;
    } else if (h != common) {
      // The first difference settles the answer and the remaining lines are not looked at: 3.00
      // and 3.00 give 3, while 3.00 and 4.50 give 1.35.
      return kDefaultAffectedHeight;
    }
  }
  return found ? common : kDefaultAffectedHeight;
}

namespace {

std::string FormatAffectedHeight(const double& metres) {
  CString text;
  text.Format("%.2f", metres);
  return (const char*)text;
}

bool ParseAffectedHeight(const std::string& bytes, double& out, CString& why) {
  if (!KdTextWithoutNul(bytes, why)) return false;
  double h = 0;
  if (!ParseRealText(bytes.c_str(), h) || !IsPlaneHeightValue(h)) {
    why.Format("受影面高度不是 0 ~ %.0f 米之间的数", kMaxPlaneHeight);
    return false;
  }
  out = h;
  return true;
}

// Heights are compared in the two decimals they are stored with: 1.354 is written as 1.35, and an
// exact comparison would call that a mismatch. The format must stay that of FormatAffectedHeight.
bool SameAffectedHeight(const double& a, const double& b) { return KdSameAsWritten(a, b, "%.2f"); }

}  // namespace

const KdXdataItem<double> kAffectedHeightRecord = {
    kAffectedHeightApp, kAffectedHeightKey, 1000,
    {kAffectedHeightApp, ParseAffectedHeight, FormatAffectedHeight, SameAffectedHeight}};

bool WriteAffectedHeight(AcDbObjectId id, double height, CString* why) {
  return KdWriteXdataItem(kAffectedHeightRecord, id, height, why);
}

int RunLineAnalysis() {
  PanelBackAtEnd back;
  CAnalysisParams params;
  CSolarStepArray steps;
  if (!BeginPointTestRun(params, steps)) return RTNORM;

  AcDbObjectIdArray obstructions;
  if (!SelectRunObstructions("\n回车退出 / 选择遮挡建筑物及屋顶:", nullptr, params, obstructions)) return RTNORM;

  double spacingMetres = 1.0;
  if (!AskSampleSpacing(spacingMetres)) {
    ShowMainPanelAfterRun();
    return RTNORM;
  }
  double spacing = spacingMetres * params.m_dUnitScale;

  // Zero switches the incidence test off, since IsShadedByIncidence answers false for it.
  g_dLineMinIncidence = params.m_bIncidenceCheck ? params.m_dMinIncidenceDeg : 0.0;

  CAnalysisLineList lines;
  double lastHeight = kDefaultAffectedHeight;
  bool accepted = false;
  for (;;) {
    AcDbObjectIdArray picked;
    const int status = PickLines(accepted, picked);
    // Cancel leaves at any time; Enter leaves only while no group has been accepted, and
    // afterwards reaches the break that starts the analysis.
    if (status == ArxDbgSelSet::kCanceled || (status != ArxDbgSelSet::kSelected && !accepted)) {
      ShowMainPanelAfterRun();
      return RTNORM;
    }
    if (status != ArxDbgSelSet::kSelected) break;
    const double def = GetDefaultAffectedHeight(picked);
    CString prompt = "\n受影面高度(米)<" + FormatHeightDefault(def) + ">:";
    double height = def;
    int rc = RTNORM;
    for (;;) {
      height = def;
      rc = acedGetReal(prompt, &height);
      if (rc == RTNONE) height = def;
      if ((rc != RTNORM && rc != RTNONE) || IsPlaneHeightValue(height)) break;
      AskAgain(kPlaneHeightText);
    }
    // Cancelling the height prompt drops just this pick: the loop asks for lines again and those
    // accepted earlier stay listed.
    if (rc != RTNORM && rc != RTNONE) {
      lastHeight = def;
      continue;
    }
    lastHeight = height;
    for (int i = 0; i < picked.length(); ++i) {
      CString why;
      // A failed write is reported but the line is still analysed, as the samples take their
      // height from the list and not from the drawing.
      if (!WriteAffectedHeight(picked[i], height, &why))
        TellFailure(PrintedText("\n线<%s>的受影面高度%.2f未写入：%s", (LPCSTR)HandleText(picked[i]), height, (const char*)why));
      lines.AddOrReplace(picked[i], height, g_dLineMinIncidence);
    }
    accepted = true;
  }

  TellProgress("\n正在分析，请等候......");
  AcDbHandleArray obstructionHandles;
  IdArrToHandleArr(obstructionHandles, obstructions);
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  const int records = ReadObstructionRecords(obstructions, buildings, roofs);
  if (records < 0) {
    TellFailure(kExtractError);
    ShowMainPanelAfterRun();
    return RTNORM;
  }
  if (records == 0) {
    // A site wholly beyond the plan limit: its buildings were named and
    // skipped, its points are too; no failure.
    CSamplePointArray far;
    MakeSamples(lines, spacing, params.m_dUnitScale, far);
    // Starts false when no samples were made, so an empty result ends in the error box and not as
    // a site beyond the limit.
    bool allBeyond = far.GetSize() > 0;
    for (INT_PTR i = 0; allBeyond && i < far.GetSize(); ++i) allBeyond = !PlanPointInRange(far[i].m_pt);
    if (allBeyond)
      DropPointsBeyondRange(far);
    else
      AfxMessageBox(kExtractError, MB_OK | MB_ICONSTOP);
    ShowMainPanelAfterRun();
    return RTNORM;
  }

  if (!ApplyDrawingUnits(buildings, roofs, params, spacing)) {
    ShowMainPanelAfterRun();
    return RTNORM;
  }

  AcDbHandleArray lineHandles, related;
  IdArrToHandleArr(lineHandles, lines.m_ids);
  LogLineAnalysis(obstructionHandles, lineHandles, related, GetAssayKindName(1, ASSAY_LINE),
                  g_pMainDlg, lastHeight, spacingMetres);

  CSamplePointArray samples;
  MakeSamples(lines, spacing, params.m_dUnitScale, samples);
  DropPointsBeyondRange(samples);
  if (samples.GetSize() == 0) {
    ShowMainPanelAfterRun();
    return RTNORM;
  }

  ActVars vars;
  vars.Quiet();
  TIME_0();
  CUIntArray colours;
  LoadHourColours(colours);
  CEngineUIntArray hourColours;
  for (INT_PTR i = 0; i < colours.GetSize(); ++i) hourColours.Add(colours[i]);
  const double textHeight = MultiPointLabelHeight(spacing, params.m_bSimpleDisplay);
  KdUndoInit();
  KdUndoBegin();
  {
    // This second object hides the outer vars and is destroyed at the closing brace, before
    // KdUndoEnd; the outer one lasts until the function returns.
    ActVars vars;
    vars.KeepSettings();
    vars.UseLayer(kMultiPointLayer);
    acedSetStatusBarProgressMeter("正在分析...", 0, 100);

    const bool finished =
        RunPointTestSweep(samples, steps, buildings, roofs, g_dLineMinIncidence);

    acedRestoreStatusBar();
    buildings.RemoveAll();
    roofs.RemoveAll();

    // After a user break nothing is labelled, but the run still passes through the clean-up,
    // KdUndoEnd and the panel call below.
    if (finished) {
      ComputeLitIntervalsForPoints(params, steps, samples);
      WriteLitTimeLabels(samples, hourColours, textHeight, params);
    }

    steps.RemoveAll();
    samples.RemoveAll();
  }
  KdUndoEnd();
  TIME_1(true);
  ShowMainPanelAfterRun();
  return RTNORM;
}
