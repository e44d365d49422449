/*
 * Builds roof faces and answers the geometric questions asked while one is drawn. MakeRoofFace
 * turns vertices into a 3D polyline, makes a region from it, attaches the extended data and erases
 * the polyline again. PlaneHeightAt, CrossesEarlierEdges and GetRoofVertexHeight serve the drawing
 * loop with heights and refusals and leave the drawing unchanged. Plan comparisons set z to 0 on
 * copies, so the caller's points keep their heights.
 */
#include "RoofFaces.h"

#include "Refusal.h"

#include <afxwin.h>

#include <cmath>

#include "BuildingDefinition.h"
#include "EngineNames.h"
#include "EntityEditing.h"
#include "EntityHelpers.h"
#include "ModelRecords.h"
#include "RingTests.h"
#include "UnitsAndPaths.h"
#include "acdb.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbents.h"
#include "dbmain.h"
#include "ActVars.h"
#include "razod60.h"
#include "Failure.h"

namespace {

bool SamePlanPoint(AcGePoint3d a, AcGePoint3d b) {
  a.z = 0;
  b.z = 0;
  return a.isEqualTo(b);
}

// Vertices of a roof line or face: a region's boundary, else the entity's points.
bool RoofEntityPoints(AcDbObjectId id, AcGePoint3dArray& pts) {
  CString type;
  GetEntData(id, 0, type);
  if (type.CompareNoCase("REGION") == 0) return GetRegionBoundary(id, pts);
  return GetEntPtb(id, pts);
}

}  // namespace

// Zeros go first and the point second: "10.000000" becomes "10." and then "10". The point stops
// the first trim, so the zero of 10 itself survives.
CString FormatHeightText(double value) {
  CString s;
  s.Format("%f", value);
  s.TrimRight('0');
  s.TrimRight('.');
  return s;
}

int MakeClosed3dPolyline(AcGePoint3dArray points, AcDbObjectId& out, bool closed) {
  if (points.length() < 2) return 0;
  KdUtils::UcsToWcs(points);
  AcDb3dPolyline* pl = new AcDb3dPolyline(AcDb::k3dSimplePoly, points, closed);
  pl->setDatabaseDefaults();
  // Until the database accepts the polyline it belongs to this function, which has to delete it on
  // failure.
  if (AddToDb(pl, out) != Acad::eOk) {
    delete pl;
    return 0;
  }
  return 1;
}

namespace {
// Accepts the exact text only and fills why for any other, so the reader can report what was
// wrong. The KdMark has nothing to fill in.
bool ParseWallMark(const std::string& bytes, KdMark&, CString& why) {
  if (!KdTextWithoutNul(bytes, why)) return false;
  if (bytes != roof_names::kWallValue) {
    why.Format("不是%s", roof_names::kWallValue);
    return false;
  }
  return true;
}
}  // namespace

// Writing yields the fixed text and comparing yields true for any two marks, because the mark says
// no more than that it is present.
const KdXdataItem<KdMark> kWallMarkRecord = {
    roof_names::kWallApp, roof_names::kWallKey, 1000,
    {roof_names::kWallApp, ParseWallMark, [](const KdMark&) { return std::string(roof_names::kWallValue); },
     [](const KdMark&, const KdMark&) { return true; }}};

bool MakeRoofFace(AcGePoint3dArray vertices) {
  if (vertices.length() < 3) return false;
  const double u = GetUnitScale();
  const bool mm = std::fabs(u - 1000.0) < 1e-5;
  if (mm) {
    // Works on the by-value copy, so the caller's vertices stay in drawing units. A height of
    // 10000 becomes 10 here and 10000 again through the scaling below.
    for (int i = 0; i < vertices.length(); ++i)
      vertices[i].set(vertices[i].x / u, vertices[i].y / u, vertices[i].z / u);
  }
  AddNewLayer(engine_names::kRoofLayer);  // made current, and left so
  ActVars vars;
  // Running object snaps could otherwise move the base point given to the scale command.
  vars.Set("OSMODE", 0);

  bool made = false;
  AcDbObjectId polyline;
  AcDbObjectId region;
  if (!MakeClosed3dPolyline(vertices, polyline, true)) {
    TellFailure("\nmake 3dpolyline failed!");
  } else if (!MakeRegionAndMove(polyline, region)) {
    // Vertices that are not coplanar give no region, and the polyline must not stay in the
    // drawing.
    ads_name pn;
    if (acdbGetAdsName(pn, polyline) == Acad::eOk) acdbEntDel(pn);
    TellRefusal("顶点高不符合共面要求,不能生成面，请重新画!");
  } else {
    WriteUnitMarker(region, "屋顶");
    ads_name rn;
    if (acdbGetAdsName(rn, region) == Acad::eOk) {
      SetRoofPointXdata(rn, AcGePoint3d(0, 0, 0));
      if (mm) {
        ads_point origin = {0, 0, 0};
        acedCommand(RTSTR, "._SCALE", RTENAME, rn, RTSTR, "", RT3DPOINT, origin, RTREAL, 1000.0,
                    RTNONE);
      }
    }
    ads_name pn;
    if (acdbGetAdsName(pn, polyline) != Acad::eOk)
      TellFailure("\nGet adsname failed!");
    else
      acdbEntDel(pn);
    made = true;
  }
  return made;
}

bool PlaneHeightAt(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3, AcGePoint3d& q) {
  const AcGeVector3d u = p2 - p1;
  const AcGeVector3d v = p3 - p1;
  const AcGeVector3d n = u.crossProduct(v);
  // Distance of p3 from the line p1-p2 (p1 itself when p1 and p2 coincide).
  const double len = u.length();
  // The cross product's length is the parallelogram's area; divided by the base it gives the
  // height. This test has to come first, because collinear points also have n.z = 0 and would be
  // reported as a wall.
  const double off = len > 0 ? n.length() / len : v.length();
  if (off < 1e-6) return false;
  if (std::fabs(n.z) < 1e-7) {
    TellRefusal("所画的面为立壁，请选择“画立壁”命令！", {});
    return false;
  }
  // For (0,0,10), (10,0,10), (10,10,20) the normal is (0,-100,100), so q at (3, 5) gets 10 +
  // 500/100 = 15.
  q.z = p1.z - ((q.x - p1.x) * n.x + (q.y - p1.y) * n.y) / n.z;
  return true;
}

bool GetRoofVertexHeight(AcGePoint3d p, double& z) {
  const double d = GetPickBoxHeight();
  resbuf* filter = acutBuildList(RTDXF0, "LINE,REGION", 8, engine_names::kRoofLayer, RTNONE);
  ArxDbgSelSet ss;
  AcDbObjectIdArray ids;
  if (ss.crossingSelect(AcGePoint3d(p.x - d, p.y - d, 0), AcGePoint3d(p.x + d, p.y + d, 0),
                        filter) == ArxDbgSelSet::kSelected)
    ss.asArray(ids);
  acutRelRb(filter);
  for (int i = 0; i < ids.length(); ++i) {
    AcGePoint3dArray pts;
    if (!RoofEntityPoints(ids[i], pts)) continue;
    for (int k = 0; k < pts.length(); ++k) {
      // The selection also catches entities whose edge merely passes through the pick box, so an
      // actual vertex must match; the first match wins.
      if (SamePlanPoint(pts[k], p)) {
        z = pts[k].z;
        return true;
      }
    }
  }
  return false;
}

bool IsClosedCurve(AcDbObjectId id) {
  AcGePoint3dArray pts;
  if (!GetEntPtb(id, pts) || pts.length() <= 2) return false;
  return pts.first().distanceTo(pts.last()) <= 0.001;
}

bool CrossesEarlierEdges(AcGePoint3d point, const AcGePoint3dArray& vertices) {
  const int k = vertices.length();
  if (k <= 2) return false;
  AcGePoint3d a(point.x, point.y, 0);
  AcGePoint3d b(vertices[k - 1].x, vertices[k - 1].y, 0);
  // Stops before the edge that ends at the last vertex, since it shares that point with the new
  // edge and would count as touching. With four vertices, edges 0-1 and 1-2 are tested.
  for (int i = 0; i + 1 <= k - 2; ++i) {
    AcGePoint3d c(vertices[i].x, vertices[i].y, 0), e(vertices[i + 1].x, vertices[i + 1].y, 0);
    AcGePoint3d x;
    if (GetIpt(a, b, c, e, x, false)) return true;
    // Parallel edges meet when they overlap.
    if (IsParallel2Line(a, b, c, e) &&
        (IsPtOnLine(a, c, e, true, 1e-10) || IsPtOnLine(b, c, e, true, 1e-10) ||
         IsPtOnLine(c, a, b, true, 1e-10) || IsPtOnLine(e, a, b, true, 1e-10)))
      return true;
  }
  return false;
}
