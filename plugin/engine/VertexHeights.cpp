/*
 * Finds the height of the model at a picked corner and draws solid hatches in a given colour. The
 * pick first gathers candidates with a small crossing window, then accepts only an entity with a
 * vertex at the point in plan. Roof entities are tried before building outlines, so a roof height
 * wins where both share a corner.
 */
#include "VertexHeights.h"

#include "EngineNames.h"
#include "acdb.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbents.h"
#include "dbmain.h"
#include "razod60.h"

namespace {

// The points are taken by value, so flattening them leaves the caller's z intact.
bool SamePlanPoint(AcGePoint3d a, AcGePoint3d b) {
  a.z = 0;
  b.z = 0;
  return a.isEqualTo(b);
}

// Ids of the entities of the filter crossing the window, in selection order.
AcDbObjectIdArray SelectCrossing(const AcGePoint3d& lo, const AcGePoint3d& hi, const char* types,
                                 const char* layer) {
  AcDbObjectIdArray ids;
  // RTDXF0 filters on the entity type, where a comma separates alternatives, and 8 on the layer.
  resbuf* filter = acutBuildList(RTDXF0, types, 8, layer, RTNONE);
  ads_point p1 = {lo.x, lo.y, 0}, p2 = {hi.x, hi.y, 0};
  ads_name ss;
  if (acedSSGet("C", p1, p2, filter, ss) == RTNORM) {
    long n = 0;
    acedSSLength(ss, &n);
    for (long i = 0; i < n; ++i) {
      ads_name ent;
      AcDbObjectId id;
      if (acedSSName(ss, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk) ids.append(id);
    }
    // Freed only in this branch, since a failed selection leaves no set to free.
    acedSSFree(ss);
  }
  acutRelRb(filter);
  return ids;
}

}  // namespace

bool PickOutlineAndRoofEntities(AcGePoint3d point, double* height) {
  // The box height is used as a half side, so the window is 2d wide.
  double d = GetPickBoxHeight();
  AcGePoint3d lo(point.x - d, point.y - d, 0), hi(point.x + d, point.y + d, 0);
  AcDbObjectIdArray roofs = SelectCrossing(lo, hi, "LINE,REGION", engine_names::kRoofLayer);
  for (int i = 0; i < roofs.length(); ++i) {
    AcGePoint3dArray pts;
    if (!GetEntPtb(roofs[i], pts)) continue;
    bool found = false;
    double h = 0;
    for (int k = 0; k < pts.length(); ++k) {
      if (!SamePlanPoint(pts[k], point)) continue;
      // The first match is taken whatever its sign: a lone vertex at -3 gives -3, not the initial
      // 0.
      if (!found || pts[k].z > h) h = pts[k].z;
      found = true;
    }
    if (found) {
      if (height) *height = h;
      return true;
    }
  }
  AcDbObjectIdArray outlines = SelectCrossing(lo, hi, "LWPOLYLINE", engine_names::kBuildingLayer);
  for (int i = 0; i < outlines.length(); ++i) {
    AcGePoint3dArray pts;
    if (!GetEntPtb(outlines[i], pts)) continue;
    for (int k = 0; k < pts.length(); ++k) {
      if (!SamePlanPoint(pts[k], point)) continue;
      AcDbPolyline* pl = nullptr;
      // Leaves only the vertex loop; the next outline is still tried.
      if (acdbOpenObject(pl, outlines[i], AcDb::kForRead) != Acad::eOk) break;
      double top = pl->elevation() + pl->thickness();
      pl->close();
      if (height) *height = top;
      return true;
    }
  }
  return false;
}

void MakeSolidHatch(AcDbObjectId boundary, int colourIndex, AcDbObjectId* hatch) {
  AcDbObjectIdArray ids;
  ids.append(boundary);
  AcDbObjectId id;
  MakeHatch(ids, "solid", 1.0, 0.0, id);
  // Handed out before colouring, so the caller has the id even if the open below fails.
  if (hatch) *hatch = id;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) != Acad::eOk) return;
  ent->setColorIndex((Adesk::UInt16)colourIndex, true);
  ent->close();
}
