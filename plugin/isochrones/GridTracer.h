// Traces the isochrone levels of the grid method through an analysed node
// grid, one node at a time, as separate LINE entities on KD_RZ_SML coloured by
// hour and tagged with their level (TAMBER_MAPLINE, key = statistic selector).
//
// The caller visits the nodes rows ascending, columns ascending. A piece that
// two nodes would draw is drawn once: list 9 of a node's marks holds the
// levels of its corner segments, lists 1 to 8 the levels of the connections
// leaving it per plan sector (north, north-east, ..., north-west). The marks
// live in the grid's nodes for the whole run.
//
// Links 0 to 3 of node (i, j) lead to (i, j+1), (i+1, j), (i, j-1), (i-1, j);
// directions 0 to 7 to (i, j+1), (i+1, j+1), (i+1, j), (i+1, j-1), (i, j-1),
// (i-1, j-1), (i-1, j), (i-1, j+1).
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include "SampleGrid.h"
#include "dbid.h"

inline void SerializeElements(CArchive&, AcDbObjectIdArray*, INT_PTR) { AfxThrowNotSupportedException(); }

// The created lines per level index (level minutes / interval).
class CLevelIdArray : public CArray<AcDbObjectIdArray, const AcDbObjectIdArray&> {};

// Statistic selectors (and extended-data keys of the level).
const int kSelectorTotal = 10701;
const int kSelectorLongest = 10702;

struct CIsochroneSegment {
  AcGePoint3d start;
  AcGePoint3d end;
  int selector;
  int level;
  int colour;
};

// A LINE on KD_RZ_SML with the colour and the level under the selector key.
AcDbObjectId DrawIsochroneSegment(CIsochroneSegment segment);

// The isochrone's minutes under the selector's key (ResultLineRecords.h);
// false, with the line and the minutes named on the command line and nothing
// written, when they do not read back.
bool WriteIsochroneMinutes(const AcDbObjectId& id, int selector, int minutes);

// Draws the levels around the node; false when the node is not analysed, has
// no higher 4-neighbour, or a level index reaches the size of the level table.
bool TraceGridIsochrones(CSamplePoint* node, int selector, int interval, CUIntArray* hourColours,
                         CSampleGrid* grid, int rows, int columns, CLevelIdArray* levels);

// The steps of the tracer, on one run's grid and settings.
struct CGridTrace {
  int selector;
  int interval;
  CUIntArray* hourColours;
  CSampleGrid* grid;
  int rows;
  int columns;
  CLevelIdArray* levels;

  // The analysed node (i, j), or null.
  CSamplePoint* NodeAt(int i, int j) const;
  int Value(const CSamplePoint& node) const;
  int Band(const CSamplePoint& node) const;
  bool IsHigher(const CSamplePoint& b, const CSamplePoint& a) const;
};

bool ListContainsValue(const CArray<UINT, UINT>& list, int value);
bool CountLevelsToTrace(const CGridTrace& t, const CSamplePoint& node, int& count, int& first);
bool InterpolateLevelPoint(int level, const AcGePoint3d& p1, const AcGePoint3d& p2, int w1, int w2,
                           AcGePoint3d& out);
bool FindLinkCrossing(const CGridTrace& t, const CSamplePoint& node, int link, int level,
                      AcGePoint3d& out);
bool CollectNodeCrossings(const CGridTrace& t, CSamplePoint& node, int level, int colour,
                          AcGePoint3dArray& crossings);
bool CollectNeighbourCrossings(const CGridTrace& t, CSamplePoint& nb, int level, int colour,
                               AcGePoint3dArray& crossings, bool& twoSided);
bool HasHigherNeighbour(const CGridTrace& t, const CSamplePoint& node);
bool FindLowerNeighbour(const CGridTrace& t, const CSamplePoint& node, int d, int& row, int& column);
bool FindSameBandNeighbour(const CGridTrace& t, const CSamplePoint& node, int d, int& row,
                           int& column);
bool FindNeighbourBelowLevel(const CGridTrace& t, const CSamplePoint& node, int d, int level,
                             int& row, int& column);
bool TakeClosestCrossingPair(AcGePoint3dArray& a, AcGePoint3dArray& b, AcGePoint3d& pa,
                             AcGePoint3d& pb);
// Records the connection from -> to of the level in both nodes' sector
// lists; true when the node's list held it already.
bool MarkConnection(CSamplePoint& node, CSamplePoint& nb, const AcGePoint3d& from,
                    const AcGePoint3d& to, int level);
void TraceZeroIsochrone(const CGridTrace& t, CSamplePoint& node, int colour);
