/*
 * Turns drawing entities into a list of heap-allocated point arrays. A fill clears the old list,
 * looks up each entity's type, then takes points from the registered reader for regions and from
 * DivideEnt for the rest. The reader is one pointer shared by all lists, so it has to be set
 * before the fill.
 */
#include "RegionArray.h"

#include "acdb.h"
#include "dbmain.h"
#include "razod60.h"

namespace {
RegionBoundaryReader g_regionBoundaryReader = nullptr;

bool IsRegion(const AcDbObjectId& id) {
  ads_name name;
  if (acdbGetAdsName(name, id) != Acad::eOk) return false;
  resbuf* data = acdbEntGet(name);
  bool region = false;
  for (resbuf* rb = data; rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == 0) {
      region = rb->resval.rstring != nullptr && _stricmp(rb->resval.rstring, "REGION") == 0;
      break;
    }
  }
  if (data != nullptr) acutRelRb(data);
  return region;
}
}  // namespace

void SetRegionBoundaryReader(RegionBoundaryReader reader) { g_regionBoundaryReader = reader; }

CRegionArray::~CRegionArray() { Clear(); }

void CRegionArray::Clear() {
  // RemoveAll drops the bare pointers without freeing them, so the deletes come first.
  for (int i = 0; i < GetSize(); ++i) delete Boundary(i);
  RemoveAll();
}

void CRegionArray::FillFromEntities(const AcDbObjectIdArray& ids) {
  Clear();
  for (int i = 0; i < ids.length(); ++i) {
    AcGePoint3dArray* points = new AcGePoint3dArray;
    if (IsRegion(ids[i])) {
      if (g_regionBoundaryReader != nullptr) g_regionBoundaryReader(ids[i], *points);
    } else {
      DivideEnt(ids[i], *points, 12);
    }
    // An entity without points is skipped, so an index in the list need not match the index in
    // ids.
    if (points->length() > 0)
      Add(points);
    else
      delete points;
  }
}
