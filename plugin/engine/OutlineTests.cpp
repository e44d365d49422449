/*
 * Compares pairs of outlines by their sides and extents, looks a name up among outlines through a
 * supplied reader, and converts minutes of the day with the place, date and start seconds held by
 * the main panel. Both conversions are one routine, ConvertMinute, told the direction by a flag.
 */
#include "OutlineTests.h"

#include <cmath>

#include "MainDialog.h"
#include "SolarDay.h"
#include "TimeText.h"
#include "gelnsg3d.h"

namespace {

const double kEdge = 1e-7;

// Appends the first point when the ring is open; answers whether it did.
bool CloseRing(AcGePoint3dArray& ring) {
  if (ring.length() == 0 || ring[ring.length() - 1].isEqualTo(ring[0])) return false;
  ring.append(ring[0]);
  return true;
}

bool ShareSide(const AcGePoint3dArray& a, const AcGePoint3dArray& b) {
  for (int i = 0; i + 1 < a.length(); ++i) {
    AcGeLineSeg3d sa(a[i], a[i + 1]);
    for (int j = 0; j + 1 < b.length(); ++j) {
      AcGeLinearEnt3d* common = nullptr;
      if (sa.overlap(AcGeLineSeg3d(b[j], b[j + 1]), common)) {
        delete common;
        return true;
      }
    }
  }
  return false;
}

bool ConvertMinute(int minute, int& out, bool toBeijing) {
  Ctamberdlg* dlg = g_pMainDlg;
  if (dlg == nullptr) return false;
  // With a window the controls are first read into the members; without one the members are used
  // as they stand.
  if (dlg->GetSafeHwnd() != nullptr) dlg->UpdateData(TRUE);
  CSolarDay day(dlg->m_editLatitude.GetDegrees(), dlg->m_editLongitude.GetDegrees(), dlg->m_date);
  day.Calc();
  // The half second keeps a rounding error from tipping a whole minute into the one before when
  // the seconds are dropped below: 720 with zero start seconds becomes 12 h plus 0.5 s.
  double t = std::trunc(minute / 60.0) + (minute % 60) * (1.0 / 60) +
             (dlg->m_timeStart.GetSecond() + 0.5) * (1.0 / 3600);
  double hours;
  if (toBeijing) {
    hours = day.SolarToBeijing(t);
  } else {
    day.m_dBeijingTime = t;
    hours = day.BeijingToSolar();
  }
  int h = 0, m = 0, s = 0;
  SplitHours(hours, &h, &m, &s);
  out = h * 60 + m;
  return true;
}

}  // namespace

bool PolylinesShareSegment(AcGePoint3dArray& a, AcGePoint3dArray& b) {
  bool closedA = CloseRing(a);
  bool closedB = CloseRing(b);
  bool shared = ShareSide(a, b);
  if (closedA) a.removeLast();
  if (closedB) b.removeLast();
  return shared;
}

bool OutlinesTouch(const AcGePoint3dArray& a, const AcGePoint3dArray& b) {
  if (a.length() == 0 || b.length() == 0) return false;
  double minX = b[0].x, maxX = b[0].x, minY = b[0].y, maxY = b[0].y;
  for (int i = 1; i < b.length(); ++i) {
    minX = std::min(minX, b[i].x);
    maxX = std::max(maxX, b[i].x);
    minY = std::min(minY, b[i].y);
    maxY = std::max(maxY, b[i].y);
  }
  for (int i = 0; i < a.length(); ++i) {
    const AcGePoint3d& p = a[i];
    // This looks at the extents only, so a vertex of a inside b's box counts even where it lies
    // outside b itself.
    if (p.x > minX - kEdge && p.x < maxX + kEdge && p.y > minY - kEdge && p.y < maxY + kEdge)
      return true;
  }
  for (int i = 1; i < a.length(); ++i) {
    const AcGePoint3d& p = a[i - 1];
    const AcGePoint3d& q = a[i];
    if ((p.x < minX && q.x < minX) || (p.y > maxY && q.y > maxY) || (p.x > maxX && q.x > maxX) ||
        (p.y < minY && q.y < minY))
      continue;
    auto near = [](double u, double v, double edge) {
      return std::fabs(u - edge) < kEdge && std::fabs(v - edge) < kEdge;
    };
    // No end is in the box and sides wholly past one edge are already skipped, so a side lying on
    // an edge line must span that edge.
    if (near(p.x, q.x, minX) || near(p.y, q.y, minY) || near(p.x, q.x, maxX) ||
        near(p.y, q.y, maxY))
      return true;
    AcGeLineSeg3d side(p, q);
    // Neither ring is closed here, so the side from last to first point counts only if the first
    // point is repeated.
    for (int j = 1; j < b.length(); ++j) {
      AcGePoint3d crossing;
      if (side.intersectWith(AcGeLineSeg3d(b[j - 1], b[j]), crossing)) return true;
    }
  }
  return false;
}

bool MatchBuildingName(const AcDbObjectIdArray& outlines, CString name,
                       const BuildingNameReader& read) {
  for (int i = 0; i < outlines.length(); ++i) {
    CString found;
    // An empty reader would throw when called, so it is tested first and gives no match.
    if (read && read(outlines[i], found) && found.CompareNoCase(name) == 0) return true;
  }
  return false;
}

bool GetDialogTimeMinutes(int solarMinute, int& beijingMinute) {
  return ConvertMinute(solarMinute, beijingMinute, true);
}

bool GetDialogTimeHours(int beijingMinute, int& solarMinute) {
  return ConvertMinute(beijingMinute, solarMinute, false);
}
