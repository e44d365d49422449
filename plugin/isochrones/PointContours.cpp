/*
 * Draws lines of equal duration through points that carry minutes, by splitting the grid between
 * them into triangles. RunPointContours checks the arguments, LoadGridPoints turns the selection
 * into points with a column and a row, and ContourKeyedPoints sorts these and walks pairs of
 * neighbouring rows. RegularPair or IrregularPair cuts a pair into cells and triangles, and
 * TraceGridContours finds the levels crossing a triangle and draws the pieces. Two segment lists,
 * used in turn by row pair, keep a side shared by neighbouring triangles from being drawn twice.
 * Loading must come before contouring, because the row and column numbers drive everything after
 * it.
 */
#include "PointContours.h"

#include <algorithm>
#include <cmath>

#include "GridTracer.h"
#include "Refusal.h"
#include "ResultLineRecords.h"
#include "SettingsFiles.h"
#include "TamberNames.h"
#include "acutads.h"
#include "razod60.h"
#include "CommandLine.h"

namespace {

const char* const kProgress = "正在绘等时线...";

// n tells which argument check failed, for example 3 for no step, 4 for a step of the wrong type,
// 5 for a step under 10. RTNORM is returned so that the caller gets the nil already set, not an
// error.
int Usage(int n) {
  TellRefusal(PrintedText("\n %d-函数 <TamberMapLine> 用法：f(ss, i>=10, i=10701 or 10702, double or short > 0) \n",
                          n));
  return RTNORM;
}

// Point, id and keyed value of selection item i: Missing when one of them
// cannot be read, Damaged (stored = the value kept) for minutes outside a day.
KdRecordRead ReadItem(ads_name ss, long i, int key, AcGePoint3d& p, int& value, CString& stored) {
  ads_name name;
  if (acedSSName(ss, i, name) != RTNORM) return KdRecordRead::Missing;
  if (!GetEntData(name, 11, p)) return KdRecordRead::Missing;
  AcDbObjectId id;
  if (acdbGetObjectId(id, name) != Acad::eOk) return KdRecordRead::Missing;
  return ReadIsochroneMinutesUnder(id, key, value, &stored);
}

// Sorts a[first..last], last included, in place by an integer key; points with equal keys may
// change order. The pivot value is copied out, since the element holding it can move during the
// swaps.
template <class Key>
void QuickSort(CGridPointArray& a, int first, int last, Key key) {
  while (first < last) {
    const int pivot = key(a[(first + last) / 2]);
    int i = first, j = last;
    while (i <= j) {
      while (key(a[i]) < pivot) ++i;
      while (key(a[j]) > pivot) --j;
      if (i <= j) {
        CGridPoint t = a[i];
        a[i] = a[j];
        a[j] = t;
        ++i;
        --j;
      }
    }
    // Recursion takes the shorter part and the loop goes on with the longer one, so the stack
    // depth stays near the logarithm of the point count.
    if (j - first < last - i) {
      QuickSort(a, first, j, key);
      first = i;
    } else {
      QuickSort(a, i, last, key);
      last = j;
    }
  }
}

// One contouring pass: the colours and the two segment lists.
struct Tracer {
  // Both lists outlive a single row pair: list names the one that receives new segments, while the
  // other still holds those of the pair before. The colours are borrowed from the caller.
  int key;
  int step;
  CUIntArray* colours;
  AcGePoint3dArray lists[2];
  int list = 0;

  void Tri(const CGridPoint& a, const CGridPoint& b, const CGridPoint& c) {
    TraceGridContours(a, b, c, key, step, list, &lists[0], &lists[1], colours);
  }

  // The corners go round the cell: M and W in the first row, V and U in the next, with U beside M.
  // A cell of one value draws nothing, even on a level.
  void Cell(const CGridPoint& M, const CGridPoint& W, const CGridPoint& V, const CGridPoint& U) {
    const int m = M.m_nValue, w = W.m_nValue, v = V.m_nValue, u = U.m_nValue;
    if (m == w && w == v && v == u) return;
    // With three equal corners, only the triangle between the odd corner and its two neighbours
    // can hold a line; the other half is flat. For M = W = V, that is U with the diagonal M-V.
    if (m == w && w == v) return Tri(U, M, V);
    if (m == w && w == u) return Tri(V, W, U);
    if (w == v && v == u) return Tri(M, W, U);
    if (m == v && v == u) return Tri(W, M, V);
    CGridPoint C;
    if (!GetIpt(M.m_pt, V.m_pt, W.m_pt, U.m_pt, C.m_pt, false)) {
      // Diagonals that do not meet: the corners' mean stands for the centre.
      C.m_pt.set((M.m_pt.x + W.m_pt.x + V.m_pt.x + U.m_pt.x) / 4,
                 (M.m_pt.y + W.m_pt.y + V.m_pt.y + U.m_pt.y) / 4,
                 (M.m_pt.z + W.m_pt.z + V.m_pt.z + U.m_pt.z) / 4);
    }
    // The centre gets the whole-number mean of the corners, for example (30 + 60 + 90 + 60) / 4 =
    // 60, and four triangles round it replace the choice of one diagonal.
    C.m_nValue = (m + w + v + u) / 4;
    C.m_bValid = 1;
    Tri(C, M, W);
    Tri(C, W, V);
    Tri(C, V, U);
    Tri(C, U, M);
  }
};

// Rows [a0, a1) and [b0, b1) of the sorted array.
void RegularPair(Tracer& t, const CGridPointArray& p, int a0, int a1, int b0, int b1) {
  // ia and ib become the first points with a common column. With columns 0..5 in row a and 2..6 in
  // row b, ia moves to column 2, and one triangle joins columns 1 and 2 of row a to the start of
  // row b.
  int ia = a0, ib = b0;
  const int aFirst = p[a0].m_nColumn, bFirst = p[b0].m_nColumn;
  if (bFirst > aFirst) {
    ia = a1 - 1;
    for (int i = a0; i < a1; ++i)
      if (p[i].m_nColumn == bFirst) {
        ia = i;
        break;
      }
    // A single-point row has no point before it in the row: no stitch.
    if (ia > a0 && p[ia].m_nColumn != p[ia - 1].m_nColumn) t.Tri(p[ia], p[ia - 1], p[b0]);
  } else if (aFirst > bFirst) {
    ib = b1 - 1;
    for (int i = b0; i < b1; ++i)
      if (p[i].m_nColumn == aFirst) {
        ib = i;
        break;
      }
    if (ib > b0 && p[ib].m_nColumn != p[ib - 1].m_nColumn) t.Tri(p[ib], p[ib - 1], p[a0]);
  }
  const int ra = a1 - 1 - ia, rb = b1 - 1 - ib, n = std::min(ra, rb);
  for (int k = 0; k < n; ++k) {
    const CGridPoint &M = p[ia + k], &W = p[ia + k + 1], &U = p[ib + k], &V = p[ib + k + 1];
    // The caller's test for a regular row compares only the end columns with the count, so columns
    // 0, 0, 2 pass it. This check keeps such pairs from being taken for a cell one column wide.
    if (W.m_nColumn == M.m_nColumn + 1 && U.m_nRow == M.m_nRow + 1 &&
        V.m_nColumn == W.m_nColumn && V.m_nRow == U.m_nRow && M.m_bValid && W.m_bValid &&
        V.m_bValid && U.m_bValid)
      t.Cell(M, W, V, U);
  }
  // The row that runs on past the other gets one closing triangle to the other's last point. For
  // columns 2..5 against 2..6 there are three cells, then a triangle on columns 5 and 6 of the
  // longer row.
  if (rb < ra) {
    if (p[ia + n].m_nColumn != p[ia + n + 1].m_nColumn) t.Tri(p[ia + n], p[ia + n + 1], p[b1 - 1]);
  } else if (ra < rb) {
    if (p[ib + n].m_nColumn != p[ib + n + 1].m_nColumn) t.Tri(p[ib + n], p[ib + n + 1], p[a1 - 1]);
  }
}

// Handles rows with gaps by looking up the neighbours of M by column number. A cell is taken from
// its corner M; when one of the other three corners is missing, the remaining three form a
// triangle.
void IrregularPair(Tracer& t, const CGridPointArray& p, int a0, int a1, int b0, int b1) {
  for (int i = a0; i < a1; ++i) {
    const CGridPoint& M = p[i];
    const int c = M.m_nColumn;
    const CGridPoint* W = (i + 1 < a1 && p[i + 1].m_nColumn == c + 1) ? &p[i + 1] : nullptr;
    // L and UL serve the cell to the left. When L exists, that cell has its own turn with L as its
    // corner M, so the U, UL triangle is taken here only without L.
    const CGridPoint* L = (i > a0 && p[i - 1].m_nColumn == c - 1) ? &p[i - 1] : nullptr;
    const CGridPoint *U = nullptr, *V = nullptr, *UL = nullptr;
    for (int k = b0; k < b1 && !(U && V && UL); ++k) {
      const int bc = p[k].m_nColumn;
      if (!U && bc == c) U = &p[k];
      else if (!V && bc == c + 1) V = &p[k];
      else if (!UL && bc == c - 1) UL = &p[k];
    }
    if (W && V && U) t.Cell(M, *W, *V, *U);
    else if (W && V) t.Tri(*W, M, *V);
    else if (V && U) t.Tri(*U, M, *V);
    else if (W && U) t.Tri(M, *W, *U);
    else if (U && UL && !L) t.Tri(*U, M, *UL);
    else if (U) continue;
    else if (L && UL) t.Tri(*L, M, *UL);
  }
}

}  // namespace

int RunPointContours() {
  const resbuf* rb = acedGetArgs();
  // Nil is set first so that every early return below leaves it as the result; only a finished run
  // replaces it with T.
  acedRetNil();
  if (rb == nullptr) return Usage(1);
  if (rb->restype != RTPICKS) return Usage(2);
  ads_name ss = {rb->resval.rlname[0], rb->resval.rlname[1]};
  rb = rb->rbnext;
  if (rb == nullptr) return Usage(3);
  if (rb->restype != RTSHORT) return Usage(4);
  const int step = rb->resval.rint;
  if (step < 10) return Usage(5);
  rb = rb->rbnext;
  if (rb == nullptr) return Usage(6);
  if (rb->restype != RTSHORT) return Usage(7);
  const int key = rb->resval.rint;
  if (key != 10701 && key != 10702) return Usage(8);
  rb = rb->rbnext;
  if (rb == nullptr) return Usage(9);
  double cell = 0;
  if (rb->restype == RTSHORT)
    cell = rb->resval.rint;
  else if (rb->restype == RTREAL)
    cell = rb->resval.rreal;
  else
    return Usage(10);
  // Written as a negation so that a NaN is refused along with zero and negative sizes.
  if (!(cell > 0)) return Usage(11);

  CGridPointArray points;
  CString refusal;
  // Only a refusal text stops the run. An empty selection or an unreadable entity leaves no points
  // and no text, so the contouring below runs with nothing to draw and the result is still T.
  LoadGridPoints(ss, key, &cell, &points, &refusal);
  if (!refusal.IsEmpty()) {
    TellRefusal(refusal);
    return RTNORM;
  }
  ContourKeyedPoints(points, key, step);
  acedRetT();
  return RTNORM;
}

bool GridIndex(double offset, double cell, int& out) {
  const double cells = offset / cell;
  // The limit is tested before the conversion, so the int cannot overflow, and the negated form
  // also rejects NaN. An offset of 12.5 with a cell of 5 gives 2.
  if (!(std::fabs(cells) <= kMaxGridCells)) return false;
  out = int(cells);
  return true;
}

// Returns false with a text for minutes or a place out of range, and false with an empty text for
// an empty selection or an unreadable entity. cell must not be null; refusal may be.
bool LoadGridPoints(ads_name ss, int key, const double* cell, CGridPointArray* points,
                    CString* refusal) {
  if (refusal != nullptr) refusal->Empty();
  // Entity k refused: its minutes, or its place for the cell size.
  auto badMinutes = [points, refusal](long k, const CString& minutes) {
    points->RemoveAll();
    if (refusal != nullptr)
      refusal->Format("\n 函数 <TamberMapLine>：第 %ld 个实体的时长 %s 分钟不在 0 ~ %d 之内，未绘制等时线。\n",
                      k + 1, (LPCSTR)minutes, kMaxPointMinutes);
    return false;
  };
  CString stored;
  auto tooFar = [points, refusal, cell](long k) {
    points->RemoveAll();
    if (refusal != nullptr)
      refusal->Format("\n 函数 <TamberMapLine>：网格间距 %g 过小，第 %ld 个实体距第一个超过 %d 格或坐标无效，未绘制等时线。\n",
                      *cell, k + 1, int(kMaxGridCells));
    return false;
  };
  long n = 0;
  if (acedSSLength(ss, &n) != RTNORM || n <= 0) return false;
  AcGePoint3d p0;
  int v0 = 0;
  switch (ReadItem(ss, 0, key, p0, v0, stored)) {
    case KdRecordRead::Missing:
      return false;
    case KdRecordRead::Damaged:
      return badMinutes(0, stored);
    case KdRecordRead::Read:
      break;
  }
  points->SetSize(n);
  CGridPoint& first = (*points)[0];
  first.m_pt = p0;
  first.m_nValue = v0;
  first.m_bValid = 1;
  // All entities are read before any place is worked out, so bad minutes in a later entity are
  // reported ahead of an earlier one that lies too far away.
  for (long k = 1; k < n; ++k) {
    CGridPoint& g = (*points)[k];
    switch (ReadItem(ss, k, key, g.m_pt, g.m_nValue, stored)) {
      case KdRecordRead::Missing:
        points->RemoveAll();
        return false;
      case KdRecordRead::Damaged:
        return badMinutes(k, stored);
      case KdRecordRead::Read:
        break;
    }
    g.m_bValid = 1;
  }
  // Offsets count from the first selected point and can be negative. Taking off the smallest makes
  // the numbering start at 0, which the row table in ContourKeyedPoints relies on: columns 0, -2,
  // 3 become 2, 0, 5.
  int cmin = 0, rmin = 0;
  for (long k = 1; k < n; ++k) {
    CGridPoint& g = (*points)[k];
    if (!GridIndex(g.m_pt.x - p0.x, *cell, g.m_nColumn) || !GridIndex(g.m_pt.y - p0.y, *cell, g.m_nRow))
      return tooFar(k);
    cmin = std::min(cmin, g.m_nColumn);
    rmin = std::min(rmin, g.m_nRow);
  }
  for (long k = 0; k < n; ++k) {
    (*points)[k].m_nColumn -= cmin;
    (*points)[k].m_nRow -= rmin;
  }
  return true;
}

void SortPointsByRow(CGridPointArray& points, int first, int last) {
  QuickSort(points, first, last, [](const CGridPoint& g) { return g.m_nRow; });
}

void SortRowByColumn(CGridPointArray& points, int first, int last) {
  QuickSort(points, first, last, [](const CGridPoint& g) { return g.m_nColumn; });
}

// Reorders the caller's array. Rows must not be negative and step must not be zero; with no
// points, only the layer and the progress text are produced.
bool ContourKeyedPoints(CGridPointArray& points, int key, int step) {
  const int n = int(points.GetSize());
  if (n > 0) SortPointsByRow(points, 0, n - 1);
  // Start index of every row 0 .. last; a row that no point has stays empty.
  CArray<int, int> starts;
  // The table has one entry more than there are rows, so starts[r + 1] ends row r. Points in rows
  // 0, 0, 2 give 0, 2, 2, 3, where row 1 is empty.
  const int rows = n > 0 ? points[n - 1].m_nRow + 1 : 0;
  starts.SetSize(rows + 1);
  for (int r = 0, i = 0; r <= rows; ++r) {
    while (i < n && points[i].m_nRow < r) ++i;
    starts[r] = i;
  }
  // Columns are sorted within a row's own range only, after the row sort; a single sort by column
  // would mix the rows.
  for (int r = 0; r < rows; ++r)
    if (starts[r + 1] - starts[r] > 1) SortRowByColumn(points, starts[r], starts[r + 1] - 1);

  CUIntArray colours;
  LoadHourColours(colours);
  AddNewLayer(KD_RZ_SML);
  TellProgress("\n%s", kProgress);

  Tracer t;
  t.key = key;
  t.step = step;
  t.colours = &colours;
  for (int r = 0; r + 1 < rows; ++r) {
    derod::Rotat(kProgress);
    // Even and odd row pairs take turns. Clearing only this pair's list keeps the previous pair's
    // segments, so a line along the shared row is recognised, while the search stays short.
    t.list = r % 2;
    t.lists[t.list].removeAll();
    const int a0 = starts[r], a1 = starts[r + 1], b0 = starts[r + 1], b1 = starts[r + 2];
    // RegularPair reads the first point of both rows at once, so neither may be empty.
    if (a0 == a1 || b0 == b1) continue;
    const bool regular = points[a1 - 1].m_nColumn - points[a0].m_nColumn == a1 - a0 - 1 &&
                         points[b1 - 1].m_nColumn - points[b0].m_nColumn == b1 - b0 - 1 &&
                         points[b0].m_nRow == points[a0].m_nRow + 1;
    if (regular)
      RegularPair(t, points, a0, a1, b0, b1);
    else
      IrregularPair(t, points, a0, a1, b0, b1);
  }
  return true;
}

namespace {
// Draws a segment unless either list has it, then records it. The list chosen by the number must
// not be null; the other may be.
void Draw(const AcGePoint3d& p, const AcGePoint3d& q, int level, int key, int list,
          AcGePoint3dArray* list0, AcGePoint3dArray* list1, CUIntArray* colours) {
  if (SegmentAlreadyDrawn(p, q, list0, list1)) return;
  int colour = 7;
  if (colours != nullptr && colours->GetSize() > 0) {
    // The hour is held within the table: level 150 takes entry 2, and level 600 with eight colours
    // takes the last, entry 7.
    const int hour = std::max(0, std::min(level / 60, int(colours->GetSize()) - 1));
    colour = int((*colours)[hour]);
  }
  CIsochroneSegment s = {p, q, key, level, colour};
  DrawIsochroneSegment(s);
  AcGePoint3dArray* to = list == 0 ? list0 : list1;
  to->append(p);
  to->append(q);
}
}  // namespace

void TraceGridContours(CGridPoint a, CGridPoint b, CGridPoint c, int key, int step, int list,
                       AcGePoint3dArray* list0, AcGePoint3dArray* list1, CUIntArray* hourColours) {
  const int va = a.m_nValue, vb = b.m_nValue, vc = c.m_nValue;
  auto draw = [&](const AcGePoint3d& p, const AcGePoint3d& q, int level) {
    Draw(p, q, level, key, list, list0, list1, hourColours);
  };
  if (va == vb && vb == vc) {
    // A flat triangle on a level draws only the side b-c, so the order of the corners matters: in
    // the four triangles round a cell's centre, that side is the cell's edge.
    if (va % step == 0) draw(b.m_pt, c.m_pt, va);
    return;
  }
  int first = 0;
  const int count = LevelsInRange(va, vb, vc, step, first);
  for (int k = 0; k < count; ++k) {
    const int L = first + k * step;
    AcGePoint3d x, x1, x2, x3;
    // Two corners on the level are tested before one. For 60, 60, 90 at level 60 the side a-b is
    // drawn; the single-corner branch would find no point inside b-c and lose it.
    if (vb == L && vc == L) {
      draw(b.m_pt, c.m_pt, L);
    } else if (va == L && vc == L) {
      draw(a.m_pt, c.m_pt, L);
    } else if (va == L && vb == L) {
      draw(a.m_pt, b.m_pt, L);
    } else if (L == va) {
      // A line leaves the corner only if the level also crosses the opposite side. With 60, 30, 90
      // it does at level 60; with 60, 90, 120 the level merely touches the corner.
      if (InterpolateInsideEdge(L, b.m_pt, c.m_pt, vb, vc, x)) draw(a.m_pt, x, L);
    } else if (L == vb) {
      if (InterpolateInsideEdge(L, a.m_pt, c.m_pt, va, vc, x)) draw(b.m_pt, x, L);
    } else if (L == vc) {
      if (InterpolateInsideEdge(L, a.m_pt, b.m_pt, va, vb, x)) draw(c.m_pt, x, L);
    } else {
      // With no corner on the level, exactly two sides are crossed. For 20, 50, 80 and step 30,
      // level 30 crosses a-b and a-c, and level 60 crosses b-c and a-c.
      const bool h1 = InterpolateInsideEdge(L, a.m_pt, b.m_pt, va, vb, x1);
      const bool h2 = InterpolateInsideEdge(L, b.m_pt, c.m_pt, vb, vc, x2);
      const bool h3 = InterpolateInsideEdge(L, a.m_pt, c.m_pt, va, vc, x3);
      if (h1 && h2) draw(x1, x2, L);
      else if (h1 && h3) draw(x1, x3, L);
      else if (h2 && h3) draw(x3, x2, L);
    }
  }
}

// Counts the multiples of step from the lowest to the highest value, both included, for values not
// below zero. 25, 40, 70 with step 30 gives first level 30 and count 2; 31, 40, 59 gives count 0.
int LevelsInRange(int x1, int x2, int x3, int step, int& firstLevel) {
  const int lo = std::min(x1, std::min(x2, x3));
  const int hi = std::max(x1, std::max(x2, x3));
  int f = lo / step;
  if (lo % step != 0) ++f;
  firstLevel = f * step;
  return hi / step - f + 1;
}

// The ends are excluded because TraceGridContours treats corners on the level separately;
// otherwise one corner would count as a crossing of two sides.
bool InterpolateInsideEdge(int level, AcGePoint3d p1, AcGePoint3d p2, int w1, int w2,
                           AcGePoint3d& out) {
  if (level < std::min(w1, w2) || level > std::max(w1, w2) || w1 == w2 || level == w1 ||
      level == w2)
    return false;
  return InterpolateLevelPoint(level, p1, p2, w1, w2, out);
}

// The lists hold segments as consecutive point pairs. Both directions are compared, since
// neighbouring triangles can run along a shared side in opposite senses, and isEqualTo allows for
// small rounding differences.
bool SegmentAlreadyDrawn(AcGePoint3d p, AcGePoint3d q, AcGePoint3dArray* list0,
                         AcGePoint3dArray* list1) {
  for (AcGePoint3dArray* l : {list0, list1}) {
    if (l == nullptr) continue;
    for (int i = 0; i + 1 < l->length(); i += 2) {
      const AcGePoint3d &s = (*l)[i], &e = (*l)[i + 1];
      if ((p.isEqualTo(s) && q.isEqualTo(e)) || (p.isEqualTo(e) && q.isEqualTo(s))) return true;
    }
  }
  return false;
}
