// Region boundaries as point rings and lines, and the small ring tests:
// signed area, point in polygon by a ray, nesting parity, interior point.
#pragma once

#include "acarray.h"
#include "dbid.h"
#include "gearrays.h"
#include "gelnsg3d.h"

class AcDbEntity;
class AcDbLine;
class AcDbRegion;

typedef AcArray<AcGePoint3dArray> CRingList;
typedef AcArray<AcGeLineSeg3d> CSegmentList;
typedef AcArray<AcDbLine*> CLineList;
typedef AcArray<AcDbRegion*> CRegionPtrList;

int GetBrepLoopRings(const AcDbEntity* entity, CRingList& out);
int GetBrepEdgeSegments(const AcDbEntity* entity, CSegmentList& out);
bool GetRegionBoundary(AcDbObjectId region, AcGePoint3dArray& out);
AcDbRegion* GetRegionBoundaryLines(CRegionPtrList& regions, int mode, CLineList& out, double tol);
int CancelSharedLines(const CLineList& a, CLineList& b, double tol);
int SortRingsByArea(CRingList& rings);
int MarkNestedRings(const CRingList& rings, AcArray<int>& flags);
double GetPolygonArea(const AcGePoint3dArray& ring);
bool IsPointInPolygonByRay(AcGePoint3d point, const AcGePoint3dArray& polygon);
int GetPolygonInteriorPoint(AcGePoint3d& out, const AcGePoint3dArray& polygon);
int GetPointListBounds(AcGePoint3d& min, AcGePoint3d& max, const AcGePoint3dArray& points);
