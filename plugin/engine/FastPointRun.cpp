// The fast per-step run over many points (TestFacadePointsPerStep and its
// relatives): the same answers as the plain run of PointShadowTests.cpp,
// found with far fewer record tests, on every core.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BuildingRecord.h"
#include "GeomHelpers.h"
#include "ParallelRun.h"
#include "PointTestPrimitives.h"

using namespace pointtest;

namespace {
// The fast run. Per point, every record that can reach the point is asked
// only at the steps whose ray can meet its bounding circle and whose shadow
// length can reach the point; those steps are contiguous ranges found by
// binary search (steps ascend in bearing, the cotangent falls then rises).
// Every step so found is decided by the record's own test, so the answers
// are the plain test's. Records are taken nearest first and only at steps
// still lit.
const double kReachMargin = 1e-4;
const double kAngleMargin = 1e-6;  // radians

struct Range {
  int lo, hi;  // [lo, hi)
};

struct Steps {
  int n = 0;
  std::vector<int> minute;
  std::vector<double> bearing, c, s, cot, acot, az, unwrapped;
  std::vector<double> icot;       // 1 / cot, 0 where cot is not positive
  std::vector<uint64_t> start;   // bit k: step k not grazing the facade
  int startLit = 0;
  std::vector<unsigned char> grazing;
  double maxCot = 0;
  int turn = 0;              // index of the smallest |cot|
  bool unimodal = false;     // |cot| falls to turn, then rises
  bool monotone = false;     // unwrapped bearings ascend (after the sign)
  double sign = 1;
  // Bearings as pseudo-angles (mirrored by sign so they ascend), unwrapped
  // from the first step, and a table from pseudo-angle to the first step at
  // or above it.
  std::vector<double> ua;
  std::vector<int> table;
  double tableScale = 0, tableLast = 0;
  // Every cot positive and unimodal: the steps with cot above x are a prefix
  // and a suffix, found from a table over x / (1 + x).
  bool cotSplits = false;
  std::vector<int> splitPre, splitSuf;  // at the bucket's lower bound splitX
  std::vector<double> splitX;
  double splitLeast = 0, splitSpan = 1;
};

// Set bits of a word, without a library call on processors of any age.
inline int Ones(uint64_t v) {
  v -= (v >> 1) & 0x5555555555555555ull;
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return (int)((v * 0x0101010101010101ull) >> 56);
}

// Bit masks of the steps in [lo, hi) within word w.
inline uint64_t WordRange(int w, int lo, int hi) {
  const int a = std::max(lo - (w << 6), 0), b = std::min(hi - (w << 6), 64);
  if (a >= b) return 0;
  return (b == 64 ? ~0ull : (1ull << b) - 1) & (~0ull << a);
}

// A monotone stand-in for the angle of (x, y) in [0, 4), a quarter turn per
// unit, without trigonometry; opposite vectors differ by 2.
double PseudoAngle(double x, double y) {
  if (y >= 0) return x >= 0 ? y / (x + y) : 1 + -x / (-x + y);
  return x < 0 ? 2 + -y / (-x - y) : 3 + x / (x - y);
}

void PrepareSteps(const CSolarStepArray& steps, double minIncidenceDeg, double facadeAngle,
                  Steps& st) {
  const double R = minIncidenceDeg * M_PI / 180.0;
  const bool limit = std::fabs(minIncidenceDeg) > 1e-7;
  const int n = st.n = (int)steps.GetSize();
  st.minute.resize(n), st.bearing.resize(n), st.c.resize(n), st.s.resize(n), st.cot.resize(n);
  st.acot.resize(n), st.az.resize(n), st.unwrapped.resize(n), st.grazing.resize(n);
  for (int k = 0; k < n; ++k) {
    const CSolarStep& step = steps[k];
    st.minute[k] = (int)step.m_dMinute;
    st.az[k] = step.m_dShadowAzimuth;
    st.bearing[k] = NormalizeAngle(step.m_dShadowAzimuth + M_PI);
    st.c[k] = std::cos(st.bearing[k]);
    st.s[k] = std::sin(st.bearing[k]);
    st.cot[k] = step.m_dCotAltitude;
    st.acot[k] = std::fabs(st.cot[k]);
    st.grazing[k] = limit && Grazes(step.m_dShadowAzimuth, R, facadeAngle);
    st.maxCot = std::max(st.maxCot, st.acot[k]);
    if (st.acot[k] < st.acot[st.turn]) st.turn = k;
  }
  st.icot.resize(n);
  st.start.assign((n + 63) / 64, 0);
  for (int k = 0; k < n; ++k) {
    st.icot[k] = st.cot[k] > 1e-9 ? 1 / st.cot[k] : 0.0;
    if (!st.grazing[k]) st.start[k >> 6] |= 1ull << (k & 63), ++st.startLit;
  }
  if (n == 0) return;
  st.unimodal = true;
  for (int k = 1; k <= st.turn; ++k) st.unimodal = st.unimodal && st.acot[k] <= st.acot[k - 1];
  for (int k = st.turn + 1; k < n; ++k) st.unimodal = st.unimodal && st.acot[k] >= st.acot[k - 1];
  // Unwrapped bearings; usable when they move one way over less than a turn.
  st.unwrapped[0] = st.bearing[0];
  double up = 0, down = 0;
  for (int k = 1; k < n; ++k) {
    double d = std::remainder(st.bearing[k] - st.bearing[k - 1], 2 * M_PI);
    st.unwrapped[k] = st.unwrapped[k - 1] + d;
    (d >= 0 ? up : down) += std::fabs(d);
  }
  st.sign = up >= down ? 1.0 : -1.0;
  st.monotone = std::min(up, down) == 0 && std::max(up, down) < 2 * M_PI - 0.1;
  if (st.monotone)
    for (double& u : st.unwrapped) u *= st.sign;
  st.cotSplits = st.unimodal;
  for (int k = 0; k < n; ++k) st.cotSplits = st.cotSplits && st.cot[k] > 1e-9;
  if (st.cotSplits) {
    // Buckets even in sqrt(cot - least): about even in steps near noon,
    // where cot changes slowly.
    const int buckets = std::max(256, 2 * n);
    st.splitLeast = st.cot[st.turn];
    st.splitSpan = std::max(st.maxCot - st.splitLeast, 1e-300);
    st.splitPre.resize(buckets + 1), st.splitSuf.resize(buckets + 1), st.splitX.resize(buckets + 2);
    for (int j = 0; j <= buckets + 1; ++j) {
      const double q = (double)j / buckets;
      st.splitX[j] = j > buckets ? INFINITY : st.splitLeast + q * q * st.splitSpan;
    }
    // As x grows the prefix shrinks and the suffix starts later.
    int a = st.turn + 1, b = st.turn;
    for (int j = 0; j <= buckets; ++j) {
      const double x = st.splitX[j];
      while (a > 0 && !(st.cot[a - 1] > x)) --a;
      while (b < n && !(st.cot[b] > x)) ++b;
      st.splitPre[j] = a, st.splitSuf[j] = b;
    }
  }
  if (!st.monotone) return;
  st.ua.resize(n);
  for (int k = 0; k < n; ++k) {
    double a = PseudoAngle(st.c[k], st.sign * st.s[k]);
    if (k > 0) {
      double d = a - std::fmod(st.ua[k - 1], 4.0);
      if (d < 0) d += 4;
      a = st.ua[k - 1] + d;
    }
    st.ua[k] = a;
  }
  if (!(st.ua[n - 1] - st.ua[0] < 4)) {
    st.monotone = false;
    return;
  }
  const int bins = std::max(256, 4 * n);
  st.tableScale = bins / 4.0;
  st.table.resize(bins + 1);
  st.tableLast = bins;
  for (int b = 0, k = 0; b <= bins; ++b) {
    double at = st.ua[0] + b / st.tableScale;
    while (k < n && st.ua[k] < at) ++k;
    st.table[b] = b == bins ? n : k;
  }
}

// The steps whose cot is above x: [0, pre) and [suf, n).
inline void CotAbove(const Steps& st, double x, int& pre, int& suf) {
  if (!(x > 0)) {
    pre = st.turn + 1, suf = st.turn;
    return;
  }
  const int buckets = (int)st.splitPre.size() - 1;
  if (!(x >= st.splitLeast)) {
    pre = st.turn + 1, suf = st.turn;
    return;
  }
  const double q = std::sqrt((x - st.splitLeast) / st.splitSpan) * buckets;
  int j = q >= buckets ? buckets : (int)q;
  while (j > 0 && x < st.splitX[j]) --j;
  while (j < buckets && x >= st.splitX[j + 1]) ++j;
  // Between the bucket's bounds: pre in [splitPre[j + 1], splitPre[j]], suf
  // in [splitSuf[j], splitSuf[j + 1]].
  const double* cot = st.cot.data();
  int lo = j < buckets ? st.splitPre[j + 1] : 0, hi = st.splitPre[j];
  while (lo < hi) {  // the first prefix step with cot <= x
    const int mid = (lo + hi) / 2;
    if (cot[mid] > x) lo = mid + 1; else hi = mid;
  }
  pre = lo;
  lo = st.splitSuf[j], hi = j < buckets ? st.splitSuf[j + 1] : st.n;
  while (lo < hi) {  // the first suffix step with cot > x
    const int mid = (lo + hi) / 2;
    if (cot[mid] > x) hi = mid; else lo = mid + 1;
  }
  suf = lo;
}

// The first step whose unwrapped pseudo-angle is at or above a.
inline int FirstStepAtOrAbove(const Steps& st, double a) {
  const double f = (a - st.ua[0]) * st.tableScale;
  const int b = (int)std::min(std::max(f, 0.0), st.tableLast);  // a is finite
  int k = st.table[b];
  const double* ua = st.ua.data();
  const int n = st.n;
  while (k < n && ua[k] < a) ++k;
  return k;
}

// A record as the cull sees it.
struct Rec {
  double cx, cy, r, top, slack;
  int index;
  bool building;
  bool circle;  // its test starts with the bounding circle
  bool usable;  // a building of two points or more
  int edgeFirst, edgeCount;  // its walls in the run's edge list
  double turn;               // the outline's signed area (> 0 anticlockwise)
  bool simple;               // a closed outline whose walls meet only at shared corners
  // A box holding the outline, along its longest wall: centre, axis and
  // half sizes (hx = 0 for none).
  double ox = 0, oy = 0, ux = 1, uy = 0, hx = 0, hy = 0;
  double cornerX[4] = {0, 0, 0, 0}, cornerY[4] = {0, 0, 0, 0};  // by (sa > 0) * 2 + (sb > 0)
  // A circle holding whatever of the record can shade (the box's, or the
  // record's own where its test starts with it); ar < 0: none.
  double ax = 0, ay = 0, ar = -1;
};

// Corner (sa, sb) of a box, sa and sb each -1 or +1, as an index.
inline int CornerIndex(int sa, int sb) { return (sa > 0) * 2 + (sb > 0); }

// The two corners a box is seen between from a point whose place relative
// to it is (sa, sb): each -1 or +1 beyond a side, 0 between the two.
inline void SilhouetteCorners(int sa, int sb, int& c1, int& c2) {
  if (sb == 0)
    c1 = CornerIndex(sa, -1), c2 = CornerIndex(sa, 1);
  else if (sa == 0)
    c1 = CornerIndex(-1, sb), c2 = CornerIndex(1, sb);
  else
    c1 = CornerIndex(sa, -sb), c2 = CornerIndex(-sa, sb);
}

// The box of a building's outline along its longest wall, a hair larger.
void OutlineBox(const AcGePoint3dArray& o, Rec& rec) {
  const int n = o.length();
  double best = 0;
  for (int k = 1; k < n; ++k) {
    double ex = o[k].x - o[k - 1].x, ey = o[k].y - o[k - 1].y, len = std::hypot(ex, ey);
    if (len > best) best = len, rec.ux = ex / len, rec.uy = ey / len;
  }
  if (!(best > 0)) return;
  double a0 = 1e300, a1 = -1e300, b0 = 1e300, b1 = -1e300, scale = 0;
  for (int k = 0; k < n; ++k) {
    double a = o[k].x * rec.ux + o[k].y * rec.uy, b = -o[k].x * rec.uy + o[k].y * rec.ux;
    a0 = std::min(a0, a), a1 = std::max(a1, a), b0 = std::min(b0, b), b1 = std::max(b1, b);
    scale = std::max({scale, std::fabs(o[k].x), std::fabs(o[k].y)});
  }
  const double pad = 1e-9 * (scale + a1 - a0 + b1 - b0) + 1e-9;
  const double ca = (a0 + a1) / 2, cb = (b0 + b1) / 2;
  rec.ox = ca * rec.ux - cb * rec.uy, rec.oy = ca * rec.uy + cb * rec.ux;
  rec.hx = (a1 - a0) / 2 + pad, rec.hy = (b1 - b0) / 2 + pad;
  rec.ax = rec.ox, rec.ay = rec.oy, rec.ar = std::hypot(rec.hx, rec.hy) * (1 + 1e-9);
  for (int sa = -1; sa <= 1; sa += 2)
    for (int sb = -1; sb <= 1; sb += 2) {
      const double a = sa * rec.hx, b = sb * rec.hy;
      rec.cornerX[CornerIndex(sa, sb)] = rec.ox + a * rec.ux - b * rec.uy;
      rec.cornerY[CornerIndex(sa, sb)] = rec.oy + a * rec.uy + b * rec.ux;
    }
}

// Records by the cell of their circle's centre, for taking them outwards
// from a point ring by ring.
struct Grid {
  double x0 = 0, y0 = 0, size = 1;
  int nx = 1, ny = 1;
  std::vector<int> start, items;  // cell c holds items[start[c] .. start[c + 1])
  double rmax = 0, topMax = -1e300;
  // By item: the circle, the top, the height above which a point is not
  // shaded (buildings), and the extra rise of a roof face.
  struct Item {
    double cx, cy, r, top, above, slack;
    double reach;  // (r + kReachMargin) (1 + 1e-9)
  };
  std::vector<Item> item;
};

// Cells a side of the grid at most.
const int kGridSide = 1024;

// The cell holding an offset of f cells, in [0, last]; 0 when f is not a number.
int GridCell(double f, int last) {
  if (!(f > 0)) return 0;
  return f >= last ? last : (int)f;
}

void BuildGrid(const std::vector<Rec>& recs, Grid& g) {
  double x1 = -1e300, y1 = -1e300;
  g.x0 = g.y0 = 1e300;
  for (const Rec& r : recs) {
    g.x0 = std::min(g.x0, r.cx), g.y0 = std::min(g.y0, r.cy);
    x1 = std::max(x1, r.cx), y1 = std::max(y1, r.cy);
    g.rmax = std::max(g.rmax, r.r + r.slack);
    g.topMax = std::max(g.topMax, r.top);
  }
  // Spans, size and counts in double, each count capped before its cast: a
  // product or a quotient out of range gives the capped grid, never a
  // count no int holds.
  const double w = x1 - g.x0, h = y1 - g.y0, count = (double)recs.size();
  g.size = std::sqrt(std::max(w * h, 0.0) / count);
  if (!std::isfinite(g.size)) g.size = std::sqrt(std::max(w, 0.0) / count) * std::sqrt(std::max(h, 0.0));
  g.size = std::max({g.size, std::max(w, h) / kGridSide, 1e-9 * (std::fabs(g.x0) + std::fabs(g.y0) + w + h)});
  if (!(g.size > 0) || !std::isfinite(g.size)) g.size = 1;
  g.nx = GridCell(w / g.size, kGridSide - 1) + 1;
  g.ny = GridCell(h / g.size, kGridSide - 1) + 1;
  std::vector<int> cell(recs.size());
  g.start.assign((size_t)g.nx * g.ny + 1, 0);
  for (size_t i = 0; i < recs.size(); ++i) {
    const int x = GridCell((recs[i].cx - g.x0) / g.size, g.nx - 1);
    const int y = GridCell((recs[i].cy - g.y0) / g.size, g.ny - 1);
    cell[i] = y * g.nx + x;
    ++g.start[cell[i] + 1];
  }
  for (size_t c = 1; c < g.start.size(); ++c) g.start[c] += g.start[c - 1];
  g.items.resize(recs.size());
  std::vector<int> at(g.start.begin(), g.start.end() - 1);
  for (size_t i = 0; i < recs.size(); ++i) g.items[at[cell[i]]++] = (int)i;
  for (int i : g.items) {
    const Rec& r = recs[i];
    g.item.push_back({r.cx, r.cy, r.r, r.top, !r.building ? INFINITY : (r.usable ? r.top : -INFINITY),
                      r.slack, (r.r + kReachMargin) * (1 + 1e-9)});
  }
}

// Whether every corner lies within the circle.
bool WithinCircle(const AcGePoint3dArray& o, const AcGeCircArc2d& circle) {
  const double cx = circle.center().x, cy = circle.center().y, r = circle.radius();
  for (int i = 0; i < o.length(); ++i)
    if (!(std::hypot(o[i].x - cx, o[i].y - cy) <= r * (1 + 1e-12) + 1e-12 * (std::fabs(cx) + std::fabs(cy))))
      return false;
  return true;
}

// Whether a closed outline's walls meet only where neighbours share a
// corner, with some room to spare.
bool SimpleOutline(const AcGePoint3dArray& o) {
  const int n = o.length() - 1;  // walls
  if (n < 3 || n > 64 || o[0].x != o[n].x || o[0].y != o[n].y) return false;
  double ext = 0;
  for (int i = 0; i <= n; ++i) ext = std::max({ext, std::fabs(o[i].x - o[0].x), std::fabs(o[i].y - o[0].y)});
  const double tol = 1e-7 * ext + 1e-9;
  auto dist = [](const AcGePoint3d& p, const AcGePoint3d& a, const AcGePoint3d& b) {
    double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
    double t = len2 > 0 ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / len2 : 0.0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(p.x - a.x - t * ex, p.y - a.y - t * ey);
  };
  auto cross = [](const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  for (int i = 0; i < n; ++i) {
    const AcGePoint3d &a = o[i], &b = o[i + 1];
    if (std::hypot(b.x - a.x, b.y - a.y) <= tol) return false;
    for (int j = i + 1; j < n; ++j) {
      const AcGePoint3d &c = o[j], &d = o[j + 1];
      bool next = j == i + 1, wrap = i == 0 && j == n - 1;
      if (next || wrap) {
        // Neighbours: the corner they do not share keeps off the other wall.
        const AcGePoint3d& far1 = next ? a : b;
        const AcGePoint3d& far2 = next ? d : c;
        if (dist(far1, c, d) <= tol || dist(far2, a, b) <= tol) return false;
        continue;
      }
      if (dist(a, c, d) <= tol || dist(b, c, d) <= tol || dist(c, a, b) <= tol ||
          dist(d, a, b) <= tol)
        return false;
      double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
      if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0))) return false;
    }
  }
  return true;
}

// A wall of a building record with its plan length.
struct Edge {
  const AcGePoint3d* a;
  const AcGePoint3d* b;
  double elen;
  double ax, ay, ex, ey;  // the first corner and the wall's vector, in plan
};

const double kFar2 = 4e-12;  // squared plan distances beyond this exceed kOnEdge

bool NearFast(double x, double y, const AcGePoint3d& p) {
  double dx = x - p.x, dy = y - p.y;
  if (dx * dx + dy * dy > kFar2) return false;
  return NearPoint(x, y, p);
}

bool OnSegmentFast(double px, double py, const AcGePoint3d& a, const AcGePoint3d& b) {
  double ex = b.x - a.x, ey = b.y - a.y;
  double len2 = ex * ex + ey * ey;
  double t = len2 > 0 ? ((px - a.x) * ex + (py - a.y) * ey) / len2 : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  double dx = px - (a.x + t * ex), dy = py - (a.y + t * ey);
  if (dx * dx + dy * dy > kFar2) return false;
  return SegDist(px, py, a, b) <= kOnEdge;
}

struct Cand {
  double key;  // plan distance to the circle
  double dx, dy, d2, d, r, rise;
  const Rec* rec;
  int wallFirst, wallCount;  // walls the point is not on (-1: not listed yet)
};

// Steps in [lo, hi) whose unwrapped bearing lies in [a, b].
void BearingRanges(const Steps& st, double a, double b, std::vector<Range>& out) {
  const double* u = st.unwrapped.data();
  const double first = u[0], last = u[st.n - 1];
  for (int shift = -2; shift <= 2; ++shift) {
    double lo = a + shift * 2 * M_PI, hi = b + shift * 2 * M_PI;
    if (hi < first || lo > last) continue;
    int i = (int)(std::lower_bound(u, u + st.n, lo) - u);
    int j = (int)(std::upper_bound(u, u + st.n, hi) - u);
    if (i < j) out.push_back({i, j});
  }
}

// A record that may shade some point of a tile: its distance from the
// tile's centre, its grid item, and the steps whose bearing may point at it
// from the tile.
struct TileCand {
  double key;
  int at;
  Range parts[2];
};

class PointRun {
 public:
  PointRun(const CBuildingRecordArray& b, const CRoofRecordArray& r, const Steps& st,
           const std::vector<Rec>& recs, const std::vector<Edge>& edges, const Grid& grid)
      : m_b(b), m_r(r), m_st(st), m_recs(recs), m_edges(edges), m_words((st.n + 63) / 64),
        m_grid(grid), m_unsure(m_words) {}

  // Appends the point's shaded minutes.
  void Run(CSamplePoint& sp) {
    m_lit = m_st.start;
    int lit = m_st.startLit;
    const double px = sp.m_pt.x, py = sp.m_pt.y, z = sp.m_pt.z;
    m_walls.clear();
    // Records ring by ring outwards from the point's cell: a record in ring
    // k lies at least (k - 1) cells away, so once that is beyond the reach
    // of every record at the steps still lit, no further record can shade.
    const Grid& g = m_grid;
    auto cellOf = [&](double v, double v0, int count) {
      double f = std::floor((v - v0) / g.size);
      return f < -1e6 ? -1000000 : (f > 1e6 + count ? 1000000 + count : (int)f);
    };
    const int cx = cellOf(px, g.x0, g.nx), cy = cellOf(py, g.y0, g.ny);
    auto gap = [](int c, int count) { return c < 0 ? -c : (c >= count ? c - count + 1 : 0); };
    const int kFirst = std::max(gap(cx, g.nx), gap(cy, g.ny));
    const int kLast = std::max({std::abs(cx), std::abs(cx - g.nx + 1), std::abs(cy), std::abs(cy - g.ny + 1)});
    const double riseMax = std::max(g.topMax - z, 0.0) + 2e-5;
    // Corners of a side of a ring, widened by the largest circle, as seen
    // from the point; e is the widening.
    const double e = (g.rmax + kReachMargin) * (1 + 1e-6) + 1e-6 * g.size;
    m_ivCount = -1;
    int k0 = kFirst;
    if (kFirst <= 1) {
      // The point's cell and its neighbours, nearest record first: they
      // shade the most, which spares work on the rest.
      const double cot = m_st.unimodal ? MaxLitCot() : m_st.maxCot, cotSlack = cot * (1 + 1e-9);
      m_near.clear();
      for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, g.ny - 1); ++y) {
        const int x0 = std::max(cx - 1, 0), x1 = std::min(cx + 1, g.nx - 1);
        if (x0 > x1) continue;
        const int end = g.start[y * g.nx + x1 + 1];
        for (int at = g.start[y * g.nx + x0]; at < end; ++at) {
          double d2;
          if (InReach(g.item[at], px, py, z, cotSlack, d2))
            m_near.push_back({std::sqrt(d2) - g.item[at].r, at});
        }
      }
      std::sort(m_near.begin(), m_near.end());
      for (const auto& nr : m_near) {
        lit -= Consider(m_recs[g.items[nr.second]], sp, cot);
        if (lit == 0) break;
      }
      k0 = 2;
    }
    for (int k = k0; k <= kLast && lit > 0; ++k) {
      const double cot = m_st.unimodal ? MaxLitCot() : m_st.maxCot;
      const double dmin = (k - 1) * g.size, cotSlack = cot * (1 + 1e-9);
      if (k >= 1 && dmin > (g.rmax + riseMax * cot + kReachMargin) * (1 + 1e-9) + 1e-9) break;
      // The lit steps a record of this ring could reach have at least this
      // |cot|: a side none of whose lit steps towards it does is skipped.
      const double need = (dmin - e) / riseMax * (1 - 1e-9);
      const bool cull = m_st.unimodal && m_st.monotone && k >= 2 && dmin > e && need > 0;
      // Where the lit steps with that |cot| point: past the last ring that
      // any of them can reach, stop.
      m_ivCount = -1;
      if (cull && m_st.cotSplits && !RingWindows(need)) break;
      auto side = [&](int x0, int x1, int y0, int y1) {
        x0 = std::max(x0, 0), x1 = std::min(x1, g.nx - 1);
        y0 = std::max(y0, 0), y1 = std::min(y1, g.ny - 1);
        if (x0 > x1 || y0 > y1 || lit == 0) return;
        if (cull) {
          const double X0 = g.x0 + x0 * g.size - e - px, X1 = g.x0 + (x1 + 1) * g.size + e - px;
          const double Y0 = g.y0 + y0 * g.size - e - py, Y1 = g.y0 + (y1 + 1) * g.size + e - py;
          if (!LitReachingBox(X0, X1, Y0, Y1, need)) return;
        }
        for (int y = y0; y <= y1 && lit > 0; ++y) {
          const int end = g.start[y * g.nx + x1 + 1];
          for (int at = g.start[y * g.nx + x0]; at < end; ++at) {
            double d2;
            if (!InReach(g.item[at], px, py, z, cotSlack, d2)) continue;
            lit -= Consider(m_recs[g.items[at]], sp, cot);
            if (lit == 0) return;
          }
        }
      };
      if (k == 0) {
        side(cx, cx, cy, cy);
        continue;
      }
      side(cx - k, cx + k, cy - k, cy - k);
      side(cx - k, cx + k, cy + k, cy + k);
      side(cx - k, cx - k, cy - k + 1, cy + k - 1);
      side(cx + k, cx + k, cy - k + 1, cy + k - 1);
    }
    Emit(sp, lit);
  }

  // Records that can shade some point of a tile (the plan box [x0, x1] x
  // [y0, y1], no point below zmin) at some step: grid items in reach of the
  // box, whose bearing from the box some step that reaches far enough
  // shares. Nearest the tile's centre first. Answers false, listing nothing,
  // when more than most records lie within the reach of the day's longest
  // shadow: the points are then better run one by one.
  bool TileCandidates(double x0, double y0, double x1, double y1, double zmin, int most,
                      std::vector<TileCand>& out) {
    out.clear();
    const Grid& g = m_grid;
    m_lit = m_st.start;
    m_ivCount = -1;
    const double tx = (x0 + x1) / 2, ty = (y0 + y1) / 2, hd = TileSlack(x0, y0, x1, y1);
    const double riseMax = std::max(g.topMax - zmin, 0.0) + 2e-5, cot = m_st.maxCot * (1 + 1e-9);
    const double R = (g.rmax + riseMax * cot + kReachMargin) * (1 + 1e-9) + 1e-9 + hd;
    // The cells within R of the centre (all of them should R not be a number).
    auto from = [&](double v, double v0, int count) {
      const double f = std::floor((v - v0) / g.size);
      return !(f > 0) ? 0 : (f >= count - 1 ? count - 1 : (int)f);
    };
    auto to = [&](double v, double v0, int count) {
      const double f = std::floor((v - v0) / g.size);
      return !(f < count - 1) ? count - 1 : (f < 0 ? 0 : (int)f);
    };
    const int cx0 = from(tx - R, g.x0, g.nx), cx1 = to(tx + R, g.x0, g.nx);
    const int cy0 = from(ty - R, g.y0, g.ny), cy1 = to(ty + R, g.y0, g.ny);
    long items = 0;
    for (int y = cy0; y <= cy1 && items <= most; ++y)
      items += g.start[y * g.nx + cx1 + 1] - g.start[y * g.nx + cx0];
    if (items > most) return false;
    const bool aim = m_st.unimodal && m_st.monotone;
    for (int y = cy0; y <= cy1; ++y) {
      const int end = g.start[y * g.nx + cx1 + 1];
      for (int at = g.start[y * g.nx + cx0]; at < end; ++at) {
        const Grid::Item& it = g.item[at];
        if (zmin > it.above) continue;
        const double dx = it.cx - tx, dy = it.cy - ty, d = std::sqrt(dx * dx + dy * dy);
        const double rise = std::max(it.top - zmin, 0.0) + it.slack;
        if (d * (1 - 1e-12) - hd > it.reach + rise * cot) continue;
        const Rec& rec = m_recs[g.items[at]];
        TileCand tc{d * (1 - 1e-12) - it.r, at, {{0, m_st.n}, {0, 0}}};
        if (aim && rec.ar >= 0) {
          // From any point of the tile, the bearings towards the record lie
          // within those from the centre towards its circle widened by the
          // half diagonal, and its shadow must reach that far. Points of
          // the tile look for lit steps among these first.
          Cand c;
          c.dx = rec.ax - tx, c.dy = rec.ay - ty, c.d2 = c.dx * c.dx + c.dy * c.dy;
          c.d = std::sqrt(c.d2), c.r = rec.ar + hd, c.rise = rise;
          if (WindowSteps(c, tc.parts) && !LitReaching(tc.parts, CircleNeed(c))) continue;
        }
        out.push_back(tc);
      }
    }
    std::sort(out.begin(), out.end(), [](const TileCand& a, const TileCand& b) {
      return a.key < b.key || (a.key == b.key && a.at < b.at);
    });
    return true;
  }

  // Half the diagonal of a tile, a hair more: no point of it lies farther
  // from its centre.
  static double TileSlack(double x0, double y0, double x1, double y1) {
    return std::hypot(x1 - x0, y1 - y0) / 2 * (1 + 1e-9) +
           1e-9 * (std::fabs(x0) + std::fabs(y0) + std::fabs(x1) + std::fabs(y1)) + 1e-9;
  }

  // Appends the shaded minutes of a point of the tile whose candidates
  // TileCandidates gave.
  void RunInTile(CSamplePoint& sp, const std::vector<TileCand>& cands, double hd) {
    m_lit = m_st.start;
    m_ivCount = -1;
    m_walls.clear();
    int lit = m_st.startLit;
    const double px = sp.m_pt.x, py = sp.m_pt.y, z = sp.m_pt.z;
    const Grid& g = m_grid;
    const double riseMax = std::max(g.topMax - z, 0.0) + 2e-5;
    double cot = m_st.unimodal ? MaxLitCot() : m_st.maxCot;
    int seen = lit;
    for (const auto& tc : cands) {
      if (lit != seen && m_st.unimodal) cot = MaxLitCot(), seen = lit;
      if (tc.key - hd > (riseMax * cot + kReachMargin) * (1 + 1e-9) + 1e-9) break;
      double d2;
      if (!InReach(g.item[tc.at], px, py, z, cot * (1 + 1e-9), d2)) continue;
      m_tileParts = tc.parts;
      lit -= Consider(m_recs[g.items[tc.at]], sp, cot);
      m_tileParts = nullptr;
      if (lit == 0) break;
    }
    Emit(sp, lit);
  }

 private:
  // Writes the minutes of the steps no longer lit.
  void Emit(CSamplePoint& sp, int lit) {
    const int n = m_st.n;
    int shaded = n - lit;
    if (shaded == 0) return;
    CEngineIntArray& out = sp.m_shadedMinutes;
    INT_PTR at = out.GetSize();
    out.SetSize(at + shaded);
    int* to = out.GetData() + at;
    const int* minute = m_st.minute.data();
    // Runs of shaded steps, copied whole.
    for (int k = 0; k < n;) {
      int w = k >> 6;
      uint64_t dark = ~m_lit[w] & (~0ull << (k & 63));
      while (!dark && ++w < m_words) dark = ~m_lit[w];
      if (!dark) break;
      const int first = (w << 6) + __builtin_ctzll(dark);
      if (first >= n) break;
      uint64_t bright = m_lit[w] & (~0ull << (first & 63));
      while (!bright && ++w < m_words) bright = m_lit[w];
      const int end = bright ? std::min((w << 6) + __builtin_ctzll(bright), n) : n;
      to = std::copy(minute + first, minute + end, to);
      k = end;
    }
  }

  // Whether a grid item can shade the point at a lit step (not a building
  // below it, not well beyond reach); d2: its squared plan distance.
  static bool InReach(const Grid::Item& it, double px, double py, double z, double cotSlack,
                      double& d2) {
    if (z > it.above) return false;
    const double dx = it.cx - px, dy = it.cy - py;
    const double rise = std::max(it.top - z, 0.0) + it.slack;
    const double far = it.reach + rise * cotSlack;
    d2 = dx * dx + dy * dy;
    return !(d2 > far * far);
  }

  // One record at the point's lit steps; answers how many it shaded. cot is
  // at least the largest |cot| of the steps still lit.
  int Consider(const Rec& rec, const CSamplePoint& sp, double cot) {
    // The ring loop has already passed over buildings below the point and
    // records well beyond reach.
    const double px = sp.m_pt.x, py = sp.m_pt.y, z = sp.m_pt.z;
    Cand c;
    c.dx = rec.cx - px, c.dy = rec.cy - py;
    c.d2 = c.dx * c.dx + c.dy * c.dy;
    c.r = rec.r;
    c.rise = std::max(rec.top - z, 0.0) + rec.slack;
    c.d = std::sqrt(c.d2);
    if (!Reaches(c, cot)) return 0;
    if (m_st.unimodal && rec.building && rec.hx > 0) {
      if (!LitWithinBox(rec, px, py, c.rise, cot)) return 0;
    } else if (m_st.unimodal && rec.circle && !LitWithinWindow(c)) {
      return 0;
    }
    c.key = c.d - c.r;
    c.rec = &rec;
    c.wallFirst = -1, c.wallCount = 0;
    int shaded = 0;
    if (rec.building && rec.simple && m_st.monotone && m_b[rec.index].m_dBase <= z &&
        Sweep(c, sp, shaded))
      return shaded;
    StepRanges(c);
    if (c.rec->building && c.rec->circle && m_st.monotone && LitIn(m_ranges) >= 16)
      shaded += SureWalls(c, sp);
    for (const Range& rg : m_ranges) shaded += Decide(c, sp, rg);
    return shaded;
  }

  // Whether some lit step has its bearing towards the record's circle and a
  // shadow long enough to reach it. The steps towards the circle are a
  // wedge of bearings.
  bool LitWithinWindow(const Cand& c) const {
    if (!m_st.monotone) return true;
    const double need = CircleNeed(c);
    if (m_tileParts && !LitReaching(m_tileParts, need)) return false;
    Range parts[2];
    return !WindowSteps(c, parts) || LitReaching(parts, need);
  }

  // The |cot| a step needs for its shadow to reach the circle of c, a hair less.
  static double CircleNeed(const Cand& c) {
    return c.rise > 0 ? (c.d - c.r - kReachMargin) / c.rise * (1 - 1e-12)
                      : (c.d > c.r + kReachMargin ? INFINITY : 0.0);
  }

  // The steps whose bearing points into the circle of c, widened a hair:
  // false when the point lies within it.
  bool WindowSteps(const Cand& c, Range parts[2]) const {
    const double r = c.r * (1 + 1e-6) + 1e-5;
    if (!(c.d > r * (1 + 1e-6))) return false;
    const double inv = 1 / c.d, sa = r * inv, ca = std::sqrt(1 - sa * sa);
    const double ux = c.dx * inv, uy = c.dy * inv;
    // The tangents, turned by -a and +a from the centre (mirrored by sign).
    const double lx = ux * ca + uy * sa, ly = uy * ca - ux * sa;
    const double hx = ux * ca - uy * sa, hy = uy * ca + ux * sa;
    double lo = PseudoAngle(lx, m_st.sign * ly), hi = PseudoAngle(hx, m_st.sign * hy);
    if (m_st.sign < 0) std::swap(lo, hi);
    double width = hi - lo;
    if (width < 0) width += 4;
    WedgeParts(lo, width, parts);
    return true;
  }

  // The same with the building's box: its plan distance from the point
  // bounds every crossing's from below.
  bool LitWithinBox(const Rec& rec, double px, double py, double rise, double litCot) const {
    const double rx = px - rec.ox, ry = py - rec.oy;
    const double qa = rx * rec.ux + ry * rec.uy, qb = -rx * rec.uy + ry * rec.ux;
    const double ea = std::max(std::fabs(qa) - rec.hx, 0.0), eb = std::max(std::fabs(qb) - rec.hy, 0.0);
    const double dist = std::sqrt(ea * ea + eb * eb);
    if (!(dist > 1e-6 + 1e-9 * (std::fabs(px) + std::fabs(py)))) return true;
    if (dist > (rise * litCot + kReachMargin) * (1 + 1e-9)) return false;
    if (!m_st.monotone) return true;
    // The |cot| a step needs for its shadow to reach the box, a hair less.
    const double need = rise > 0 ? (dist / (1 + 1e-9) - kReachMargin) / rise * (1 - 1e-12)
                                 : (dist > kReachMargin * (1 + 1e-9) ? INFINITY : 0.0);
    if (m_tileParts && !LitReaching(m_tileParts, need)) return false;
    int c1, c2;
    SilhouetteCorners(qa < -rec.hx ? -1 : (qa > rec.hx ? 1 : 0), qb < -rec.hy ? -1 : (qb > rec.hy ? 1 : 0), c1, c2);
    return LitReachingCorners(rec.cornerX[c1] - px, rec.cornerY[c1] - py, rec.cornerX[c2] - px,
                              rec.cornerY[c2] - py, need, false);
  }

  // The same for a box (relative to the point, which lies outside it): the
  // largest |cot| of the lit steps whose bearing points into the box, or -1.
  bool LitReachingBox(double x0, double x1, double y0, double y1, double need) const {
    int c1, c2;
    SilhouetteCorners(x1 < 0 ? 1 : (x0 > 0 ? -1 : 0), y1 < 0 ? 1 : (y0 > 0 ? -1 : 0), c1, c2);
    return LitReachingCorners(c1 >= 2 ? x1 : x0, c1 & 1 ? y1 : y0, c2 >= 2 ? x1 : x0, c2 & 1 ? y1 : y0,
                              need, m_ivCount >= 0);
  }

  // A box of centre (cx, cy) relative to the point, axis (ux, uy) and half
  // sizes hx, hy; (qa, qb) is the point in the box's frame, outside it. The
  // box is seen between two corners, chosen by where the point lies.
  // The box seen between corners (x1, y1) and (x2, y2), relative to the
  // point; windowsOnly: the ring's windows alone decide.
  bool LitReachingCorners(double x1, double y1, double x2, double y2, double need,
                          bool windowsOnly) const {
    y1 *= m_st.sign, y2 *= m_st.sign;
    double lo = PseudoAngle(x1, y1), hi = PseudoAngle(x2, y2);
    if (x1 * y2 - y1 * x2 < 0) std::swap(lo, hi);
    double width = hi - lo;
    if (width < 0) width += 4;
    if (m_ivCount >= 0 && !MeetsRingWindows(lo, width)) return false;
    return windowsOnly || LitReachingWedge(lo, width, need);
  }

  // The ring's windows: the stretches of pseudo-angle from the first to the
  // last lit step with |cot| of need or more, in the prefix and in the
  // suffix of the steps. Answers false when there is none.
  bool RingWindows(double need) {
    int pre = 0, suf = 0;
    CotAbove(m_st, need * (1 - 1e-12), pre, suf);
    m_ivCount = 0;
    for (const Range& rg : {Range{0, pre}, Range{suf, m_st.n}}) {
      if (rg.lo >= rg.hi) continue;
      const int f = FirstLit(rg);
      if (f < 0) continue;
      m_ivLo[m_ivCount] = m_st.ua[f], m_ivHi[m_ivCount] = m_st.ua[LastLit(rg)];
      ++m_ivCount;
    }
    return m_ivCount > 0;
  }

  // Whether the wedge [lo, lo + width) (lo in [0, 4)) meets a ring window.
  bool MeetsRingWindows(double lo, double width) const {
    const double u0 = m_st.ua[0];
    if (lo < u0) lo += 4;
    const double from[2] = {lo, u0}, to[2] = {std::min(lo + width, u0 + 4), lo + width - 4};
    for (int i = 0; i < m_ivCount; ++i)
      for (int j = 0; j < 2; ++j)
        if (m_ivLo[i] < to[j] && m_ivHi[i] >= from[j]) return true;
    return false;
  }

  // Whether a lit step whose pseudo-angle lies in [lo, lo + width) has
  // |cot| of need or more. Over a range of steps |cot| is largest at an end.
  // Callers widen their wedges far beyond the rounding of pseudo-angles.
  bool LitReachingWedge(double lo, double width, double need) const {
    Range parts[2];
    WedgeParts(lo, width, parts);
    return LitReaching(parts, need);
  }

  // Whether a lit step of the two ranges has |cot| of need or more.
  bool LitReaching(const Range parts[2], double need) const {
    const double* acot = m_st.acot.data();
    for (int i = 0; i < 2; ++i) {
      const Range& rg = parts[i];
      if (rg.lo >= rg.hi || std::max(acot[rg.lo], acot[rg.hi - 1]) < need) continue;
      const int f = FirstLit(rg);
      if (f < 0) continue;
      if (acot[f] >= need || acot[LastLit(rg)] >= need) return true;
    }
    return false;
  }

  int FirstLit(const Range& rg) const {
    for (int w = rg.lo >> 6; w <= (rg.hi - 1) >> 6; ++w) {
      uint64_t bits = m_lit[w];
      if (w == rg.lo >> 6) bits &= ~0ull << (rg.lo & 63);
      if (w == (rg.hi - 1) >> 6 && (rg.hi & 63)) bits &= ~0ull >> (64 - (rg.hi & 63));
      if (bits) return (w << 6) + __builtin_ctzll(bits);
    }
    return -1;
  }
  int LastLit(const Range& rg) const {
    for (int w = (rg.hi - 1) >> 6; w >= rg.lo >> 6; --w) {
      uint64_t bits = m_lit[w];
      if (w == rg.lo >> 6) bits &= ~0ull << (rg.lo & 63);
      if (w == (rg.hi - 1) >> 6 && (rg.hi & 63)) bits &= ~0ull >> (64 - (rg.hi & 63));
      if (bits) return (w << 6) + 63 - __builtin_clzll(bits);
    }
    return -1;
  }

  // A wall seen from the point: corners relative to it, the wall's vector
  // and length, and the cross product of the two.
  struct Front {
    double ax, ay, bx, by, ex, ey, elen, cross;
    double mp, du;  // plan margin, and as a share of the wall
    // The same taken by the sign of cross, which makes C positive: then the
    // ray of (cs, sn) meets the wall's line ahead when D = cs sy - sn sx > 0,
    // at t = C / D, and at u = N / D along the wall, N = qx sn - qy cs.
    double sx, sy, qx, qy, C;
  };
  enum { kOut, kShade, kAbove, kUnsure };

  // A closed simple outline standing at or below the point, which lies
  // clearly off the lines of its walls. A step is shaded when the ray
  // crosses some wall clear of its ends at a height clear inside the wall's
  // band. From a point outside the outline the ray first meets a wall facing
  // the point, so a step is lit when every such wall is missed clear of its
  // ends or crossed clear above the top (then the place over the top is
  // outside the outline too). Any other step goes to the record's own test,
  // and so does every step not so shaded from a point inside. Answers false,
  // deciding nothing, when the record is not such a case.
  bool Sweep(Cand& c, const CSamplePoint& sp, int& shaded) {
    const double px = sp.m_pt.x, py = sp.m_pt.y, z = sp.m_pt.z;
    const Rec& rec = *c.rec;
    const double top = rec.top, rise = top - z;
    const double m = 1e-5 + 1e-9 * (std::fabs(top) + std::fabs(z));
    const double mp0 = 1e-5 + 1e-9 * (std::fabs(px) + std::fabs(py));
    if (!(rise > 2 * m)) return false;
    m_front.clear();
    // The outline lies within the circle: beyond it the point is outside.
    const bool near = !(c.d > c.r * (1 + 1e-9) + 1e-9);
    bool inside = false;
    int facing = 0;
    // Crossings that matter lie within reach of the point: the corners lie
    // within the circle.
    const double mp = mp0 + 1e-9 * (2 * (std::fabs(c.dx) + std::fabs(c.dy)) + 4 * c.r);
    for (int e = rec.edgeFirst; e < rec.edgeFirst + rec.edgeCount; ++e) {
      const Edge& w = m_edges[e];
      Front f;
      f.ax = w.ax - px, f.ay = w.ay - py, f.ex = w.ex, f.ey = w.ey, f.elen = w.elen;
      f.cross = f.ax * f.ey - f.ay * f.ex;
      f.mp = mp;
      if (!(std::fabs(f.cross) > f.mp * f.elen)) return false;
      const bool faces = rec.turn * f.cross < 0;
      if (near && (f.ay > 0) != (f.ay + f.ey > 0) && 0 < f.ax + (0 - f.ay) * f.ex / f.ey) inside = !inside;
      if (!faces && !near) continue;
      f.bx = f.ax + f.ex, f.by = f.ay + f.ey;
      if (!faces && !near) continue;
      f.du = f.mp / f.elen;
      const double sg = f.cross > 0 ? 1.0 : -1.0;
      f.sx = f.ex * sg, f.sy = f.ey * sg, f.qx = f.ax * sg, f.qy = f.ay * sg, f.C = f.cross * sg;
      m_front.push_back(f);
      if (faces) std::swap(m_front[facing++], m_front.back());
    }
    if (!inside) m_front.resize(facing);
    if (inside || m_anyUnsure) std::fill(m_unsure.begin(), m_unsure.end(), inside ? ~0ull : 0ull);
    m_anyUnsure = inside;
    for (const Front& f : m_front) {
      // The steps towards the wall lengthened by twice the end margin at
      // each end: any other step misses the wall clear of its ends. Those
      // towards the wall shortened so cross it clear of its ends.
      const bool aFirst = f.cross * m_st.sign > 0;
      const double g = 2 * f.du, s0 = aFirst ? -g : 1 + g, s1 = aFirst ? 1 + g : -g;
      Range parts[2], inner[2] = {{0, 0}, {0, 0}};
      WedgeSteps(f.ax + s0 * f.ex, f.ay + s0 * f.ey, f.ax + s1 * f.ex, f.ay + s1 * f.ey, parts);
      if ((parts[0].lo >= parts[0].hi || FirstLit(parts[0]) < 0) &&
          (parts[1].lo >= parts[1].hi || FirstLit(parts[1]) < 0))
        continue;  // no lit step towards the wall
      if (4 * f.du < 1) {
        const double i0 = aFirst ? g : 1 - g, i1 = aFirst ? 1 - g : g;
        WedgeSteps(f.ax + i0 * f.ex, f.ay + i0 * f.ey, f.ax + i1 * f.ex, f.ay + i1 * f.ey, inner);
      }
      for (int part = 0; part < 2; ++part) {
        const Range rg = parts[part];
        if (rg.lo >= rg.hi) continue;
        const double tmin = std::fabs(f.cross) / f.elen;
        const double tmax = std::sqrt(std::max(f.ax * f.ax + f.ay * f.ay, f.bx * f.bx + f.by * f.by));
        const double cotLo = tmax / (rise - m) * (1 + 1e-9), cotHi = tmin / m * (1 - 1e-9);
        // Below this cot every crossing of the wall's line, at tmin or more,
        // passes clearly over the top.
        const double cotAbove = (tmin - f.mp) / (rise + m) * (1 - 1e-9);
        // A clear crossing X lies inside the circle, which holds the corners:
        // r^2 - |CX|^2 >= |XA| |XB| >= mp elen, well above what rounding can
        // take from the ray's circle test.
        const bool circleSure =
            f.mp * f.elen > 1e-14 * (c.d2 + c.r * c.r) +
                                4e-12 * c.r * (c.r + std::fabs(rec.cx) + std::fabs(rec.cy)) + 1e-9;
        // Word by word where the cot splits: steps at or below cotAbove are
        // passed over, clear ones above cotLo (and below cotHi) shaded.
        const bool masks = m_st.cotSplits && cotHi > m_st.maxCot;
        int abPre = 0, abSuf = 0, loPre = 0, loSuf = 0;
        if (masks) CotAbove(m_st, cotAbove, abPre, abSuf), CotAbove(m_st, cotLo, loPre, loSuf);
        for (int w = rg.lo >> 6; w <= (rg.hi - 1) >> 6; ++w) {
          uint64_t bits = m_lit[w] & WordRange(w, rg.lo, rg.hi);
          if (masks && bits) {
            bits &= WordRange(w, 0, abPre) | WordRange(w, abSuf, m_st.n);
            if (circleSure) {
              const uint64_t bulk = bits & (WordRange(w, inner[0].lo, inner[0].hi) | WordRange(w, inner[1].lo, inner[1].hi)) &
                                    (WordRange(w, 0, loPre) | WordRange(w, loSuf, m_st.n));
              m_lit[w] &= ~bulk;
              shaded += Ones(bulk);
              bits &= ~bulk;
            }
          }
          while (bits) {
            const int k = (w << 6) + __builtin_ctzll(bits);
            bits &= bits - 1;
            const double cot = m_st.cot[k];
            if (cot > 1e-9 && cot < cotAbove) continue;
            const bool clear = (k >= inner[0].lo && k < inner[0].hi) || (k >= inner[1].lo && k < inner[1].hi);
            int v = !clear ? Classify(f, k, rise, m)
                           : (cot > cotLo && cot < cotHi ? kShade : ClassifyClear(f, k, rise, m));
            if (v == kShade && !(clear && circleSure) && !MeetsCircle(c, m_st.c[k], m_st.s[k]))
              v = kUnsure;
            if (v == kShade)
              m_lit[w] &= ~(1ull << (k & 63)), ++shaded;
            else if (v == kUnsure)
              m_unsure[w] |= 1ull << (k & 63), m_anyUnsure = true;
          }
        }
      }
    }
    for (int w = 0; w < m_words && m_anyUnsure; ++w) {
      uint64_t bits = m_unsure[w] & m_lit[w];
      while (bits) {
        const int k = (w << 6) + __builtin_ctzll(bits);
        bits &= bits - 1;
        if (DecideStep(c, sp, k)) m_lit[w] &= ~(1ull << (k & 63)), ++shaded;
      }
    }
    return true;
  }

  // The steps whose bearing lies in the wedge from direction l anticlockwise
  // (mirrored by sign) to direction h, less than a half turn: one range, or
  // two where the wedge wraps past the first step.
  void WedgeSteps(double lx, double ly, double hx, double hy, Range parts[2]) const {
    const double lo = PseudoAngle(lx, m_st.sign * ly), hi = PseudoAngle(hx, m_st.sign * hy);
    WedgeParts(lo, hi - lo < 0 ? hi - lo + 4 : hi - lo, parts);
  }

  // The steps whose pseudo-angle lies in [lo, lo + width) (lo in [0, 4)).
  void WedgeParts(double lo, double width, Range parts[2]) const {
    const double u0 = m_st.ua[0];
    if (lo < u0) lo += 4;
    parts[0] = {FirstStepAtOrAbove(m_st, lo), m_st.n};
    parts[1] = {0, 0};
    if (lo + width <= u0 + 4)
      parts[0].hi = std::max(parts[0].lo, FirstStepAtOrAbove(m_st, lo + width));
    else
      parts[1].hi = FirstStepAtOrAbove(m_st, lo + width - 4);
  }

  // Step k against one wall: the crossing as CBuildingRecord::TestRay
  // computes it (t = cross / den along the ray, u = num / den along the
  // wall), judged with margins and compared by products so that no division
  // is needed. The wall's cross product is taken positive by its sign.
  int Classify(const Front& f, int k, double rise, double m) const {
    const double cs = m_st.c[k], sn = m_st.s[k], C = f.C;
    const double D = cs * f.sy - sn * f.sx;
    // D < 0: the line is crossed behind the point, at t <= -C / elen < -mp.
    if (!(D > 1e-9 * f.elen)) return D < -1e-9 * f.elen ? kOut : kUnsure;
    const double N = f.qx * sn - f.qy * cs;
    if (N < -f.du * D || N > (1 + f.du) * D) return kOut;
    // Here t = C / D >= C / elen > mp.
    const double icot = m_st.icot[k];
    if (N < f.du * D || N > (1 - f.du) * D || icot == 0) return kUnsure;
    return ByHeight(C, D, icot, m_st.cot[k], f.mp, rise, m);
  }

  // The same for a step known to cross the wall clear of its ends (D > 0).
  int ClassifyClear(const Front& f, int k, double rise, double m) const {
    const double icot = m_st.icot[k];
    if (icot == 0) return kUnsure;
    const double D = m_st.c[k] * f.sy - m_st.s[k] * f.sx;
    return ByHeight(f.C, D, icot, m_st.cot[k], f.mp, rise, m);
  }

  // The crossing at t = C / D judged by the height risen there.
  static int ByHeight(double C, double D, double icot, double cot, double mp, double rise, double m) {
    const double H = C * icot;  // the height risen at the crossing, times D
    if (H > m * D && H < (rise - m) * D) return kShade;
    if (H > (rise + m) * D && C > (rise * cot + mp) * D) return kAbove;
    return kUnsure;
  }

  static bool Reaches(const Cand& c, double cot) {
    return !(c.d > c.r + c.rise * std::fabs(cot) + kReachMargin);
  }
  static bool MeetsCircle(const Cand& c, double cs, double sn) {
    if (c.d2 <= c.r * c.r) return true;
    double t = c.dx * cs + c.dy * sn;
    if (t < 0) return false;
    return c.d2 - t * t <= c.r * c.r + kInters;
  }

  // Steps where the record may shade: within reach, and (circle records)
  // with the bearing towards the circle.
  void StepRanges(const Cand& c) {
    const int n = m_st.n;
    m_ranges.clear();
    m_reach.clear();
    if (m_st.unimodal) {
      const double* a = m_st.acot.data();
      const int t = m_st.turn;
      // Reach falls along [0, turn] and rises along [turn, n).
      int lo = 0, hi = t + 1;
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (Reaches(c, a[mid])) lo = mid + 1; else hi = mid;
      }
      int pre = lo;
      lo = t, hi = n;
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (Reaches(c, a[mid])) hi = mid; else lo = mid + 1;
      }
      int suf = std::max(lo, pre);
      if (pre > 0) m_reach.push_back({0, pre});
      if (suf < n) {
        if (!m_reach.empty() && m_reach.back().hi == suf) m_reach.back().hi = n;
        else m_reach.push_back({suf, n});
      }
    } else {
      m_reach.push_back({0, n});
    }
    // Skip the bearing lookups when no step in reach is still lit, or when
    // the few there are can be asked directly.
    int span = 0;
    bool anyLit = false;
    for (const Range& x : m_reach) span += x.hi - x.lo, anyLit = anyLit || AnyLit(x);
    if (!anyLit) return;
    if (span <= 8 || !c.rec->circle || !m_st.monotone ||
        c.d2 <= c.r * c.r * (1 + 1e-9) + kInters) {
      m_ranges = m_reach;
      return;
    }
    double q = std::sqrt((c.r * c.r + kInters) / c.d2);
    double half = (q >= 0.9999 ? M_PI / 2 : std::asin(q)) + kAngleMargin;
    double centre = std::atan2(c.dy, c.dx) * m_st.sign;
    m_bearing.clear();
    BearingRanges(m_st, centre - half, centre + half, m_bearing);
    for (const Range& x : m_reach)
      for (const Range& y : m_bearing) {
        int lo = std::max(x.lo, y.lo), hi = std::min(x.hi, y.hi);
        if (lo < hi) m_ranges.push_back({lo, hi});
      }
  }

  // The largest |cot| of the steps still lit: at the first or the last of
  // them, as |cot| falls and then rises.
  double MaxLitCot() const {
    int first = -1, last = -1;
    for (int w = 0; w < m_words && first < 0; ++w)
      if (m_lit[w]) first = (w << 6) + __builtin_ctzll(m_lit[w]);
    for (int w = m_words - 1; w >= 0 && last < 0; --w)
      if (m_lit[w]) last = (w << 6) + 63 - __builtin_clzll(m_lit[w]);
    if (first < 0) return 0.0;
    return std::max(m_st.acot[first], m_st.acot[last]);
  }

  int LitIn(const std::vector<Range>& ranges) const {
    int count = 0;
    for (const Range& rg : ranges)
      for (int w = rg.lo >> 6; w <= (rg.hi - 1) >> 6; ++w) {
        uint64_t bits = m_lit[w];
        if (w == rg.lo >> 6) bits &= ~0ull << (rg.lo & 63);
        if (w == (rg.hi - 1) >> 6 && (rg.hi & 63)) bits &= ~0ull >> (64 - (rg.hi & 63));
        count += __builtin_popcountll(bits);
      }
    return count;
  }

  // Steps that a wall surely shades: the ray's bearing lies well inside the
  // wall's span seen from the point (the crossing is clear of the wall's
  // ends) and, for every crossing distance the wall allows, the ray's height
  // there lies well inside the band between the wall's foot and top. Such a
  // step is shaded by the record's own test too (the circle check is still
  // made exactly); answers how many lit steps it shaded.
  int SureWalls(Cand& c, const CSamplePoint& sp) {
    const double px = sp.m_pt.x, py = sp.m_pt.y, z = sp.m_pt.z;
    const CBuildingRecord& b = m_b[c.rec->index];
    ListWalls(c, px, py);
    const double top = c.rec->top, lower = std::max(z, b.m_dBase);
    const double m = 1e-5 + 1e-9 * (std::fabs(top) + std::fabs(z));
    const double slack = 1e-9 * (std::fabs(px) + std::fabs(py));
    if (top - z - m <= 0) return 0;
    int count = 0;
    for (int w = c.wallFirst; w < c.wallFirst + c.wallCount; ++w) {
      const Edge& e = m_edges[m_walls[w]];
      const double ax = e.a->x - px, ay = e.a->y - py, bx = e.b->x - px, by = e.b->y - py;
      // Only walls the point sees from outside: the ray enters there first.
      if (c.rec->turn * (ax * by - ay * bx) > 0) continue;
      const double ta = std::sqrt(ax * ax + ay * ay), tb = std::sqrt(bx * bx + by * by);
      if (!(e.elen > 0)) continue;
      const double perp = std::fabs(ax * by - ay * bx) / e.elen;
      double tmax = std::max(ta, tb);
      if (!(perp > 1e-5 + 1e-6 * tmax)) continue;
      const double ex = e.b->x - e.a->x, ey = e.b->y - e.a->y;
      const double f = -(ax * ex + ay * ey) / (e.elen * e.elen);  // foot along the wall
      double tmin = f > 0 && f < 1 ? perp : std::min(ta, tb);
      tmin = tmin * (1 - 1e-9) - slack;
      tmax = tmax * (1 + 1e-9) + slack;
      if (!(tmin > 0)) continue;
      const double cotHi = tmin / (lower - z + m), cotLo = tmax / (top - z - m);
      if (!(cotLo < cotHi)) continue;
      const double qa = std::atan2(ay, ax), span = std::remainder(std::atan2(by, bx) - qa, 2 * M_PI);
      const double mu = 1e-5 / tmin + 1e-9;
      const double half = std::fabs(span) / 2 - mu;
      if (!(half > 0)) continue;
      const double centre = (qa + span / 2) * m_st.sign;
      m_bearing.clear();
      BearingRanges(m_st, centre - half, centre + half, m_bearing);
      for (const Range& rg : m_bearing)
        for (int k = rg.lo; k < rg.hi; ++k) {
          const double cot = m_st.cot[k];
          if (!(cot >= cotLo && cot <= cotHi)) continue;
          uint64_t& word = m_lit[k >> 6];
          const uint64_t bit = 1ull << (k & 63);
          if (!(word & bit) || !MeetsCircle(c, m_st.c[k], m_st.s[k])) continue;
          word &= ~bit;
          ++count;
        }
    }
    return count;
  }

  void ListWalls(Cand& c, double px, double py) {
    if (c.wallFirst >= 0) return;
    const Rec& rec = *c.rec;
    c.wallFirst = (int)m_walls.size();
    for (int e = rec.edgeFirst; e < rec.edgeFirst + rec.edgeCount; ++e)
      if (!OnSegmentFast(px, py, *m_edges[e].a, *m_edges[e].b)) m_walls.push_back(e);
    c.wallCount = (int)m_walls.size() - c.wallFirst;
  }

  bool AnyLit(const Range& rg) const {
    for (int w = rg.lo >> 6; w <= (rg.hi - 1) >> 6; ++w) {
      uint64_t bits = m_lit[w];
      if (w == rg.lo >> 6) bits &= ~0ull << (rg.lo & 63);
      if (w == (rg.hi - 1) >> 6 && (rg.hi & 63)) bits &= ~0ull >> (64 - (rg.hi & 63));
      if (bits) return true;
    }
    return false;
  }

  // The record's own test at the lit steps of a range; answers how many it shaded.
  int Decide(Cand& c, const CSamplePoint& sp, const Range& rg) {
    int count = 0;
    for (int w = rg.lo >> 6; w <= (rg.hi - 1) >> 6; ++w) {
      uint64_t bits = m_lit[w];
      if (w == rg.lo >> 6) bits &= ~0ull << (rg.lo & 63);
      if (w == (rg.hi - 1) >> 6 && (rg.hi & 63)) bits &= ~0ull >> (64 - (rg.hi & 63));
      while (bits) {
        int k = (w << 6) + __builtin_ctzll(bits);
        bits &= bits - 1;
        if (DecideStep(c, sp, k)) m_lit[w] &= ~(1ull << (k & 63)), ++count;
      }
    }
    return count;
  }

  // The record's own test at step k.
  bool DecideStep(Cand& c, const CSamplePoint& sp, int k) {
    const double px = sp.m_pt.x, py = sp.m_pt.y, z = sp.m_pt.z;
    const double cot = m_st.cot[k];
    if (!Reaches(c, cot)) return false;
    const double cs = m_st.c[k], sn = m_st.s[k];
    if (c.rec->building) {
      const CBuildingRecord& b = m_b[c.rec->index];
      if (c.rec->circle && !MeetsCircle(c, cs, sn)) return false;
      return WallTest(c, b, px, py, z, cs, sn, m_st.bearing[k], cot);
    }
    const CRoofRecord& r = m_r[c.rec->index];
    if (r.m_bLine) return r.TestLine(px, py, z, cs, sn, cot, -1.0);
    if (!MeetsCircle(c, cs, sn)) return false;
    return IsPointInSlopedShadow(sp.m_pt, m_st.az[k], cot, z, r.m_points);
  }

  // CBuildingRecord::TestRay with an unbounded ray, step for step the same
  // answers: the walls the point lies on are found once per point, the
  // lengths of the walls once per run, and plan distances are taken squared
  // unless they fall near a tolerance, where the record's own sums decide.
  bool WallTest(Cand& c, const CBuildingRecord& b, double px, double py, double z, double cs,
                double sn, double bearing, double cot) {
    const Rec& rec = *c.rec;
    ListWalls(c, px, py);
    const bool two = !rec.circle;
    const double top = rec.top, lower = std::max(z, b.m_dBase);
    if (two && c.wallCount == 0) return false;
    bool crossedOutside = false;
    for (int w = c.wallFirst; w < c.wallFirst + c.wallCount; ++w) {
      const Edge& e = m_edges[m_walls[w]];
      double xx = 0, xy = 0;
      if (!CrossRayLen(px, py, cs, sn, -1.0, *e.a, *e.b, e.elen, xx, xy)) {
        if (two) return false;
        continue;
      }
      if (NearFast(xx, xy, *e.a) || NearFast(xx, xy, *e.b)) {
        if (two) return false;
        continue;
      }
      double dx = px - xx, dy = py - xy;
      double h = z + std::sqrt(dx * dx + dy * dy) / cot;
      double eps = 1e-9 * (1 + std::fabs(h));
      if (!(std::fabs(h - (lower + kOnEdge)) > eps && std::fabs(h - (top - kOnEdge)) > eps))
        h = z + PlanDist(px, py, xx, xy) / cot;
      if (two) return h - lower > kOnEdge && top - h > kOnEdge;
      if (lower + kOnEdge < h && h < top - kOnEdge) return true;
      crossedOutside = true;
    }
    if (!crossedOutside) return false;
    return RoofShadow(b, px, py, z, cs, sn, bearing, cot, top);
  }

  // IsPointInRoofShadow of the record's top: the point is in the shadow when
  // the ray, at the top's height, is over the outline. Decided here by
  // crossing parity unless that place lies near the outline.
  static bool RoofShadow(const CBuildingRecord& b, double px, double py, double z, double cs,
                         double sn, double bearing, double cot, double top) {
    const AcGePoint3dArray& o = b.m_outline;
    const int n = o.length();
    if (n < 3) return false;
    double shift = (top - z) * cot;
    double qx = px + shift * cs, qy = py + shift * sn;
    double margin = 1e-5 + 1e-9 * (std::fabs(qx) + std::fabs(qy) + std::fabs(shift));
    bool inside = false;
    for (int i = 0; i < n; ++i) {
      const AcGePoint3d& a = o[i];
      const AcGePoint3d& e = o[(i + 1) % n];
      double ex = e.x - a.x, ey = e.y - a.y;
      double len2 = ex * ex + ey * ey;
      double t = len2 > 0 ? ((qx - a.x) * ex + (qy - a.y) * ey) / len2 : 0.0;
      t = t < 0 ? 0 : (t > 1 ? 1 : t);
      double dx = qx - (a.x + t * ex), dy = qy - (a.y + t * ey);
      if (!(dx * dx + dy * dy > margin * margin))
        return IsPointInRoofShadow(AcGePoint3d(px, py, 0), NormalizeAngle(bearing - M_PI), cot, z,
                                   o, top);
      if ((a.y > qy) != (e.y > qy)) {
        double x = a.x + (qy - a.y) * (e.x - a.x) / (e.y - a.y);
        if (qx < x) inside = !inside;
      }
    }
    return inside;
  }

  const CBuildingRecordArray& m_b;
  const CRoofRecordArray& m_r;
  const Steps& m_st;
  const std::vector<Rec>& m_recs;
  const std::vector<Edge>& m_edges;
  std::vector<int> m_walls;  // per point: walls of the candidates, by candidate
  const int m_words;
  std::vector<uint64_t> m_lit;  // bit k: step k still lit
  const Grid& m_grid;
  std::vector<Front> m_front;
  std::vector<uint64_t> m_unsure;  // steps left to the record's own test
  std::vector<std::pair<double, int>> m_near;  // records about the point, by distance
  int m_ivCount = -1;              // the ring's windows (-1: none kept)
  double m_ivLo[2] = {0, 0}, m_ivHi[2] = {0, 0};
  bool m_anyUnsure = true;        // m_unsure may hold a set bit
  const Range* m_tileParts = nullptr;  // the record's steps from the tile, if run by tiles
  std::vector<Range> m_reach, m_bearing, m_ranges;
};
}  // namespace

namespace {
// Points are run by tiles of the plan: the points of a tile share one list
// of the records that can shade any of them. A tile of the grid's cell size
// holding many points is split in four, and so on, down to a 64th of it;
// the points of a smallest tile are then taken a few at a time, so that the
// threads share them.
const int kTileLeast = 4;   // fewer points are run one by one
const int kTileMost = 64;   // more are split, while the tile is large enough
const int kTileDepth = 6;
// A tile whose points have more records than this each within the reach of
// the day's longest shadow costs more to list than it saves.
const int kTileRecordsPerPoint = 64;

struct PointTile {
  int first, last;  // [first, last) of the order
};

void SplitTile(const CSamplePointArray& points, std::vector<int>& order, int first, int last,
               double x0, double y0, double size, int depth, std::vector<PointTile>& tiles) {
  if (last - first <= kTileMost || depth == kTileDepth) {
    for (int at = first; at < last; at += kTileMost) tiles.push_back({at, std::min(last, at + kTileMost)});
    return;
  }
  const double mx = x0 + size / 2, my = y0 + size / 2;
  int* o = order.data();
  int* xs = std::partition(o + first, o + last, [&](int p) { return points[p].m_pt.x < mx; });
  int* w[2] = {o + first, xs}, *e[2] = {xs, o + last};
  for (int i = 0; i < 2; ++i) {
    int* ys = std::partition(w[i], e[i], [&](int p) { return points[p].m_pt.y < my; });
    const double tx = i ? mx : x0;
    SplitTile(points, order, (int)(w[i] - o), (int)(ys - o), tx, y0, size / 2, depth + 1, tiles);
    SplitTile(points, order, (int)(ys - o), (int)(e[i] - o), tx, my, size / 2, depth + 1, tiles);
  }
}

// The points in tiles; points whose place is not a finite number of tiles
// from the origin go one to a tile.
void TilePoints(const CSamplePointArray& points, double x0, double y0, double size,
                std::vector<int>& order, std::vector<PointTile>& tiles) {
  const INT_PTR np = points.GetSize();
  std::vector<std::pair<std::pair<double, double>, int>> keyed;
  keyed.reserve(np);
  order.clear(), tiles.clear();
  order.reserve(np);
  std::vector<int> loose;
  for (INT_PTR p = 0; p < np; ++p) {
    const AcGePoint3d& q = points[p].m_pt;
    const double fx = std::floor((q.x - x0) / size), fy = std::floor((q.y - y0) / size);
    if (std::fabs(fx) < 1e9 && std::fabs(fy) < 1e9 && std::isfinite(q.z))
      keyed.push_back({{fx, fy}, (int)p});
    else
      loose.push_back((int)p);
  }
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < keyed.size();) {
    size_t j = i;
    while (j < keyed.size() && keyed[j].first == keyed[i].first) ++j;
    const int first = (int)order.size();
    for (size_t k = i; k < j; ++k) order.push_back(keyed[k].second);
    SplitTile(points, order, first, (int)order.size(), x0 + keyed[i].first.first * size,
              y0 + keyed[i].first.second * size, size, 0, tiles);
    i = j;
  }
  for (int p : loose) {
    order.push_back(p);
    tiles.push_back({(int)order.size() - 1, (int)order.size()});
  }
}
}  // namespace

void TestFacadePointsPerStep(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                             const CSolarStepArray& steps, double minIncidenceDeg,
                             double facadeAngle, CSamplePointArray& points) {
  TestFacadePointsPerStepThreads(buildings, roofs, steps, minIncidenceDeg, facadeAngle, points, 0);
}

void TestFacadePointsPerStepThreads(const CBuildingRecordArray& buildings,
                                    const CRoofRecordArray& roofs, const CSolarStepArray& steps,
                                    double minIncidenceDeg, double facadeAngle,
                                    CSamplePointArray& points, int threads) {
  const int nb = (int)buildings.GetSize(), nr = (int)roofs.GetSize();
  if ((nb == 0 && nr == 0) || steps.GetSize() == 0) return;
  Steps st;
  PrepareSteps(steps, minIncidenceDeg, facadeAngle, st);
  std::vector<Rec> recs;
  std::vector<Edge> edges;
  recs.reserve(nb + nr);
  for (int i = 0; i < nb; ++i) {
    const CBuildingRecord& b = buildings[i];
    const AcGePoint3dArray& o = b.m_outline;
    const int n = o.length();
    int first = (int)edges.size();
    for (int k = 1; k < n; ++k)
      edges.push_back({&o[k - 1], &o[k], std::hypot(o[k].x - o[k - 1].x, o[k].y - o[k - 1].y), o[k - 1].x,
                       o[k - 1].y, o[k].x - o[k - 1].x, o[k].y - o[k - 1].y});
    double area = 0;
    for (int k = 1; k < n; ++k) area += o[k - 1].x * o[k].y - o[k].x * o[k - 1].y;
    recs.push_back({b.m_circle.center().x, b.m_circle.center().y, b.m_circle.radius(),
                    b.m_dBase + b.m_dHeight, 0.0, i, true, n > 2, n >= 2, first,
                    (int)edges.size() - first, area,
                    n > 2 && area != 0 && SimpleOutline(o) && WithinCircle(o, b.m_circle)});
    OutlineBox(o, recs.back());
  }
  for (int i = 0; i < nr; ++i) {
    const CRoofRecord& r = roofs[i];
    double top = r.m_bLine ? r.m_dRoofLevel : -1e300;
    for (int k = 0; k < r.m_points.length(); ++k) top = std::max(top, r.m_points[k].z);
    recs.push_back({r.m_circle.center().x, r.m_circle.center().y, r.m_circle.radius(), top,
                    r.m_bLine ? 0.0 : 2e-5, i, false, !r.m_bLine, true, 0, 0, 0.0, false});
  }
  for (Rec& rec : recs)
    if (rec.ar < 0 && rec.circle) rec.ax = rec.cx, rec.ay = rec.cy, rec.ar = rec.r;
  Grid grid;
  BuildGrid(recs, grid);
  std::vector<int> order;
  std::vector<PointTile> tiles;
  TilePoints(points, grid.x0, grid.y0, grid.size, order, tiles);
  RunPointsInParallel((INT_PTR)tiles.size(), threads, [&](INT_PTR first, INT_PTR last) {
    PointRun run(buildings, roofs, st, recs, edges, grid);
    std::vector<TileCand> cands;
    for (INT_PTR t = first; t < last; ++t) {
      const PointTile& tile = tiles[t];
      const int count = tile.last - tile.first;
      bool together = false;
      double hd = 0;
      if (count >= kTileLeast) {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300, zmin = 1e300;
        for (int k = tile.first; k < tile.last; ++k) {
          const AcGePoint3d& q = points[order[k]].m_pt;
          x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
          zmin = std::min(zmin, q.z);
        }
        together = run.TileCandidates(x0, y0, x1, y1, zmin, kTileRecordsPerPoint * count, cands);
        hd = PointRun::TileSlack(x0, y0, x1, y1);
      }
      for (int k = tile.first; k < tile.last; ++k) {
        if (together)
          run.RunInTile(points[order[k]], cands, hd);
        else
          run.Run(points[order[k]]);
      }
    }
  }, 1);
}

void FindShadedSteps(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                     const CSolarStepArray& steps, const std::vector<AcGePoint3d>& points,
                     std::vector<std::vector<int>>& shaded, int threads) {
  // The run writes each step's minute: give it the step's index instead.
  CSolarStepArray indexed;
  indexed.SetSize(steps.GetSize());
  for (INT_PTR k = 0; k < steps.GetSize(); ++k) {
    indexed[k] = steps[k];
    indexed[k].m_dMinute = (double)k;
  }
  CSamplePointArray pts;
  pts.SetSize((INT_PTR)points.size());
  for (size_t i = 0; i < points.size(); ++i) pts[(INT_PTR)i].m_pt = points[i];
  TestFacadePointsPerStepThreads(buildings, roofs, indexed, 0.0, 0.0, pts, threads);
  shaded.assign(points.size(), std::vector<int>());
  for (size_t i = 0; i < points.size(); ++i) {
    const CEngineIntArray& m = pts[(INT_PTR)i].m_shadedMinutes;
    shaded[i].assign(m.GetData(), m.GetData() + m.GetSize());
  }
}
