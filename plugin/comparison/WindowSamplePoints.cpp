/*
 * Each column gets all its storeys from the group's common heights, and the per-floor records are
 * then replayed onto it as overrides. Under the two-ends rule every override goes to both columns,
 * so they differ only in their base points.
 */
#include "WindowSamplePoints.h"

#include <cmath>

#include "UnitsAndPaths.h"

namespace {

const double kHalfPi = 1.5707963267948966;
// The direction of the window's width is stored with this rounded quarter turn.
const double kWidthTurn = 1.5707963;

CMlPt Column(const CWindowGroup& group, const AcGePoint3d& at) {
  CMlPt column;
  column.Init(group.m_nNumber, at, group.m_nFloorCount, group.m_dFloorHeight,
              group.m_dSillHeight, group.m_dHeightDiff);
  // Keep the rounded constant: the tests compare this angle exactly, and kHalfPi already differs
  // in the eighth decimal.
  column.facingAngle = group.m_dAngle + kWidthTurn;
  return column;
}

AcGePoint3d Moved(const AcGePoint3d& p, double angle, double distance) {
  return AcGePoint3d(p.x + distance * std::cos(angle), p.y + distance * std::sin(angle), p.z);
}

}  // namespace

bool BuildWindowSamplePoints(CWindowGroup group, CMlPt& first, CMlPt& second, bool centreRule) {
  if (centreRule) {
    first = Column(group, group.m_ptInsert);
    for (INT_PTR i = 0; i < group.m_floors.GetSize(); ++i) {
      const CWindowGroupFloor& f = group.m_floors[i];
      // Height goes before sill, because a sill is refused against the height in force: 1.5 in a
      // storey lowered to 1.0 leaves the old sill.
      first.SetStoreyHeight(f.m_nFloor, f.m_dFloorHeight);
      first.SetSillHeight(f.m_nFloor, f.m_dSillHeight);
    }
    return first.storeys.GetSize() > 0;
  }

  // A width of 1.5 at unit scale 1000 gives 750 drawing units to each side.
  const double half = GetUnitScale() * group.m_dWindowWidth * 0.5;
  first = Column(group, Moved(group.m_ptInsert, group.m_dAngle - kHalfPi, half));
  second = Column(group, Moved(group.m_ptInsert, group.m_dAngle + kHalfPi, half));
  for (INT_PTR i = 0; i < group.m_floors.GetSize(); ++i) {
    const CWindowGroupFloor& f = group.m_floors[i];
    first.SetStoreyHeight(f.m_nFloor, f.m_dFloorHeight);
    second.SetStoreyHeight(f.m_nFloor, f.m_dFloorHeight);
    first.SetSillHeight(f.m_nFloor, f.m_dSillHeight);
    second.SetSillHeight(f.m_nFloor, f.m_dSillHeight);
  }
  return first.storeys.GetSize() > 0 && second.storeys.GetSize() == first.storeys.GetSize();
}
