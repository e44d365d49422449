/*
 * Hands DIVMAPLINE to the shared sample-point run with its region switch on, and gives that run
 * the closed rectangle ring and the size question it needs.
 */
#include "RegionPointIsochrones.h"

#include "SamplePointIsochrones.h"
#include "winuser.h"

void RunRegionPointIsochrones() { RunSamplePointIsochronesIn(true); }

void MakeRectangleRing(const AcGePoint3d& p, const AcGePoint3d& q, AcGePoint3dArray& out) {
  out.removeAll();
  out.append(p);
  out.append(AcGePoint3d(q.x, p.y, p.z));
  out.append(q);
  out.append(AcGePoint3d(p.x, q.y, p.z));
  out.append(p);
}

bool ConfirmMicroRegionCount(int count) {
  if (count <= 5500) return true;
  return ::MessageBox(NULL, "当前数据量较大，运行时间可能较长，是否继续?", "注意", MB_YESNO) ==
         IDYES;
}
