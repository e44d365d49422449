/*
 * Supplies the steps of a point-test run: parameters and step table, obstruction selection, record
 * reading, unit check and shading sweep. BeginPointTestRun hides the main panel once it succeeds,
 * and from then on every way out has to show it again; SelectRunObstructions does so itself when
 * it fails, while the other steps leave it to the caller. The unit check may alter the run's scale
 * and spacing, so the samples for the sweep are built after it. The sweep then appends shaded
 * minutes to each sample in step order.
 */
#include "LineAnalysisFrame.h"

#include <cmath>

#include "EngineNames.h"
#include "MainDialog.h"
#include "ModuleResources.h"
#include "Refusal.h"
#include "TypedSizes.h"
#include "acedads.h"
#include "acutads.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "Failure.h"

namespace {

const double kPi = 3.14159265358979323846;

const char kUnitWarning[] =
    "警告：\n\n程序分析认为您的图中单位可能为毫米(mm)，然而您在参数设置中指定的单位为米(m)."
    "\n\n这可能会引起严重的问题!";
// This text tells the user what each button means, so it and the switch in CheckDrawingUnits have
// to change together.
const char kUnitChoices[] =
    "\n\n如果您确认图中单位为米(m)，请选择“是(Y)”按钮.\n\n如果图中单位为毫米(mm)，请选择“否(N)”按钮."
    "\n\n退出程序，选择“取消”按钮.";

struct Extent {
  bool any = false;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  void Add(const AcGePoint3d& p) {
    if (!any) {
      minX = maxX = p.x, minY = maxY = p.y, any = true;
      return;
    }
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
  }
};

}  // namespace

resbuf* BuildObstructionFilter(bool simplifiedRoofs) {
  using namespace engine_names;
  // Each -4 group carries a filter operator, and every opening one needs its closing partner. The
  // -3 and 1001 pair keeps only roofs that carry data of that application. The final 0 ends the
  // argument list.
  resbuf* head = acutBuildList(-4, "<OR", -4, "<AND", RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", 8,
                               kBuildingLayer, -4, "AND>", -4, "<AND", RTDXF0,
                               simplifiedRoofs ? "LINE" : "REGION", 8, kRoofLayer, -3, 1001,
                               kRoofHeightApp, -4, "AND>", -4, "OR>", 0);
  return head;
}

int SelectObstructions(const char* prompt, bool simplifiedRoofs, AcDbObjectIdArray& ids) {
  ids.removeAll();
  resbuf* filter = BuildObstructionFilter(simplifiedRoofs);
  ArxDbgSelSet set;
  int status = set.userSelect(prompt, nullptr, filter);
  acutRelRb(filter);
  if (status == ArxDbgSelSet::kSelected) set.asArray(ids);
  if (status == ArxDbgSelSet::kSelected && ids.isEmpty()) status = ArxDbgSelSet::kNone;
  return status;
}

int ReadObstructionRecords(const AcDbObjectIdArray& ids, CBuildingRecordArray& buildings,
                           CRoofRecordArray& roofs) {
  buildings.RemoveAll();
  roofs.RemoveAll();
  AcDbObjectIdArray buildingIds, roofIds;
  if (!SplitRoofEntities(ids, buildingIds, roofIds)) return -1;
  for (int i = 0; i < buildingIds.length(); ++i) {
    CBuildingRecord b;
    // An entity whose record does not read is left out without ending the run, so the count can be
    // below the selection's and even 0, which the caller tells apart from -1.
    if (b.ReadFromEntity(buildingIds[i])) buildings.Add(b);
  }
  for (int i = 0; i < roofIds.length(); ++i) {
    CRoofRecord r;
    if (r.ReadFromEntity(roofIds[i])) roofs.Add(r);
  }
  return (int)(buildings.GetSize() + roofs.GetSize());
}

bool NeedsUnitQuestion(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                       double unitScale, double spanLimit) {
  // A scale of 999 or more brings no question. At scale 1, a 50 m site drawn in millimetres spans
  // 50000 units, above the default limit of 10000, and does.
  if (!(unitScale < 999)) return false;
  Extent e;
  for (INT_PTR i = 0; i < buildings.GetSize(); ++i)
    for (int k = 0; k < buildings[i].m_outline.length(); ++k) e.Add(buildings[i].m_outline[k]);
  for (INT_PTR i = 0; i < roofs.GetSize(); ++i)
    for (int k = 0; k < roofs[i].m_points.length(); ++k) e.Add(roofs[i].m_points[k]);
  if (!e.any) return false;
  return e.maxX - e.minX > spanLimit || e.maxY - e.minY > spanLimit;
}

UnitCheckResult CheckDrawingUnits(const CBuildingRecordArray& buildings,
                                  const CRoofRecordArray& roofs, double unitScale,
                                  double spanLimit) {
  if (!NeedsUnitQuestion(buildings, roofs, unitScale, spanLimit)) return kUnitsKept;
  CString text = CString(kUnitWarning) + kUnitChoices;
  switch (AfxMessageBox(text, MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_TASKMODAL)) {
    case IDYES:
      return kUnitsKept;
    case IDNO:
      return kUnitsMillimetres;
    // Cancel and any other answer, such as 0 from a box that could not be shown, end the run
    // rather than guess the units.
    default:
      return kUnitsCancelled;
  }
}

bool ApplyDrawingUnits(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                       CAnalysisParams& params, double& spacing) {
  switch (CheckDrawingUnits(buildings, roofs, params.m_dUnitScale)) {
    case kUnitsCancelled:
      return false;
    case kUnitsMillimetres:
      // Scale and spacing change together, since samples are stepped by one and raised by the
      // other: from scale 1, a spacing of 1 becomes 1000 and a height of 1.35 m becomes 1350.
      params.m_dUnitScale = 1000;
      spacing *= 1000;
      break;
    case kUnitsKept:
      break;
  }
  return true;
}

bool AskSampleSpacing(double& metres) {
  metres = 1.0;
  int rc = GetTypedReal(TypedSize::kSpacing, "\n采样点间距(米)<1.0>:", metres, RSG_NOZERO | RSG_NONEG);
  if (rc == RTNONE) metres = 1.0;
  return rc == RTNORM || rc == RTNONE;
}

CString FormatHeightDefault(double value) {
  CString s;
  s.Format("%f", value);
  // Zeros go first and stop at the point, which protects those of the whole part: 10.000000
  // becomes "10." and then "10", and 1.350000 becomes "1.35".
  s.TrimRight('0');
  s.TrimRight('.');
  return s;
}

double MultiPointLabelHeight(double spacing, bool simpleDisplay) {
  return spacing * (simpleDisplay ? 0.5 : 0.2);
}

bool IsShadedByIncidence(double direction, double shadowAzimuth, double minIncidenceDeg) {
  if (!(direction > -0.1)) return false;
  const double a = minIncidenceDeg * kPi / 180.0;
  if (!(std::fabs(a) > 1e-7)) return false;
  // The remainder by pi treats a line and its reverse alike, so rays are nearly parallel close to
  // 0 and close to pi. With a minimum of 15 degrees, a is 0.2618 and far is 2.8798: a difference
  // of 3.0 is shaded, one of 1.0 is not. Within 1e-7 of either limit the answer is not shaded.
  const double g = std::fmod(std::fabs(shadowAzimuth - direction), kPi);
  if (g < a && std::fabs(a - g) > 1e-7) return true;
  const double far = std::fabs(kPi - a);
  return g > far && std::fabs(g - far) > 1e-7;
}

bool IsSampleShaded(const CSamplePoint& sample, const CSolarStep& step,
                    const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                    double minIncidenceDeg, CShadeCache& cache) {
  if (IsShadedByIncidence(sample.m_dDirection, step.m_dShadowAzimuth, minIncidenceDeg))
    return true;
  const int nb = (int)buildings.GetSize(), nr = (int)roofs.GetSize();
  // An index outside the arrays is ignored, so neither the initial -1 nor one kept from a longer
  // list reaches past the end.
  const bool buildingCached = cache.m_nBuilding >= 0 && cache.m_nBuilding < nb;
  const bool roofCached = cache.m_nRoof >= 0 && cache.m_nRoof < nr;
  if (buildingCached && buildings[cache.m_nBuilding].IsPointShaded(sample.m_pt, step)) return true;
  if (roofCached && roofs[cache.m_nRoof].IsPointShaded(sample.m_pt, step)) return true;
  for (int i = 0; i < nb; ++i) {
    if (buildingCached && i == cache.m_nBuilding) continue;
    if (buildings[i].IsPointShaded(sample.m_pt, step)) {
      cache.m_nBuilding = i;
      return true;
    }
  }
  for (int i = 0; i < nr; ++i) {
    if (roofCached && i == cache.m_nRoof) continue;
    if (roofs[i].IsPointShaded(sample.m_pt, step)) {
      cache.m_nRoof = i;
      return true;
    }
  }
  return false;
}

bool RunPointTestSweep(CSamplePointArray& samples, const CSolarStepArray& steps,
                       const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                       double minIncidenceDeg) {
  if (acedUsrBrk()) return false;
  // The records on every core, then each sample's own incidence limit
  // merged in step order: the same minutes as asking step by step.
  CSamplePointArray tested;
  tested.SetSize(samples.GetSize());
  for (INT_PTR i = 0; i < samples.GetSize(); ++i) tested[i].m_pt = samples[i].m_pt;
  TestFacadePointsPerStep(buildings, roofs, steps, 0.0, 0.0, tested);
  for (INT_PTR i = 0; i < samples.GetSize(); ++i) {
    CSamplePoint& sample = samples[i];
    const CEngineIntArray& shaded = tested[i].m_shadedMinutes;
    INT_PTR j = 0;
    for (INT_PTR k = 0; k < steps.GetSize(); ++k) {
      const int minute = (int)steps[k].m_dMinute;
      // j moves on only at a match, so the tested minutes must come in step order and be truncated
      // the same way. With steps 540, 541 and 542, records shading 540 and 542 and incidence
      // shading 541, the sample gets all three, each once.
      const bool byRecords = j < shaded.GetSize() && shaded[j] == minute;
      if (byRecords) ++j;
      if (byRecords ||
          IsShadedByIncidence(sample.m_dDirection, steps[k].m_dShadowAzimuth, minIncidenceDeg))
        sample.m_shadedMinutes.Add(minute);
    }
  }
  acedSetStatusBarProgressMeterPos(100);
  return true;
}

void HideMainPanelForRun() {
  if (g_pMainDlg == nullptr || g_pMainDlg->m_hWnd == NULL) return;
  ResourceScope resources;
  g_pMainDlg->ShowWindow(SW_HIDE);
}

void ShowMainPanelAfterRun() {
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL) g_pMainDlg->ShowAgain();
}

bool BeginPointTestRun(CAnalysisParams& params, CSolarStepArray& steps) {
  if (!GetAnalysisParams(params)) {
    TellFailure("\n 设置基础参数出错!");
    return false;
  }
  if (!BuildSolarStepTable(params, steps)) {
    TellFailure("\n 设置太阳位置参数错误!");
    return false;
  }
  // Hidden last, so that a caller can simply return after a failure, with no panel to bring back.
  HideMainPanelForRun();
  return true;
}

bool SelectRunObstructions(const char* prompt, const char* noneMessage, const CAnalysisParams& params,
                           AcDbObjectIdArray& ids) {
  const int status = SelectObstructions(prompt, params.m_bSimplifiedRoofs, ids);
  if (status == ArxDbgSelSet::kSelected) return true;
  if (noneMessage != nullptr) TellNothingSelected(status == ArxDbgSelSet::kCanceled, noneMessage);
  ShowMainPanelAfterRun();
  return false;
}
