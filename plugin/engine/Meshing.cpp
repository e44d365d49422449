/*
 * Cuts a polygon into grid cells and unites two polygon outlines, using the same edge pipeline for
 * both. Edges are intersected, split at the crossing points and sorted by whether each piece's
 * midpoint lies inside the other shape; the kept pieces are then chained into rings. Edge
 * stretches common to both shapes are held apart as overlaps and used only to bridge gaps while
 * chaining. The split must come before the midpoint test, since one point can speak for a piece
 * only if the piece crosses nothing. Input rings are closed for this work, output rings are open.
 */
#include "Meshing.h"

#include <cmath>

#include <algorithm>
#include <vector>

#include "OutlineTests.h"
#include "Refusal.h"
#include "acutads.h"
#include "razod60.h"

namespace {

// Shared by the point comparison, the intersection tests and the grid limits, so that a point
// found by one step is recognised by the next.
const double kTol = 1e-5;

AcGeTol MeshTol() {
  AcGeTol t;
  t.setEqualPoint(kTol);
  return t;
}

// Adds the first point without checking whether the ring is already closed; closing twice would
// add a zero-length edge.
void CloseRing(AcGePoint3dArray& pts) {
  if (!pts.isEmpty()) pts.append(pts.first());
}

bool IsOverlap(const AcGeLineSeg3d& s, const CKdSegmentArray& overlaps) {
  for (int i = 0; i < overlaps.length(); ++i)
    if (SameSegment(s, overlaps[i])) return true;
  return false;
}

// Crossing points of every edge pair; overlaps too when wanted.
// The plan box of a segment widened by a margin well above the mesh tolerance
// and the last bits of its coordinates and direction: segments whose boxes
// lie apart neither cross nor overlap.
struct SegmentBox {
  double x0, y0, x1, y1;
  explicit SegmentBox(const AcGeLineSeg3d& s) {
    const AcGePoint3d p = s.startPoint(), q = s.endPoint();
    const double size = std::max(std::max(std::fabs(p.x), std::fabs(q.x)), std::max(std::fabs(p.y), std::fabs(q.y)));
    // For a segment from (0,0) to (1000,0) the margin is 0.0001 + 0.001 + 0.000001 = 0.001101.
    const double m = 10 * kTol + 1e-6 * p.distanceTo(q) + 1e-9 * size;
    x0 = std::min(p.x, q.x) - m;
    y0 = std::min(p.y, q.y) - m;
    x1 = std::max(p.x, q.x) + m;
    y1 = std::max(p.y, q.y) + m;
  }
  // Strict comparisons: boxes that just touch are not apart, so the exact test still runs on them.
  bool Apart(const SegmentBox& o) const { return x1 < o.x0 || o.x1 < x0 || y1 < o.y0 || o.y1 < y0; }
};

// Works in two passes, crossings first and overlaps second, so that the second can be skipped when
// nothing crosses. With nearOnly, a box test spares distant pairs the costlier geometry calls.
// Both arguments must be closed rings, or their last edge is missed.
void FindCrossings(const AcGePoint3dArray& a, const AcGePoint3dArray& b, bool overlapsAlways,
                   AcGePoint3dArray& crossings, CKdSegmentArray& overlaps, bool nearOnly = false) {
  AcGeTol tol = MeshTol();
  CKdSegmentArray sa, sb;
  OutlineSegments(a, sa);
  OutlineSegments(b, sb);
  std::vector<SegmentBox> ba, bb;
  if (nearOnly) {
    for (int i = 0; i < sa.length(); ++i) ba.emplace_back(sa[i]);
    for (int j = 0; j < sb.length(); ++j) bb.emplace_back(sb[j]);
  }
  auto apart = [&](int i, int j) { return nearOnly && ba[(size_t)i].Apart(bb[(size_t)j]); };
  for (int i = 0; i < sa.length(); ++i)
    for (int j = 0; j < sb.length(); ++j) {
      if (apart(i, j)) continue;
      AcGePoint3d hit;
      if (sa[i].intersectWith(sb[j], hit, tol)) crossings.append(hit);
    }
  if (!overlapsAlways && crossings.isEmpty()) return;
  for (int i = 0; i < sa.length(); ++i)
    for (int j = 0; j < sb.length(); ++j) {
      if (apart(i, j)) continue;
      // The overlap call hands over a new object, so it is deleted on every pass; it stays null
      // when there is none. Only segments longer than the tolerance count, which drops mere
      // contact at a point.
      AcGeLinearEnt3d* common = nullptr;
      if (sa[i].overlap(sb[j], common, tol) && common) {
        AcGeLineSeg3d* seg = dynamic_cast<AcGeLineSeg3d*>(common);
        if (seg && seg->length() > kTol) overlaps.append(*seg);
      }
      delete common;
    }
  // A crossing at a corner is found once for each edge meeting there, and splitting needs it only
  // once.
  EraseSamePt(crossings);
}

}  // namespace

bool SamePoint(const AcGePoint3d& p, const AcGePoint3d& q) { return p.distanceTo(q) <= kTol; }

// Direction is ignored, because splitting and overlap tests may return the same segment either way
// round.
bool SameSegment(const AcGeLineSeg3d& s, const AcGeLineSeg3d& t) {
  return (SamePoint(s.startPoint(), t.startPoint()) && SamePoint(s.endPoint(), t.endPoint())) ||
         (SamePoint(s.startPoint(), t.endPoint()) && SamePoint(s.endPoint(), t.startPoint()));
}

// Works in plan, with heights dropped, and accepts open or closed outlines. A point on an edge
// counts as inside; otherwise edges crossed by a ray towards larger x are counted, and an odd
// count means inside.
bool PointInOutline(const AcGePoint3d& pt, const AcGePoint3dArray& outline) {
  int n = outline.length();
  if (n == 0) return false;
  AcGePoint3dArray ring;
  for (int i = 0; i < n; ++i) ring.append(AcGePoint3d(outline[i].x, outline[i].y, 0));
  if (!SamePoint(ring.first(), ring.last())) ring.append(ring.first());
  AcGePoint3d p(pt.x, pt.y, 0);
  AcGeTol tol = MeshTol();
  for (int i = 1; i < ring.length(); ++i)
    if (AcGeLineSeg3d(ring[i - 1], ring[i]).isOn(p, tol)) return true;
  int count = 0;
  for (int i = 1; i < ring.length(); ++i) {
    const AcGePoint3d& s = ring[i - 1];
    const AcGePoint3d& e = ring[i];
    if ((s.y > p.y) == (e.y > p.y) && s.y != p.y && e.y != p.y) continue;
    if (s.y == e.y) continue;  // horizontal edge on the ray: no crossing point
    double x = s.x + (p.y - s.y) * (e.x - s.x) / (e.y - s.y);
    if (x < p.x) continue;
    // An edge that ends on the ray counts only if its other end is above. With corners (0,-5),
    // (5,0), (0,5), (-5,0) and the point (0,0), the ray meets corner (5,0): the edge from below is
    // ignored, the one going up counts, giving 1.
    if (s.y == p.y) {
      if (e.y > p.y) ++count;
    } else if (e.y == p.y) {
      if (s.y > p.y) ++count;
    } else {
      ++count;
    }
  }
  return (count % 2) == 1;
}

bool MidpointInOutline(const AcGeLineSeg3d& piece, const AcGePoint3dArray& outline) {
  return PointInOutline(GetMidPt(piece.startPoint(), piece.endPoint()), outline);
}

bool MidpointInRect(const AcGeLineSeg3d& piece, const AcGePoint3dArray& cell) {
  // Corners 0 and 2 must be opposite ones, as in the cells MeshPolygonGrid builds.
  return IsPtInRect(GetMidPt(piece.startPoint(), piece.endPoint()), cell[0], cell[2]);
}

void OutlineSegments(const AcGePoint3dArray& closed, CKdSegmentArray& segs) {
  // Adds no closing edge: n points give n - 1 segments.
  for (int i = 1; i < closed.length(); ++i) segs.append(AcGeLineSeg3d(closed[i - 1], closed[i]));
}

void SortByDistance(const AcGePoint3d& from, AcGePoint3dArray& pts) {
  // Insertion sort: stable, so equal distances keep their order.
  for (int i = 1; i < pts.length(); ++i) {
    AcGePoint3d p = pts[i];
    double d = from.distanceTo(p);
    int j = i;
    while (j > 0 && from.distanceTo(pts[j - 1]) > d) {
      pts[j] = pts[j - 1];
      --j;
    }
    pts[j] = p;
  }
}

// Pieces may run against their segment: 0 to 10 with points 3 and 7 gives 3-7, 3-0 and 7-10. That
// is harmless to the chaining and to SameSegment, which accept both directions. The points should
// be distinct, as two equal ones would give a zero-length piece.
void SplitSegmentsAtPoints(const CKdSegmentArray& segs, const AcGePoint3dArray& pts,
                           CKdSegmentArray& pieces) {
  AcGeTol tol = MeshTol();
  for (int i = 0; i < segs.length(); ++i) {
    const AcGeLineSeg3d& s = segs[i];
    AcGePoint3d a = s.startPoint(), b = s.endPoint();
    AcGePoint3dArray on;
    for (int k = 0; k < pts.length(); ++k)
      if (s.isOn(pts[k], tol)) on.append(pts[k]);
    if (on.isEmpty()) {
      pieces.append(s);
    } else if (on.length() == 1) {
      if (SamePoint(on[0], a) || SamePoint(on[0], b)) {
        pieces.append(s);
      } else {
        pieces.append(AcGeLineSeg3d(a, on[0]));
        pieces.append(AcGeLineSeg3d(on[0], b));
      }
    } else {
      // All these points lie on the segment, so distance from its start is their order along it.
      SortByDistance(a, on);
      for (int k = 1; k < on.length(); ++k) pieces.append(AcGeLineSeg3d(on[k - 1], on[k]));
      if (!SamePoint(on.first(), a)) pieces.append(AcGeLineSeg3d(on.first(), a));
      if (!SamePoint(on.last(), b)) pieces.append(AcGeLineSeg3d(on.last(), b));
    }
  }
}

void FindCellCrossings(const AcGePoint3dArray& cell, const AcGePoint3dArray& outline,
                       AcGePoint3dArray& crossings, CKdSegmentArray& overlaps) {
  // Overlaps are left out when nothing crosses, as ClipCellToOutline stops there and never reads
  // them.
  FindCrossings(cell, outline, false, crossings, overlaps);
}

void FindOutlineCrossings(const AcGePoint3dArray& a, const AcGePoint3dArray& b,
                          AcGePoint3dArray& crossings, CKdSegmentArray& overlaps, bool nearOnly) {
  FindCrossings(a, b, true, crossings, overlaps, nearOnly);
}

void KeepSegmentsInOutline(const CKdSegmentArray& pieces, const AcGePoint3dArray& outline,
                           const CKdSegmentArray& overlaps, CKdSegmentArray& kept) {
  // A piece along a common edge has its midpoint on the outline and so passes as inside. The
  // overlap check removes it, otherwise both shapes would supply the same edge to the chain.
  for (int i = 0; i < pieces.length(); ++i)
    if (MidpointInOutline(pieces[i], outline) && !IsOverlap(pieces[i], overlaps))
      kept.append(pieces[i]);
}

void KeepSegmentsInRect(const CKdSegmentArray& pieces, const AcGePoint3dArray& cell,
                        const CKdSegmentArray& overlaps, CKdSegmentArray& kept) {
  for (int i = 0; i < pieces.length(); ++i)
    if (MidpointInRect(pieces[i], cell) && !IsOverlap(pieces[i], overlaps)) kept.append(pieces[i]);
}

void SplitAndClassifySegments(const AcGePoint3dArray& outline, const AcGePoint3dArray& other,
                              const AcGePoint3dArray& crossings, const CKdSegmentArray& overlaps,
                              CKdSegmentArray& inside, CKdSegmentArray& outside) {
  CKdSegmentArray segs, pieces;
  OutlineSegments(outline, segs);
  SplitSegmentsAtPoints(segs, crossings, pieces);
  // A piece that is inside but also an overlap goes into neither list. Outside pieces need no such
  // check, since a common edge has its midpoint on the other outline and counts as inside.
  for (int i = 0; i < pieces.length(); ++i) {
    if (MidpointInOutline(pieces[i], other)) {
      if (!IsOverlap(pieces[i], overlaps)) inside.append(pieces[i]);
    } else {
      outside.append(pieces[i]);
    }
  }
}

void AppendSegments(CKdSegmentArray& to, const CKdSegmentArray& from) { to.append(from); }

namespace {

// The first spare piece with an end at cur, taken: cur moves to its other
// end, which the ring gains. False when none has.
bool TakeSpare(CKdSegmentArray& spare, AcGePoint3d& cur, AcGePoint3dArray& ring) {
  for (int i = 0; i < spare.length(); ++i) {
    if (SamePoint(spare[i].startPoint(), cur)) {
      cur = spare[i].endPoint();
    } else if (SamePoint(spare[i].endPoint(), cur)) {
      cur = spare[i].startPoint();
    } else {
      continue;
    }
    ring.append(cur);
    // Removed so that a spare bridges at most one gap.
    spare.removeAt(i);
    return true;
  }
  return false;
}

}  // namespace

// Takes both lists by value because it uses them up. Returns false when a ring cannot be closed;
// rings finished before that stay in out.
bool ChainSegments(CKdSegmentArray pieces, CKdSegmentArray spare, CKdOutlineArray& out) {
  while (!pieces.isEmpty()) {
    AcGePoint3dArray ring;
    ring.append(pieces[0].startPoint());
    ring.append(pieces[0].endPoint());
    pieces.removeAt(0);
    AcGePoint3d cur = ring.last();
    for (;;) {
      bool moved = false;
      // The first piece that fits at either end is taken, so the order of the list decides the
      // route where several meet.
      for (int i = 0; i < pieces.length(); ++i) {
        if (SamePoint(pieces[i].startPoint(), cur)) {
          cur = pieces[i].endPoint();
        } else if (SamePoint(pieces[i].endPoint(), cur)) {
          cur = pieces[i].startPoint();
        } else {
          continue;
        }
        ring.append(cur);
        pieces.removeAt(i);
        moved = true;
        break;
      }
      if (moved) continue;
      // Tested only once no piece continues from here, so a ring passes through its start while
      // pieces still lead on. Spares come last, when the ring is stuck and open.
      if (SamePoint(cur, ring.first())) break;
      if (!TakeSpare(spare, cur, ring)) return false;
      if (SamePoint(cur, ring.first())) break;
    }
    // Drops the repeated start: pieces AB, BC and CA build A, B, C, A and leave A, B, C.
    ring.removeLast();
    out.append(ring);
  }
  return true;
}

namespace {

// ChainSegments without shifting the pieces left at each step: each piece is
// marked used and the search starts at the first unused one, so that each
// step takes the same piece (the first that fits) as ChainSegments.
bool ChainSegmentsInPlace(const CKdSegmentArray& pieces, CKdSegmentArray spare, CKdOutlineArray& out) {
  const int n = pieces.length();
  std::vector<bool> used((size_t)n, false);
  int first = 0, left = n;
  auto take = [&](int i) {
    used[(size_t)i] = true;
    --left;
    while (first < n && used[(size_t)first]) ++first;
  };
  while (left > 0) {
    AcGePoint3dArray ring;
    ring.append(pieces[first].startPoint());
    ring.append(pieces[first].endPoint());
    take(first);
    AcGePoint3d cur = ring.last();
    for (;;) {
      bool moved = false;
      // Everything below first is already used, so starting there skips no candidate and keeps the
      // list order.
      for (int i = first; i < n; ++i) {
        if (used[(size_t)i]) continue;
        if (SamePoint(pieces[i].startPoint(), cur)) {
          cur = pieces[i].endPoint();
        } else if (SamePoint(pieces[i].endPoint(), cur)) {
          cur = pieces[i].startPoint();
        } else {
          continue;
        }
        ring.append(cur);
        take(i);
        moved = true;
        break;
      }
      if (moved) continue;
      if (SamePoint(cur, ring.first())) break;
      if (!TakeSpare(spare, cur, ring)) return false;
      if (SamePoint(cur, ring.first())) break;
    }
    ring.removeLast();
    out.append(ring);
  }
  return true;
}

}  // namespace

// Joins the cell's pieces inside the outline with the outline's pieces inside the cell. Without a
// crossing it adds nothing, so whole cells are the caller's task.
void ClipCellToOutline(const AcGePoint3dArray& outline, const AcGePoint3dArray& cell,
                       CKdOutlineArray& out) {
  AcGePoint3dArray crossings;
  CKdSegmentArray overlaps;
  FindCellCrossings(cell, outline, crossings, overlaps);
  if (crossings.isEmpty()) return;
  CKdSegmentArray cellSegs, cellPieces, cellKept;
  OutlineSegments(cell, cellSegs);
  SplitSegmentsAtPoints(cellSegs, crossings, cellPieces);
  KeepSegmentsInOutline(cellPieces, outline, overlaps, cellKept);
  CKdSegmentArray outSegs, outPieces, outKept;
  OutlineSegments(outline, outSegs);
  SplitSegmentsAtPoints(outSegs, crossings, outPieces);
  KeepSegmentsInRect(outPieces, cell, overlaps, outKept);
  CKdSegmentArray all;
  AppendSegments(all, cellKept);
  AppendSegments(all, outKept);
  ChainSegments(all, overlaps, out);
}

bool MeshPolygonGrid(const AcGePoint3dArray& outline, double step, CKdOutlineArray& out) {
  out.removeAll();
  // Written as a negation so that a NaN step is refused too.
  if (!(step > 0.0)) {
    TellRefusal("网格间距必须大于0！");
    return false;
  }
  // The copy w is cleaned and closed for the inside tests and the clipping, while r remains the
  // caller's list, used only for the touch test.
  AcGePoint3dArray w = outline;
  const AcGePoint3dArray& r = outline;
  EraseSamePt(w);
  if (w.length() <= 2) return false;
  CloseRing(w);
  double minX = w[0].x, maxX = w[0].x, minY = w[0].y, maxY = w[0].y;
  for (int i = 1; i < w.length(); ++i) {
    if (w[i].x > maxX + kTol) maxX = w[i].x;
    if (w[i].x < minX - kTol) minX = w[i].x;
    if (w[i].y > maxY + kTol) maxY = w[i].y;
    if (w[i].y < minY - kTol) minY = w[i].y;
  }
  double cols = std::ceil((maxX - minX) / step), rows = std::ceil((maxY - minY) / step);
  // Each count alone too: a flat outline makes the product 0.
  const double most = (double)kMaxMeshCells;
  // An outline of 100 by 50 with step 10 needs 10 * 5 = 50 cells. The counts stay doubles, so a
  // huge quotient is compared before it could overflow an integer.
  if (!(cols <= most && rows <= most && cols * rows <= most)) {
    TellRefusal("网格数目过多，请加大网格间距！");
    return false;
  }
  // The counts bound the loops too: a step below the coordinates' resolution
  // would not move them.
  std::vector<double> xs, ys;
  // The far edge is added after the loop: width 25 with step 10 gives 0, 10, 20, 25, a last column
  // of 5. The tolerance keeps a grid line from landing just short of that edge and leaving a
  // sliver.
  for (double x = minX; x < maxX - kTol && xs.size() <= cols; x += step) xs.push_back(x);
  xs.push_back(maxX);
  for (double y = minY; y < maxY - kTol && ys.size() <= rows; y += step) ys.push_back(y);
  ys.push_back(maxY);
  std::vector<std::vector<CGridNode>> grid(ys.size());
  for (size_t i = 0; i < ys.size(); ++i)
    for (size_t j = 0; j < xs.size(); ++j) {
      CGridNode n;
      n.pt = AcGePoint3d(xs[j], ys[i], 0);
      // Stored per node, since up to four cells share it.
      n.inside = PointInOutline(n.pt, w);
      grid[i].push_back(n);
    }
  for (size_t i = 0; i + 1 < grid.size(); ++i)
    for (size_t j = 0; j + 1 < xs.size(); ++j) {
      const CGridNode& a = grid[i][j];
      const CGridNode& b = grid[i][j + 1];
      const CGridNode& c = grid[i + 1][j + 1];
      const CGridNode& d = grid[i + 1][j];
      AcGePoint3dArray cell;
      cell.append(a.pt);
      cell.append(b.pt);
      cell.append(c.pt);
      cell.append(d.pt);
      cell.append(a.pt);
      int in = a.inside + b.inside + c.inside + d.inside;
      // Four inside corners do not prove a whole cell, because a notch may cut into it between
      // them; hence the touch test. Likewise a tip of the outline can enter a cell that has no
      // corner inside.
      if (in == 4) {
        if (!OutlinesTouch(r, cell)) out.append(cell);
        else ClipCellToOutline(w, cell, out);
      } else if (in == 0) {
        if (OutlinesTouch(r, cell)) ClipCellToOutline(w, cell, out);
      } else {
        ClipCellToOutline(w, cell, out);
      }
    }
  return !out.isEmpty();
}

// Returns 1 when united, 0 when the outlines do not cross, which includes one lying within the
// other, and -1 for fewer than three points, identical lists or a ring that cannot be closed. New
// rings are added to out without clearing it.
int UnitePolygonOutlines(AcGePoint3dArray& a, AcGePoint3dArray& b, CKdOutlineArray& out, bool nearOnly) {
  if (a.length() < 3 || b.length() < 3) return -1;
  if (a.length() == b.length()) {
    bool same = true;
    for (int i = 0; i < a.length() && same; ++i) same = a[i].isEqualTo(b[i]);
    if (same) return -1;
  }
  // Closes the caller's own arrays: after this point they come back one point longer, so they must
  // be passed in open.
  CloseRing(a);
  CloseRing(b);
  AcGePoint3dArray wa = a, wb = b;
  AcGePoint3dArray crossings;
  CKdSegmentArray overlaps;
  FindOutlineCrossings(wa, wb, crossings, overlaps, nearOnly);
  if (crossings.isEmpty()) return 0;
  CKdSegmentArray inA, outA, inB, outB;
  SplitAndClassifySegments(wa, wb, crossings, overlaps, inA, outA);
  SplitAndClassifySegments(wb, wa, crossings, overlaps, inB, outB);
  CKdSegmentArray all;
  // Only the outside pieces bound the union. Squares 0-10 and 10-20 in x, side by side, each lose
  // the common edge at 10 and chain into one ring of six points.
  AppendSegments(all, outA);
  AppendSegments(all, outB);
  if (all.isEmpty()) return 1;
  return (nearOnly ? ChainSegmentsInPlace(all, overlaps, out) : ChainSegments(all, overlaps, out)) ? 1 : -1;
}
