/*
 * Draws isochrones from building shadows, cut to an area the user chooses. CShadowRunFrame carries
 * one run's state: parameters, sun steps, selection, obstructions, centre and unit flag. Its calls
 * build on each other in the order Prepare, Select, Start, LoadObstructions, MakeResultLayer. The
 * computation works in centred coordinates, and Out takes points back to the drawing before they
 * are drawn or compared with the area. RunShadowIsochronesPartial asks for its input, clips each
 * step's shadow to the area, computes durations and draws one set of lines per level.
 */
#include "PartialIsochrones.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "AssayLog.h"
#include "BoundaryInput.h"
#include "BuildingRecord.h"
#include "DictStorage.h"
#include "EngineNames.h"
#include "GridTracer.h"
#include "LineAnalysisFrame.h"
#include "MainDialog.h"
#include "ModuleResources.h"
#include "PanelHooks.h"
#include "Refusal.h"
#include "RegionPhases.h"
#include "SegmentRoutines.h"
#include "SettingsFiles.h"
#include "ShadowAnalysis.h"
#include "ShadowIsochrones.h"
#include "TypedSizes.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"
#include "ActVars.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "Failure.h"
#include "CommandLine.h"

namespace {

const char* const kIsoLayer = "KD_RZ_SML";

// An entity that cannot be opened counts as no line. It is closed again before returning, since an
// entity left open would block the commands that edit it.
bool IsLine(const AcDbObjectId& id) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk || ent == nullptr) return false;
  bool line = ent->isKindOf(AcDbLine::desc());
  ent->close();
  return line;
}

void ScaleAll(AcGePoint3dArray& pts) {
  for (int k = 0; k < pts.length(); ++k) ScalePointToMetres(&pts[k]);
}

}  // namespace

// The name "*" makes the group unnamed, so repeated runs cannot clash over a name. The selection
// set belongs to this function and is freed once the command is done.
void GroupIsochroneIds(const AcDbObjectIdArray& ids) {
  ads_name ss;
  if (!ObjIdArr2Ss(ids, ss)) return;
  acedCommand(RTSTR, "_.Group", RTSTR, "C", RTSTR, "*", RTSTR, "", RTPICKS, ss, RTSTR, "",
              RTNONE);
  acedSSFree(ss);
}

// The progress display is closed for every status, before a message can appear; a status other
// than the three named here brings no message.
void ReportDurationFailure(DurationStatus status) {
  CPhaseProgress::Close();
  if (status == kDurationsNoEdges)
    AfxMessageBox("\n数据不足，无法生成日照等时线，程序退出!", MB_OK | MB_ICONSTOP);
  else if (status == kDurationsUnformable)
    TellFailure("\n出现不能构成的微区！\n");
  else if (status == kDurationsTooLarge)
    AfxMessageBox(kSiteTooLargeText, MB_OK | MB_ICONSTOP);
}

// ---- the frame ----

bool CShadowRunFrame::Prepare(int levelStep) {
  if (!GetAnalysisParams(m_params)) {
    AfxMessageBox("\n 设置基础参数出错!", MB_OK | MB_ICONSTOP);
    return false;
  }
  // True for a drawing in metres (unit scale 1), false for one in millimetres (1000).
  // LoadObstructions uses it to choose the loading unit, and Out to decide whether results are
  // scaled back.
  m_bMetres = !(m_params.m_dUnitScale > 999);
  // The period has to be adjusted before the step table is built, because the table is made from
  // the same parameters.
  if (!AdjustIsochronePeriod(m_params, levelStep, m_nSpan)) return false;
  if (!BuildSolarStepTable(m_params, m_steps)) {
    AfxMessageBox("\n 设置太阳位置参数错误!", MB_OK | MB_ICONSTOP);
    return false;
  }
  LoadHourColours(m_colours);
  return true;
}

bool CShadowRunFrame::Select() {
  resbuf* filter = BuildObstructionFilter(m_params.m_bSimplifiedRoofs);
  ArxDbgSelSet set;
  ArxDbgSelSet::SelSetStatus status =
      set.userSelect("\n回车退出 / 请选择建筑物及屋顶:", nullptr, filter);
  // The filter list is ours and is freed whatever the selection answered. Only kSelected fills
  // m_selected, so an empty list covers both a cancelled and an empty selection, and the status
  // tells them apart for the message.
  acutRelRb(filter);
  if (status == ArxDbgSelSet::kSelected) set.asArray(m_selected);
  if (m_selected.isEmpty()) {
    TellNothingSelected(status == ArxDbgSelSet::kCanceled, "没有选择建筑物!");
    return false;
  }
  return true;
}

void CShadowRunFrame::Start() {
  TIME_0();
  TellProgress("\n开始分析，请稍候......\n");
  // Chooses the key that Tag and DrawJoinedLines store the minutes under, so it must be set before
  // anything is drawn. Without a panel the key is 10701.
  m_nSelector = (g_pMainDlg != nullptr && g_pMainDlg->m_nStatMode == 0) ? 10702 : 10701;
}

// Brings buildings and roofs to millimetres and moves them so that their common centre is the
// origin. The caller passes extra already in millimetres; it is rescaled here if the unit is
// corrected, but not centred, so the caller must shift it by m_centre itself.
bool CShadowRunFrame::LoadObstructions(AcGePoint3dArray* extra) {
  AcDbObjectIdArray buildingIds, roofIds;
  SplitRoofEntities(m_selected, buildingIds, roofIds);
  for (int i = 0; i < buildingIds.length(); ++i) {
    CShadowBuilding b;
    // An entity that fails this first load is left out; in a metre drawing one that passes is
    // loaded again, this time in millimetres.
    if (!b.LoadFromEntity(buildingIds[i])) continue;
    bool ok = m_bMetres ? b.LoadFromEntityMm(buildingIds[i]) : b.LoadFromEntity(buildingIds[i]);
    if (ok) m_buildings.append(b);
  }
  CRoofEdgeList scratch;
  ComputeEdgeFacings(buildingIds, scratch, int(m_params.m_dUnitScale), m_buildings);
  if (m_bMetres)
    ExtractIrregularRoofsMm(roofIds, m_roofs);
  else
    ExtractIrregularRoofs(roofIds, m_roofs);
  if (m_buildings.isEmpty() && m_roofs.isEmpty()) {
    AfxMessageBox("\n提取建筑物参数错误，程序结束!", MB_OK | MB_ICONSTOP);
    return false;
  }

  AcGePoint3dArray all;
  for (int i = 0; i < m_roofs.length(); ++i) {
    if (m_roofs[i].m_bSloped) {
      all.append(m_roofs[i].m_points);
    } else {
      all.append(m_roofs[i].m_start);
      all.append(m_roofs[i].m_end);
    }
  }
  for (int i = 0; i < m_buildings.length(); ++i) all.append(m_buildings[i].m_boxRing);
  AcGePoint3d lo(0, 0, 0), hi(0, 0, 0);
  GetPointListBounds(lo, hi, all);
  // The centre's z stays 0 and the obstructions are moved in x and y only, so heights keep their
  // values.
  m_centre = AcGePoint3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0);
  // The geometry is in millimetres from here on, so the parameters must say so too.
  if (m_params.m_dUnitScale < 999) m_params.m_dUnitScale = 1000;
  // More than 1e7 mm is a site over 10 km wide, which suggests a millimetre drawing taken for
  // metres: a 20,000 mm site would arrive here as 2e7. On "no" the scaling is taken back and the
  // flag cleared, so Out will not scale either; "yes" goes on unchanged, and any other answer ends
  // the run.
  if ((hi.x - lo.x > 1e7 || hi.y - lo.y > 1e7) && m_bMetres) {
    int answer = AfxMessageBox(kDrawingUnitWarning, MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_TASKMODAL);
    if (answer == IDNO) {
      m_bMetres = false;
      ScalePointToMetres(&m_centre);
      for (int i = 0; i < m_buildings.length(); ++i) {
        ScaleAll(m_buildings[i].m_outline);
        ScaleAll(m_buildings[i].m_boxRing);
      }
      for (int i = 0; i < m_roofs.length(); ++i) {
        ScalePointToMetres(&m_roofs[i].m_start);
        ScalePointToMetres(&m_roofs[i].m_end);
        ScaleAll(m_roofs[i].m_points);
      }
      if (extra != nullptr) ScaleAll(*extra);
    } else if (answer != IDYES) {
      return false;
    }
  }
  // Centring comes after the possible rescaling, so that the centre and the geometry are in the
  // same unit.
  for (int i = 0; i < m_roofs.length(); ++i) m_roofs[i].Translate(m_centre.x, m_centre.y);
  for (int i = 0; i < m_buildings.length(); ++i) m_buildings[i].Translate(m_centre.x, m_centre.y);
  return true;
}

bool CShadowRunFrame::MakeResultLayer() {
  // The holder is set up before the result layer is made, while the earlier layer is still in
  // force; RestoreLayer lets go of it.
  m_layerBack.emplace();
  if (!CKDLayer::MakeLayer(kIsoLayer, 7, "continuous", -3.0)) {
    AfxMessageBox("\n创建图层错误!", MB_OK | MB_ICONSTOP);
    return false;
  }
  return true;
}

void CShadowRunFrame::RestoreLayer() { m_layerBack.reset(); }

// Ends a run in which the sun is below the horizon at every step; the result layer must have been
// made by then, as it is given up here.
void CShadowRunFrame::EndWithoutSun() {
  CPhaseProgress::Close();
  TellResult("%s", kSunBelowHorizonText);
  ShowMainPanelWindow();
  RestoreLayer();
}

// Undoes LoadObstructions for one point. The shift comes before the scaling because m_centre is in
// millimetres; the other way round, a metre drawing would be shifted a thousand times too far.
AcGePoint3d CShadowRunFrame::Out(AcGePoint3d p) const {
  OffsetPoint(-m_centre.x, -m_centre.y, p);
  if (m_bMetres) ScalePointToMetres(&p);
  return p;
}

// One colour per full hour: 90 minutes takes entry 1. Hours past the table use its last entry, so
// 540 minutes with 8 colours takes entry 7; negative minutes use entry 0, and an empty table gives
// colour 7.
int IsochroneHourColour(const CUIntArray& colours, int minutes) {
  if (colours.GetSize() == 0) return 7;
  int hour = std::min<int>(minutes / 60, int(colours.GetSize()) - 1);
  return int(colours[std::max(0, hour)]);
}

int CShadowRunFrame::HourColour(int minutes) const { return IsochroneHourColour(m_colours, minutes); }

void CShadowRunFrame::Tag(const AcDbObjectId& id, int minutes) const {
  SetLayer(id, kIsoLayer);
  SetEntData(id, 62, HourColour(minutes));
  WriteIsochroneMinutes(id, m_nSelector, minutes);
}

// A null region draws nothing, and a ring that makes no polyline is skipped. The rest are tagged
// one by one and grouped only when there are at least two.
void CShadowRunFrame::DrawRegionRings(AcDbRegion* region, int minutes) const {
  if (region == nullptr) return;
  CRingList rings;
  GetBrepLoopRings(region, rings);
  AcDbObjectIdArray ids;
  for (int r = 0; r < rings.length(); ++r) {
    AcGePoint3dArray ring;
    for (int i = 0; i < rings[r].length(); ++i) ring.append(Out(rings[r][i]));
    AcDbObjectId id;
    if (!CreatePline(ring, id, 0, 0.0)) continue;
    Tag(id, minutes);
    ids.append(id);
  }
  if (ids.length() > 1) GroupIsochroneIds(ids);
}

namespace {

// Groups of the lines (indices into ends) that a join can chain together:
// lines whose ends lie within the join's tolerance are in one group (ends
// in the same or neighbouring cells of a 1 cm grid: more lines may share a
// group, never fewer). Answers each line's group number.
std::vector<int> JoinGroups(const std::vector<std::pair<AcGePoint3d, AcGePoint3d>>& ends) {
  std::vector<int> parent(ends.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = int(i);
  // Finds a group's representative and points the visited lines straight at it, which keeps later
  // look-ups short.
  std::function<int(int)> root = [&](int i) { return parent[i] == i ? i : parent[i] = root(parent[i]); };
  const double cell = 0.01;
  std::map<std::pair<long long, long long>, std::vector<int>> cells;
  // Each line is entered under both its ends, so lines that touch end to end fall into one group
  // along the whole chain. Rounding down keeps cells equally wide across zero: -0.005 falls in
  // cell -1 and 0.005 in cell 0.
  for (size_t i = 0; i < ends.size(); ++i)
    for (const AcGePoint3d& p : {ends[i].first, ends[i].second})
      cells[{(long long)std::floor(p.x / cell), (long long)std::floor(p.y / cell)}].push_back(int(i));
  for (const auto& c : cells)
    for (long long dx = -1; dx <= 1; ++dx)
      for (long long dy = -1; dy <= 1; ++dy) {
        // Ends at x 0.0099 and 0.0101 are close but lie in cells 0 and 1, hence the look at the
        // neighbours; offset 0, 0 links the lines within the cell itself.
        auto other = cells.find({c.first.first + dx, c.first.second + dy});
        if (other == cells.end()) continue;
        for (int a : c.second)
          for (int b : other->second) parent[root(a)] = root(b);
      }
  std::vector<int> group(ends.size());
  for (size_t i = 0; i < ends.size(); ++i) group[i] = root(int(i));
  return group;
}

}  // namespace

// Draws the level's pieces as single lines, then has the pedit command chain them into polylines.
// The pieces are converted by Out first, so skipSides must be in drawing coordinates; pieces
// running along it are left out.
void CShadowRunFrame::DrawJoinedLines(const CLineList& lines, int minutes,
                                      const AcGePoint3dArray* skipSides) const {
  const int colour = HourColour(minutes);
  AcDbObjectIdArray pending;
  std::vector<std::pair<AcGePoint3d, AcGePoint3d>> ends;
  for (int i = 0; i < lines.length(); ++i) {
    if (lines[i] == nullptr) continue;
    const AcGePoint3d a = Out(lines[i]->startPoint()), b = Out(lines[i]->endPoint());
    if (skipSides != nullptr && IsSegmentOnPolyline(a, b, *skipSides)) continue;
    AcDbLine* line = new AcDbLine(a, b);
    line->setDatabaseDefaults();
    AcDbObjectId id;
    // A line the database did not take still belongs to us and is deleted. It enters neither
    // pending nor ends, whose indices must keep matching because the group numbers are looked up
    // by them.
    if (AddToDb(line, id) != Acad::eOk) {
      delete line;
      continue;
    }
    SetLayer(id, kIsoLayer);
    SetEntData(id, 62, colour);
    pending.append(id);
    ends.push_back({a, b});
  }
  // The first line left is joined with the lines left, in their order, as
  // polylines until none is left. Only the lines of its group are offered:
  // the join takes no other, and offering every line left to every join
  // made the lines cost their number squared.
  const std::vector<int> group = JoinGroups(ends);
  std::map<int, std::vector<int>> members;
  for (int i = 0; i < pending.length(); ++i) members[group[i]].push_back(i);
  AcDbObjectIdArray joined;
  for (int first = 0; first < pending.length(); ++first) {
    // A line taken into an earlier polyline has been erased by the join and needs no turn of its
    // own.
    if (pending[first].isErased()) continue;
    AcDbObjectIdArray offered;
    for (int i : members[group[first]])
      if (i >= first && !pending[i].isErased()) offered.append(pending[i]);
    AcDbObjectId before;
    GetLastEnt(before);
    ads_name ss, name;
    if (!ObjIdArr2Ss(offered, ss)) break;
    if (acdbGetAdsName(name, pending[first]) == Acad::eOk)
      acedCommand(RTSTR, "_.pedit", RTENAME, name, RTSTR, "Y", RTSTR, "J", RTPICKS, ss, RTSTR,
                  "", RTSTR, "", RTNONE);
    acedSSFree(ss);
    // The join made the first line a polyline, the last entity.
    AcDbObjectId made;
    // The minutes are written only if the command really added a new last entity that is no longer
    // a plain line; otherwise an unrelated entity could be tagged.
    if (GetLastEnt(made) && made != before && !IsLine(made)) {
      WriteIsochroneMinutes(made, m_nSelector, minutes);
      joined.append(made);
    }
    if (!pending[first].isErased()) break;  // the edit joined nothing
  }
  if (joined.length() > 0) GroupIsochroneIds(joined);
}

// ---- the partial run ----

void AnalysisPolygon(int kind, AcGePoint3dArray& points) {
  // Turns a rectangle's two opposite corners into a closed ring: (0,0) and (4,3) become (0,0),
  // (4,0), (4,3), (0,3), (0,0). Other kinds keep their points as they were entered.
  if (kind != kRegionRectangle || points.length() < 2) return;
  const AcGePoint3d a = points[0], b = points[1];
  points.removeAll();
  points.append(a);
  points.append(AcGePoint3d(b.x, a.y, a.z));
  points.append(b);
  points.append(AcGePoint3d(a.x, b.y, a.z));
  points.append(a);
}

void RunShadowIsochronesPartial() {
  PanelBackAtEnd back;
  // 1. Level step.
  CString prompt;
  prompt.Format("\n等时线阶差(10 ~ 60)(分钟)<%d>:", 60);
  // The flags 2 and 4 refuse zero and negative numbers. Enter stays allowed and comes back as
  // RTNONE, which takes 60.
  acedInitGet(6, nullptr);
  int L = 60;
  int rc = acedGetInt(prompt, &L);
  if (rc == RTNONE)
    L = 60;
  else if (rc != RTNORM)
    return ShowMainPanelWindow();
  L = ClampLevelStep(L);

  // 2-6. Parameters, period, steps, colours, selection.
  CShadowRunFrame run;
  // Select runs only after Prepare has succeeded, since its filter depends on the parameters read
  // there.
  if (!run.Prepare(L) || !run.Select()) return ShowMainPanelWindow();

  // 7. Receiving plane, this run only.
  double plane = 1.35;
  rc = GetTypedReal(TypedSize::kPlaneHeight, "\n受影面高度(米)<1.35>:", plane);
  if (rc != RTNORM && rc != RTNONE) return ShowMainPanelWindow();
  run.m_params.m_dPlaneHeight = plane;

  // The analysis area.
  AcGePoint3dArray polygon;
  const int kind = InputAnalysisRegion(polygon);
  if (kind != kRegionRectangle && kind != kRegionPicked && kind != kRegionDrawn)
    return ShowMainPanelWindow();
  AnalysisPolygon(kind, polygon);
  // The area must be in millimetres before LoadObstructions, which scales it back together with
  // the buildings if the user corrects the unit.
  if (run.m_bMetres)
    for (int i = 0; i < polygon.length(); ++i) ScalePointToMm(&polygon[i]);

  // 8-9. Start and log entry.
  run.Start();
  AcDbHandleArray handles, extra, related;
  IdArrToHandleArr(handles, run.m_selected);
  ClearPairArr(related);
  if (g_pMainDlg != nullptr)
    LogPartIsochrone(handles, extra, related, GetAssayKindName(1, ASSAY_PART_ISO), g_pMainDlg,
                     plane, L);

  // 10-12. Obstructions, unit check, centring.
  if (!run.LoadObstructions(&polygon)) return ShowMainPanelWindow();

  // 13. Layer and the analysis region.
  if (!run.MakeResultLayer()) return ShowMainPanelWindow();
  // The area gets the same shift as the obstructions, which is known only once they are loaded.
  OffsetRing(run.m_centre.x, run.m_centre.y, polygon);
  AcDbRegion* area = MakeRegionFromRing(polygon);
  if (area == nullptr) {
    ShowMainPanelWindow();
    return run.RestoreLayer();
  }

  // 14-15. Step shadows cut to the area.
  CStepShadows shadows;
  {
    CStepShadows raw;
    const bool done = BuildStepShadows(run.m_params, run.m_steps, run.m_buildings, run.m_roofs,
                                       GetUnitScale() * 1e-7, raw);
    if (!done) {
      delete area;
      CPhaseProgress::Close();
      ShowMainPanelWindow();
      return run.RestoreLayer();
    }
    // Each raw step makes exactly one call that adds a dark, an empty or a region step, so
    // positions in shadows keep matching the sun steps.
    for (int i = 0; i < raw.m_steps.length(); ++i) {
      if (raw.m_dark[i] != 0) {
        AddDarkStep(shadows);
        continue;
      }
      const int minute = i < run.m_steps.GetSize() ? int(run.m_steps[i].m_dMinute) : 0;
      // Both operands are copies: the intersection changes the first and uses up the second, while
      // raw keeps its own region and the area is needed again for the next step.
      AcDbRegion* step = raw.m_steps[i] ? static_cast<AcDbRegion*>(raw.m_steps[i]->clone()) : nullptr;
      AcDbRegion* clip = step ? static_cast<AcDbRegion*>(area->clone()) : nullptr;
      if (step == nullptr || clip == nullptr ||
          step->booleanOper(AcDb::kBoolIntersect, clip) != Acad::eOk || step->isNull()) {
        delete step;
        delete clip;
        AddEmptyStep(shadows);  // the step's shadow misses the area
        continue;
      }
      delete clip;
      // The clipped region is handed over to shadows and is not freed here.
      AddStepRegion(shadows, step, minute);
    }
  }
  delete area;
  // Tested before the empty case, because a run without sun has no regions either and would get
  // the wrong message.
  if (shadows.AllDark()) return run.EndWithoutSun();
  if (shadows.m_regions.isEmpty()) {
    CPhaseProgress::Close();
    AfxMessageBox("影子的数量为0,程序无法继续!", MB_OK | MB_ICONSTOP);
    return run.RestoreLayer();
  }

  // 16. The 0-minute region is formed in its undo bracket; nothing is drawn
  // from it (the area's cut would make its outline run along the sides).
  {
    {
      ActVars vars;
      vars.KeepSettings();
      KdUndoInit();
      KdUndoBegin();
      delete ZeroMinuteRegion(shadows);
      KdUndoEnd();
    }
  }

  // 17. Micro-regions and durations.
  CDurationRegions durations(run.m_params, run.m_steps, run.m_nSelector, L, run.m_nSpan);
  DurationStatus status = durations.Compute(shadows);
  if (status != kDurationsDone) {
    ReportDurationFailure(status);
    ShowMainPanelWindow();
    return run.RestoreLayer();
  }

  // 18. Drawing, with the area back in drawing coordinates.
  {
    ActVars vars;
    vars.KeepSettings();
    KdUndoInit();
    // What is drawn up to KdUndoEnd shares one undo bracket; an early return in between would
    // leave it open.
    KdUndoBegin();
    // The drawing steps compare points converted by Out with the area's sides, so the area has to
    // go back to drawing coordinates first.
    for (int i = 0; i < polygon.length(); ++i) polygon[i] = run.Out(polygon[i]);
    const int last = durations.LastLevel();
    durations.StartLevelLines();
    // Levels below the last are drawn from the lines between micro-regions, and the last from the
    // whole-period region. With L = 60 and last = 8 the loop draws 60 to 420 minutes, and V is
    // 480.
    for (int j = 1; j < last; ++j) {
      durations.NextLevelLines(j);
      run.DrawJoinedLines(durations.CurrentLines(), j * L, &polygon);
    }
    const int V = last * L;
    AcDbRegion* whole = WholePeriodRegion(shadows);
    if (whole != nullptr) {
      CRingList rings;
      GetBrepLoopRings(whole, rings);
      AcDbObjectIdArray ids;
      for (int r = 0; r < rings.length(); ++r) {
        AcGePoint3dArray ring;
        for (int i = 0; i < rings[r].length(); ++i) ring.append(run.Out(rings[r][i]));
        CRingList pieces;
        // Cuts the ring to the area, which can leave several open pieces; each one drawn is tagged
        // with V and they are grouped together.
        CollectSegmentsInArea(ring, polygon, pieces);
        for (int p = 0; p < pieces.length(); ++p) {
          // The cut regions' sides carry the Boolean operation's rounding, so a
          // piece along a slanted side is found with the sides' tolerance.
          if (pieces[p].length() == 2 && IsSegmentOnPolyline(pieces[p][0], pieces[p][1], polygon))
            continue;
          AcDbObjectId id;
          if (!DrawWidePolylineInArea(pieces[p], &id, polygon, 0)) continue;
          run.Tag(id, V);
          ids.append(id);
        }
      }
      if (ids.length() > 1) GroupIsochroneIds(ids);
      delete whole;
    }

    // 19. End.
    CPhaseProgress::Close();
    KdUndoEnd();
  }
  TIME_1(true);
  ShowMainPanelWindow();
  run.RestoreLayer();
}

namespace {
// Gives the run the signature a panel body needs; it answers RTNORM even when the run ended early.
int PartialIsochronesBody() {
  RunShadowIsochronesPartial();
  return RTNORM;
}
}  // namespace

void RegisterPartialIsochrones() { SetPanelBody(kBodyIsochronesPartial, PartialIsochronesBody); }
