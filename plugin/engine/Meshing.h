// Grid meshing of a closed outline and the union of two outlines, both built
// on the same segment routines: crossing points and overlapping stretches of
// two outlines, edges split at the crossings, pieces kept by where their
// midpoints lie, and the kept pieces chained back into closed outlines.
//
// Outlines are point lists in the plane z = 0; the routines close their
// working copies themselves. Every test uses the tolerance 1e-5.
#pragma once

#include "acarray.h"
#include "gearrays.h"
#include "gecurves.h"

typedef AcArray<AcGePoint3dArray> CKdOutlineArray;
typedef AcArray<AcGeLineSeg3d> CKdSegmentArray;

// A grid point and whether it lies inside the outline or on its boundary.
struct CGridNode {
  AcGePoint3d pt;
  bool inside = false;
};

// Largest number of grid cells a mesh may have.
const long kMaxMeshCells = 1000000;

// Cuts the outline into the cells of a square grid of the given step over its
// bounding box: whole cells as five-point quadrilaterals (first point
// repeated), crossed cells as the pieces inside the outline. out is emptied
// first; true when at least one outline was appended. A step of zero or less,
// or one that would give more than kMaxMeshCells cells, is refused with a
// message on the command line.
bool MeshPolygonGrid(const AcGePoint3dArray& outline, double step, CKdOutlineArray& out);

// The outline(s) of the union of two crossing outlines. -1: an outline of
// fewer than 3 points, the same outline twice, or pieces that do not chain;
// 0: no crossing point (nothing appended); 1: appended. Unless refused at the
// first test, a and b are closed in place (first point appended). nearOnly,
// the same result for long outlines: pairs of sides whose boxes lie apart are
// not tested for crossing, and the pieces are chained without shifting the
// list at each step.
int UnitePolygonOutlines(AcGePoint3dArray& a, AcGePoint3dArray& b, CKdOutlineArray& out, bool nearOnly = false);

// Segment routines.
bool SamePoint(const AcGePoint3d& p, const AcGePoint3d& q);
bool SameSegment(const AcGeLineSeg3d& s, const AcGeLineSeg3d& t);
bool PointInOutline(const AcGePoint3d& pt, const AcGePoint3dArray& outline);
bool MidpointInOutline(const AcGeLineSeg3d& piece, const AcGePoint3dArray& outline);
bool MidpointInRect(const AcGeLineSeg3d& piece, const AcGePoint3dArray& cell);
void OutlineSegments(const AcGePoint3dArray& closed, CKdSegmentArray& segs);
void SortByDistance(const AcGePoint3d& from, AcGePoint3dArray& pts);
void SplitSegmentsAtPoints(const CKdSegmentArray& segs, const AcGePoint3dArray& pts,
                           CKdSegmentArray& pieces);
void FindCellCrossings(const AcGePoint3dArray& cell, const AcGePoint3dArray& outline,
                       AcGePoint3dArray& crossings, CKdSegmentArray& overlaps);
void FindOutlineCrossings(const AcGePoint3dArray& a, const AcGePoint3dArray& b,
                          AcGePoint3dArray& crossings, CKdSegmentArray& overlaps, bool nearOnly = false);
void KeepSegmentsInOutline(const CKdSegmentArray& pieces, const AcGePoint3dArray& outline,
                           const CKdSegmentArray& overlaps, CKdSegmentArray& kept);
void KeepSegmentsInRect(const CKdSegmentArray& pieces, const AcGePoint3dArray& cell,
                        const CKdSegmentArray& overlaps, CKdSegmentArray& kept);
void SplitAndClassifySegments(const AcGePoint3dArray& outline, const AcGePoint3dArray& other,
                              const AcGePoint3dArray& crossings, const CKdSegmentArray& overlaps,
                              CKdSegmentArray& inside, CKdSegmentArray& outside);
void AppendSegments(CKdSegmentArray& to, const CKdSegmentArray& from);
bool ChainSegments(CKdSegmentArray pieces, CKdSegmentArray spare, CKdOutlineArray& out);
void ClipCellToOutline(const AcGePoint3dArray& outline, const AcGePoint3dArray& cell,
                       CKdOutlineArray& out);
