// CRegionArray: a list of boundaries, each an owned array of 3D points.
//
// Region boundaries come from the engine, a higher layer: it registers its
// boundary routine with SetRegionBoundaryReader; without one, REGION entities
// add no boundary.
#pragma once

#include <afxcoll.h>

#include "dbid.h"
#include "gearrays.h"

typedef bool (*RegionBoundaryReader)(AcDbObjectId region, AcGePoint3dArray& out);
void SetRegionBoundaryReader(RegionBoundaryReader reader);

class CRegionArray : public CPtrArray {
 public:
  CRegionArray() {}
  ~CRegionArray();
  CRegionArray(const CRegionArray&) = delete;
  CRegionArray& operator=(const CRegionArray&) = delete;

  // Empties the list; then one boundary per entity with points: a REGION's
  // boundary, any other curve divided into 12 parts.
  void FillFromEntities(const AcDbObjectIdArray& ids);
  // Frees every boundary and empties the list.
  void Clear();
  AcGePoint3dArray* Boundary(int i) const { return static_cast<AcGePoint3dArray*>(GetAt(i)); }
};
