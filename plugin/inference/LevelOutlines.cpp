/*
 * Unites plan cells of equal height into outlines and draws them, with a colour legend, in the
 * current drawing. A builder empties the set, chooses or snaps the cells' heights, feeds the cells
 * through AddOutline and ends with MergeAll, because a cell added late can join outlines that were
 * apart until then. Outlines and their plan boxes sit in two parallel arrays, so a removal or an
 * append has to be made in both, at the same place. The commands copy cells and storeys from the
 * plot-ratio window, and the two that draw outlines run a builder before they write polylines and
 * properties.
 */
#include "LevelOutlines.h"

#include "ActVars.h"
#include <algorithm>
#include <cmath>
#include <vector>

#include "AskAgain.h"
#include "ColorTable.h"
#include "DrawingRoutines.h"
#include "EntityHelpers.h"
#include "LayerTools.h"
#include "MainDialog.h"
#include "Meshing.h"
#include "OutlineTests.h"
#include "PlotRatioDlg.h"
#include "ResultLineRecords.h"
#include "ShowAtEnd.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "VertexHeights.h"
#include "acedads.h"
#include "gelnsg3d.h"
#include "razod60.h"
#include "CommandLine.h"
#include "Failure.h"

namespace {

// Heights closer than this count as one level, when outlines are united and when a cell is held
// against a storey top. It is in drawing units and does not follow the unit scale.
const double kTol = 0.00001;

// The ring closed as PolylinesShareSegment closes it.
AcGePoint3dArray Closed(const AcGePoint3dArray& ring) {
  AcGePoint3dArray out = ring;
  // A ring that already ends on its first point gets no second closing point, which would make a
  // side of no length.
  if (out.length() > 0 && !out[out.length() - 1].isEqualTo(out[0])) out.append(out[0]);
  return out;
}

// PolylinesShareSegment's answer, the pairs of sides whose boxes lie apart
// passed over: sides overlap only within the geometry's point tolerance
// (1e-10), far below the margin.
bool ShareSideNear(const AcGePoint3dArray& ring_a, const AcGePoint3dArray& ring_b) {
  const AcGePoint3dArray a = Closed(ring_a), b = Closed(ring_b);
  struct Side {
    double x0, y0, x1, y1;
  };
  auto sideOf = [](const AcGePoint3d& p, const AcGePoint3d& q) {
    return Side{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
  };
  // Largest absolute coordinate of a side, for a margin that grows with the distance from the
  // origin as the rounding of doubles does.
  auto size = [](const Side& s) {
    return std::max(std::max(std::fabs(s.x0), std::fabs(s.x1)), std::max(std::fabs(s.y0), std::fabs(s.y1)));
  };
  std::vector<Side> sb;
  for (int j = 0; j + 1 < b.length(); ++j) sb.push_back(sideOf(b[j], b[j + 1]));
  for (int i = 0; i + 1 < a.length(); ++i) {
    const Side s = sideOf(a[i], a[i + 1]);
    AcGeLineSeg3d sa(a[i], a[i + 1]);
    for (int j = 0; j + 1 < b.length(); ++j) {
      const Side& t = sb[(size_t)j];
      // With both sides near coordinate 500000 the margin is 1e-6 + 1e-9 * 1000000 = 0.001001.
      const double m = 1e-6 + 1e-9 * (size(s) + size(t));
      if (s.x1 + m < t.x0 || t.x1 + m < s.x0 || s.y1 + m < t.y0 || t.y1 + m < s.y0) continue;
      AcGeLinearEnt3d* common = nullptr;
      // On success overlap hands back a newly made entity that the caller owns. Only the yes or no
      // is wanted, so it is deleted at once.
      if (sa.overlap(AcGeLineSeg3d(b[j], b[j + 1]), common)) {
        delete common;
        return true;
      }
    }
  }
  return false;
}

// Unites a and b when they share an edge; the union's outlines in out.
bool Unite(const AcGePoint3dArray& a, const AcGePoint3dArray& b, CKdOutlineArray& out, bool plain) {
  AcGePoint3dArray ca = a, cb = b;
  if (plain ? !PolylinesShareSegment(ca, cb) : !ShareSideNear(a, b)) return false;
  out.setLogicalLength(0);
  // Only an answer of 1 counts as united. On anything else the callers keep both outlines and
  // ignore out.
  return UnitePolygonOutlines(ca, cb, out, !plain) == 1;
}

// The first point seeds all four bounds, so the initial zeros never widen the box. Without points
// they stay, and empty tells Apart not to read them.
CLevelOutlineSet::Box BoxOf(const AcGePoint3dArray& pts) {
  CLevelOutlineSet::Box b{0, 0, 0, 0, pts.length() == 0};
  for (int i = 0; i < pts.length(); ++i) {
    if (i == 0 || pts[i].x < b.x0) b.x0 = pts[i].x;
    if (i == 0 || pts[i].y < b.y0) b.y0 = pts[i].y;
    if (i == 0 || pts[i].x > b.x1) b.x1 = pts[i].x;
    if (i == 0 || pts[i].y > b.y1) b.y1 = pts[i].y;
  }
  return b;
}

}  // namespace

double CLevelOutlineSet::Scale() const { return m_dUnitScale > 0 ? m_dUnitScale : GetUnitScale(); }

// Rebuilds the boxes when their number differs from that of the outlines, which are public and can
// be added or removed from outside. Only the counts are compared.
void CLevelOutlineSet::SyncBoxes() {
  if (m_boxes.size() == (size_t)m_outlines.GetSize()) return;
  m_boxes.clear();
  for (INT_PTR i = 0; i < m_outlines.GetSize(); ++i) m_boxes.push_back(BoxOf(m_outlines[i].m_outline));
}

// Sides overlap only where they lie within the geometry's point tolerance
// (1e-10) of each other: boxes further apart than a margin well above it
// share no side.
bool CLevelOutlineSet::Apart(INT_PTR i, const Box& b) const {
  // Nothing is ruled out by boxes in plain mode, so every level pair gets the full side test.
  if (m_bPlain) return false;
  const Box& a = m_boxes[(size_t)i];
  if (a.empty || b.empty) return true;
  // The largest coordinate of a whole outline is at least that of any of its sides, so this margin
  // is no narrower than the one in ShareSideNear: outlines found apart here would have every pair
  // of their sides passed over there.
  const double size = std::max(std::max(std::fabs(a.x0), std::fabs(a.x1)), std::max(std::fabs(a.y0), std::fabs(a.y1))) +
                      std::max(std::max(std::fabs(b.x0), std::fabs(b.x1)), std::max(std::fabs(b.y0), std::fabs(b.y1)));
  const double m = 1e-6 + 1e-9 * size;
  // Boxes from x 0 to 10 and from 100 to 110 are apart, as 10 + m < 100. Boxes from 0 to 10 and
  // from 10 to 20 are not, as 10 + m < 10 fails, and they go on to the side test.
  return a.x1 + m < b.x0 || b.x1 + m < a.x0 || a.y1 + m < b.y0 || b.y1 + m < a.y0;
}

void CLevelOutlineSet::AppendPieces(double height, const CKdOutlineArray& pieces) {
  // Synced before the first Add, while both arrays still agree; after that each Add is matched by
  // one push_back.
  SyncBoxes();
  for (int k = 0; k < pieces.length(); ++k) {
    CLevelOutline piece;
    piece.m_dHeight = height;
    piece.m_outline = pieces[k];
    m_outlines.Add(piece);
    m_boxes.push_back(BoxOf(pieces[k]));
  }
}

// Makes at most one union per call. If the outline also touches a second one of its height, that
// pair is left for MergeAll.
void CLevelOutlineSet::AddOutline(double height, const AcGePoint3dArray& outline) {
  SyncBoxes();
  const Box box = BoxOf(outline);
  for (INT_PTR i = 0; i < m_outlines.GetSize(); ++i) {
    if (std::fabs(m_outlines[i].m_dHeight - height) >= kTol) continue;
    if (Apart(i, box)) continue;
    CKdOutlineArray united;
    if (!Unite(m_outlines[i].m_outline, outline, united, m_bPlain)) continue;
    m_outlines.RemoveAt(i);
    m_boxes.erase(m_boxes.begin() + i);
    // The union takes the new outline's height, which may differ from the old one by less than
    // kTol; UnitePair keeps the height of outline i instead. The loop cannot go on from here,
    // since the removal has shifted the indices.
    AppendPieces(height, united);
    return;
  }
  CLevelOutline added;
  added.m_dHeight = height;
  added.m_outline = outline;
  m_outlines.Add(added);
  m_boxes.push_back(box);
}

// Outlines i < j united when they lie level and their union is one: both
// removed, the union's pieces appended. False, changing nothing, otherwise.
bool CLevelOutlineSet::UnitePair(INT_PTR i, INT_PTR j) {
  if (std::fabs(m_outlines[i].m_dHeight - m_outlines[j].m_dHeight) >= kTol) return false;
  if (Apart(i, m_boxes[(size_t)j])) return false;
  CKdOutlineArray united;
  if (!Unite(m_outlines[i].m_outline, m_outlines[j].m_outline, united, m_bPlain)) return false;
  // Read before the removals, after which index i means another outline.
  const double height = m_outlines[i].m_dHeight;
  // The higher index goes first: removing i before j would shift j down by one.
  m_outlines.RemoveAt(j);
  m_outlines.RemoveAt(i);
  m_boxes.erase(m_boxes.begin() + j);
  m_boxes.erase(m_boxes.begin() + i);
  AppendPieces(height, united);
  return true;
}

void CLevelOutlineSet::MergeAll() {
  // UnitePair reads m_boxes[j] even in plain mode, so the boxes must be complete before either
  // path starts.
  SyncBoxes();
  if (!m_bPlain) {
    MergeAllOnce();
    return;
  }
  // A union sets changed, which ends both inner loops and restarts the scan, because its pieces
  // lie at the end and may share a side with an outline already passed.
  for (bool changed = true; changed;) {
    changed = false;
    for (INT_PTR i = 0; i < m_outlines.GetSize() && !changed; ++i) {
      for (INT_PTR j = i + 1; j < m_outlines.GetSize() && !changed; ++j) {
        changed = UnitePair(i, j);
      }
    }
  }
}

// The plain loop starts again from the first pair after every union, and
// every pair that failed before fails again (a union depends on the two
// outlines only). Each outline gets a serial (the array stays in serial
// order: pieces are appended) and keeps the serial of the last partner it
// was tried with; a row takes up from there: the same unions in the same
// order, each pair tried once.
void CLevelOutlineSet::MergeAllOnce() {
  // Both run parallel to m_outlines. serial stays strictly ascending, as removals keep the order
  // and new numbers go to the end; the binary search below depends on that. A done of -1 lies
  // below every serial and means no partner tried yet.
  std::vector<long> serial, done;
  long next = 0;
  for (INT_PTR i = 0; i < m_outlines.GetSize(); ++i) {
    serial.push_back(next++);
    done.push_back(-1);
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (INT_PTR i = 0; i < m_outlines.GetSize() && !changed; ++i) {
      // Finds the first partner after i whose serial exceeds the last one tried. Say row 0 failed
      // against serials 1 to 4, then 1 and 3 united into one piece: the serials are now 0, 2, 4,
      // 5, and row 0, with done 4, goes straight to 5.
      INT_PTR j = std::upper_bound(serial.begin() + i + 1, serial.end(), done[(size_t)i]) - serial.begin();
      for (; j < m_outlines.GetSize() && !changed; ++j) {
        // Noted before the attempt, so a failed pair is not tried again. After a union the entry
        // is erased with its row.
        done[(size_t)i] = serial[(size_t)j];
        if (!UnitePair(i, j)) continue;
        serial.erase(serial.begin() + j);
        serial.erase(serial.begin() + i);
        done.erase(done.begin() + j);
        done.erase(done.begin() + i);
        // UnitePair has already appended the pieces to m_outlines. A union may give several, and
        // each gets a fresh serial with no partner tried.
        while ((INT_PTR)serial.size() < m_outlines.GetSize()) {
          serial.push_back(next++);
          done.push_back(-1);
        }
        changed = true;
      }
    }
  }
}

// A cell is added once for each level it reaches. With storeys 3, 3, 3 at scale 1 the levels are
// 3, 6 and 9, and a cell 6 high joins the outlines at 3 and 6.
bool CLevelOutlineSet::BuildHeightContours(const CPlotCellArray& cells, const CStoreyHeightArray& storeys) {
  // Emptied before the inputs are checked, so an answer of false leaves no earlier result behind.
  m_outlines.RemoveAll();
  m_boxes.clear();
  if (cells.GetSize() == 0 || storeys.GetSize() == 0) return false;
  const double s = Scale();
  double level = 0;
  for (INT_PTR k = 0; k < storeys.GetSize(); ++k) {
    level += s * storeys[k];
    for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
      const double c = cells[i].m_dHeight;
      // Cells of no height are left out even at level 0. The tolerance keeps a cell whose height
      // falls a hair short of the summed level through rounding.
      if (std::fabs(c) >= kTol && (c > level || std::fabs(c - level) < kTol)) AddOutline(level, cells[i].m_points);
    }
  }
  MergeAll();
  return true;
}

bool CLevelOutlineSet::BuildHeightRegions(const CPlotCellArray& cells, const CStoreyHeightArray& storeys) {
  m_outlines.RemoveAll();
  m_boxes.clear();
  if (cells.GetSize() == 0 || storeys.GetSize() == 0) return false;
  const double s = Scale();
  CPlotCellArray copy;
  // The heights are rewritten while snapping, so the work is done on a copy and the caller's cells
  // keep theirs.
  copy.Copy(cells);
  double prev = 0, level = 0;
  for (INT_PTR k = 0; k < storeys.GetSize(); ++k) {
    level += s * storeys[k];
    for (INT_PTR i = 0; i < copy.GetSize(); ++i) {
      double& c = copy[i].m_dHeight;
      if (c - prev > kTol && c < level - kTol) c = prev;
      if (k == storeys.GetSize() - 1 && (c > level + kTol || std::fabs(c - level) < kTol)) c = level;
    }
    prev = level;
  }
  // Added only after all the snapping, when the heights are final; cells that dropped to the
  // ground fall out here.
  for (INT_PTR i = 0; i < copy.GetSize(); ++i)
    if (std::fabs(copy[i].m_dHeight) >= kTol) AddOutline(copy[i].m_dHeight, copy[i].m_points);
  MergeAll();
  return true;
}

// The lower bound belongs to the band and the upper does not, so a height on a shared bound goes
// to the higher band. At scale 1000, 5999.5 is cut to 5999 and falls in the band 3 to 6, while
// 6000 falls in 6 to 9.
int LevelColorIndex(double height, const CColorEntryArray& bands, double unitScale) {
  const double h = std::trunc(height);
  for (INT_PTR i = 0; i < bands.GetSize(); ++i) {
    const double lower = unitScale * bands[i].dLower, upper = unitScale * bands[i].dUpper;
    if ((lower <= h || std::fabs(lower - h) < kTol) && upper - h > kTol) return bands[i].nAci;
  }
  return 0;
}

// ---- Commands ----

namespace {

// Hides the plot-ratio window for the command and shows it again however
// the command ends.
struct HidePlotRatioWindow : ShowWindowAtEnd<CPlotRatioDlg> {
  HidePlotRatioWindow() : ShowWindowAtEnd(g_pPlotRatioDlg) {
    if (g_pPlotRatioDlg != nullptr && g_pPlotRatioDlg->m_hWnd != NULL) g_pPlotRatioDlg->ShowWindow(SW_HIDE);
  }
};

// The window's cells and storeys; false when there is no window or either is empty.
bool WindowInputs(CPlotCellArray& cells, CStoreyHeightArray& storeys) {
  if (WindowOnCurrentDrawing(g_pPlotRatioDlg) == nullptr) return false;
  // Copies, so the builders do not work on the window's own arrays.
  cells.Copy(g_pPlotRatioDlg->m_cells);
  storeys.Copy(g_pPlotRatioDlg->m_storeyHeights);
  return cells.GetSize() > 0 && storeys.GetSize() > 0;
}

}  // namespace

// Draws each outline in plan and gives it its height as thickness. Layer and inputs are checked
// before anything is added to the drawing.
int DrawLevelOutlinesCommand() {
  // The outlines are given their heights there.
  if (RefusedOnLockedLayer({"KD_RZ_BLT"})) return RTERROR;
  CPlotCellArray cells;
  CStoreyHeightArray storeys;
  if (!WindowInputs(cells, storeys)) return RTERROR;
  ActVars vars;
  vars.Quiet();
  AddNewLayer("KD_RZ_BLT");
  CLevelOutlineSet set;
  // The answer needs no check: it is false only for empty cells or storeys, which WindowInputs has
  // refused.
  set.BuildHeightContours(cells, storeys);
  for (INT_PTR i = 0; i < set.m_outlines.GetSize(); ++i) {
    AcDbObjectId id;
    if (CreatePline(set.m_outlines[i].m_outline, id, 1)) SetEntThickness(id, set.m_outlines[i].m_dHeight);
  }
  TellResult("\n输出完成!");
  return RTNORM;
}

// Asks all its questions before it touches the drawing, so a cancelled prompt leaves nothing
// behind. Enter at a prompt returns neither RTNORM nor an error and so falls to the default in the
// else branches.
int DrawContoursCommand() {
  // Each contour is made at the base and moved up to its height there.
  if (RefusedOnLockedLayer({"KD_RZ_BLT"})) return RTERROR;
  CPlotCellArray cells;
  CStoreyHeightArray storeys;
  if (!WindowInputs(cells, storeys)) return RTERROR;
  const double maxHeight = g_pPlotRatioDlg->m_dMaxHeight;
  HidePlotRatioWindow hidden;
  const auto fail = [] { return RTERROR; };
  char answer[64] = {0};
  acedInitGet(0, "C Q");
  int rc = acedGetKword("\n按层输出(C) / 按区域输出(Q) <Q>:", answer);
  if (rc == RTCAN || rc == RTERROR) return fail();
  CLevelOutlineSet set;
  if (rc == RTNORM && CString(answer) == "C") {
    acedInitGet(0, "S A");
    // Cleared so that the C of the first question cannot be taken for an answer to this one.
    answer[0] = 0;
    rc = acedGetKword("\n输出单层(S) / 输出全部(A) <A>:", answer);
    if (rc == RTCAN || rc == RTERROR) return fail();
    if (rc == RTNORM && CString(answer) == "S") {
      double height = 0;
      for (;;) {
        // Set again on each round, because acedInitGet holds for the next input call only.
        acedInitGet(RSG_NONEG, nullptr);  // no outline lies below the ground
        if (acedGetReal("\n输入高度:", &height) != RTNORM) return fail();
        if (height <= maxHeight) break;
        CString text;
        text.Format("高度值不能大于最大高度%f!", maxHeight);
        AskAgain(text);
      }
      // The height is passed as the only storey, so the builder makes one level of it. It is in
      // metres, since the builder multiplies it by the unit scale.
      CStoreyHeightArray single;
      single.Add(height);
      set.BuildHeightContours(cells, single);
    } else {
      set.BuildHeightContours(cells, storeys);
    }
  } else {
    set.BuildHeightRegions(cells, storeys);
  }
  ActVars vars;
  vars.Quiet();
  AddNewLayer("KD_RZ_BLT");
  CColorEntryArray bands;
  LoadHeightColorTable(ColorDefPath(), bands);
  const double s = GetUnitScale();
  for (INT_PTR i = 0; i < set.m_outlines.GetSize(); ++i) {
    const double H = set.m_outlines[i].m_dHeight;
    AcDbObjectId id;
    if (!CreatePline(set.m_outlines[i].m_outline, id, 1)) continue;
    SetEntThickness(id, H);
    const int colour = LevelColorIndex(H, bands, s);
    SetEntData(id, 62, colour);
    // A failed mark is reported, but the outline stays and still gets its region.
    if (!KdWriteXdataItem(kLevelOutlineMark, id, KdMark()))
      TellFailure(PrintedText("\n等高线<%s>的高度标记数据有误，未写入！", (LPCSTR)HandleText(id)));
    AcDbObjectId region;
    // An outline that gives no region keeps its polyline alone.
    if (!MakeRegionFromEntity(id, &region) || region.isNull()) continue;
    // Set before the copy below, which takes the colour along.
    SetEntData(region, 62, colour);
    ads_name rn;
    if (acdbGetAdsName(rn, region) != Acad::eOk) continue;
    ads_point base = {0, 0, 0}, top = {0, 0, H};
    // Copies the region by the vector (0, 0, H); deleting the original afterwards leaves only the
    // raised one. The empty string ends the selection.
    acedCommand(RTSTR, ".COPY", RTENAME, rn, RTSTR, "", RT3DPOINT, base, RT3DPOINT, top, RTNONE);
    acdbEntDel(rn);
  }
  return RTNORM;
}

// Draws a table of one heading row and a row per band, downwards and to the right from the picked
// point, which is its upper left corner.
int DrawHeightLegendCommand() {
  if (WindowOnCurrentDrawing(g_pPlotRatioDlg) == nullptr) return RTERROR;
  if (RefusedOnLockedLayer({"KD_RZ_BLT"})) return RTERROR;
  HidePlotRatioWindow hidden;
  const double s = GetUnitScale();
  double T = 3.0, E = 1.5;
  if (g_pMainDlg != nullptr) {
    // Text is one unit smaller than the panel's setting: a panel height of 4 gives 3, later
    // multiplied by the unit scale.
    T = g_pMainDlg->m_dTitleTextHeight - 1;
    E = g_pMainDlg->m_dTextHeight - 1;
    // Panel heights of 1 or less would give no text.
    if (T <= 0) T = 3.0;
    if (E <= 0) E = 1.5;
  }
  CColorEntryArray bands;
  if (!LoadHeightColorTable(ColorDefPath(), bands) || bands.GetSize() == 0) return RTERROR;
  const int n = (int)bands.GetSize();
  ads_point picked;
  if (acedGetPoint(nullptr, "\n指定插入点：", picked) != RTNORM) return RTERROR;
  const double x0 = picked[0], y0 = picked[1];
  ActVars vars;
  vars.Quiet();
  AddNewLayer("KD_RZ_BLT");
  // Row height and the widths of the two columns. The title is centred at 12.5, half of 9 + 16.
  const double R = 3 * s, A = 9 * s, B = 16 * s;
  MakeCenteredText(AcGePoint3d(x0 + 12.5 * s, y0 + s * (T + 2), 0), "高度图例", s * T, 0, nullptr);
  auto rule = [](double xa, double ya, double xb, double yb) {
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(xa, ya, 0));
    pts.append(AcGePoint3d(xb, yb, 0));
    AcDbObjectId id;
    CreatePline(pts, id, 0);
  };
  // The n bands and the heading make n + 1 rows, which need n + 2 rules: four bands give six, at 0
  // to 15 below the top at scale 1.
  for (int i = 0; i <= n + 1; ++i) rule(x0, y0 - i * R, x0 + A + B, y0 - i * R);
  for (double x : {x0, x0 + A, x0 + A + B}) rule(x, y0, x, y0 - (n + 1) * R);
  MakeCenteredText(AcGePoint3d(x0 + A / 2, y0 - R / 2, 0), "色块", s * E, 0, nullptr);
  MakeCenteredText(AcGePoint3d(x0 + A + B / 2, y0 - R / 2, 0), "高度（米）", s * E, 0, nullptr);
  for (int i = 1; i <= n; ++i) {
    // Row 0 is the heading, so band i - 1 sits in row i; at scale 1 the first band's centre lies
    // 4.5 below the top. w and h are half sizes, for a swatch of 3.75 by 1.5.
    const double cx = x0 + A / 2, cy = y0 - i * R - R / 2, w = 3.75 * s / 2, h = 1.5 * s / 2;
    AcGePoint3dArray box;
    box.append(AcGePoint3d(cx - w, cy - h, 0));
    box.append(AcGePoint3d(cx + w, cy - h, 0));
    box.append(AcGePoint3d(cx + w, cy + h, 0));
    box.append(AcGePoint3d(cx - w, cy + h, 0));
    AcDbObjectId swatch;
    if (CreatePline(box, swatch, 1)) MakeSolidHatch(swatch, bands[i - 1].nAci, nullptr);
    const CString text = FormatBandHeight(bands[i - 1].dLower) + "-" + FormatBandHeight(bands[i - 1].dUpper);
    MakeCenteredText(AcGePoint3d(x0 + A + B / 2, cy, 0), text, s * E, 0, nullptr);
  }
  return RTNORM;
}
