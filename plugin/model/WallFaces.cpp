/*
 * Asks for wall tops and a depth or bottom, and draws each wall as a region. Both command loops
 * and the picked-line loop end in MakeWallFace, which builds a closed polyline, turns it into a
 * region and attaches the wall's records. A WallInput lives for one run and carries the unit scale
 * and the last answers, which become later defaults. Typed heights are in metres and points in
 * drawing units, with in.u converting between them.
 */
#include "WallFaces.h"

#include "ActVars.h"
#include <afxwin.h>

#include <algorithm>
#include <cmath>

#include "AskAgain.h"
#include "BuildingDefinition.h"
#include "EngineNames.h"
#include "EntityEditing.h"
#include "EntityHelpers.h"
#include "MainDialog.h"
#include "ModuleResources.h"
#include "ModelRecords.h"
#include "RingTests.h"
#include "RoofFaces.h"
#include "RoofPicks.h"
#include "TypedSizes.h"
#include "UnitsAndPaths.h"
#include "VertexHeights.h"
#include "acdb.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbents.h"
#include "dbmain.h"
#include "razod60.h"
#include "Failure.h"

namespace {

// Per-run values of a wall command.
struct WallInput {
  // Drawing units per metre: 1000 in a millimetre drawing.
  double u = 1.0;
  double lastHeight = 0.0;  // metres
  double lastDepth = 0.0;   // metres: hanging depth, or the bottom of the relative command
  double base = 0.0;        // metres (relative command)
};

bool IsMillimetres(double u) { return std::fabs(u - 1000.0) < 1e-5; }

AcGePoint3d ToPoint(const ads_point p) { return AcGePoint3d(p[0], p[1], p[2]); }

// A real with a default shown in the prompt, the point (current UCS) marked
// meanwhile (no marker when mark is null). Enter takes the default. RTNORM
// or RTCAN.
int AskReal(const char* format, double def, int flags, const AcGePoint3d* mark, double& value,
            double levelBase = 0) {
  if (mark == nullptr) return AskMarkedReal(format, def, flags, nullptr, nullptr, value, levelBase);
  // The marker is placed in world coordinates, while the prompts' points are in the current UCS.
  const AcGePoint3d wcs = KdUtils::UcsToWcs(*mark);
  return AskMarkedReal(format, def, flags, nullptr, &wcs, value, levelBase);
}

// Height default at a point: the model's height there (a roof vertex, else a
// building top), else the last height. Metres.
double ModelHeightDefault(const WallInput& in, const AcGePoint3d& p) {
  double found = 0;
  // The model's height comes in drawing units: 6000 in a millimetre drawing is offered as 6.
  if (PickOutlineAndRoofEntities(p, &found)) return found / in.u;
  return in.lastHeight;
}

// Height of a top point of c:drawwall; z in drawing units. RTNORM or RTCAN.
int AskAbsoluteHeight(WallInput& in, const AcGePoint3d& p, double& z) {
  double value = 0;
  if (AskReal("\n 输入该点高度(m)<%s>:", ModelHeightDefault(in, p), RSG_NONEG, &p, value) !=
      RTNORM)
    return RTCAN;
  // Kept only after an accepted answer, in metres, so a first height of 3 is offered as 3 at the
  // next point the model has no height for.
  in.lastHeight = value;
  z = value * in.u;
  return RTNORM;
}

// Hanging depth (metres), default last; a level top edge needs one. RTNORM
// or RTCAN.
int AskDepth(const WallInput& in, double h1, double h2, int flags, double& last, double& depth) {
  for (;;) {
    if (AskReal("\n 输入悬高(m)<%s>:", last, flags, nullptr, depth) != RTNORM) return RTCAN;
    // Level tops with no depth would put all four corners on one line. Sloping tops may have depth
    // 0, which leaves a triangle. The tops are divided by u because depth is in metres.
    if (std::fabs(h1 - h2) / in.u < 1e-5 && depth < 1e-5) {
      AskAgain("无效悬高!");
      continue;
    }
    // A refused depth never becomes the default, since last is written only here.
    last = depth;
    return RTNORM;
  }
}

void WallsFromLines(WallInput& in) {
  double lastDepth = 0;
  // Takes entity types ending in LINE and regions, except on the building layer. The list is freed
  // after the loop, so the loop must be left by break, not by a return.
  resbuf* filter = acutBuildList(RTDXF0, "*LINE,REGION", -4, "<NOT", 8,
                                 engine_names::kBuildingLayer, -4, "NOT>", RTNONE);
  for (;;) {
    AcDbObjectId id;
    AcGePoint3d pick;
    // RSG_OTHER lets arbitrary typed text come back as RTKWORD, which is answered below with a
    // message and a new pick.
    acedInitGet(RSG_OTHER, nullptr);
    int rc = PickEntityPreferLayer(id, pick, "\n 回车返回 / 选择线:", filter,
                                   engine_names::kRoofLayer);
    if (rc == RTKWORD) {
      AskAgain("无效输入!");
      continue;
    }
    if (rc == RTREJ) continue;  // nothing taken: told, asked again
    if (rc != RTNORM) break;
    CString type, layer;
    GetEntData(id, 0, type);
    GetEntData(id, 8, layer);
    AcGePoint3dArray pts;
    bool read = type.CompareNoCase("REGION") == 0 ? GetRegionBoundary(id, pts) : GetEntPtb(id, pts);
    if (!read || pts.length() < 2) {
      AskAgain();
      continue;
    }
    AcGePoint3d ends[2];
    // A wall needs two ends that differ in plan, so vertical edges are passed over; with no other
    // segment the pick is asked again.
    if (!NearestSegment(pts, pick, 0.001, ends[0], ends[1])) {
      AskAgain();
      continue;
    }
    bool cancelled = false;
    // A roof line or face already carries real heights in its z values. On any other layer both
    // ends are asked and their z overwritten.
    if (layer.CompareNoCase(engine_names::kRoofLayer) != 0) {
      for (AcGePoint3d& end : ends) {
        double value = 0;
        if (AskReal("\n 输入标注点高度(m)<%s>:", ModelHeightDefault(in, end), 0, &end, value) !=
            RTNORM) {
          cancelled = true;
          break;
        }
        in.lastHeight = value;
        end.z = value * in.u;
      }
    }
    // The flag carries a cancel out of the inner loop; it drops this segment only and returns to
    // the line prompt.
    if (cancelled) continue;
    double depth = 0;
    if (AskDepth(in, ends[0].z, ends[1].z, 0, lastDepth, depth) != RTNORM) continue;
    MakeWallFace(depth * in.u, ends[0], ends[1]);
  }
  acutRelRb(filter);
}

// The first point of a wall; the keyword S makes walls from lines and asks
// again. RTNORM with the point, else what ended the prompt.
int PickFirstWallPoint(WallInput& in, int flags, const char* prompt, ads_point picked) {
  // Typed text is matched exactly against S. Once the line loop ends, the first point is asked
  // again, so callers never see RTKWORD.
  for (;;) {
    acedInitGet(flags, "S");
    int rc = acedGetPoint(nullptr, prompt, picked);
    if (rc != RTKWORD) return rc;
    char text[133] = {0};
    acedGetInput(text);
    if (CString(text) == "S") WallsFromLines(in);
  }
}

int DrawAbsoluteWalls() {
  WallInput in;
  in.u = GetUnitScale();
  ActVars vars;
  vars.Quiet();
  AddNewLayer(engine_names::kRoofLayer);
  for (;;) {
    ads_point picked;
    int rc = PickFirstWallPoint(in, RSG_OTHER | RSG_NOLIM, "\n 回车退出 / 选择线S / 指定起点：", picked);
    if (rc != RTNORM) break;
    AcGePoint3d first = ToPoint(picked);
    // Esc at a height or depth drops only this wall and returns to the start prompt; Enter or Esc
    // at a point prompt ends the command.
    if (AskAbsoluteHeight(in, first, first.z) != RTNORM) continue;
    acedInitGet(RSG_OTHER | RSG_NOLIM, nullptr);
    // picked is both the base point of the rubber band and the result; first was copied out
    // beforehand.
    rc = acedGetPoint(picked, "\n 回车退出 / 下一点：", picked);
    if (rc == RTKWORD) {
      AskAgain("无效输入!");
      continue;
    }
    if (rc != RTNORM) break;
    AcGePoint3d second = ToPoint(picked);
    if (AskAbsoluteHeight(in, second, second.z) != RTNORM) continue;
    double depth = 0;
    if (AskDepth(in, first.z, second.z, RSG_NONEG, in.lastDepth, depth) != RTNORM) continue;
    MakeWallFace(depth * in.u, first, second);
  }
  RestoreMainPanel();
  return RTNORM;
}

int DrawRelativeWalls() {
  WallInput in;
  in.u = GetUnitScale();
  acedInitGet(RSG_NONEG, nullptr);
  int rc = GetTypedReal(TypedSize::kLevel, "\n输入基底高度(m)<0>:", in.base, RSG_NONEG);
  if (rc == RTNONE) {
    in.base = 0;
  } else if (rc != RTNORM) {
    RestoreMainPanel();
    return RTERROR;
  }
  for (;;) {
    ads_point picked;
    rc = PickFirstWallPoint(in, 0, "\n 回车退出 / 选择立壁线S / 请点取立壁第一点：", picked);
    if (rc != RTNORM) break;
    AcGePoint3d first = ToPoint(picked);
    double v1 = 0;
    if (AskReal("\n 请输入该点高度(m)<%s>:", 0.0, 0, &first, v1, in.base) != RTNORM) continue;
    // v1 stays relative to the base because it is the next prompt's default; only z is absolute.
    // Base 10 and height 3 give 13 in a metre drawing.
    first.z = (v1 + in.base) * in.u;
    rc = acedGetPoint(picked, "\n 回车退出 / 请点取立壁第二点：", picked);
    if (rc != RTNORM) break;
    AcGePoint3d second = ToPoint(picked);
    double v2 = 0;
    if (AskReal("\n 请输入该点高度(m)<%s>:", v1, 0, &second, v2, in.base) != RTNORM) continue;
    second.z = (v2 + in.base) * in.u;
    bool cancelled = false;
    double bottom = 0;
    for (;;) {
      double value = 0;
      if (AskReal("\n 请输入墙底高度(m)<%s>:", in.lastDepth, 0, nullptr, value, in.base) != RTNORM) {
        cancelled = true;
        break;
      }
      bottom = (value + in.base) * in.u;
      // Refuses a bottom above both tops or level with both. One between them, such as 4 with tops
      // 3 and 5, passes here and is turned down in MakeWallFace.
      bool above = bottom > first.z && bottom > second.z;
      bool level = std::fabs(bottom - first.z) < 1e-5 && std::fabs(bottom - second.z) < 1e-5;
      if (above || level) {
        AskAgain(" 墙底高度不能大于等于第一点和第二点的高度!");
        continue;
      }
      in.lastDepth = value;
      break;
    }
    if (cancelled) continue;
    // MakeWallFace wants a depth below the lower top, not a level: tops 13 and 14 with bottom 10
    // give 3, which it subtracts from 13 again.
    MakeWallFace(std::min(first.z, second.z) - bottom, first, second);
  }
  RestoreMainPanel();
  return RTNORM;
}

}  // namespace

bool MakeWallFace(double d, AcGePoint3d a, AcGePoint3d b) {
  // d may be negative, which puts the bottom above the lower top.
  const double bottom = std::min(a.z, b.z) - d;
  AcGePoint3dArray vertices;
  // The order walks round the outline, along the top and back along the bottom; swapping the last
  // two would cross it.
  vertices.append(a);
  vertices.append(b);
  vertices.append(AcGePoint3d(b.x, b.y, bottom));
  vertices.append(AcGePoint3d(a.x, a.y, bottom));
  const double u = GetUnitScale();
  const bool mm = IsMillimetres(u);
  if (mm) {
    for (int i = 0; i < vertices.length(); ++i)
      vertices[i].set(vertices[i].x / u, vertices[i].y / u, vertices[i].z / u);
  }
  ActVars vars;
  vars.KeepSettings();
  vars.Quiet();
  vars.UseLayer(engine_names::kRoofLayer);

  // A bottom strictly between the two tops makes the outline cross itself,
  // which gives no region (the region builder would split it into two).
  const bool crossed = bottom > std::min(a.z, b.z) && bottom < std::max(a.z, b.z);
  AcDbObjectId polyline, region;
  if (MakeClosed3dPolyline(vertices, polyline, true)) {
    const bool made = !crossed && MakeRegionAndMove(polyline, region);
    ads_name pn;
    // The polyline only serves to build the region, so it goes whether or not a region was made.
    if (acdbGetAdsName(pn, polyline) == Acad::eOk) acdbEntDel(pn);
    if (made) {
      ads_name rn;
      if (acdbGetAdsName(rn, region) == Acad::eOk) {
        if (mm) {
          ads_point origin = {0, 0, 0};
          // Undoes the division above: x 10000 was built as 10 and returns to 10000. Scaling about
          // the origin is what brings the face back to its place; the empty string ends the
          // selection.
          acedCommand(RTSTR, "._SCALE", RTENAME, rn, RTSTR, "", RT3DPOINT, origin, RTREAL, 1000.0,
                      RTNONE);
        }
        WriteUnitMarker(region, "立壁");
        CString why;
        if (!KdWriteXdataItem(kWallMarkRecord, region, KdMark(), &why))
          TellRecordNotWritten(region, "立壁", "立壁标记", why);
        SetRoofPointXdata(rn, AcGePoint3d(0, 0, 0));
      }
    } else {
      TellFailure("\n多段线各点可能不共面!");
    }
  }
  return true;
}

void DrawWallFromLine() {
  WallInput in;
  in.u = GetUnitScale();
  WallsFromLines(in);
}

int DrawWalls(bool relative) { return relative ? DrawRelativeWalls() : DrawAbsoluteWalls(); }
