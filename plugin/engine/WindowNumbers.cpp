/*
 * Reads the numbers of the window blocks in the drawing, and works out wall and normal directions
 * at a point on a facade curve. Both number queries rescan the drawing on each call and leave
 * decoding a block's number to the caller's reader. The direction routine branches on entity type;
 * for polylines it finds the piece under the point and uses the winding to turn the normal
 * outwards.
 */
#include "WindowNumbers.h"

#include <vector>

#include "Heap.h"
#include "acapdoc.h"
#include "acdocman.h"
#include "acutads.h"
#include "dbents.h"
#include "dbmain.h"
#include "razod60.h"

namespace {

const double kPi = 3.14159265358979323846;

double Angle(const AcGePoint3d& from, const AcGePoint3d& to) {
  ads_point a = {from.x, from.y, from.z}, b = {to.x, to.y, to.z};
  return acutAngle(a, b);
}

std::vector<int> CollectWindowNumbers(const WindowNumberReader& read) {
  AcApDocument* doc = acDocManager->curDocument();
  bool locked = doc != nullptr &&
                acDocManager->lockDocument(doc, AcAp::kWrite, "Command:", "Command:", true) == Acad::eOk;
  std::vector<int> numbers;
  // RTDXF0 is needed for the type because a plain 0 ends the argument list, as it does here. The
  // -3 and 1001 pair keeps only blocks carrying data of that application.
  resbuf* filter = acutBuildList(RTDXF0, "INSERT", 8, "KD_RZ_WINGRP", -3, 1001, "KD_TAMBERWIN", 0);
  ArxDbgSelSet ss;
  if (ss.allSelect(filter) == ArxDbgSelSet::kSelected) {
    AcDbObjectIdArray ids;
    ss.asArray(ids);
    for (int i = 0; i < ids.length(); ++i) {
      int number = 0;
      // A missing or failing reader counts the block as 0, whatever it left in number, so a search
      // for 0 finds such blocks.
      if (!read || !read(ids[i], number)) number = 0;
      numbers.push_back(number);
    }
  }
  acutRelRb(filter);
  // Undoes only a lock that was obtained above.
  if (locked) acDocManager->unlockDocument(doc);
  return numbers;
}

}  // namespace

int NextFreeWindowNumber(const WindowNumberReader& read) {
  std::vector<int> numbers = CollectWindowNumbers(read);
  if (numbers.empty()) return 0;
  CHeap<int> heap(numbers.data(), int(numbers.size()), true);
  heap.Build();
  while (heap.GetCount() > 0) {
    // Pop must come before GetCount is read: with three numbers the count is then 2, 1, 0, so the
    // first value popped fills the last slot.
    int top = heap.Pop();
    numbers[heap.GetCount()] = top;  // ascending from the back
  }
  return numbers.back();
}

bool FindWindowBlockByNumber(int number, const WindowNumberReader& read) {
  for (int n : CollectWindowNumbers(read))
    if (n == number) return true;
  return false;
}

bool DivideCurveForWindows(AcDbObjectId facade, AcGePoint3d point, double& wallAngle,
                           double& normalAngle) {
  CString type;
  if (!GetEntData(facade, 0, type)) return false;
  if (type == "LINE") {
    AcGePoint3d s, e;
    if (!GetEntData(facade, 10, s) || !GetEntData(facade, 11, e)) return false;
    wallAngle = Angle(s, e);
    // The normal is to the left of start to end: a line running east has wall 0 and normal pi/2.
    normalAngle = wallAngle + kPi / 2;
    return true;
  }
  if (type == "ARC" || type == "CIRCLE") {
    AcGePoint3d c;
    if (!GetEntData(facade, 10, c)) return false;
    normalAngle = Angle(c, point);
    wallAngle = normalAngle - kPi / 2;
    return true;
  }
  // Other types give true with both angles untouched.
  if (type != "LWPOLYLINE") return true;

  AcGePoint3dArray pts;
  if (!GetEntPtb(facade, pts)) return false;
  int count = pts.length();
  // A repeated start point must not help two real vertices pass the three-vertex test below.
  if (count > 1 && pts[count - 1].isEqualTo(pts[0])) --count;
  bool clockwise = false;
  if (count >= 3) {
    double area = 0;
    for (int i = 0; i < count; ++i) {
      const AcGePoint3d& p = pts[i];
      const AcGePoint3d& q = pts[(i + 1) % count];
      area += p.x * q.y - q.x * p.y;
    }
    // The sum is twice the signed area, positive when counter-clockwise: a 4 by 4 square gives 32
    // / 2 = 16. Zero area counts as clockwise.
    clockwise = area / 2 <= 0;
  }

  AcDbPolyline* pl = nullptr;
  if (acdbOpenObject(pl, facade, AcDb::kForRead) != Acad::eOk || pl == nullptr) return false;
  AcGeTol tol;
  tol.setEqualPoint(0.001);
  const AcGePoint2d p2(point.x, point.y);
  const unsigned n = pl->numVerts();
  // The test on n keeps the unsigned n - 1 from wrapping round on an empty polyline.
  const unsigned pieces = pl->isClosed() ? n : (n > 0 ? n - 1 : 0);
  for (unsigned i = 0; i < pieces; ++i) {
    AcGePoint2d s, e;
    pl->getPointAt(i, s);
    pl->getPointAt((i + 1) % n, e);
    AcDbPolyline::SegType kind = pl->segType(i);
    if (kind == AcDbPolyline::kLine) {
      if (!AcGeLineSeg2d(s, e).isOn(p2, tol)) continue;
      wallAngle = Angle(AcGePoint3d(s.x, s.y, 0), AcGePoint3d(e.x, e.y, 0));
      // Reversing a clockwise piece puts the outside on its right, as on a counter-clockwise one.
      // A left side drawn upwards goes from pi/2 to -pi/2, and its normal is -pi, due west.
      if (clockwise) wallAngle -= kPi;
      normalAngle = wallAngle - kPi / 2;
      break;
    }
    if (kind == AcDbPolyline::kArc) {
      double bulge = 0;
      pl->getBulgeAt(i, bulge);
      AcGeCircArc2d arc(s, e, bulge, true);
      if (!arc.isOn(p2, tol)) continue;
      AcGePoint2d c = arc.center();
      normalAngle = Angle(AcGePoint3d(c.x, c.y, 0), AcGePoint3d(point.x, point.y, 0));
      wallAngle = normalAngle - kPi / 2;
      pl->close();
      // The null keeps the close after the loop from running a second time.
      pl = nullptr;
      AcGePoint3dArray ring;
      if (DivideEnt(facade, ring, 8) && ring.length() > 0) {
        if (!ring[ring.length() - 1].isEqualTo(ring[0])) ring.append(ring[0]);
        AcGePoint3d probe = Polar(AcGePoint3d(point.x, point.y, 0), normalAngle, 0.01);
        // A step of 0.01 along the normal that lands inside the outline means the arc curves
        // inwards, so the normal is turned round.
        if (kdPtInArea(probe, ring, true)) normalAngle += kPi;
      }
      break;
    }
  }
  if (pl != nullptr) pl->close();
  return true;
}
