// FromCurves: the closed faces formed by a set of lines and arcs. The curves
// are brought into their common plane, split at every crossing and touching
// point, joined at shared vertices (within kJoinTolerance), stripped of
// dangling pieces, and the faces of the resulting planar graph are traced:
// at each vertex the outgoing edges are ordered by their tangent angle (then
// curvature), and a face walk turns to the next edge clockwise from the one it
// came in on, which keeps the face on its left. Counter-clockwise walks are
// bounded faces; the clockwise walk of each connected set is its outside.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "GeRegion.h"

namespace geregion {

namespace {
const double kPi = 3.14159265358979323846;
const double kTwoPi = 2 * kPi;
const double kTol = kJoinTolerance;

double cross(const AcGeVector2d& a, const AcGeVector2d& b) { return a.x * b.y - a.y * b.x; }

// A curve piece in plane coordinates: a segment a-b, or an arc about c of
// radius r from angle a0 sweeping sw > 0 counter-clockwise.
struct Piece {
  bool arc = false;
  AcGePoint2d a, b;
  AcGePoint2d c;
  double r = 0, a0 = 0, sw = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  std::vector<std::pair<double, AcGePoint2d>> cuts;  // parameter, point

  AcGePoint2d at(double t) const {
    if (!arc) return a + (b - a) * t;
    double ang = a0 + t;
    return {c.x + r * std::cos(ang), c.y + r * std::sin(ang)};
  }
  double endParam() const { return arc ? sw : 1.0; }
  // Parameter of the point nearest p, and that distance.
  double project(const AcGePoint2d& p, double& dist) const {
    if (!arc) {
      AcGeVector2d d = b - a;
      double l2 = d.lengthSqrd();
      double t = l2 > 0 ? std::min(1.0, std::max(0.0, (p - a).dotProduct(d) / l2)) : 0.0;
      dist = p.distanceTo(at(t));
      return t;
    }
    double ang = std::atan2(p.y - c.y, p.x - c.x) - a0;
    ang = std::fmod(ang, kTwoPi);
    if (ang < 0) ang += kTwoPi;
    if (ang > sw) {
      // Beyond the arc: the nearer end.
      double ds = p.distanceTo(at(0)), de = p.distanceTo(at(sw));
      dist = std::min(ds, de);
      return ds <= de ? 0.0 : sw;
    }
    dist = std::fabs(p.distanceTo(c) - r);
    return ang;
  }
  void bounds() {
    if (!arc) {
      minX = std::min(a.x, b.x);
      maxX = std::max(a.x, b.x);
      minY = std::min(a.y, b.y);
      maxY = std::max(a.y, b.y);
    } else {
      minX = c.x - r;
      maxX = c.x + r;
      minY = c.y - r;
      maxY = c.y + r;
    }
    minX -= kTol;
    minY -= kTol;
    maxX += kTol;
    maxY += kTol;
  }
  void cutAt(const AcGePoint2d& p) {
    double d;
    double t = project(p, d);
    if (d <= kTol * 4) cuts.emplace_back(t, p);
  }
};

// Points where the unbounded carriers of two pieces meet (line-line, line-circle, circle-circle).
void carrierCrossings(const Piece& p, const Piece& q, std::vector<AcGePoint2d>& out) {
  if (!p.arc && !q.arc) {
    AcGeVector2d d1 = p.b - p.a, d2 = q.b - q.a;
    double den = cross(d1, d2);
    if (std::fabs(den) <= 1e-14 * d1.length() * d2.length()) return;  // parallel: ends only
    double t = cross(q.a - p.a, d2) / den;
    out.push_back(p.a + d1 * t);
    return;
  }
  if (p.arc != q.arc) {
    const Piece& l = p.arc ? q : p;
    const Piece& k = p.arc ? p : q;
    AcGeVector2d d = l.b - l.a;
    double len = d.length();
    if (len == 0) return;
    d /= len;
    double tf = (k.c - l.a).dotProduct(d);
    AcGePoint2d foot = l.a + d * tf;
    double h = foot.distanceTo(k.c);
    if (h > k.r + kTol) return;
    if (std::fabs(h - k.r) <= kTol) {
      out.push_back(foot);
      return;
    }
    double s = std::sqrt(k.r * k.r - h * h);
    out.push_back(foot - d * s);
    out.push_back(foot + d * s);
    return;
  }
  AcGeVector2d cc = q.c - p.c;
  double d = cc.length();
  if (d <= kTol && std::fabs(p.r - q.r) <= kTol) return;  // same circle: ends only
  if (d == 0 || d > p.r + q.r + kTol || d < std::fabs(p.r - q.r) - kTol) return;
  AcGeVector2d u = cc / d, n(-u.y, u.x);
  double a = (d * d + p.r * p.r - q.r * q.r) / (2 * d);
  double h2 = p.r * p.r - a * a;
  if (h2 <= kTol * kTol) {
    out.push_back(p.c + u * a);
    return;
  }
  double h = std::sqrt(h2);
  out.push_back(p.c + u * a + n * h);
  out.push_back(p.c + u * a - n * h);
}

// Snaps points within kTol of each other to one vertex.
class VertexIndex {
 public:
  int find(const AcGePoint2d& p) {
    const double cell = kTol * 4;
    int64_t gx = Cell(p.x / cell), gy = Cell(p.y / cell);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto it = m_grid.find(key(gx + dx, gy + dy));
        if (it == m_grid.end()) continue;
        for (int id : it->second)
          if (pts[id].distanceTo(p) <= kTol) return id;
      }
    pts.push_back(p);
    m_grid[key(gx, gy)].push_back(static_cast<int>(pts.size()) - 1);
    return static_cast<int>(pts.size()) - 1;
  }
  std::vector<AcGePoint2d> pts;

 private:
  // The cell of a coordinate, held in double to a range where a neighbour's
  // index still fits (far points share the edge cells; the distance decides).
  static int64_t Cell(double v) {
    const double limit = 1e18;
    double c = std::floor(v);
    if (!(c >= -limit)) c = -limit;
    if (c > limit) c = limit;
    return static_cast<int64_t>(c);
  }
  static uint64_t key(int64_t x, int64_t y) {
    return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(y);
  }
  std::unordered_map<uint64_t, std::vector<int>> m_grid;
};

struct GEdge {
  int u, v;
  double bulge;  // from u to v
  bool alive = true;
};

struct Half {
  int from, to;
  int edge;
  double bulge;  // along this direction
  double angle, curv;
};

// Tangent direction angle and signed curvature of a half-edge at its start.
void tangentAt(const AcGePoint2d& s, const AcGePoint2d& e, double bulge, double& angle, double& curv) {
  Edge ed{s, e, bulge};
  AcGeVector2d t;
  curv = 0;
  if (!ed.isArc()) {
    t = e - s;
  } else {
    AcGeVector2d rad = s - ed.center();
    t = bulge > 0 ? AcGeVector2d(-rad.y, rad.x) : AcGeVector2d(rad.y, -rad.x);
    double r = ed.radius();
    curv = r > 0 ? (bulge > 0 ? 1 / r : -1 / r) : 0;
  }
  angle = std::atan2(t.y, t.x);
  if (angle < 0) angle += kTwoPi;
  if (angle >= kTwoPi - 1e-12) angle = 0;
}

}  // namespace

// ---------------------------------------------------------------- Curve makers
Curve Curve::line(const AcGePoint3d& a, const AcGePoint3d& b) {
  Curve c;
  c.kind = kLine;
  c.start = a;
  c.end = b;
  return c;
}
Curve Curve::arc(const AcGePoint3d& ctr, double r, double s, double e, const AcGeVector3d& n) {
  Curve c;
  c.kind = kArc;
  c.center = ctr;
  c.radius = r;
  c.startAngle = s;
  c.endAngle = e;
  c.normal = n;
  return c;
}
Curve Curve::circle(const AcGePoint3d& ctr, double r, const AcGeVector3d& n) {
  Curve c;
  c.kind = kCircle;
  c.center = ctr;
  c.radius = r;
  c.normal = n;
  return c;
}
Curve Curve::segment(const AcGePoint2d& a, const AcGePoint2d& b, double bulge, double elevation,
                     const AcGeVector3d& n) {
  AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(n);
  if (bulge == 0) return line(ocs * AcGePoint3d(a.x, a.y, elevation), ocs * AcGePoint3d(b.x, b.y, elevation));
  Edge e{a, b, bulge};
  AcGePoint2d c = e.center();
  double r = e.radius();
  double sa = std::atan2(a.y - c.y, a.x - c.x), ea = std::atan2(b.y - c.y, b.x - c.x);
  AcGePoint3d cw = ocs * AcGePoint3d(c.x, c.y, elevation);
  // Arcs run counter-clockwise: a clockwise segment is the arc from b to a.
  return bulge > 0 ? arc(cw, r, sa, ea, n) : arc(cw, r, ea, sa, n);
}

// ---------------------------------------------------------------- FromCurves
Status FromCurves(const std::vector<Curve>& curves, std::vector<Region>& out) {
  out.clear();
  if (curves.empty()) return Status::kInvalidInput;

  // 1. The common plane.
  std::vector<AcGePoint3d> samples;
  AcGeVector3d normal;
  bool haveNormal = false;
  for (const Curve& c : curves) {
    if (c.kind == Curve::kLine) {
      samples.push_back(c.start);
      samples.push_back(c.end);
      continue;
    }
    if (!(c.radius > 0) || c.normal.isZeroLength()) return Status::kInvalidInput;
    AcGeVector3d n = c.normal.normal();
    AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(n);
    AcGePoint3d co = AcGeMatrix3d::worldToPlane(n) * c.center;
    for (int k = 0; k < 4; ++k) {
      double a = c.kind == Curve::kCircle ? k * kPi / 2
                                          : c.startAngle + (k / 3.0) * (c.endAngle - c.startAngle);
      samples.push_back(ocs * AcGePoint3d(co.x + c.radius * std::cos(a), co.y + c.radius * std::sin(a), co.z));
    }
    samples.push_back(c.center);
    if (!haveNormal) {
      normal = n;
      haveNormal = true;
    } else if (normal.crossProduct(n).length() > 1e-9) {
      return Status::kNotCoplanar;
    }
  }
  for (const AcGePoint3d& p : samples)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return Status::kInvalidInput;
  if (!haveNormal) {
    const AcGePoint3d& p0 = samples[0];
    size_t i1 = 0;
    for (size_t i = 1; i < samples.size(); ++i)
      if (samples[i].distanceTo(p0) > samples[i1].distanceTo(p0)) i1 = i;
    if (samples[i1].distanceTo(p0) <= kTol) return Status::kInvalidInput;
    AcGeLine3d base(p0, samples[i1]);
    size_t i2 = 0;
    double best = -1;
    for (size_t i = 0; i < samples.size(); ++i) {
      double d = base.distanceTo(samples[i]);
      if (d > best) {
        best = d;
        i2 = i;
      }
    }
    if (best <= kTol) return Status::kInvalidInput;  // all on one line
    normal = (samples[i1] - p0).crossProduct(samples[i2] - p0).normal();
  }
  const double eps = 1e-12;
  if (normal.z < -eps || (std::fabs(normal.z) <= eps && (normal.y < -eps || (std::fabs(normal.y) <= eps && normal.x < 0))))
    normal.negate();
  double elevation = samples[0].asVector().dotProduct(normal);
  for (const AcGePoint3d& p : samples)
    if (std::fabs(p.asVector().dotProduct(normal) - elevation) > kTol) return Status::kNotCoplanar;
  Region proto(normal, elevation);

  // 2. Pieces in plane coordinates; arcs longer than a half turn are halved.
  std::vector<Piece> pieces;
  for (const Curve& c : curves) {
    if (c.kind == Curve::kLine) {
      Piece p;
      p.a = proto.toPlane(c.start);
      p.b = proto.toPlane(c.end);
      if (p.a.distanceTo(p.b) <= kTol) continue;
      pieces.push_back(p);
      continue;
    }
    AcGeVector3d n = c.normal.normal();
    AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(n);
    AcGePoint3d co = AcGeMatrix3d::worldToPlane(n) * c.center;
    double s = c.kind == Curve::kCircle ? 0.0 : c.startAngle;
    double sweep = c.kind == Curve::kCircle ? kTwoPi : c.endAngle - c.startAngle;
    if (c.kind == Curve::kArc) {
      sweep = std::fmod(sweep, kTwoPi);
      if (sweep <= 0) sweep += kTwoPi;
    }
    auto point = [&](double a) {
      return proto.toPlane(ocs * AcGePoint3d(co.x + c.radius * std::cos(a), co.y + c.radius * std::sin(a), co.z));
    };
    Piece p;
    p.arc = true;
    p.c = proto.toPlane(c.center);
    p.r = c.radius;
    // Counter-clockwise about the region's normal: an arc about the opposite
    // normal is taken from its end.
    AcGePoint2d from = n.dotProduct(normal) > 0 ? point(s) : point(s + sweep);
    p.a0 = std::atan2(from.y - p.c.y, from.x - p.c.x);
    int parts = sweep > kPi ? 2 : 1;
    double each = sweep / parts;
    for (int k = 0; k < parts; ++k) {
      Piece q = p;
      q.a0 = p.a0 + k * each;
      q.sw = each;
      q.a = q.at(0);
      q.b = q.at(each);
      if (q.r * q.sw <= kTol) continue;
      pieces.push_back(q);
    }
  }
  if (pieces.empty()) return Status::kInvalidInput;

  // 3. Cuts: crossings of every overlapping pair and the ends of each piece on the other.
  for (Piece& p : pieces) p.bounds();
  std::vector<size_t> order(pieces.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pieces[a].minX < pieces[b].minX; });
  std::vector<AcGePoint2d> xs;
  for (size_t oi = 0; oi < order.size(); ++oi) {
    Piece& p = pieces[order[oi]];
    for (size_t oj = oi + 1; oj < order.size(); ++oj) {
      Piece& q = pieces[order[oj]];
      if (q.minX > p.maxX) break;
      if (q.minY > p.maxY || q.maxY < p.minY) continue;
      xs.clear();
      carrierCrossings(p, q, xs);
      for (const AcGePoint2d& x : xs) {
        double dp, dq;
        p.project(x, dp);
        q.project(x, dq);
        if (dp <= kTol && dq <= kTol) {
          p.cutAt(x);
          q.cutAt(x);
        }
      }
      for (const AcGePoint2d& e : {q.a, q.b}) {
        double d;
        p.project(e, d);
        if (d <= kTol) p.cutAt(e);
      }
      for (const AcGePoint2d& e : {p.a, p.b}) {
        double d;
        q.project(e, d);
        if (d <= kTol) q.cutAt(e);
      }
    }
  }

  // 4. Split into graph edges between snapped vertices; drop duplicates.
  VertexIndex vx;
  std::vector<GEdge> edges;
  std::map<std::pair<int, int>, std::vector<size_t>> byEnds;
  for (Piece& p : pieces) {
    p.cuts.emplace_back(0.0, p.a);
    p.cuts.emplace_back(p.endParam(), p.b);
    std::sort(p.cuts.begin(), p.cuts.end(),
              [](const std::pair<double, AcGePoint2d>& a, const std::pair<double, AcGePoint2d>& b) {
                return a.first < b.first;
              });
    int prevV = -1;
    double prevT = 0;
    for (const auto& cut : p.cuts) {
      int v = vx.find(cut.second);
      if (prevV >= 0 && v != prevV) {
        double bulge = p.arc ? std::tan((cut.first - prevT) / 4) : 0.0;
        GEdge e{prevV, v, bulge};
        // Same ends and same middle: one edge.
        Edge geo{vx.pts[prevV], vx.pts[v], bulge};
        AcGePoint2d mid = geo.midPoint();
        auto key = std::make_pair(std::min(prevV, v), std::max(prevV, v));
        bool dup = false;
        for (size_t k : byEnds[key]) {
          const GEdge& o = edges[k];
          if (Edge{vx.pts[o.u], vx.pts[o.v], o.bulge}.midPoint().distanceTo(mid) <= kTol * 4) {
            dup = true;
            break;
          }
        }
        if (!dup) {
          byEnds[key].push_back(edges.size());
          edges.push_back(e);
        }
      }
      if (v != prevV) {
        prevV = v;
        prevT = cut.first;
      }
    }
  }

  // 5. Drop dangling edges.
  std::vector<int> degree(vx.pts.size(), 0);
  std::vector<std::vector<int>> incident(vx.pts.size());
  for (size_t i = 0; i < edges.size(); ++i) {
    ++degree[edges[i].u];
    ++degree[edges[i].v];
    incident[edges[i].u].push_back(static_cast<int>(i));
    incident[edges[i].v].push_back(static_cast<int>(i));
  }
  std::vector<int> stack;
  for (size_t v = 0; v < degree.size(); ++v)
    if (degree[v] == 1) stack.push_back(static_cast<int>(v));
  while (!stack.empty()) {
    int v = stack.back();
    stack.pop_back();
    for (int ei : incident[v]) {
      GEdge& e = edges[ei];
      if (!e.alive) continue;
      e.alive = false;
      for (int w : {e.u, e.v})
        if (--degree[w] == 1) stack.push_back(w);
    }
  }

  // 6. Half-edges sorted around each vertex; trace faces.
  std::vector<Half> halves;
  std::vector<std::vector<int>> around(vx.pts.size());
  for (size_t i = 0; i < edges.size(); ++i) {
    const GEdge& e = edges[i];
    if (!e.alive) continue;
    for (int dir = 0; dir < 2; ++dir) {
      Half h;
      h.from = dir ? e.v : e.u;
      h.to = dir ? e.u : e.v;
      h.edge = static_cast<int>(i);
      h.bulge = dir ? -e.bulge : e.bulge;
      tangentAt(vx.pts[h.from], vx.pts[h.to], h.bulge, h.angle, h.curv);
      around[h.from].push_back(static_cast<int>(halves.size()));
      halves.push_back(h);
    }
  }
  std::vector<int> posAround(halves.size(), 0);
  for (auto& list : around) {
    std::sort(list.begin(), list.end(), [&](int a, int b) {
      const Half& ha = halves[a];
      const Half& hb = halves[b];
      if (std::fabs(ha.angle - hb.angle) > 1e-12) return ha.angle < hb.angle;
      return ha.curv < hb.curv;
    });
    for (size_t k = 0; k < list.size(); ++k) posAround[list[k]] = static_cast<int>(k);
  }
  auto twinOf = [](int h) { return h ^ 1; };  // halves come in pairs
  std::vector<bool> used(halves.size(), false);
  for (size_t start = 0; start < halves.size(); ++start) {
    if (used[start]) continue;
    Loop loop;
    int h = static_cast<int>(start);
    bool ok = true;
    while (!used[h]) {
      used[h] = true;
      const Half& cur = halves[h];
      loop.edges.push_back(Edge{vx.pts[cur.from], vx.pts[cur.to], cur.bulge});
      const auto& list = around[cur.to];
      int k = posAround[twinOf(h)];
      h = list[(k + static_cast<int>(list.size()) - 1) % list.size()];
      if (loop.edges.size() > halves.size()) {
        ok = false;
        break;
      }
    }
    if (!ok || h != static_cast<int>(start)) continue;
    if (loop.signedArea() <= kTol * kTol) continue;  // outside of a connected set
    Region r(normal, elevation);
    Face f;
    f.outer = loop;
    r.addFace(f);
    r.normalize();
    out.push_back(r);
  }
  if (out.empty()) return Status::kInvalidInput;
  std::sort(out.begin(), out.end(), [](const Region& a, const Region& b) {
    const AcGePoint2d& pa = a.faces()[0].outer.edges[0].start;
    const AcGePoint2d& pb = b.faces()[0].outer.edges[0].start;
    return pa.x != pb.x ? pa.x < pb.x : pa.y < pb.y;
  });
  return Status::kOk;
}

}  // namespace geregion
