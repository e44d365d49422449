/*
 * Helpers that group entities, rewrite their DXF points, find walls and feet of perpendiculars,
 * and reduce lit intervals to an hour range or a longest run. They do not call one another and
 * keep no state between calls; results come back through reference parameters. Only the text style
 * routine depends on the main panel, through g_pMainDlg.
 */
#include "DrawingRoutines.h"

#include <cmath>
#include <cstdlib>

#include "MainDialog.h"
#include "SinglePointRecords.h"
#include "TextSpec.h"
#include "TimeText.h"
#include "acedads.h"
#include "adscodes.h"
#include "acutads.h"
#include "dbapserv.h"
#include "dbdict.h"
#include "dbgroup.h"
#include "geline3d.h"
#include "razod60.h"

bool GroupEntities(AcDbObjectIdArray ids, AcDbObjectId& group) {
  if (ids.length() == 0) return false;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbDictionary* dict = nullptr;
  if (db == nullptr || db->getGroupDictionary(dict, AcDb::kForWrite) != Acad::eOk) return false;
  AcDbGroup* grp = new AcDbGroup();
  AcDbObjectId id;
  // The name "*" makes the dictionary assign an anonymous name. Until setAt succeeds the group
  // belongs to this function and must be deleted on failure; afterwards the database owns it and
  // it may only be closed.
  if (dict->setAt("*", grp, id) != Acad::eOk) {
    dict->close();
    delete grp;
    return false;
  }
  group = id;
  dict->close();
  for (int i = 0; i < ids.length(); ++i) grp->append(ids[i]);
  grp->close();
  return true;
}

void SetEntityPointsZ(const AcDbObjectIdArray& ids, double v) {
  for (int i = 0; i < ids.length(); ++i) {
    for (short group : {short(10), short(11)}) {
      AcGePoint3d p;
      // An entity without one of the two groups, such as a point with no group 11, just skips that
      // group.
      if (!GetEntData(ids[i], group, p)) continue;
      // The old z is lost, so a second run does not give the same result: with v = 7, (1, 2, 3)
      // becomes (1, 7, 2) and then (1, 7, 7).
      SetEntData(ids[i], group, AcGePoint3d(p.x, v, p.y));
    }
  }
}

bool IsNumberChars(CString text) {
  if (text.IsEmpty()) return false;
  // This check is needed beside strtod, which by itself would also take leading blanks, exponents
  // such as "1e5" and words such as "nan".
  for (int i = 0; i < text.GetLength(); ++i) {
    char c = text[i];
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
  }
  // The characters alone pass "1.2.3" and "-": the whole text must parse.
  const char* s = text;
  char* end = nullptr;
  std::strtod(s, &end);
  return end == s + text.GetLength();
}

bool PointLineDistance(AcGePoint3d p, AcGePoint3d a, AcGePoint3d b, double& distance) {
  // a equal to b gives no line: no foot, not on the segment.
  if (a.isEqualTo(b)) return false;
  ads_point pa = {a.x, a.y, a.z}, pb = {b.x, b.y, b.z};
  // The plan angle of a-b turned by 90 degrees gives the direction of the perpendicular.
  double angle = acutAngle(pa, pb) + M_PI / 2;
  // The 10 only fixes a second point, since the line is unbounded. q keeps the height of p, so a
  // level wall at another height is never met.
  AcGePoint3d q(p.x + 10 * std::cos(angle), p.y + 10 * std::sin(angle), p.z);
  AcGeLine3d wall(a, b), normal(p, q);
  AcGePoint3d f;
  if (!wall.intersectWith(normal, f)) return false;
  distance = p.distanceTo(f);
  double len = b.distanceTo(a);
  // The foot is on the line, so it lies inside when it is nearer to both ends than they are to
  // each other. A foot at 15 on a wall from 0 to 10 fails. On an end one distance equals the
  // length, which the next test covers.
  if (f.distanceTo(a) < len && f.distanceTo(b) < len) return true;
  return f.isEqualTo(a) || f.isEqualTo(b);
}

bool WindowOnWall(AcDbObjectId outline, AcGePoint3d w, AcGePoint3d& wallStart,
                  AcGePoint3d& wallEnd) {
  AcGePoint3dArray pts;
  if (!GetEntPtb(outline, pts)) return false;
  int n = pts.length();
  bool closed = n > 1 && pts[0].isEqualTo(pts[n - 1]);
  // The repeated closing point is taken off for the area sum and put back below, so that the
  // closing edge is searched too.
  if (closed) pts.removeLast();
  n = pts.length();
  if (n >= 3) {
    double area = 0;
    for (int i = 1; i < n; ++i) area += pts[i - 1].x * pts[i].y - pts[i].x * pts[i - 1].y;
    area += pts[n - 1].x * pts[0].y - pts[0].x * pts[n - 1].y;
    area *= 0.5;
    if (closed) pts.append(pts[0]);
    // A positive area means counter-clockwise. Reversing the others gives all edges the same sense
    // before one is chosen.
    if (area <= 0) pts.reverse();
  }
  n = pts.length();
  for (int i = 0; i < n; ++i) pts[i].z = 0;

  int wall = -1;
  for (int i = 1; i < n; ++i) {
    if (pts[i - 1].isEqualTo(pts[i])) continue;
    // The search goes on after a hit, so a point on a corner shared by two edges gets the later
    // one.
    if (IsPtOnLine(w, pts[i - 1], pts[i])) wall = i;
  }
  if (wall < 0) return false;
  wallStart = pts[wall - 1];
  wallEnd = pts[wall];
  ads_point s = {wallStart.x, wallStart.y, 0}, e = {wallEnd.x, wallEnd.y, 0};
  double theta = acutAngle(s, e);
  for (int i = 1; i < n; ++i) {
    if (i == wall || pts[i - 1].isEqualTo(pts[i])) continue;
    ads_point a = {pts[i - 1].x, pts[i - 1].y, 0}, b = {pts[i].x, pts[i].y, 0};
    if (std::fabs(acutAngle(a, b) - theta) >= 1e-5) continue;
    // An edge in the same direction that touches an end of the wall extends it: for edges 0-10 and
    // 10-20 with the window at 4, the end moves from 10 to 20.
    if (pts[i].isEqualTo(wallStart))
      wallStart = pts[i - 1];
    else if (pts[i - 1].isEqualTo(wallEnd))
      wallEnd = pts[i];
  }
  return true;
}

int ReadPointIntervals(const AcDbObjectIdArray& points, int& startHour, int& endHour) {
  startHour = endHour = 0;
  if (points.length() == 0) return 0;
  unsigned lo = 1440, hi = 0;
  for (int i = 0; i < points.length(); ++i) {
    SinglePointMarkerRecord marker;
    CString why;
    if (!ReadSinglePointMarker(points[i], marker, why)) continue;
    CUIntArray minutes;
    if (!ParseIntervalText(marker.cumulative, minutes) || minutes.GetSize() == 0) continue;
    // Only the first and last minutes are looked at, which relies on the parsed list being in
    // ascending order.
    if (minutes[minutes.GetSize() - 1] > hi) hi = minutes[minutes.GetSize() - 1];
    if (minutes[0] < lo) lo = minutes[0];
  }
  startHour = (int)(lo / 60);
  // The end is rounded up to a full hour and the start down: 8:10 (490) gives 8, 15:00 (900) gives
  // 15 and 15:01 (901) gives 16.
  endHour = (int)(hi / 60) + (hi % 60 != 0 ? 1 : 0);
  return 1;
}

CString HandleText(const AcDbObjectId& id) {
  char text[32] = "?";
  if (!id.isNull()) id.handle().getIntoAsciiBuffer(text, sizeof text);
  return text;
}

int FindLongestInterval(const CMinutePairArray& runs, CMinutePair& longest) {
  if (runs.GetSize() == 0) return 0;
  int best = 0;
  CMinutePair pick(0, 0);
  for (INT_PTR i = 0; i < runs.GetSize(); ++i) {
    int len = runs[i].m_nEnd - runs[i].m_nStart;
    // The strict comparison keeps the first of equal runs, and a run of length 0 or less is never
    // picked.
    if (len > best) {
      best = len;
      pick = runs[i];
    }
  }
  longest = pick;
  return best;
}

void MakePanelTextStyleCurrent() {
  Ctamberdlg* panel = g_pMainDlg;
  if (panel == nullptr) return;
  if (TextStyleExists(panel->m_strTextStyle)) {
    SetSysVar("TEXTSTYLE", (const char*)panel->m_strTextStyle);
    return;
  }
  // The arguments answer the command's prompts one by one, so their order and types must stay as
  // they are. The command also makes the new style current.
  acedCommand(RTSTR, "-STYLE", RTSTR, (const char*)panel->m_strTextStyle, RTSTR,
              (const char*)panel->m_strFontName, RTREAL, panel->m_dTextHeight, RTREAL, 1.0, RTSHORT,
              0, RTSTR, "N", RTSTR, "N", RTNONE);
}
