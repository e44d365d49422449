// PEDIT's join by the endpoint grid against the plain passes.
#include <gtest/gtest.h>

#include <random>

#include "PolylineJoin.h"

namespace {

using kdhost::JoinVert;
using kdhost::JoinVerts;

void ExpectSameChain(const JoinVerts& a, const JoinVerts& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].pt.x, b[i].pt.x) << i;
    EXPECT_EQ(a[i].pt.y, b[i].pt.y) << i;
    EXPECT_EQ(a[i].bulge, b[i].bulge) << i;
  }
}

// Pieces on a small lattice, so that many ends meet and several pieces share an
// end: lines, arcs (a bulge), three-vertex polylines, empty pieces (not
// curves), ends nudged within the meeting distance or just beyond it, and
// lattices far from the origin.
TEST(PolylineJoin, SameJoinsAsThePlainPasses) {
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    const int side = 2 + round % 6;
    const double origin = round % 3 == 0 ? 4.5e5 : round % 3 == 1 ? -0.5 : 0.0;
    std::uniform_int_distribution<int> cell(0, side);
    std::uniform_int_distribution<int> kind(0, 9);
    auto lattice = [&] {
      AcGePoint2d p(origin + cell(rng), origin + cell(rng));
      switch (kind(rng)) {
        case 0: p.x += 4e-7; break;   // meets
        case 1: p.y -= 2e-6; break;   // does not
        case 2: p.x += 5e-7; p.y -= 5e-7; break;
        default: break;
      }
      return p;
    };
    std::vector<JoinVerts> pieces(size_t(1 + round % 60));
    for (JoinVerts& v : pieces) {
      int k = kind(rng);
      if (k == 0) continue;
      v.push_back({lattice(), k == 1 ? 0.5 : 0.0});
      if (k == 2) v.push_back({lattice(), -0.25});
      v.push_back({lattice(), 0.0});
    }
    JoinVerts chain{{lattice(), 0.0}, {lattice(), 0.0}};
    JoinVerts plain = chain;
    std::vector<size_t> takenFast = kdhost::JoinPieces(chain, pieces);
    std::vector<size_t> takenPlain = kdhost::JoinPiecesPlain(plain, pieces);
    SCOPED_TRACE(round);
    EXPECT_EQ(takenFast, takenPlain);
    ExpectSameChain(chain, plain);
  }
}

// A pass goes on from the piece it took; a piece before it waits for the next pass.
TEST(PolylineJoin, PassOrderAndDirections) {
  auto P = [](double x, double y) { return AcGePoint2d(x, y); };
  std::vector<JoinVerts> pieces = {
      {{P(3, 0), 0}, {P(2, 0), 0}},    // 0: meets the chain's end only after 1
      {{P(1, 0), 0.5}, {P(2, 0), 0}},  // 1: from the chain's end
      {{P(-1, 0), 0}, {P(0, 0), 0}},   // 2: before the chain's start
      {},                              // 3: not a curve
  };
  JoinVerts chain{{P(0, 0), 0}, {P(1, 0), 0}};
  std::vector<size_t> taken = kdhost::JoinPieces(chain, pieces);
  EXPECT_EQ(taken, (std::vector<size_t>{1, 2, 0}));
  JoinVerts want{{P(-1, 0), 0}, {P(0, 0), 0}, {P(1, 0), 0.5}, {P(2, 0), 0}, {P(3, 0), 0}};
  ExpectSameChain(chain, want);
}

}  // namespace
