/*
 * Draws equal-sunlight-duration curves on building walls that the user draws or picks.
 * RunFacadeIsochrones collects the settings, obstructions, walls, elevations and steps into one
 * Run, refuses a run with too many sample points, then hands the walls one at a time to DrawWall.
 * DrawWall samples the wall on a grid in world coordinates, then rewrites the nodes into a flat
 * wall frame, draws there, and finally rotates and moves the result onto the wall. Elevations and
 * spacing are kept in metres and multiplied by the unit scale wherever drawing coordinates are
 * needed.
 */
#include "FacadeIsochrones.h"

#include "ActVars.h"
#include <algorithm>
#include <cmath>
#include <vector>

#include "AskAgain.h"
#include "AssayLog.h"
#include "AssayLogRecords.h"
#include "BuildingRecord.h"
#include "DictStorage.h"
#include "DrawingRoutines.h"
#include "EngineUtils.h"
#include "GridIsochrones.h"
#include "GridTracer.h"
#include "LineAnalysisFrame.h"
#include "LitIntervals.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "ParameterChecks.h"
#include "Refusal.h"
#include "SamplePoints.h"
#include "SettingsFiles.h"
#include "TypedSizes.h"
#include "acedads.h"
#include "acutads.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "Failure.h"
#include "CommandLine.h"

namespace {

const double kPi = 3.14159265358979323846;

void ToPoint(const AcGePoint3d& p, ads_point out) {
  out[0] = p.x, out[1] = p.y, out[2] = p.z;
}

// Passing ss as both source and result extends the same set in place, so the caller's handle stays
// valid.
void AddToSet(const AcDbObjectId& id, ads_name ss) {
  ads_name ent;
  if (acdbGetAdsName(ent, id) == Acad::eOk) acedSSAdd(ent, ss, ss);
}

// Stores the text under the facade key. A failed write is only reported, and drawing carries on
// with the entity left unmarked.
void Flag(const AcDbObjectId& id, const char* text) {
  if (!KdWriteXdataItem(kFacadeKeyRecord, id, std::string(text)))
    TellFailure(PrintedText("\n立面<%s>的标识 %s 数据有误，未写入！", (LPCSTR)HandleText(id), text));
}

void TagAngle(const AcDbObjectId& id, double angle) {
  if (!KdWriteXdataItem(kIsochroneFacadeAngleRecord, id, angle))
    TellFailure(PrintedText("\n立面<%s>的方向 %f 数据有误，未写入！", (LPCSTR)HandleText(id), angle));
}

// Reads the walls; false when cancelled or none was given.
bool InputWalls(std::vector<AcGeLineSeg3d>& walls, double& bottom, double& top) {
  // The keyword holds for the next prompt only, so X can be chosen only before the first point.
  // Enter here gives neither a point nor a keyword and ends the input as cancelled.
  acedInitGet(0, "X");
  ads_point pt;
  int rc = acedGetPoint(nullptr, "\n选择投影壁 X / 请指定投影壁起点:", pt);
  if (rc == RTNORM) {
    AcGePoint3d prev(pt[0], pt[1], 0);
    for (;;) {
      ads_point base, next;
      ToPoint(prev, base);
      rc = acedGetPoint(base, walls.size() == 0 ? "\n指定下一点:" : "\n回车完成 / 指定下一点:",
                        next);
      if (rc == RTNONE) return walls.size() > 0;
      if (rc != RTNORM) return false;
      const AcGePoint3d p(next[0], next[1], 0);
      // A repeated point would make a zero-length wall with no direction, so it is asked for again
      // from the same base.
      if (p.isEqualTo(prev)) {
        AskAgain("两点相等！");
        continue;
      }
      walls.push_back(AcGeLineSeg3d(prev, p));
      prev = p;
    }
  }
  if (rc != RTKWORD) return false;
  // Distance from the pick to a corner of the search square: 0.707 of the box height along the
  // diagonal gives a side of about 2 x 0.707 x 0.707 = 1 box height.
  const double half = 0.707 * GetPickBoxHeight();
  for (;;) {
    rc = acedGetPoint(nullptr, walls.size() == 0 ? "\n请点取投影壁:" : "\n回车完成 / 请点取下一投影壁:",
                      pt);
    if (rc == RTNONE) return walls.size() > 0;
    if (rc != RTNORM) return false;
    const AcGePoint3d p(pt[0], pt[1], pt[2]);
    resbuf* filter = acutBuildList(RTDXF0, "*POLYLINE,LINE", RTNONE);
    ArxDbgSelSet set;
    set.crossingSelect(Polar(p, kPi / 4, half), Polar(p, 5 * kPi / 4, half), filter);
    acutRelRb(filter);
    AcDbObjectIdArray found;
    set.asArray(found);
    AcGeLineSeg3d wall;
    if (found.isEmpty() || !FindWallSegment(found[0], p, wall)) {
      AskAgain("没有选中投影壁，请选择line或pline!");
      continue;
    }
    walls.push_back(wall);
    WallEntityElevations(found[0], bottom, top);
  }
}

// An elevation prompt with its default; false on Esc.
bool AskElevation(const char* format, double& value) {
  CString prompt;
  prompt.Format(format, (LPCSTR)FormatHeightDefault(value));
  double entered = value;
  const int rc = GetTypedReal(TypedSize::kLevel, prompt, entered, RSG_NONEG);
  if (rc == RTCAN) return false;
  if (rc == RTNORM) value = entered;
  return true;
}

// State shared by all walls of one run. b, t and s are the bottom, top and grid spacing in metres;
// d is the step between isochrones in minutes.
struct Run {
  CAnalysisParams params;
  CSolarStepArray steps;
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  CUIntArray colours;
  int selector = kSelectorTotal;
  double b = 0, t = 18, s = 1;
  int d = 60;
  int roofCache = -1;
  CBeyondRangePoints beyond;  // told once, at the run's end
};

enum WallResult { kWallDone, kWallBroken };

// Handles one wall from sampling to placement. kWallBroken means the user interrupted and the
// whole run should stop; a skipped wall still returns kWallDone so that the next one is tried.
WallResult DrawWall(Run& run, const AcGeLineSeg3d& wall) {
  const double u = run.params.m_dUnitScale;
  const AcGePoint3d p0 = wall.startPoint(), p1 = wall.endPoint();
  const double L = GetDist2d(p0, p1);
  ads_point a0, a1;
  ToPoint(p0, a0);
  ToPoint(p1, a1);
  const double A = acutAngle(a0, a1);

  // 1-2. Layer and grid.
  acedSetStatusBarProgressMeterPos(0);
  ActVars vars;
  vars.UseLayer("KD_RZ_SML_NETWORK");
  CSampleGrid grid;
  int nr = 0, nc = 0;
  // The last row and column sit exactly on the wall's top and far end, so the final cell may be
  // narrower or wider than the spacing. Steps 3 and 5 repeat this rule and must stay in line with
  // it.
  BuildFacadeIsochroneGrid(p0, p1, run.b, run.t, run.s, u, grid, nr, nc);
  // The nodes beyond the plan limit are noted (named once at the run's end);
  // a wall with any of them is skipped (its isochrones need every node).
  bool beyond = false;
  for (int j = 0; j < nr; ++j)
    for (int i = 0; i < nc; ++i)
      if (!run.beyond.InRange(grid[j][i].m_pt, j * nc + i + 1)) beyond = true;
  if (beyond) return kWallDone;

  // 3. Point tests.
  if (acedUsrBrk()) return kWallBroken;
  {
    // The two lists run in the same order, each node beside its world position. The pointers reach
    // into the grid, so it must not be resized while they are in use.
    std::vector<CSamplePoint*> nodes;
    std::vector<AcGePoint3d> at;
    for (int j = 0; j < nr; ++j) {
      // With b = 0, t = 18.5 and s = 1 there are 20 rows: row 18 lies at 18 m and row 19 at 18.5
      // m.
      const double e = (j == nr - 1 ? run.t : run.b + j * run.s) * u;
      for (int i = 0; i < nc; ++i) {
        CSamplePoint& node = grid[j][i];
        node.m_pt.z = e;
        nodes.push_back(&node);
        at.push_back(node.m_pt);
      }
    }
    ShadeGridNodes(nodes, at, run.steps, run.buildings, run.roofs);
    acedSetStatusBarProgressMeterPos(100);
  }

  // 4-5. Durations, then the wall frame.
  for (int j = 0; j < nr; ++j)
    for (int i = 0; i < nc; ++i) {
      CSamplePoint& node = grid[j][i];
      ComputeLitIntervals(run.params, run.steps, node);
      // From here m_pt is no longer a world position: x runs along the wall from its start and y
      // is the height above the bottom. This must follow the shading tests, which need the real
      // location.
      node.m_pt.x = i == nc - 1 ? L : i * run.s * u;
      node.m_pt.y = j == nr - 1 ? (run.t - run.b) * u : j * run.s * u;
    }

  // 6. Network.
  ads_name ss;
  // Creates an empty set that has to be freed at the end. It feeds the drawing commands, while ids
  // feeds the tagging.
  acedSSAdd(nullptr, nullptr, ss);
  const double ht = 0.1 * run.s * u;
  // Running object snaps could pull the points passed to the rotate and move commands onto nearby
  // geometry.
  vars.Set("OSMODE", 0);
  AcDbObjectIdArray ids, network;
  auto line = [&](const CSamplePoint& a, const CSamplePoint& b) {
    AcDbObjectId id;
    if (!MakeLine(a.m_pt, b.m_pt, id, 8)) return;
    Flag(id, "");
    ids.append(id);
    network.append(id);
    AddToSet(id, ss);
  };
  for (int j = 0; j < nr; ++j) line(grid[j][0], grid[j][nc - 1]);
  for (int i = 0; i < nc; ++i) line(grid[0][i], grid[nr - 1][i]);
  SetEntityPointsZ(network, 0);

  // 7. Labels, stood up in the wall plane.
  for (int j = 0; j < nr; ++j)
    for (int i = 0; i < nc; ++i) {
      const CSamplePoint& node = grid[j][i];
      const int v = NodeDuration(node, run.selector);
      // Labels go straight into the upright plane: the node's y becomes z, and both offsets are 2%
      // of the spacing to keep the text off the grid lines.
      const AcGePoint3d at(node.m_pt.x + 0.02 * run.s * u, 0, node.m_pt.y + 0.02 * run.s * u);
      AcDbObjectId id;
      if (!MakeText(at, FormatDurationLabel(v), ht, 0, id, "", "")) continue;
      Flag(id, "");
      ids.append(id);
      RotateEntity(id, kPi / 2, at, 0);
      SetEntData(id, 62, HourColourOf(run.colours, v));
      AddToSet(id, ss);
    }

  // 8. Behind the rest, one group.
  acedCommand(RTSTR, "draworder", RTPICKS, ss, RTSTR, "", RTSTR, "B", RTNONE);
  AcDbObjectId group;
  GroupEntities(ids, group);

  // 9. Isochrones.
  AddNewLayer("KD_RZ_SML");
  CLevelIdArray levels;
  levels.SetSize(GridLevelCount(run.params.m_nStartMinBj, run.params.m_nEndMinBj, run.d));
  for (int j = 0; j < nr; ++j)
    for (int i = 0; i < nc; ++i)
      TraceGridIsochrones(&grid[j][i], run.selector, run.d, &run.colours, &grid, nr, nc, &levels);

  // 10. Levels stood up and tagged.
  for (INT_PTR k = 0; k < levels.GetSize(); ++k) {
    const AcDbObjectIdArray& level = levels[k];
    SetEntityPointsZ(level, 0);
    for (int i = 0; i < level.length(); ++i) {
      TagAngle(level[i], A);
      Flag(level[i], "");
      AddToSet(level[i], ss);
    }
    // Each non-empty level forms its own group, apart from the network and labels.
    if (level.length() > 0) GroupEntities(level, group);
    ids.append(level);
  }

  // 11. The wall key on everything.
  if (ids.length() > 0) {
    // The handle of the first entity created serves as the key, which ties all entities of this
    // wall together and replaces the empty text written earlier. A 64-bit handle needs at most 16
    // hex digits and a terminator, so 20 bytes suffice.
    char key[20] = {0};
    ids[0].handle().getIntoAsciiBuffer(key, sizeof key);
    for (int i = 0; i < ids.length(); ++i) {
      TagAngle(ids[i], A);
      Flag(ids[i], key);
    }
  }

  // 12. Placement on the wall.
  long count = 0;
  acedSSLength(ss, &count);
  if (count > 0) {
    // The start of the bottom row lies at the origin, so rotating about the origin first and then
    // moving to p0 at the bottom elevation lands it on the wall. Reversing the two would swing the
    // wall away from p0. The command takes degrees, whereas the stored angle is in radians.
    ads_point origin = {0, 0, 0}, to = {p0.x, p0.y, run.b * u};
    acedCommand(RTSTR, "_.rotate", RTPICKS, ss, RTSTR, "", RT3DPOINT, origin, RTREAL,
                A * 180 / kPi, RTNONE);
    acedCommand(RTSTR, "_.move", RTPICKS, ss, RTSTR, "", RT3DPOINT, origin, RT3DPOINT, to, RTNONE);
  } else {
    TellRefusal("该投影壁不满足等时线的条件，无法绘制等时线!");
  }

  // 13. Restore.
  acedSSFree(ss);
  acedSetStatusBarProgressMeterPos(100);
  return kWallDone;
}

}  // namespace

namespace {

// Number of samples along a length, both ends included. A remainder under a third of the spacing
// is merged into the last cell; a larger one gets its own. At spacing 1, 10.2 gives 11 samples and
// 10.5 gives 12. The result stays a double so that a huge ratio can be checked before it is
// converted to int.
double FacadeGridSteps(double length, double spacing) {
  const double n = std::trunc(length / spacing);
  const double r = length - n * spacing;
  return r < spacing / 3 ? n + 1 : n + 2;
}

}  // namespace

// Returns 0 when the count is out of bounds, so the cast is never reached with an oversized value.
int FacadeGridCount(double length, double spacing) {
  const double n = FacadeGridSteps(length, spacing);
  return SampleCountFits(n) ? int(n) : 0;
}

bool FacadeIsochroneGridFits(double length, double bottom, double top, double spacing) {
  const double columns = FacadeGridSteps(length, spacing), rows = FacadeGridSteps(top - bottom, spacing);
  return SampleCountFits(columns) && SampleCountFits(rows) && SampleCountFits(columns * rows);
}

double FacadeIsochroneRunNodes(const std::vector<double>& lengths, double bottom, double top, double spacing) {
  double total = 0;
  const double rows = FacadeGridSteps(top - bottom, spacing);
  for (double length : lengths) {
    const double columns = FacadeGridSteps(length, spacing);
    if (!SampleCountFits(columns) || !SampleCountFits(rows)) return HUGE_VAL;
    total += columns * rows;
  }
  return total;
}

// Fills the grid with plan positions at z = 0; the caller sets the heights. An oversized grid
// comes back empty with rows and columns at 0. Wall length is converted to metres for counting, as
// bottom, top and spacing already are.
void BuildFacadeIsochroneGrid(const AcGePoint3d& p0, const AcGePoint3d& p1, double bottom,
                              double top, double spacing, double unitScale, CSampleGrid& grid,
                              int& rows, int& columns) {
  const double L = GetDist2d(p0, p1);
  ads_point a0 = {p0.x, p0.y, 0}, a1 = {p1.x, p1.y, 0};
  const double A = acutAngle(a0, a1);
  grid.RemoveAll();
  rows = columns = 0;
  if (!FacadeIsochroneGridFits(L / unitScale, bottom, top, spacing)) return;
  columns = FacadeGridCount(L / unitScale, spacing);
  rows = FacadeGridCount(top - bottom, spacing);
  const double dx = spacing * unitScale * std::cos(A), dy = spacing * unitScale * std::sin(A);
  grid.RemoveAll();
  grid.SetSize(rows);
  for (int j = 0; j < rows; ++j) {
    grid[j].SetSize(columns);
    for (int i = 0; i < columns; ++i) {
      CSamplePoint& node = grid[j][i];
      node.m_pt = i == columns - 1 ? AcGePoint3d(p1.x, p1.y, 0)
                                   : AcGePoint3d(p0.x + i * dx, p0.y + i * dy, 0);
      node.m_nRow = j;
      node.m_nCol = i;
      node.m_nIndex = -1;
    }
  }
}

// Projects the pick onto the entity, flattens everything to z = 0 and takes the first segment
// holding that point. At a shared vertex the earlier segment therefore wins. wall is untouched on
// failure.
bool FindWallSegment(const AcDbObjectId& entity, const AcGePoint3d& pick, AcGeLineSeg3d& wall) {
  AcGePoint3d closest;
  AcGePoint3dArray pts;
  if (!GetClosestPoint(entity, pick, closest) || !GetEntPtb(entity, pts)) return false;
  closest.z = 0;
  for (int i = 0; i < pts.length(); ++i) pts[i].z = 0;
  for (int i = 0; i + 1 < pts.length(); ++i) {
    if (pts[i].isEqualTo(pts[i + 1])) continue;
    AcGeLineSeg3d seg(pts[i], pts[i + 1]);
    if (!seg.isOn(closest)) continue;
    wall = seg;
    return true;
  }
  return false;
}

void WallEntityElevations(const AcDbObjectId& entity, double& bottom, double& top) {
  double base = 0, height = 0;
  GetEntityBaseElevation(entity, base);
  GetEntityHeight(entity, height);
  bottom = base;
  top = base + height;
  // A top at or below zero would be no useful default, so 100 m is offered instead.
  if (top < 1e-5) top = 100;
}

void RunFacadeIsochrones() {
  PanelBackAtEnd back;
  // 1. Guards.
  if (confirmtamberstart() != RTNORM || checktamberpara() != RTNORM) return;

  // 2. Parameters.
  Run run;
  if (!GetAnalysisParams(run.params)) {
    TellFailure("\n 设置基础参数出错!");
    return ShowMainPanelAfterRun();
  }
  if (!BuildSolarStepTable(run.params, run.steps)) {
    TellFailure("\n 设置太阳位置参数错误!");
    return ShowMainPanelAfterRun();
  }
  run.selector = RunSelector();
  const int statFlag = g_pMainDlg != nullptr && g_pMainDlg->m_nStatMode != 0 ? 1 : 0;
  HideMainPanelForRun();
  LoadHourColours(run.colours);

  // 3. Obstructions.
  AcDbObjectIdArray selected;
  if (!SelectRunObstructions("\n回车退出 / 请选择遮挡建筑物及屋顶:", "没有选择遮挡建筑物!",
                             run.params, selected))
    return;
  if (ReadObstructionRecords(selected, run.buildings, run.roofs) <= 0) {
    TellFailure("\n提取建筑物参数错误，程序结束!");
    return ShowMainPanelAfterRun();
  }

  // 4. Units.
  double unused = 0;
  if (!ApplyDrawingUnits(run.buildings, run.roofs, run.params, unused))
    return ShowMainPanelAfterRun();

  // 5. Walls.
  std::vector<AcGeLineSeg3d> walls;
  bool given;
  {
    ActVars picking;
    picking.Set("OSMODE", 513);
    given = InputWalls(walls, run.b, run.t);
  }
  if (!given) return ShowMainPanelAfterRun();

  // 6-7. Elevations, spacing, interval.
  if (!AskElevation("\n输入底标高(米)<%s>", run.b) || !AskElevation("\n输入顶标高(米)<%s>", run.t))
    return ShowMainPanelAfterRun();
  // The row count and heights assume top is not below bottom, so values entered in reverse are
  // exchanged.
  if (run.t < run.b) std::swap(run.t, run.b);
  int rc = GetTypedReal(TypedSize::kSpacing, "\n输入网格间距(米)<1>:", run.s, RSG_NOZERO | RSG_NONEG);
  if (rc == RTCAN) return ShowMainPanelAfterRun();
  if (rc != RTNORM) run.s = 1;
  acedInitGet(6, nullptr);
  rc = acedGetInt("\n等时线阶差(分钟)<60>:", &run.d);
  if (rc == RTCAN) return ShowMainPanelAfterRun();
  if (rc != RTNORM) run.d = 60;
  std::vector<double> lengths;
  for (const AcGeLineSeg3d& wall : walls)
    lengths.push_back(GetDist2d(wall.startPoint(), wall.endPoint()) / run.params.m_dUnitScale);
  // Checked before the log entry and the undo group, so a refused run leaves neither.
  if (!SampleCountFits(FacadeIsochroneRunNodes(lengths, run.b, run.t, run.s))) {
    TellRefusal(kTooManySamplesText);
    return ShowMainPanelAfterRun();
  }

  // 8. Log entry.
  if (g_pMainDlg != nullptr) {
    AcDbHandleArray handles, related;
    IdArrToHandleArr(handles, selected);
    // Records the first wall's end points only, and is written before drawing, so an interrupted
    // run is logged too.
    WriteFacadeAssayLog(handles, related, GetAssayKindName(2, ASSAY_FACADE_ISO), g_pMainDlg,
                        walls[0].startPoint(), walls[0].endPoint(), run.b, run.t, run.s, run.d,
                        statFlag, 1);
  }

  // 9-10. Walls.
  ActVars vars;
  vars.Quiet();
  KdUndoInit();
  // One undo group spans all walls. The break below leaves only the loop, so the group is still
  // closed and the status bar restored.
  KdUndoBegin();
  acedSetStatusBarProgressMeter("正在分析，请稍候...", 0, 100);
  for (size_t w = 0; w < walls.size(); ++w) {
    if (DrawWall(run, walls[w]) == kWallBroken) {
      run.steps.RemoveAll();
      run.buildings.RemoveAll();
      run.roofs.RemoveAll();
      break;
    }
  }
  // Reports the out-of-range nodes of all walls together, even after an interruption.
  run.beyond.Tell();

  // 11. End.
  acedRestoreStatusBar();
  KdUndoEnd();
  ShowMainPanelAfterRun();
}
