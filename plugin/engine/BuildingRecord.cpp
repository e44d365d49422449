/*
 * Reads drawing entities into building and roof records and guards the numbers that enter the
 * analysis. SplitRoofEntities sorts a selection by layer and type; each record's ReadFromEntity
 * then fetches levels and outline, checks their ranges and builds a bounding circle.
 * GetBlockedBearingRange uses that circle to compare a bearing range with the directions the
 * record covers. Values out of range are reported with the entity's handle and make the reader
 * answer false, so a record is meaningful only after a true answer.
 */
#include "BuildingRecord.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "EngineNames.h"
#include "GeomHelpers.h"
#include "RingTests.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "dbents.h"
#include "dbmain.h"
#include "razod60.h"
#include "CommandLine.h"

using namespace engine_names;

namespace {
bool TypeIs(const CString& type, const char* name) { return type.CompareNoCase(name) == 0; }

bool MillimetreDrawing() { return std::fabs(GetUnitScale() - 1000.0) < 1e-5; }

// The value as the drawing stores it, read in metres.
double ToMetres(AcDbObjectId id, double v) {
  // Only an entity with the unit mark in a drawing of 1000 units per metre is converted: 3000
  // becomes 3. Every other value is taken as metres already.
  if (ReadUnitMark(id) && MillimetreDrawing()) v /= GetUnitScale();
  return v;
}

void PrintHandle(AcDbObjectId id, char (&handle)[32]) {
  // A null id leaves the caller's preset text, "?", in the buffer.
  if (!id.isNull()) id.handle().getIntoAsciiBuffer(handle, sizeof handle);
}
}  // namespace

const char* const kBuildingKind = "建筑物";
const char* const kRoofKind = "屋顶";

bool RecordLevelInRange(AcDbObjectId id, double metres, const char* kind, const char* what) {
  // A NaN fails this comparison as well and is reported like a level that is too large.
  if (std::fabs(metres) <= kMaxBuildingLevel) return true;
  char handle[32] = "?";
  PrintHandle(id, handle);
  TellNote("\n%s<%s>的%s超出±%.0f米，数据有误，已跳过！", kind, handle, what, kMaxBuildingLevel);
  return false;
}

bool StoredLevelsInRange(AcDbObjectId id, const std::vector<double>& stored, const char* kind,
                         const char* what) {
  for (double v : stored)
    if (!RecordLevelInRange(id, ToMetres(id, v), kind, what)) return false;
  return true;
}

bool PlanPointsInRange(AcDbObjectId id, const AcGePoint3dArray& pts, const char* kind) {
  for (int i = 0; i < pts.length(); ++i)
    if (!(std::fabs(pts[i].x) <= kMaxPlanCoordinate && std::fabs(pts[i].y) <= kMaxPlanCoordinate)) {
      char handle[32] = "?";
      PrintHandle(id, handle);
      TellNote("\n%s<%s>的平面坐标超出±%.0f，数据有误，已跳过！", kind, handle, kMaxPlanCoordinate);
      return false;
    }
  return true;
}

bool CalcPointInRange(const AcGePoint3d& p, int number) {
  if (PlanPointInRange(p)) return true;
  TellNote("\n计算点<%d>超出可计算的范围，已跳过！", number);
  return false;
}

bool CBeyondRangePoints::InRange(const AcGePoint3d& p, int number) {
  if (PlanPointInRange(p)) return true;
  // Numbers past the first kNamed are not stored, yet the count goes on, so Tell can still give
  // the full total.
  if (m_count < kNamed) m_numbers[m_count] = number;
  ++m_count;
  return false;
}

void CBeyondRangePoints::Tell() {
  if (m_count == 1) TellNote("\n计算点<%d>超出可计算的范围，已跳过！", m_numbers[0]);
  if (m_count > 1) {
    // Each name needs far less than its 24 bytes: a separator, two brackets and at most 11
    // characters of number. The offset therefore stays inside the buffer.
    char names[kNamed * 24] = "";
    int at = 0;
    for (int i = 0; i < m_count && i < kNamed; ++i)
      at += std::snprintf(names + at, sizeof names - at, i == 0 ? "<%d>" : "、<%d>", m_numbers[i]);
    TellNote("\n计算点%s%s共%d个超出可计算的范围，已跳过！", names, m_count > kNamed ? "等" : "", m_count);
  }
  m_count = 0;
}

// Closes the gaps in place and keeps the order. Numbers come from the original index: with first =
// 1 and the second of four points beyond, number 2 is noted, the last two move down one place, the
// size becomes 3 and the answer is 1.
int DropPointsBeyondRange(CSamplePointArray& points, int first, CBeyondRangePoints& beyond) {
  int dropped = 0;
  INT_PTR kept = 0;
  for (INT_PTR i = 0; i < points.GetSize(); ++i) {
    if (!beyond.InRange(points[i].m_pt, first + int(i))) {
      ++dropped;
      continue;
    }
    if (kept != i) points[kept] = points[i];
    ++kept;
  }
  points.SetSize(kept);
  return dropped;
}

int DropPointsBeyondRange(CSamplePointArray& points, int first) {
  CBeyondRangePoints beyond;
  const int dropped = DropPointsBeyondRange(points, first, beyond);
  beyond.Tell();
  return dropped;
}

AcGeVector3d LocalPlanOrigin(double x, double y) {
  // For example 5000 / 1024 is about 4.88, which rounds to 5 and gives 5120. An infinite or NaN
  // coordinate gives 0.
  auto round = [](double v) { return std::isfinite(v) ? std::round(v / 1024) * 1024 : 0.0; };
  return AcGeVector3d(round(x), round(y), 0);
}

bool RoofValuesInRange(AcDbObjectId id, const AcGePoint3dArray& pts, std::vector<double> levels) {
  for (int i = 0; i < pts.length(); ++i) levels.push_back(pts[i].z);
  // The levels are tested first, and a failure there skips the plan test, so one roof brings at
  // most one line.
  return StoredLevelsInRange(id, levels, kRoofKind, "标高") && PlanPointsInRange(id, pts, kRoofKind);
}

bool ReadRoofPoint(AcDbObjectId id, AcGePoint3d& point) {
  point.set(0, 0, 0);
  CString why;
  // Only a damaged record is refused. A line without a roof point passes with the zeros set above.
  if (KdReadXdataItem(kRoofPointRecord, id, point, &why) != KdRecordRead::Damaged) return true;
  char handle[32] = "?";
  PrintHandle(id, handle);
  TellNote("\n%s<%s>的%s，数据有误，已跳过！", kRoofKind, handle, (const char*)why);
  return false;
}

namespace {
bool Equal5(const AcGePoint3d& a, const AcGePoint3d& b) {
  AcGeTol t;
  t.setEqualPoint(1e-5);
  return a.isEqualTo(b, t);
}

// Bounding circle from the plan box: centre the box centre, radius to the
// (min x, min y) corner.
AcGeCircArc2d BoxCircle(double x0, double y0, double x1, double y1) {
  // A box from 0,0 to 6,8 gives centre 3,4 and radius 5, so the circle passes through all four
  // corners.
  AcGePoint2d c((x0 + x1) / 2, (y0 + y1) / 2);
  return AcGeCircArc2d(c, c.distanceTo(AcGePoint2d(x0, y0)));
}

// Tells whether the bearings from a to b overlap those under which the circle is seen from the
// point. Only the plan position counts; heights play no part.
bool BlockedBearingRange(const AcGeCircArc2d& circle, AcGePoint3d point, double a, double b) {
  const double tol = 1e-5;
  AcGePoint2d c = circle.center();
  double r = circle.radius();
  double d = std::hypot(c.x - point.x, c.y - point.y);
  if (d < r) return true;
  // Half the angle the circle fills as seen from the point: radius 5 at distance 10 gives
  // asin(0.5), or 30 degrees to each side of the centre's bearing.
  double half = std::asin(r / d);
  double theta = std::atan2(c.y - point.y, c.x - point.x);
  double lo = theta - half, hi = theta + half;
  // The ends are ordered before they are normalised. A start that is larger than its end
  // afterwards therefore means that the range runs across the point where angles start again.
  if (a > b) std::swap(a, b);
  a = NormalizeAngle(a), b = NormalizeAngle(b);
  lo = NormalizeAngle(lo), hi = NormalizeAngle(hi);
  bool rangeWraps = a - b > tol;
  bool arcWraps = lo - hi > tol;
  // Two ranges that both run across that point share it, so they overlap.
  if (rangeWraps && arcWraps) return true;
  // Plain interval overlap: a = 1, b = 2 meets lo = 1.5, hi = 3, but not lo = 3, hi = 4.
  if (!rangeWraps && !arcWraps) return hi - a >= tol && lo - b <= tol;
  // The wrapped range leaves one gap, from b up to a. The other range misses it only if both of
  // its ends fall in that gap, so one end outside is enough: with a = 6 and b = 0.5, an arc from 1
  // to 2 is missed.
  if (rangeWraps) return lo - b < tol || lo - a > tol || hi - b < tol || hi - a > tol;
  return a - hi < tol || a - lo > tol || b - hi < tol || b - lo > tol;
}
}  // namespace

bool SplitRoofEntities(const AcDbObjectIdArray& selection, AcDbObjectIdArray& buildings,
                       AcDbObjectIdArray& roofs) {
  for (int i = 0; i < selection.length(); ++i) {
    CString layer, type;
    GetEntData(selection[i], 8, layer);
    // The layer alone does not make a roof: other entity types on the roof layer go to the
    // buildings. Both lists are appended to, not cleared.
    if (layer.CompareNoCase(kRoofLayer) != 0) {
      buildings.append(selection[i]);
      continue;
    }
    GetEntData(selection[i], 0, type);
    if (TypeIs(type, "LINE") || TypeIs(type, "REGION"))
      roofs.append(selection[i]);
    else
      buildings.append(selection[i]);
  }
  return true;
}

bool GetEntityBaseElevation(AcDbObjectId id, double& out) {
  CString type;
  if (!GetEntData(id, 0, type)) return false;
  double v = 0.0;
  if (TypeIs(type, "LINE") || TypeIs(type, "ARC") || TypeIs(type, "CIRCLE") ||
      TypeIs(type, "POLYLINE")) {
    AcGePoint3d p(0, 0, 0);
    // Group 10 is the first point of these types, and its z serves as the base; for a line that is
    // the start point only. A lightweight polyline has its elevation in group 38 instead, with 0
    // when it is absent.
    GetEntData(id, 10, p);
    v = p.z;
  } else if (TypeIs(type, "LWPOLYLINE")) {
    if (!GetEntData(id, 38, v)) v = 0.0;
  } else {
    return false;
  }
  v = ToMetres(id, v);
  if (!RecordLevelInRange(id, v, kBuildingKind, "基底标高")) return false;
  out = v;
  return true;
}

bool GetEntityHeight(AcDbObjectId id, double& out) {
  CString type;
  if (!GetEntData(id, 0, type)) return false;
  if (!(TypeIs(type, "LINE") || TypeIs(type, "ARC") || TypeIs(type, "CIRCLE") ||
        TypeIs(type, "LWPOLYLINE") || TypeIs(type, "POLYLINE")))
    return false;
  double v = 0.0;
  // Group 39 is the thickness, which an entity may lack; it then counts as height 0 and is still
  // accepted.
  if (!GetEntData(id, 39, v)) v = 0.0;
  v = ToMetres(id, v);
  if (!RecordLevelInRange(id, v, kBuildingKind, "高度")) return false;
  out = v;
  return true;
}

CBuildingRecord::CBuildingRecord() : m_dBase(0.0), m_dHeight(0.0), m_outline(0, 8) {}

bool CBuildingRecord::ReadFromEntity(AcDbObjectId id) {
  if (id.isNull() || id.isErased() || !id.isValid()) return false;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) == Acad::eOk) {
    // A 3D polyline also reports the type POLYLINE, so the type names tested later cannot tell it
    // apart; its class can.
    bool is3d = AcDb3dPolyline::cast(ent) != nullptr;
    ent->close();
    if (is3d) return false;
  }
  m_id = id;
  if (!GetEntityBaseElevation(id, m_dBase) || !GetEntityHeight(id, m_dHeight)) return false;
  // The readers answer in metres, while the record works in drawing units: 3 m at a scale of 1000
  // becomes 3000.
  m_dBase *= GetUnitScale();
  m_dHeight *= GetUnitScale();
  m_strName.Empty();
  std::string name;
  if (KdReadXdataItem(kBuildingNameRecord, id, name) == KdRecordRead::Read) m_strName = name.c_str();

  m_outline.removeAll();
  DivideEnt(id, m_outline, 8);
  if (m_outline.length() < 2 || !PlanPointsInRange(id, m_outline, kBuildingKind)) return false;

  // The heights are flattened before any comparison, so that Equal5 judges points by their plan
  // position alone.
  for (int i = 0; i < m_outline.length(); ++i) m_outline[i].z = 0.0;
  if (Equal5(m_outline.last(), m_outline.first())) m_outline.removeLast();
  double x0 = m_outline[0].x, x1 = x0, y0 = m_outline[0].y, y1 = y0;
  double sum = 0.0;
  for (int i = 1; i < m_outline.length();) {
    if (Equal5(m_outline[i], m_outline[i - 1])) {
      // i stays where it is after a removal, because the next point has moved into this place and
      // must be compared with the same predecessor.
      m_outline.removeAt(i);
      continue;
    }
    const AcGePoint3d& p = m_outline[i];
    const AcGePoint3d& q = m_outline[i - 1];
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    sum += q.x * p.y - q.y * p.x;
    ++i;
  }
  const int n = m_outline.length();
  if (n < 2) return false;
  // Two points form a wall without area: the outline stays open, and the circle has the wall as
  // its diameter.
  if (n == 2) {
    AcGePoint2d a(m_outline[0].x, m_outline[0].y), b(m_outline[1].x, m_outline[1].y);
    m_circle = AcGeCircArc2d(AcGePoint2d((a.x + b.x) / 2, (a.y + b.y) / 2), a.distanceTo(b) / 2);
    return true;
  }
  // Adds the side from the last point to the first, which the loop did not cover. For the square
  // 0,0 2,0 2,2 0,2 the sum is 8 and the area 4; a positive area means counterclockwise, and other
  // outlines are reversed to match.
  sum += m_outline[n - 1].x * m_outline[0].y - m_outline[n - 1].y * m_outline[0].x;
  double area = sum / 2;
  m_outline.append(m_outline[0]);
  if (!(area > 0)) m_outline.reverse();
  m_circle = BoxCircle(x0, y0, x1, y1);
  return true;
}

bool CBuildingRecord::GetBlockedBearingRange(AcGePoint3d point, double a, double b) const {
  return BlockedBearingRange(m_circle, point, a, b);
}

CRoofRecord::CRoofRecord() : m_bLine(1), m_dBase(0.0), m_dRoofLevel(0.0), m_points(0, 8) {}

bool CRoofRecord::ReadFromEntity(AcDbObjectId id) {
  CString layer, type;
  if (!GetEntData(id, 8, layer) || layer.CompareNoCase(kRoofLayer) != 0) return false;
  GetEntData(id, 0, type);
  if (TypeIs(type, "LINE"))
    m_bLine = 1;
  else if (TypeIs(type, "REGION"))
    m_bLine = 0;
  else
    return false;
  m_id = id;
  if (m_bLine) {
    m_points.removeAll();
    AcGePoint3d h(0, 0, 0), s(0, 0, 0), e(0, 0, 0);
    if (!ReadRoofPoint(id, h)) return false;
    // The roof point carries levels rather than a position: y is the base and z the roof level.
    // Both are kept as stored, without the scaling a building gets.
    m_dBase = h.y;
    m_dRoofLevel = h.z;
    GetEntData(id, 10, s);
    GetEntData(id, 11, e);
    m_points.append(s);
    m_points.append(e);
    if (!RoofValuesInRange(id, m_points, {h.y, h.z})) return false;
    AcGePoint2d a(s.x, s.y), b(e.x, e.y);
    m_circle = AcGeCircArc2d(AcGePoint2d((a.x + b.x) / 2, (a.y + b.y) / 2), a.distanceTo(b) / 2);
    return true;
  }
  // A region is read into a local array, so m_points changes only once the boundary has passed its
  // checks.
  AcGePoint3dArray pts;
  if (!GetRegionBoundary(id, pts) || pts.length() < 3) return false;
  if (!RoofValuesInRange(id, pts)) return false;
  m_points = pts;
  AcGePoint3d lo(0, 0, 0), hi(0, 0, 0);
  GetPointListBounds(lo, hi, pts);
  m_circle = BoxCircle(lo.x, lo.y, hi.x, hi.y);
  return true;
}

bool CRoofRecord::GetBlockedBearingRange(AcGePoint3d point, double a, double b) const {
  return BlockedBearingRange(m_circle, point, a, b);
}
