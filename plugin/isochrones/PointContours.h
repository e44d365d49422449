// Isochrones through keyed point values (LISP mapline): every entity of a
// selection gives a point (DXF group 11) and its minutes (TAMBER_MAPLINE,
// key 10701 or 10702, group 1070). The points are laid on a grid of rows and
// columns by a cell size, the grid is cut into triangles and every multiple
// of the step is traced through each triangle as LINE entities on KD_RZ_SML
// (DrawIsochroneSegment), coloured by hour and tagged with their level.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include "ResultLineRecords.h"
#include "acedads.h"
#include "gearrays.h"

class CGridPoint {
 public:
  CGridPoint() : m_nColumn(0), m_nRow(0), m_pt(0, 0, 0), m_nValue(0), m_bValid(0) {}
  int m_nColumn;
  int m_nRow;
  AcGePoint3d m_pt;
  int m_nValue;  // minutes
  int m_bValid;  // 1 when loaded from an entity
};

class CGridPointArray : public CArray<CGridPoint, const CGridPoint&> {};

// LISP (mapline ss step key cell): T after contouring, nil after a usage
// message or after the message that names an entity whose minutes no day
// holds or that lies too far from the first for the cell size (nothing
// drawn). Always RTNORM.
int RunPointContours();

// The farthest a point may lie from the first one, in cells along either
// axis: rows and columns are ints, and the row table holds one entry for
// every row between the extremes.
const double kMaxGridCells = 100000;
// The column (or row) of a point offset from the first one: offset / cell
// truncated toward zero; false when that is not finite or lies beyond
// kMaxGridCells.
bool GridIndex(double offset, double cell, int& out);

// The most minutes a point can carry: a day, as the isochrones' record holds.
const int kMaxPointMinutes = kMaxIsochroneMinutes;

// The selection's points and values; false (array empty) when a length,
// name, point, id or value cannot be read, or when a value lies outside 0 ..
// kMaxPointMinutes or a point too far from the first one for the cell size
// (GridIndex): *refusal then names the entity and what is wrong.
bool LoadGridPoints(ads_name ss, int key, const double* cell, CGridPointArray* points,
                    CString* refusal = nullptr);
// Sorts, arranges and traces every pair of adjacent rows. Always true.
bool ContourKeyedPoints(CGridPointArray& points, int key, int step);
// One triangle; its segments go into list0 (list 0) or list1 (otherwise).
void TraceGridContours(CGridPoint a, CGridPoint b, CGridPoint c, int key, int step, int list,
                       AcGePoint3dArray* list0, AcGePoint3dArray* list1, CUIntArray* hourColours);

void SortPointsByRow(CGridPointArray& points, int first, int last);
void SortRowByColumn(CGridPointArray& points, int first, int last);
// Number of step multiples in [min, max] of the three values (0 or less:
// none); firstLevel gets the lowest.
int LevelsInRange(int x1, int x2, int x3, int step, int& firstLevel);
// The level's point strictly inside the edge p1-p2; false at or beyond an end.
bool InterpolateInsideEdge(int level, AcGePoint3d p1, AcGePoint3d p2, int w1, int w2,
                           AcGePoint3d& out);
// True when p-q (either way round) is one of the point pairs of the lists.
bool SegmentAlreadyDrawn(AcGePoint3d p, AcGePoint3d q, AcGePoint3dArray* list0,
                         AcGePoint3dArray* list1);
