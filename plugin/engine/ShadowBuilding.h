// CShadowBuilding and CRoofEdge: obstructions of the shadow-polygon engine,
// plan points in drawing units and heights in metres; their loaders and the
// irregular-roof extraction.
#pragma once

#include "acarray.h"
#include "dbid.h"
#include "gearrays.h"

// One building as an obstruction. Set m_dElevationOffset first, then load, and call Translate only
// afterwards, since loading rebuilds the outline and box from the drawing.
class CShadowBuilding {
 public:
  CShadowBuilding();

  bool LoadFromEntity(AcDbObjectId id);
  bool LoadFromEntityMm(AcDbObjectId id);
  void Translate(double dx, double dy);
  bool ContainsPoint(AcGePoint3d point, bool flag) const;

  AcGePoint3dArray m_outline;
  AcGePoint3dArray m_boxRing;
  // One entry per edge, with the outward angle in radians in x; y and z are 0.
  AcGePoint3dArray m_edgeFacings;
  bool m_bLineLike;
  double m_dElevationOffset;
  double m_dBase;
  double m_dHeight;
  AcDbObjectId m_id;
  // Offset plus base plus height, computed on loading; it does not follow later changes to those
  // fields.
  double m_dTop;
};

// A wall (kind 1), a roof line (kind 2) or, with m_bSloped set, a face described by m_points.
class CRoofEdge {
 public:
  CRoofEdge();
  void Free();
  void Translate(double dx, double dy);

  int m_nKind;
  AcGePoint3d m_start;
  AcGePoint3d m_end;
  // Height of the start above m_dBase + m_dHeight; negative when it lies lower.
  double m_dStartRise;
  double m_dEndRise;
  double m_dBase;
  double m_dHeight;
  bool m_bSloped;
  AcGePoint3dArray m_points;
};

typedef AcArray<CShadowBuilding> CShadowBuildingList;
typedef AcArray<CRoofEdge> CRoofEdgeList;

void GetOrientedBoxRing(const CShadowBuilding& building, AcGePoint3dArray& out, double angle);
double GetEdgeOutwardAngle(AcGePoint3d a, AcGePoint3d b, const AcGePoint3dArray& polygon,
                           int unitScale);
int ComputeEdgeFacings(const AcDbObjectIdArray& ids, CRoofEdgeList& roofEdges, int unitScale,
                       CShadowBuildingList& buildings);
int ExtractIrregularRoofs(const AcDbObjectIdArray& ids, CRoofEdgeList& out);
int ExtractIrregularRoofsMm(const AcDbObjectIdArray& roofIds, CRoofEdgeList& out);
void ScalePointToMm(AcGePoint3d* p);
void ScalePointToMetres(AcGePoint3d* p);
