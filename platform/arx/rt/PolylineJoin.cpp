/*
 * Grows a polyline's vertex chain by attaching pieces whose ends meet its front or back, turning a
 * piece round where needed. Two routines give the same result: one rescans the pieces in passes,
 * the other looks up candidates in a grid of end points. Both decide through the same meeting test
 * and attach step, and both return the indexes of the pieces taken, in the order they were
 * attached.
 */
#include "PolylineJoin.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <set>
#include <unordered_map>

namespace kdhost {

bool JoinEndsMeet(const AcGePoint2d& a, const AcGePoint2d& b) {
  return std::hypot(a.x - b.x, a.y - b.y) < 1e-6;
}

JoinVerts ReversedVerts(const JoinVerts& v) {
  JoinVerts r(v.rbegin(), v.rend());
  size_t n = v.size();
  // A bulge belongs to the segment leaving its vertex, so reversal shifts it by one vertex and
  // flips its sign: bulges 0.5, 0.2, 0 become -0.2, -0.5, 0.
  for (size_t j = 0; j + 1 < n; ++j) r[j].bulge = -v[n - 2 - j].bulge;
  if (n > 0) r[n - 1].bulge = 0;
  return r;
}

namespace {

// Which end of the piece meets which end of the chain, in the order tried; 0: none.
int Meeting(const AcGePoint2d& front, const AcGePoint2d& back, const JoinVerts& v) {
  if (v.empty()) return 0;
  if (JoinEndsMeet(back, v.front().pt)) return 1;
  if (JoinEndsMeet(back, v.back().pt)) return 2;
  if (JoinEndsMeet(front, v.back().pt)) return 3;
  if (JoinEndsMeet(front, v.front().pt)) return 4;
  return 0;
}

template <class Chain>
void Attach(Chain& chain, const JoinVerts& piece, int how) {
  if (how == 1 || how == 2) {
    JoinVerts v = how == 1 ? piece : ReversedVerts(piece);
    // The shared point is kept once. The piece's first vertex replaces the chain's last, because
    // it carries the bulge of the segment that follows.
    chain.pop_back();
    chain.insert(chain.end(), v.begin(), v.end());
  } else {
    JoinVerts v = how == 3 ? piece : ReversedVerts(piece);
    v.pop_back();
    chain.insert(chain.begin(), v.begin(), v.end());
  }
}

// Grid cells no smaller than the meeting distance: ends that meet lie in the
// same or neighbouring cells.
constexpr double kCell = 1e-6;

int64_t CellIndex(double c) {
  double k = std::floor(c / kCell);
  // The negated comparison also catches NaN, whose cast would be undefined. The halved limits
  // leave room for the neighbour search to add or subtract 1 without overflow.
  if (!(k > -4e18)) return INT64_MIN / 2;  // NaN too
  if (k > 4e18) return INT64_MAX / 2;
  return int64_t(k);
}

struct CellKey {
  int64_t x, y;
  bool operator==(const CellKey& o) const { return x == o.x && y == o.y; }
};
struct CellHash {
  size_t operator()(const CellKey& k) const {
    return std::hash<int64_t>()(k.x) ^ (std::hash<int64_t>()(k.y) * 0x9E3779B97F4A7C15ull);
  }
};

}  // namespace

std::vector<size_t> JoinPiecesPlain(JoinVerts& chain, const std::vector<JoinVerts>& pieces) {
  std::vector<size_t> taken;
  if (chain.empty()) return taken;
  std::vector<bool> used(pieces.size(), false);
  bool progress = true;
  // A later piece can expose an end that an earlier one meets. With chain 0-1 and pieces 2-3, 1-2,
  // the first pass takes index 1 and the second index 0.
  while (progress) {
    progress = false;
    for (size_t k = 0; k < pieces.size(); ++k) {
      if (used[k]) continue;
      int how = Meeting(chain.front().pt, chain.back().pt, pieces[k]);
      if (how == 0) continue;
      Attach(chain, pieces[k], how);
      used[k] = true;
      taken.push_back(k);
      progress = true;
    }
  }
  return taken;
}

std::vector<size_t> JoinPieces(JoinVerts& chainIn, const std::vector<JoinVerts>& pieces) {
  std::vector<size_t> taken;
  if (chainIn.empty()) return taken;
  // Holds the pieces not yet taken, under the cells of both their ends. The ordered sets let a
  // search resume after a given index.
  std::unordered_map<CellKey, std::set<size_t>, CellHash> cells;
  auto keyOf = [](const AcGePoint2d& p) { return CellKey{CellIndex(p.x), CellIndex(p.y)}; };
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k].empty()) continue;
    cells[keyOf(pieces[k].front().pt)].insert(k);
    cells[keyOf(pieces[k].back().pt)].insert(k);
  }
  std::deque<JoinVert> chain(chainIn.begin(), chainIn.end());
  // The first piece after `after` (SIZE_MAX: from the start) that meets an end.
  auto next = [&](size_t after) {
    size_t best = SIZE_MAX;
    const AcGePoint2d front = chain.front().pt, back = chain.back().pt;
    for (const AcGePoint2d& p : {front, back}) {
      CellKey c = keyOf(p);
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy) {
          auto it = cells.find(CellKey{c.x + dx, c.y + dy});
          if (it == cells.end()) continue;
          auto i = after == SIZE_MAX ? it->second.begin() : it->second.upper_bound(after);
          // Stopping at the best index so far makes the lowest index win, whichever cell or chain
          // end it was found through.
          for (; i != it->second.end() && *i < best; ++i)
            if (Meeting(front, back, pieces[*i]) != 0) {
              best = *i;
              break;
            }
        }
    }
    return best;
  };
  size_t after = SIZE_MAX;
  bool progress = false;
  for (;;) {
    size_t k = next(after);
    if (k == SIZE_MAX) {
      if (!progress) break;
      progress = false;  // a new pass from the first piece
      after = SIZE_MAX;
      continue;
    }
    Attach(chain, pieces[k], Meeting(chain.front().pt, chain.back().pt, pieces[k]));
    // A taken piece must leave the grid, or its own end, now the chain's, would match it again.
    cells[keyOf(pieces[k].front().pt)].erase(k);
    cells[keyOf(pieces[k].back().pt)].erase(k);
    taken.push_back(k);
    progress = true;
    after = k;
  }
  chainIn.assign(chain.begin(), chain.end());
  return taken;
}

}  // namespace kdhost
