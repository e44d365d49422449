/*
 * Computes sunlight durations on a horizontal grid of sample points and draws them as a clipped
 * network, time labels and isochrones. RunGridIsochrones collects the inputs, builds the grid, and
 * hands its nodes to ShadeGridNodes, which adds shaded minutes to them. ComputeLitIntervals then
 * has to run before anything is drawn, because labels and isochrones both take their value from
 * NodeDuration. The CSampleGrid is the shared state: later passes change its nodes in place and
 * skip those that IsAnalysed rejects. The small label, colour and level helpers hold no state of
 * their own.
 */
#include "GridIsochrones.h"

#include "ActVars.h"
#include <algorithm>
#include <vector>

#include "AssayLog.h"
#include "BoundaryInput.h"
#include "BuildingRecord.h"
#include "DictStorage.h"
#include "DrawingRoutines.h"
#include "GridTracer.h"
#include "LineAnalysisFrame.h"
#include "LitIntervals.h"
#include "MainDialog.h"
#include "PanelHooks.h"
#include "Refusal.h"
#include "SamplePoints.h"
#include "SettingsFiles.h"
#include "TypedSizes.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "Failure.h"
#include "CommandLine.h"

namespace {

const char kExtractError[] = "\n提取建筑物参数错误，程序结束!";

// A node with -1 in either index is left out of the run but keeps its place in the row, so column
// positions still line up between rows.
bool IsAnalysed(const CSamplePoint& node) { return node.m_nRow != -1 && node.m_nCol != -1; }

// Counts ticks and moves the progress meter every unit ticks.
class Ticks {
 public:
  // The lower bound of 1 keeps the modulo in Tick from dividing by zero when total is under 100.
  // With 600 ticks the unit is 6, so the meter moves on every sixth tick and reaches 100.
  explicit Ticks(long total) : unit_(std::max(1L, total / 100)) {}
  void Tick() {
    if (++count_ % unit_ == 0) acedSetStatusBarProgressMeterPos(int(count_ / unit_));
  }

 private:
  long unit_;
  long count_ = 0;
};

void DrawOrderBack(const ads_name ss) {
  // The empty string ends the command's object selection; only then is "B" read as the answer for
  // sending to the back.
  acedCommand(RTSTR, "draworder", RTPICKS, ss, RTSTR, "", RTSTR, "B", RTNONE);
}

void Group(const AcDbObjectIdArray& ids) {
  AcDbObjectId group;
  GroupEntities(ids, group);
}

void AddToSet(const AcDbObjectId& id, ads_name ss) {
  ads_name ent;
  // The set is passed both as source and as result, so it grows in place; it must already exist.
  // An id that gives no entity name is skipped silently.
  if (acdbGetAdsName(ent, id) == Acad::eOk) acedSSAdd(ent, ss, ss);
}

int EndWith(int rc) {
  ShowMainPanelAfterRun();
  return rc;
}

}  // namespace

int GridLevelCount(int startMinute, int endMinute, int interval) {
  // Both ends of the period count as levels: 480 to 900 at 60 gives 420 / 60 + 1 = 8, and at 50
  // gives 8 + 1 = 9. An interval of zero or less yields one level instead of a division by zero.
  return interval > 0 ? (endMinute - startMinute) / interval + 1 : 1;
}

int GridStepMinute(double minute) { return int(minute + 0.5); }

CString FormatDurationLabel(int minutes) {
  CString text;
  text.Format("%d:%02d", minutes / 60, minutes % 60);
  return text;
}

int HourColourOf(const CUIntArray& colours, int minutes) {
  if (colours.GetSize() == 0) return 7;
  // Clamped at both ends so that the index stays inside the table: 1800 minutes is hour 30, which
  // takes entry 23 of a 24-colour table, and a negative duration takes entry 0.
  const int hour = std::min<int>(std::max(0, minutes / 60), int(colours.GetSize()) - 1);
  return int(colours[hour]);
}

int NodeDuration(const CSamplePoint& node, int selector) {
  return selector == kSelectorLongest ? node.m_nLongestLit : node.m_nTotalLit;
}

int RunSelector() {
  return g_pMainDlg != nullptr && g_pMainDlg->m_nStatMode == 0 ? kSelectorLongest : kSelectorTotal;
}

bool IsGridNodeShaded(CSamplePoint& node, const AcGePoint3d& point, const CSolarStep& step,
                      const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                      int& roofCache) {
  const int nb = int(buildings.GetSize()), nr = int(roofs.GetSize());
  // A remembered index counts only if it fits the present array; otherwise -1 means there is no
  // shortcut and the loop below tests each building.
  const int own = node.m_nIndex >= 0 && node.m_nIndex < nb ? node.m_nIndex : -1;
  const int roof = roofCache >= 0 && roofCache < nr ? roofCache : -1;
  if (own >= 0) {
    if (buildings[own].IsPointShaded(point, step)) return true;
  } else if (roof >= 0) {
    if (roofs[roof].IsPointShaded(point, step)) return true;
  }
  for (int i = 0; i < nb; ++i) {
    if (i == own || !buildings[i].IsPointShaded(point, step)) continue;
    node.m_nIndex = i;
    return true;
  }
  for (int i = 0; i < nr; ++i) {
    if (i == roof || !roofs[i].IsPointShaded(point, step)) continue;
    roofCache = i;
    return true;
  }
  return false;
}

// Tests scratch points instead of the nodes themselves, so only the shaded minutes flow back into
// the grid. Entry i of at belongs to entry i of nodes, and at must be at least as long as nodes.
void ShadeGridNodes(const std::vector<CSamplePoint*>& nodes, const std::vector<AcGePoint3d>& at,
                    const CSolarStepArray& steps, const CBuildingRecordArray& buildings,
                    const CRoofRecordArray& roofs) {
  CSolarStepArray rounded;
  // Rounding is done on a copy because the caller still needs the exact step minutes;
  // RunGridIsochrones passes them to ComputeLitIntervals afterwards.
  rounded.Copy(steps);
  for (INT_PTR k = 0; k < rounded.GetSize(); ++k)
    rounded[k].m_dMinute = GridStepMinute(steps[k].m_dMinute);
  CSamplePointArray points;
  points.SetSize(INT_PTR(nodes.size()));
  for (size_t i = 0; i < nodes.size(); ++i) points[INT_PTR(i)].m_pt = at[i];
  TestFacadePointsPerStep(buildings, roofs, rounded, 0.0, 0.0, points);
  // Minutes are added to whatever the node already holds, so a second call for the same nodes and
  // steps would record them twice.
  for (size_t i = 0; i < nodes.size(); ++i)
    nodes[i]->m_shadedMinutes.Append(points[INT_PTR(i)].m_shadedMinutes);
}

int RunGridIsochrones() {
  PanelBackAtEnd back;
  resbuf* args = acedGetArgs();
  (void)args;

  // 1-2. Parameters, steps, panel hidden.
  CAnalysisParams params;
  if (!GetAnalysisParams(params)) {
    TellFailure("\n 设置基础参数出错!");
    return EndWith(RTNORM);
  }
  CSolarStepArray steps;
  if (!BuildSolarStepTable(params, steps)) {
    TellFailure("\n 设置太阳位置参数错误!");
    return EndWith(RTNORM);
  }
  HideMainPanelForRun();

  // 3. Obstructions.
  AcDbObjectIdArray selected;
  if (!SelectRunObstructions("\n回车退出 / 请选择遮挡建筑物及屋顶:",
                             "没选择任何遮挡建筑物，程序退出!", params, selected))
    return RTNORM;

  // 4. Boundary.
  AcGePoint3dArray boundary;
  const int kind =
      SelectAnalysisBoundary("\n回车退出 / 选择边界 X / 任意区域 R / 请点取矩形区域一角点:", boundary);
  if (kind == 0 || kind == RTCAN) return EndWith(RTERROR);

  // 5-7. Height, spacing, interval.
  double h = 1.35;
  int rc = GetTypedReal(TypedSize::kPlaneHeight, "\n受影面高度(米)<1.35>:", h);
  if (rc == RTCAN) return EndWith(RTNORM);
  if (rc == RTNONE) h = 1.35;
  double s = 1;
  rc = GetTypedReal(TypedSize::kSpacing, "\n采样点间距(米)<1>:", s, RSG_NOZERO | RSG_NONEG);
  if (rc == RTCAN) return EndWith(RTNORM);
  if (rc != RTNORM) s = 1;
  CString prompt;
  prompt.Format("\n等时线阶差（分钟）<%d>:", 60);
  int d = 60;
  // These input flags hold only for the next get call, so this line must stay directly before
  // acedGetInt.
  acedInitGet(6, nullptr);
  rc = acedGetInt(prompt, &d);
  if (rc == RTCAN) return EndWith(RTNORM);
  if (rc != RTNORM) d = 60;
  // Spacing in drawing units: 1 metre at 1000 units per metre gives 1000. Node distances, label
  // size and label offset all follow from this value, while s stays in metres for the log.
  double sd = s * params.m_dUnitScale;

  // 8-9. Start and log entry.
  TellProgress("\n正在分析，请等候......");
  acedSetStatusBarProgressMeter("正在分析,请等候...", 0, 100);
  acedSetStatusBarProgressMeterPos(0);
  TIME_0();
  // The entry is written once the inputs are complete and before the records are read, so a run
  // that ends later, at the unit question or on a break, still leaves its entry.
  if (g_pMainDlg != nullptr) {
    AcDbHandleArray handles, related;
    IdArrToHandleArr(handles, selected);
    ClearPairArr(related);
    LogGridIsochrone(handles, AcDbHandleArray(), related, GetAssayKindName(1, ASSAY_GRID_ISO),
                     g_pMainDlg, h, s, d);
  }

  // 10-11. Records and the unit check.
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  if (ReadObstructionRecords(selected, buildings, roofs) <= 0) {
    TellFailure(kExtractError);
    acedRestoreStatusBar();
    return EndWith(RTNORM);
  }
  if (!ApplyDrawingUnits(buildings, roofs, params, sd)) {
    acedRestoreStatusBar();
    return EndWith(RTNORM);
  }

  // 12. Grid.
  CSampleGrid grid;
  int rows = 0, columns = 0;
  bool tooLarge = false;
  if (!BuildSampleGrid(kind, sd, boundary, buildings, grid, rows, columns, h, &tooLarge) ||
      (rows == 0 && columns == 0)) {
    TellRefusal(tooLarge ? kTooManySamplesText : "没有得到计算点，请检查图形单位的设置与当前图是否匹配!");
    acedRestoreStatusBar();
    return EndWith(RTNORM);
  }

  // The nodes beyond the plan limit are named once (by their numbers among
  // the grid's nodes) and left out like nodes outside the boundary.
  int number = 0;
  CBeyondRangePoints beyond;
  for (INT_PTR r = 0; r < grid.GetSize(); ++r)
    for (INT_PTR c = 0; c < grid[r].GetSize(); ++c) {
      CSamplePoint& node = grid[r][c];
      if (!IsAnalysed(node)) continue;
      // Marking the node, rather than removing it, makes each later pass skip it through
      // IsAnalysed. This has to happen before the node pointers are gathered for the point tests.
      if (!beyond.InRange(node.m_pt, ++number)) node.m_nRow = node.m_nCol = -1;
    }
  beyond.Tell();

  // 13-14. Point tests.
  CUIntArray colours;
  LoadHourColours(colours);
  // Taken after ApplyDrawingUnits, which has been given params, so that the height uses the same
  // unit scale as the rest of the run.
  const double hd = h * params.m_dUnitScale;
  // A break is looked for once, just before the point tests start; nothing has been drawn by then,
  // so clearing the arrays and the meter is enough.
  if (acedUsrBrk()) {
    grid.RemoveAll();
    steps.RemoveAll();
    buildings.RemoveAll();
    roofs.RemoveAll();
    acedRestoreStatusBar();
    return EndWith(RTERROR);
  }
  {
    // These pointers lead into the grid's own rows, so the grid must not be resized while they are
    // in use. The test points take the plane height hd, and the nodes keep their own coordinates.
    std::vector<CSamplePoint*> nodes;
    std::vector<AcGePoint3d> at;
    for (INT_PTR r = 0; r < grid.GetSize(); ++r)
      for (INT_PTR c = 0; c < grid[r].GetSize(); ++c)
        if (IsAnalysed(grid[r][c])) {
          nodes.push_back(&grid[r][c]);
          at.push_back(AcGePoint3d(grid[r][c].m_pt.x, grid[r][c].m_pt.y, hd));
        }
    ShadeGridNodes(nodes, at, steps, buildings, roofs);
    acedSetStatusBarProgressMeterPos(100);
  }
  roofs.RemoveAll();
  acedRestoreStatusBar();

  // 16. Drawing state.
  ActVars act;
  act.Quiet();
  {
    // The inner block ends before KdUndoEnd, so the settings held by vars are given back while the
    // undo group is still open.
    ActVars vars;
    vars.KeepSettings();
    // Two passes tick once per row, the lit intervals and the isochrone tracing, hence twice the
    // row count.
    Ticks ticks(2L * grid.GetSize());
    KdUndoInit();
    KdUndoBegin();
    const int selector = RunSelector();
    acedSetStatusBarProgressMeter("正在生成等时线...", 0, 100);
    acedSetStatusBarProgressMeterPos(0);

    // 17. Lit intervals.
    for (INT_PTR r = 0; r < grid.GetSize(); ++r) {
      for (INT_PTR c = 0; c < grid[r].GetSize(); ++c)
        if (IsAnalysed(grid[r][c])) ComputeLitIntervals(params, steps, grid[r][c]);
      ticks.Tick();
    }

    // 18. Network.
    vars.UseLayer("KD_RZ_SML_NETWORK");
    ads_name ss;
    acedSSAdd(nullptr, nullptr, ss);
    AcDbObjectIdArray grouping;
    // Draws the line from a to b at height 0, minus the parts cut out by buildings at plane height
    // hd. Callers set both pointers together, so testing a alone also covers b.
    auto drawClipped = [&](const CSamplePoint* a, const CSamplePoint* b) {
      if (a == nullptr) return;
      CLineSeg2dArray pieces;
      ClipSegmentByBuildings(AcGeLineSeg2d(AcGePoint2d(a->m_pt.x, a->m_pt.y),
                                           AcGePoint2d(b->m_pt.x, b->m_pt.y)),
                             buildings, pieces, hd);
      for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        const AcGePoint2d p0 = pieces[i].startPoint(), p1 = pieces[i].endPoint();
        AcDbObjectId id;
        if (!MakeLine(AcGePoint3d(p0.x, p0.y, 0), AcGePoint3d(p1.x, p1.y, 0), id, 8)) continue;
        grouping.append(id);
        AddToSet(id, ss);
      }
    };
    // Each row gives one line from its first to its last analysed node, and only buildings break
    // it. With nodes from -5 to 5 and a box from -2 to 2, the middle row becomes two pieces, -5 to
    // -2 and 2 to 5.
    for (INT_PTR r = 0; r < grid.GetSize(); ++r) {
      const CSamplePoint *first = nullptr, *last = nullptr;
      for (INT_PTR c = 0; c < grid[r].GetSize(); ++c) {
        if (!IsAnalysed(grid[r][c])) continue;
        if (first == nullptr) first = &grid[r][c];
        last = &grid[r][c];
      }
      drawClipped(first, last);
    }
    for (int c = 0; c < columns; ++c) {
      const CSamplePoint *first = nullptr, *last = nullptr;
      for (INT_PTR r = 0; r < grid.GetSize(); ++r) {
        // Rows may be shorter than columns, so the length is checked before the node is read.
        if (c >= grid[r].GetSize() || !IsAnalysed(grid[r][c])) continue;
        if (first == nullptr) first = &grid[r][c];
        last = &grid[r][c];
      }
      drawClipped(first, last);
    }
    Group(grouping);
    // Emptied so that the labels form a group of their own; ss is kept, since network and labels
    // go to the back together.
    grouping.removeAll();

    // 19. Labels.
    vars.UseLayer("KD_RZ_MFX");
    for (INT_PTR r = 0; r < grid.GetSize(); ++r) {
      for (INT_PTR c = 0; c < grid[r].GetSize(); ++c) {
        const CSamplePoint& node = grid[r][c];
        if (!IsAnalysed(node)) continue;
        const int v = NodeDuration(node, selector);
        AcDbObjectId id;
        // Offset and height scale with the spacing: at 1000 units the text is 100 high and sits 20
        // units right of and above its node.
        if (!MakeText(AcGePoint3d(node.m_pt.x + 0.02 * sd, node.m_pt.y + 0.02 * sd, 0),
                      FormatDurationLabel(v), 0.1 * sd, 0, id, "", ""))
          continue;
        AcDbEntity* text = nullptr;
        if (acdbOpenObject(text, id, AcDb::kForWrite) == Acad::eOk) {
          text->setColorIndex(Adesk::UInt16(HourColourOf(colours, v)));
          text->close();
        }
        grouping.append(id);
        AddToSet(id, ss);
      }
    }

    // 20. Behind the rest.
    DrawOrderBack(ss);
    acedSSFree(ss);
    Group(grouping);

    // 21. Isochrones.
    vars.UseLayer("KD_RZ_SML");
    CLevelIdArray levels;
    // One id list per level, sized before tracing because the tracer is handed the array to fill
    // for the grouping below.
    levels.SetSize(GridLevelCount(params.m_nStartMinBj, params.m_nEndMinBj, d));
    for (INT_PTR r = 0; r < grid.GetSize(); ++r) {
      for (INT_PTR c = 0; c < grid[r].GetSize(); ++c) {
        if (!IsAnalysed(grid[r][c])) continue;
        TraceGridIsochrones(&grid[r][c], selector, d, &colours, &grid, rows, columns, &levels);
      }
      ticks.Tick();
    }
    grid.RemoveAll();
    acedSetStatusBarProgressMeterPos(100);
    acedRestoreStatusBar();
    // Levels without any curve are passed over, so no empty groups are created.
    for (INT_PTR i = 0; i < levels.GetSize(); ++i)
      if (levels[i].length() > 0) Group(levels[i]);
    levels.RemoveAll();
    // 22. Restore.
  }
  KdUndoEnd();
  TIME_1(true);
  return EndWith(RTNORM);
}

void RegisterGridIsochrones() { SetPanelBody(kBodyGridIsochrones, RunGridIsochrones); }
