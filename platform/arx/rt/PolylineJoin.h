// PEDIT's join: lines, arcs and open polylines (each as its vertices with
// bulges) added to the ends of a chain.
#pragma once

#include <cstddef>
#include <vector>

#include "gepnt2d.h"

namespace kdhost {

struct JoinVert {
  AcGePoint2d pt;
  double bulge = 0;
};
using JoinVerts = std::vector<JoinVert>;

// Ends closer than 1e-6 meet.
bool JoinEndsMeet(const AcGePoint2d& a, const AcGePoint2d& b);
// The same vertices the other way round, bulges negated and moved along.
JoinVerts ReversedVerts(const JoinVerts& v);

// Passes over the pieces in order, each piece taken when one of its ends meets
// an end of the chain (chain end to piece start, to piece end, chain start to
// piece end, to piece start), until a pass takes none. An empty piece takes no
// part. Answers the indices taken, in the order taken; the chain is extended.
// Endpoints are looked up in a grid, so n pieces cost about n log n.
std::vector<size_t> JoinPieces(JoinVerts& chain, const std::vector<JoinVerts>& pieces);
// The same join by the plain passes (n pieces cost n squared), for the tests.
std::vector<size_t> JoinPiecesPlain(JoinVerts& chain, const std::vector<JoinVerts>& pieces);

}  // namespace kdhost
