#include "ShadowAnalysis.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "AnalysisParams.h"
#include "AssayLog.h"
#include "BuildingRecord.h"
#include "DictStorage.h"
#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "IdIndex.h"
#include "LayerTools.h"
#include "LineAnalysisFrame.h"
#include "MainDialog.h"
#include "ModuleResources.h"
#include "OutlineTests.h"
#include "PanelHooks.h"
#include "Refusal.h"
#include "RegionPhases.h"
#include "TimeLabelCodecs.h"
#include "TypedSizes.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "doDeraraz15.h"
#include "ActVars.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "CommandLine.h"
#include "Failure.h"

double g_dLastPlaneHeight = 1.35;

const char* const kDrawingUnitWarning =
    "警告：\n\n程序分析认为您的图中单位可能为毫米(mm)，然而您在参数设置中指定的单位为米(m).\n\n"
    "这可能会引起严重的问题!"
    "\n\n如果您确认图中单位为米(m)，请选择“是(Y)”按钮.\n\n"
    "如果图中单位为毫米(mm)，请选择“否(N)”按钮.\n\n退出程序，选择“取消”按钮.";

namespace {

const char* const kShadeLayer = "KD_RZ_SHADE";
const int kMaxRangeColour = 151;

// A message of a failed step: a plain OK box or a command-line text.
void Report(const char* text, bool box) {
  if (box)
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
  else
    TellFailure(text);
}

// True when something was selected; else none is told.
bool Select(const char* prompt, bool simplifiedRoofs, AcDbObjectIdArray& ids, const char* none) {
  ids.removeAll();
  resbuf* filter = BuildObstructionFilter(simplifiedRoofs);
  ArxDbgSelSet set;
  ArxDbgSelSet::SelSetStatus status = set.userSelect(prompt, nullptr, filter);
  acutRelRb(filter);
  if (status == ArxDbgSelSet::kSelected) set.asArray(ids);
  if (ids.length() > 0) return true;
  TellNothingSelected(status == ArxDbgSelSet::kCanceled, none);
  return false;
}

// The height prompt; the answer (or the default kept by Enter) becomes the
// next default. False when the input ended otherwise.
bool AskPlaneHeight() {
  CString prompt;
  prompt.Format("\n受影面高度(米)<%.2f>:", g_dLastPlaneHeight);
  double height = g_dLastPlaneHeight;
  int rc = GetTypedReal(TypedSize::kPlaneHeight, prompt, height);
  g_dLastPlaneHeight = height;
  return rc == RTNORM || rc == RTNONE;
}

// One selection split into buildings and roofs, with the records that read.
struct Obstructions {
  AcDbObjectIdArray ids, buildingIds, roofIds;
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;

  bool Split() { return SplitRoofEntities(ids, buildingIds, roofIds); }
  void ReadRecords() {
    for (int i = 0; i < buildingIds.length(); ++i) {
      CBuildingRecord record;
      if (record.ReadFromEntity(buildingIds[i])) buildings.Add(record);
    }
    for (int i = 0; i < roofIds.length(); ++i) {
      CRoofRecord record;
      if (record.ReadFromEntity(roofIds[i])) roofs.Add(record);
    }
  }
  int RecordCount() const { return int(buildings.GetSize() + roofs.GetSize()); }
  // The records' plan moved by `by`: a run works relative to a local origin,
  // so that far from the origin (survey coordinates) the shadows' shared
  // edges come out as they do near it.
  void MovePlan(const AcGeVector3d& by) {
    for (INT_PTR i = 0; i < buildings.GetSize(); ++i) {
      CBuildingRecord& b = buildings[i];
      for (int k = 0; k < b.m_outline.length(); ++k) b.m_outline[k] += by;
      b.m_circle.setCenter(b.m_circle.center() + AcGeVector2d(by.x, by.y));
    }
    for (INT_PTR i = 0; i < roofs.GetSize(); ++i) {
      CRoofRecord& r = roofs[i];
      for (int k = 0; k < r.m_points.length(); ++k) r.m_points[k] += by;
      r.m_circle.setCenter(r.m_circle.center() + AcGeVector2d(by.x, by.y));
    }
  }
  void Clear() {
    buildings.RemoveAll();
    roofs.RemoveAll();
  }
};

struct Extents {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  void Add(const AcGePoint3dArray& pts) {
    for (int i = 0; i < pts.length(); ++i) {
      const AcGePoint3d& p = pts[i];
      if (!any) {
        x0 = x1 = p.x, y0 = y1 = p.y, any = true;
        continue;
      }
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  }
  void Add(const Obstructions& o) {
    for (INT_PTR i = 0; i < o.buildings.GetSize(); ++i) Add(o.buildings[i].m_outline);
    for (INT_PTR i = 0; i < o.roofs.GetSize(); ++i) Add(o.roofs[i].m_points);
  }
  // The run's local origin: near the middle of the records.
  AcGeVector3d Origin() const { return LocalPlanOrigin(x0 / 2 + x1 / 2, y0 / 2 + y1 / 2); }
};

enum UnitCheck { kNoPoints, kUnitsKept, kUnitsConfirmed, kMillimetres, kUnitsCancelled };

// The plausibility check of the drawing unit over every record's points: a
// site wider or deeper than the threshold in a metre run asks the question.
UnitCheck CheckUnits(const Extents& extents, double threshold, double unitScale) {
  if (!extents.any) return kNoPoints;
  bool large = extents.x1 - extents.x0 > threshold || extents.y1 - extents.y0 > threshold;
  if (!large || !(unitScale < 999)) return kUnitsKept;
  switch (AfxMessageBox(kDrawingUnitWarning, MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_TASKMODAL)) {
    case IDYES:
      return kUnitsConfirmed;
    case IDNO:
      return kMillimetres;
    default:
      return kUnitsCancelled;
  }
}

// The check's outcome applied to the run: false (after the message) when the
// run ends. confirmedIsMetres: a "yes" also sets the metre scale.
bool ApplyUnitCheck(const Extents& extents, double threshold, bool box, bool confirmedIsMetres,
                    CAnalysisParams& params) {
  switch (CheckUnits(extents, threshold, params.m_dUnitScale)) {
    case kNoPoints:
      Report("\n提取建筑物参数错误，程序结束!", box);
      ShowMainPanelWindow();
      return false;
    case kUnitsCancelled:
      ShowMainPanelWindow();
      return false;
    case kMillimetres:
      params.m_dUnitScale = 1000;
      break;
    case kUnitsConfirmed:
      if (confirmedIsMetres) params.m_dUnitScale = 1;
      break;
    case kUnitsKept:
      break;
  }
  return true;
}

// The panel's parameters and the run's step table; false (after the
// message) when either cannot be had.
bool LoadRun(CAnalysisParams& params, CSolarStepArray& steps, const char* paramsError,
             const char* stepsError, bool box) {
  if (!GetAnalysisParams(params)) {
    Report(paramsError, box);
    ShowMainPanelWindow();
    return false;
  }
  if (!BuildSolarStepTable(params, steps)) {
    Report(stepsError, box);
    ShowMainPanelWindow();
    return false;
  }
  return true;
}

// The status-bar meter: one unit per record and step, moved every 1/100 of
// the work.
class Progress {
 public:
  void Open(int records, int steps) {
    m_total = std::max(1, records * steps / 100);
    m_counter = 0;
    acedSetStatusBarProgressMeter("正在绘制...", 0, 100);
    acedSetStatusBarProgressMeterPos(0);
  }
  void Count() {
    ++m_counter;
    if (m_counter % m_total == 0) acedSetStatusBarProgressMeterPos(m_counter / m_total);
  }
  void Close() { acedRestoreStatusBar(); }

 private:
  int m_total = 1;
  int m_counter = 0;
};

// The merged shadow of one step (or of the whole run). The shadow polygons
// are taken one by one (Add, as the records come) and united all at once
// (Merge): pairwise, not one at a time into the merged polygon. Subtract
// takes a second set's polygons away from the merged shadow. The polygons are
// relative to the run's local origin (Obstructions::MovePlan); Draw makes the
// outlines in place.
class ShadowMerge {
 public:
  explicit ShadowMerge(const AcGeVector3d& origin) : m_origin(origin) {}
  void Clear() {
    m_parts.clear();
    m_merged.Clear();
  }
  bool IsEmpty() const { return m_merged.IsEmpty(); }
  // False when the polygon library refuses the ring (nothing taken).
  // subtract: a polygon to take away, passed over while the merged shadow
  // is empty.
  bool Add(const AcGePoint3dArray& ring, const AcDbObjectId& id, bool roof, bool subtract) {
    if (subtract && m_merged.IsEmpty()) return true;
    Part part{kdAcdbPolyGon(), id, roof};
    if (!part.polygon.SetPoints(ring)) return false;
    if (!part.polygon.IsEmpty()) m_parts.push_back(part);
    return true;
  }
  // The polygons taken since the last merge united with (subtract: taken
  // away from) the merged shadow: united pairwise (UniteShadowPolygons),
  // then taken away at once; up to a block of them are taken away one at a
  // time, as they come. False when the library fails; failed then names the
  // record whose polygon it fails on one at a time, as the polygons came,
  // and the merged shadow holds those before it.
  bool Merge(bool subtract, AcDbObjectId& failed, bool& failedRoof) {
    std::vector<Part> parts;
    parts.swap(m_parts);
    if (parts.empty()) return true;
    if (!subtract || parts.size() > kFoldBlock) {
      // The merged shadow first: it keeps its elevation (the first polygon's).
      std::vector<kdAcdbPolyGon> polygons;
      polygons.reserve(parts.size() + 1);
      if (!subtract && !m_merged.IsEmpty()) polygons.push_back(m_merged);
      for (const Part& p : parts) polygons.push_back(p.polygon);
      if (UniteShadowPolygons(polygons)) {
        if (!subtract) {
          m_merged = polygons[0];
          return true;
        }
        if (m_merged.BoolOper(kdAcdbPolyGon::kDifference, polygons[0])) return true;
      }
    }
    for (const Part& p : parts) {
      const bool ok = subtract ? m_merged.IsEmpty() || m_merged.BoolOper(kdAcdbPolyGon::kDifference, p.polygon)
                               : m_merged.BoolOper(kdAcdbPolyGon::kUnion, p.polygon);
      if (ok) continue;
      failed = p.id, failedRoof = p.roof;
      return false;
    }
    return true;
  }
  // The outlines are made in place: no entity is moved after it is made.
  int Draw(AcDbObjectIdArray& ids) const {
    return m_merged.CreateToPolyline(ids, AcGeVector2d(m_origin.x, m_origin.y));
  }

 private:
  struct Part {
    kdAcdbPolyGon polygon;
    AcDbObjectId id;
    bool roof;
  };
  std::vector<Part> m_parts;
  kdAcdbPolyGon m_merged;
  AcGeVector3d m_origin;
};

// The message of a record whose shadow the run cannot merge: the building or
// roof by its handle. beyondRange: found before the run.
CString ShadowFailureText(const AcDbObjectId& id, bool roof, bool beyondRange) {
  CString text;
  text.Format(beyondRange ? "\n%s<%s>的阴影超出可计算的范围，程序结束!" : "\n%s<%s>的阴影无法计算，程序结束!",
              roof ? "屋顶" : "建筑物", (LPCSTR)HandleText(id));
  return text;
}

// The first record one of whose shadows on the plane at some step of the run
// lies beyond what the polygon library takes (a very tall building, or one far
// from the origin, under a low sun); false when every shadow is held.
bool FindShadowBeyondRange(const Obstructions& o, double planeHeight, const CSolarStepArray& steps,
                           AcDbObjectId& id, bool& roof) {
  CPolygonList polygons;
  AcGePoint3dArray outline;
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
    if (steps[s].BelowHorizon()) continue;
    for (INT_PTR i = 0; i < o.buildings.GetSize(); ++i) {
      if (!o.buildings[i].GetShadowPolygons(planeHeight, steps[s], polygons)) continue;
      for (INT_PTR k = 0; k < polygons.GetSize(); ++k)
        if (!kdAcdbPolyGon::Holds(polygons[k])) {
          id = o.buildings[i].m_id, roof = false;
          return true;
        }
    }
    for (INT_PTR i = 0; i < o.roofs.GetSize(); ++i)
      if (o.roofs[i].GetShadowOutline(planeHeight, steps[s], outline) && !kdAcdbPolyGon::Holds(outline)) {
        id = o.roofs[i].m_id, roof = true;
        return true;
      }
  }
  return false;
}

// The check above for the sets of a run: false (after the message) when a
// shadow is beyond the range.
bool ShadowsWithinRange(std::initializer_list<const Obstructions*> sets, double planeHeight,
                        const CSolarStepArray& steps, bool box) {
  AcDbObjectId id;
  bool roof = false;
  for (const Obstructions* o : sets)
    if (FindShadowBeyondRange(*o, planeHeight, steps, id, roof)) {
      Report(ShadowFailureText(id, roof, true), box);
      ShowMainPanelWindow();
      return false;
    }
  return true;
}

enum class MergeResult { kMerged, kBroken, kFailed };

// Takes every shadow of the records at the step into the merge (subtract:
// to take away); Merge then unites them. kBroken on a user break when breaks
// are polled per record; kFailed (failed names the record, failedRoof its
// kind) when the polygon library refuses a shadow. With the sun below the
// horizon there is no shadow to draw (everything is dark): nothing is added.
MergeResult MergeShadows(const Obstructions& o, double planeHeight, const CSolarStep& step,
                         ShadowMerge& merge, bool subtract, Progress& progress, bool pollBreak,
                         AcDbObjectId& failed, bool& failedRoof) {
  const bool dark = step.BelowHorizon();
  CPolygonList polygons;
  for (INT_PTR i = 0; i < o.buildings.GetSize(); ++i) {
    progress.Count();
    if (pollBreak && acedUsrBrk()) return MergeResult::kBroken;
    if (dark || !o.buildings[i].GetShadowPolygons(planeHeight, step, polygons)) continue;
    for (INT_PTR k = 0; k < polygons.GetSize(); ++k) {
      if (merge.Add(polygons[k], o.buildings[i].m_id, false, subtract)) continue;
      failed = o.buildings[i].m_id, failedRoof = false;
      return MergeResult::kFailed;
    }
  }
  AcGePoint3dArray outline;
  for (INT_PTR i = 0; i < o.roofs.GetSize(); ++i) {
    progress.Count();
    if (pollBreak && acedUsrBrk()) return MergeResult::kBroken;
    if (dark || !o.roofs[i].GetShadowOutline(planeHeight, step, outline)) continue;
    if (merge.Add(outline, o.roofs[i].m_id, true, subtract)) continue;
    failed = o.roofs[i].m_id, failedRoof = true;
    return MergeResult::kFailed;
  }
  return MergeResult::kMerged;
}

// The Beijing and true-solar minutes of a step minute in the run's basis; the
// other basis is held as converted, never wrapped into the day.
ShadowBothTimes StepTimes(int minute, bool beijingBasis) {
  ShadowBothTimes t;
  t.beijing = t.solar = minute;
  if (beijingBasis)
    GetDialogTimeHours(minute, t.solar);
  else
    GetDialogTimeMinutes(minute, t.beijing);
  return t;
}

const char* const kShadowDrawFailure = "\n阴影无法绘制，程序结束!";

// False when the polygon library failed (nothing drawn).
bool DrawStepShadow(const ShadowMerge& merge, int stepNumber, int stepCount,
                    const CSolarStep& step, bool beijingBasis, bool setLayer) {
  AcDbObjectIdArray ids;
  const int made = merge.Draw(ids);
  if (made <= 0) return made == 0;
  const int colour = ShadowStepColour(stepNumber, stepCount);
  const int minute = int(step.m_dMinute);
  const ShadowBothTimes times = StepTimes(minute, beijingBasis);
  for (int i = 0; i < ids.length(); ++i) {
    SetEntData(ids[i], 62, colour);
    // The text goes with the minute: an outline without the minute is no
    // step outline.
    CString why;
    if (!KdWriteXdataItem(kShadeTimeRecord, ids[i], minute, &why))
      TellFailure(PrintedText("\n阴影线<%s>的时刻%d未写入：%s", (LPCSTR)HandleText(ids[i]), minute, (const char*)why));
    else if (!WriteShadowBothTimes(ids[i], times, &why))
      TellFailure("\n" + why);
    if (setLayer) SetLayer(ids[i], kShadeLayer);
  }
  return true;
}

// The message of a run that a refused shadow ended (failed null: the drawing).
void ReportMergeFailure(const AcDbObjectId& failed, bool roof, bool box) {
  if (failed.isNull())
    Report(kShadowDrawFailure, box);
  else
    Report(ShadowFailureText(failed, roof, false), box);
}

// The drawing bracket of a run: layer and host variables (put back however
// the run ends) and undo step.
class DrawingBracket {
 public:
  void Open() {
    m_vars.KeepSettings();
    KdUndoInit();
    KdUndoBegin();
  }
  // The end actions of a run that reached the drawing.
  void Close(Progress& progress) {
    TIME_1(true);
    KdUndoEnd();
    progress.Close();
  }

 private:
  ActVars m_vars;
};

void PrintSelectionCounts(const Obstructions& o) {
  TellResult("\n共选择<%d>个实体,", o.ids.length());
  if (o.buildingIds.length() > 0) TellResult("其中<%d>个建筑物,", o.buildingIds.length());
  if (o.roofIds.length() > 0) TellResult("<%d>个异型屋顶.\n", o.roofIds.length());
}

void LogRun(const AcDbObjectIdArray& ids, int kind, bool emptyListForm) {
  if (g_pMainDlg == nullptr) return;
  AcDbHandleArray handles, related;
  IdArrToHandleArr(handles, ids);
  ClearPairArr(related);
  CString name = GetAssayKindName(1, kind);
  if (emptyListForm)
    WriteLogEntryWithEmptyList(handles, related, name, g_pMainDlg, g_dLastPlaneHeight);
  else
    LogShadowAnalysis(handles, related, name, g_pMainDlg, g_dLastPlaneHeight);
}

// YYFX and c:kdMSR share everything up to the drawing; `maxRange` picks the
// second. Messages go to boxes for YYFX and to the command line for c:kdMSR.
void RunShadowsOrRange(bool maxRange) {
  const bool box = !maxRange;
  // The outlines get their colour and times after they are made.
  if (RefusedOnLockedLayer({kShadeLayer})) {
    ShowMainPanelWindow();
    return;
  }
  CAnalysisParams params;
  CSolarStepArray steps;
  if (!LoadRun(params, steps, "\n 设置基础参数出错!", "\n 设置太阳位置参数错误!", box)) return;
  Obstructions o;
  const char* prompt = maxRange ? "\n回车退出 / 选择遮挡建筑物及屋顶:"
                                : "\n回车退出 / 请选择遮挡建筑物及屋顶:";
  if (!Select(prompt, params.m_bSimplifiedRoofs, o.ids, "没有选择遮挡建筑物!")) {
    ShowMainPanelWindow();
    return;
  }
  if (!AskPlaneHeight()) {
    ShowMainPanelWindow();
    return;
  }
  if (!maxRange) {
    TIME_0();
    TellProgress("\n开始分析，请稍候......\n");
  }
  // Logged before the geometry is read: the entry stays when the run ends
  // early from here on.
  LogRun(o.ids, maxRange ? ASSAY_MAX_SHADOW : ASSAY_SHADOW, maxRange);

  if (!o.Split()) {
    Report("\n提取建筑物参数错误，程序结束!", box);
    ShowMainPanelWindow();
    return;
  }
  PrintSelectionCounts(o);
  o.ReadRecords();

  Extents extents;
  extents.Add(o);
  if (!ApplyUnitCheck(extents, 10000, box, false, params)) return;
  const double planeHeight = g_dLastPlaneHeight * params.m_dUnitScale;
  const AcGeVector3d origin = extents.Origin();
  o.MovePlan(-origin);
  if (!ShadowsWithinRange({&o}, planeHeight, steps, box)) return;

  DrawingBracket bracket;
  if (!CKDLayer::MakeLayer(kShadeLayer, 7, "continuous", -3)) {
    Report("\n创建图层错误!", box);
    ShowMainPanelWindow();
    return;
  }
  const int stepCount = int(steps.GetSize());
  Progress progress;
  progress.Open(o.RecordCount(), stepCount);
  if (maxRange) TIME_0();
  bracket.Open();

  ShadowMerge merge(origin);
  bool broken = false, failed = false, failedRoof = false;
  AcDbObjectId failedId;
  for (int i = 0; i < stepCount && !broken && !failed; ++i) {
    if (!maxRange) merge.Clear();
    MergeResult r = MergeShadows(o, planeHeight, steps[i], merge, false, progress, true, failedId, failedRoof);
    // The range unites every step's shadows at once, after the last step.
    const bool unite = r == MergeResult::kMerged && (!maxRange || i + 1 == stepCount);
    if (unite && !merge.Merge(false, failedId, failedRoof)) r = MergeResult::kFailed;
    broken = r == MergeResult::kBroken;
    failed = r == MergeResult::kFailed;
    if (r == MergeResult::kMerged && !maxRange &&
        !DrawStepShadow(merge, i + 1, stepCount, steps[i], params.m_bBeijingTime, false))
      failed = true;
  }
  if (failed) ReportMergeFailure(failedId, failedRoof, box);
  if (broken || failed) {
    progress.Close();
    ShowMainPanelWindow();
  } else if (maxRange) {
    int bjStart = params.m_nStartMinBj, bjEnd = params.m_nEndMinBj;
    int solarStart = params.m_nStartMinSolar, solarEnd = params.m_nEndMinSolar;
    if (params.m_bBeijingTime) {
      GetDialogTimeHours(bjStart, solarStart);
      GetDialogTimeHours(bjEnd, solarEnd);
    } else {
      GetDialogTimeMinutes(solarStart, bjStart);
      GetDialogTimeMinutes(solarEnd, bjEnd);
    }
    const MaxShadowRange range = MaxShadowRangeOf(bjStart, bjEnd, solarStart, solarEnd);
    const CString text = kMaxShadowRangeCodec.format(range).c_str();
    AcDbObjectIdArray ids;
    const int made = merge.Draw(ids);
    if (made < 0) ReportMergeFailure(AcDbObjectId(), false, box);
    for (int i = 0; i < ids.length(); ++i) {
      SetEntData(ids[i], 62, kMaxRangeColour);
      SetLayer(ids[i], kShadeLayer);
      CString why;
      if (!KdWriteXdataItem(kMaxShadowRecord, ids[i], range, &why))
        TellFailure(PrintedText("\n最大阴影范围<%s>的时段\"%s\"未写入：%s", (LPCSTR)HandleText(ids[i]),
                                (const char*)text, (const char*)why));
    }
  }
  o.Clear();
  steps.RemoveAll();
  bracket.Close(progress);
  ShowMainPanelWindow();
}

// Selection 1 or 2 of the difference; false (after the message) when the run
// ends.
bool SelectDifferenceSet(int which, bool simplifiedRoofs, AcDbObjectIdArray& ids) {
  CString prompt, none;
  prompt.Format("\n回车退出 / 请选择产生阴影%d的建筑物及屋顶:", which);
  none.Format("没有选择产生阴影%d的建筑物及屋顶!", which);
  return Select(prompt, simplifiedRoofs, ids, none);
}

}  // namespace

int ShadowStepColour(int step, int count) {
  int colour = step <= 255 ? step : (step - 1) % 255 + 1;
  if (step == count) colour = WrapTo1To6(colour);
  return colour;
}

static_assert(kFoldBlock == 256, "UniteShadowPolygons's default block");

bool UniteShadowPolygons(std::vector<kdAcdbPolyGon>& polygons, size_t block) {
  return FoldPairwise(
      polygons.size(),
      [&](size_t i, size_t j) {
        const bool ok = polygons[i].BoolOper(kdAcdbPolyGon::kUnion, polygons[j]);
        polygons[j].Clear();
        return ok;
      },
      block);
}

namespace {

// "h:mm"; the other basis may lie before the day: its sign stands before the hour.
CString ClockText(int minute) {
  const int a = minute < 0 ? -minute : minute;
  CString text;
  text.Format(minute < 0 ? "-%d:%02d" : "%d:%02d", a / 60, a % 60);
  return text;
}

}  // namespace

MaxShadowRange MaxShadowRangeOf(int beijingStart, int beijingEnd, int solarStart, int solarEnd) {
  MaxShadowRange range;
  range.beijing = (const char*)("北京时" + ClockText(beijingStart) + " - " + ClockText(beijingEnd) + "的最大阴影范围");
  range.solar = (const char*)("太阳时" + ClockText(solarStart) + " - " + ClockText(solarEnd) + "的最大阴影范围");
  return range;
}

CString MaxShadowRangeText(int beijingStart, int beijingEnd, int solarStart, int solarEnd) {
  return kMaxShadowRangeCodec.format(MaxShadowRangeOf(beijingStart, beijingEnd, solarStart, solarEnd)).c_str();
}

void RunShadowAnalysis() { RunShadowsOrRange(false); }

void RunMaxShadowRange() { RunShadowsOrRange(true); }

void RunShadowDifference() {
  if (RefusedOnLockedLayer({kShadeLayer})) {
    ShowMainPanelWindow();
    return;
  }
  CAnalysisParams params;
  CSolarStepArray steps;
  if (!LoadRun(params, steps, "提取基础参数错误!", "太阳参数设置错误!", true)) return;
  TellPrompt("\n请按此式选择建筑物:阴影差集 = 阴影1 - 阴影2\n");
  Obstructions first, second;
  if (!SelectDifferenceSet(1, params.m_bSimplifiedRoofs, first.ids)) {
    ShowMainPanelWindow();
    return;
  }
  if (!first.Split()) {
    Report("建筑物及屋顶提取错误!", true);
    ShowMainPanelWindow();
    return;
  }
  first.ReadRecords();
  TellResult("\n共选择<%d>个实体,其中<%d>个建筑物,<%d>个异型屋顶", first.ids.length(),
             first.buildingIds.length(), first.roofIds.length());

  if (!SelectDifferenceSet(2, params.m_bSimplifiedRoofs, second.ids)) {
    ShowMainPanelWindow();
    return;
  }
  // An entity of both selections casts shadow 1 only.
  const int selected = second.ids.length();
  const CIdIndex firstIds(first.ids);
  AcDbObjectIdArray kept;
  for (int i = 0; i < second.ids.length(); ++i)
    if (!firstIds.Contains(second.ids[i])) kept.append(second.ids[i]);
  second.ids = kept;
  const int repeated = selected - second.ids.length();
  if (second.ids.isEmpty()) {
    TellRefusal("没有选择产生阴影2的建筑物及屋顶!");
    ShowMainPanelWindow();
    return;
  }
  if (!second.Split()) {
    Report("建筑物及屋顶提取错误!", true);
    ShowMainPanelWindow();
    return;
  }
  second.ReadRecords();
  TellResult("\n共选择<%d>个实体,其中<%d>个建筑物,<%d>个异型屋顶,<%d>个重复", selected,
             second.buildingIds.length(), second.roofIds.length(), repeated);
  AcDbObjectIdArray logged = first.ids;
  logged.append(second.ids);

  if (!AskPlaneHeight()) {
    ShowMainPanelWindow();
    return;
  }
  Extents extents;
  extents.Add(first);
  extents.Add(second);
  if (!ApplyUnitCheck(extents, 1000, true, true, params)) return;
  const double planeHeight = g_dLastPlaneHeight * params.m_dUnitScale;
  const AcGeVector3d origin = extents.Origin();
  first.MovePlan(-origin);
  second.MovePlan(-origin);
  if (!ShadowsWithinRange({&first, &second}, planeHeight, steps, true)) return;

  DrawingBracket bracket;
  if (AddNewLayer(kShadeLayer, acdbHostApplicationServices()->workingDatabase()) != 0) {
    Report("创建图层错误!", true);
    ShowMainPanelWindow();
    return;
  }
  const int stepCount = int(steps.GetSize());
  Progress progress;
  progress.Open(first.RecordCount() + second.RecordCount(), stepCount);
  TIME_0();
  bracket.Open();

  ShadowMerge merge(origin);
  bool broken = false, failed = false, failedRoof = false;
  AcDbObjectId failedId;
  for (int i = 0; i < stepCount && !failed; ++i) {
    if (acedUsrBrk()) {
      broken = true;
      break;
    }
    merge.Clear();
    failed = MergeShadows(first, planeHeight, steps[i], merge, false, progress, false, failedId, failedRoof) ==
                 MergeResult::kFailed ||
             !merge.Merge(false, failedId, failedRoof) ||
             MergeShadows(second, planeHeight, steps[i], merge, true, progress, false, failedId, failedRoof) ==
                 MergeResult::kFailed ||
             !merge.Merge(true, failedId, failedRoof) ||
             !DrawStepShadow(merge, i + 1, stepCount, steps[i], params.m_bBeijingTime, true);
  }
  if (failed) ReportMergeFailure(failedId, failedRoof, true);
  if (broken || failed) {
    progress.Close();
    ShowMainPanelWindow();
  }
  first.Clear();
  second.Clear();
  steps.RemoveAll();
  bracket.Close(progress);
  ShowMainPanelWindow();
  LogRun(logged, ASSAY_SHADOW_DIFF, false);
}

void RegisterShadowAnalyses() {
  SetPanelBody(kBodyShadowAnalysis, [] {
    RunShadowAnalysis();
    return (int)RTNORM;
  });
  SetPanelBody(kBodyMaxShadowRange, [] {
    RunMaxShadowRange();
    return (int)RTNORM;
  });
  SetPanelBody(kBodyShadowDifference, [] {
    RunShadowDifference();
    return (int)RTNORM;
  });
}

namespace {
// The panel's entries reach the bodies as soon as this module is loaded.
struct AutoRegister {
  AutoRegister() { RegisterShadowAnalyses(); }
} g_autoRegister;
}  // namespace
