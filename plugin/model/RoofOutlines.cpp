/*
 * Turns a closed polyline or region into a sloped roof face. DefineRoofs filters and picks
 * outlines in a loop and hands each accepted one to Define, which reads the vertices, has three
 * heights asked, computes the remaining ones from the plane and replaces the outline. A Definition
 * carries the state of one outline: the vertices, the plane points found so far and the unit and
 * base needed to convert heights. Heights are asked in metres and stored in drawing units. The
 * last height entered outlives a Definition and serves as a default for later points.
 */
#include "RoofOutlines.h"

#include "ActVars.h"
#include <afxwin.h>

#include <cmath>

#include "AskAgain.h"
#include "EngineNames.h"
#include "MainDialog.h"
#include "ModuleResources.h"
#include "Refusal.h"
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
#include "CommandLine.h"

namespace {

// The last height entered or shown (metres, absolute or relative as asked);
// kept from outline to outline within one run of a command.
double g_lastHeight = 0.0;

// Indexed by the number of plane points already taken, which is at most 2 whenever a prompt is
// built.
const char* const kOrdinals[3] = {"第一点", "第二点", "第三点"};

AcGePoint3d Plan(const AcGePoint3d& p) { return AcGePoint3d(p.x, p.y, 0); }

bool SamePlan(const AcGePoint3d& a, const AcGePoint3d& b) {
  return Plan(a).isEqualTo(Plan(b));
}

// p lies in plan on the unbounded line through a and b (host tolerance).
bool OnLineInPlan(const AcGePoint3d& p, const AcGePoint3d& a, const AcGePoint3d& b) {
  return IsPtOnLine(Plan(p), Plan(a), Plan(b), false, AcGeContext::gTol.equalPoint());
}

// One definition: the outline's vertices and the heights as they are asked.
struct Definition {
  bool relative = false;
  double base = 0.0;  // metres
  double u = 1.0;
  bool existingFace = false;
  AcGePoint3dArray vertices;     // z in drawing units once known
  AcGePoint3dArray planePoints;  // up to three, with their heights

  // The height offered at v, in metres and, in relative mode, above the base. Absolute mode
  // prefers the face's own z, then a roof vertex found at v, then the last height. Relative mode
  // looks at the drawing first: a height of 13000 at u = 1000 over base 10 offers 3.
  double Default(const AcGePoint3d& v) const {
    if (!relative) {
      if (existingFace) return v.z / u;
      double z = 0;
      if (GetRoofVertexHeight(v, z)) return z / u;
      return g_lastHeight;
    }
    double h = 0;
    bool found = PickOutlineAndRoofEntities(v, &h);
    if (!found && existingFace) {
      h = v.z;
      found = true;
    }
    if (!found) return g_lastHeight;
    double d = h / u - base;
    // Keeps rounding residue from being offered as a tiny nonzero or negative height.
    return std::fabs(d) < 1e-5 ? 0.0 : d;
  }
  // The inverse of the conversion in Default: 9 over base 1 at u = 1000 gives z = 10000.
  double ToZ(double value) const { return (relative ? value + base : value) * u; }
  bool IsPlanePoint(const AcGePoint3d& v) const {
    for (int i = 0; i < planePoints.length(); ++i)
      if (SamePlan(planePoints[i], v)) return true;
    return false;
  }
};

// Asks a height with a marker at v. RTNORM (value set), RTKWORD or RTCAN.
int AskHeight(const Definition& def, const CString& prompt, const AcGePoint3d& v,
              const char* keywords, double& value) {
  // A height below the base is legitimate, so negative input is barred in absolute mode only.
  return AskMarkedReal(prompt, def.Default(v), def.relative ? 0 : RSG_NONEG, keywords, &v, value,
                       def.relative ? def.base : 0);
}

// Point mode: the next plane point is picked (nearest vertex). False when
// the user leaves.
bool PickPlanePoint(Definition& def) {
  for (;;) {
    const int n = def.planePoints.length();
    CString prompt;
    prompt.Format("\n回车返回 /指定%s:", kOrdinals[n]);
    // RSG_OTHER lets free text come back as RTKWORD, so it can be answered with a message; Enter
    // and Esc fall through to the return below.
    acedInitGet(RSG_OTHER | RSG_NOLIM, nullptr);
    ads_point picked;
    int rc = acedGetPoint(nullptr, prompt, picked);
    if (rc == RTKWORD) {
      AskAgain("无效输入!");
      continue;
    }
    if (rc != RTNORM) return false;
    AcGePoint3d v;
    NearestVertexInPlan(AcGePoint3d(picked[0], picked[1], picked[2]), def.vertices, v);
    if (def.IsPlanePoint(v)) {
      AskAgain("该点重复!");
      continue;
    }
    double value = 0;
    // Leaving the height prompt goes back to picking a point, not out of the definition.
    if (AskHeight(def, def.relative ? "\n输入该点相对高度(m)<%s>:" : "\n输入该点绝对高度(m)<%s>:",
                  v, nullptr, value) != RTNORM)
      continue;
    g_lastHeight = value;
    v.z = def.ToZ(value);
    // Done before the collinearity test, so a refused point keeps this height in the vertex list.
    // Define overwrites it from the plane unless the point is accepted later.
    SetVertexHeightInPlan(v, def.vertices);
    // Three points in line in plan fix no plane, so the third one is refused and the first two are
    // kept.
    if (n == 2 && OnLineInPlan(v, def.planePoints[0], def.planePoints[1])) {
      AskAgain(def.relative ? "三点共线,重新点取!" : "三点共线,请重新点取!");
      continue;
    }
    def.planePoints.append(v);
    return true;
  }
}

// Asks the plane points, by vertex or by point. False when nothing is made.
bool AskPlanePoints(Definition& def) {
  const char* const kind = def.relative ? "相对" : "绝对";
  bool pointMode = false;
  int i = 0;
  // Starts in vertex mode, walking the vertices in order, and changes for good to point mode on P.
  // Plane points already entered are kept, so picking goes on with the next ordinal.
  while (def.planePoints.length() < 3) {
    if (pointMode) {
      if (!PickPlanePoint(def)) return false;
      continue;
    }
    if (i >= def.vertices.length()) return false;
    AcGePoint3d& v = def.vertices[i];
    // In vertex mode vertices 0 and 1 are the first two plane points. With (0,0), (5,0), (10,0),
    // (10,10) the third vertex is skipped and the third height is asked at (10,10).
    if (i >= 2 && OnLineInPlan(v, def.vertices[0], def.vertices[1])) {
      ++i;
      continue;
    }
    const int n = def.planePoints.length();
    CString prompt;
    // The doubled percent sign leaves a literal %s in the prompt, to be filled with the default
    // height later.
    prompt.Format(n == 0 ? "\n返回E /指定点P /输入%s%s高度(m)<%%s>:" : "\n返回E /输入%s%s高度(m)<%%s>:",
                  kOrdinals[n], kind);
    double value = 0;
    int rc = AskHeight(def, prompt, v, "E P", value);
    if (rc == RTKWORD) {
      char word[133] = {0};
      acedGetInput(word);
      if (CString(word) != "P") return false;
      pointMode = true;
      continue;
    }
    if (rc != RTNORM) return false;
    g_lastHeight = value;
    // v refers into def.vertices, so the height reaches both the outline and the copy appended as
    // a plane point.
    v.z = def.ToZ(value);
    def.planePoints.append(v);
    ++i;
  }
  return true;
}

void Define(AcDbObjectId& outline, bool relative, double base) {
  Definition def;
  def.relative = relative;
  def.base = base;
  def.u = GetUnitScale();
  CString type, layer;
  GetEntData(outline, 0, type);
  bool read = type.CompareNoCase("REGION") == 0 ? GetRegionBoundary(outline, def.vertices)
                                                : GetEntPtb(outline, def.vertices);
  if (!read || def.vertices.isEmpty()) return;
  GetEntData(outline, 8, layer);
  def.existingFace = layer.CompareNoCase(engine_names::kRoofLayer) == 0;
  // A repeated closing vertex would otherwise be offered as a point of its own and passed on to
  // the face.
  if (def.vertices.length() > 1 && SamePlan(def.vertices.first(), def.vertices.last()))
    def.vertices.removeLast();
  HighLight(outline);
  const bool complete = AskPlanePoints(def);
  UnHighLight(outline);
  if (!complete) return;
  const AcGePoint3dArray& p = def.planePoints;
  // The plane points keep the heights as entered; only the others are computed, which avoids
  // rounding them.
  for (int i = 0; i < def.vertices.length(); ++i)
    if (!def.IsPlanePoint(def.vertices[i])) PlaneHeightAt(p[0], p[1], p[2], def.vertices[i]);
  ActVars vars;
  vars.Quiet();
  const bool made = MakeRoofFace(def.vertices);
  // Erased last and only on success, so heights that give no face leave the outline in the
  // drawing.
  if (made) EraseEntity(outline);
}

// Candidates under the pick: one is taken directly; of several the user
// steps with "N" and takes one with Enter. False when none is taken.
bool ChooseCandidate(const AcDbObjectIdArray& ids, AcDbObjectId& chosen) {
  const int n = ids.length();
  if (n == 1) {
    chosen = ids[0];
    return true;
  }
  TellPrompt("\n有%d个闭合实体,选择一个!", n);
  bool stepped = false;
  for (int k = 0; k < n; ++k) {
    if (k == n - 1) {
      chosen = ids[k];
      return true;
    }
    HighLight(ids[k]);
    acedInitGet(0, "N");
    char word[133] = {0};
    int rc = acedGetKword("\n下一个N /回车确认:", word);
    UnHighLight(ids[k]);
    if (rc == RTNORM) {
      stepped = true;
      continue;
    }
    // Before any N, only Enter accepts and another answer declines; after an N, the current
    // candidate is taken in either case.
    if (rc == RTNONE || stepped) {
      chosen = ids[k];
      return true;
    }
    return false;
  }
  // Reached only with no candidates, since the last one is returned inside the loop.
  return false;
}

}  // namespace

int DefineRoofs(bool relative) {
  g_lastHeight = 0.0;
  double base = 0;
  if (relative) {
    int rc = GetTypedReal(TypedSize::kLevel, "\n输入基高(m)<0>:", base, RSG_NONEG);
    if (rc == RTNONE) {
      base = 0;
    } else if (rc != RTNORM) {
      RestoreMainPanel();
      return RTNORM;
    }
  }
  // The wildcard also matches LWPOLYLINE. The two NOT groups exclude the building layer and
  // entities carrying the wall application's extended data; the list is released after the loop.
  resbuf* filter = acutBuildList(RTDXF0, "*POLYLINE,REGION", -4, "<OR", -4, "<AND", -4, "<NOT",
                                 8, engine_names::kBuildingLayer, -4, "NOT>", -4, "<NOT", -3,
                                 1001, roof_names::kWallApp, -4, "NOT>", -4, "AND>", -4, "OR>",
                                 RTNONE);
  // Set once an outline reaches the definition, even if that is then abandoned; it silences the
  // message that nothing was selected.
  bool handedOn = false;
  for (;;) {
    AcDbObjectIdArray ids;
    AcGePoint3d pick;
    acedInitGet(RSG_OTHER, nullptr);
    int rc = PickFilteredEntities(ids, pick, "\n回车退出 / 选择闭合的多段线或域:", filter);
    if (rc == RTKWORD) {
      AskAgain("无效输入!");
      continue;
    }
    if (rc == RTREJ) continue;  // nothing taken: told, asked again
    if (rc != RTNORM) {
      if (!handedOn) TellNothingSelected(rc == RTCAN, "没选择任何实体，程序退出!");
      break;
    }
    AcDbObjectId id;
    if (!ChooseCandidate(ids, id)) continue;
    CString type;
    GetEntData(id, 0, type);
    // A region is closed by nature, so only polylines need the test.
    if (type.CompareNoCase("REGION") != 0 && !IsClosedCurve(id)) {
      AskAgain("多段线没有闭合!");
      continue;
    }
    handedOn = true;
    if (relative)
      DefineRoofFromOutlineRelative(id, base);
    else
      DefineRoofFromOutline(id);
  }
  acutRelRb(filter);
  RestoreMainPanel();
  return RTNORM;
}

void DefineRoofFromOutline(AcDbObjectId& outline) { Define(outline, false, 0.0); }

void DefineRoofFromOutlineRelative(AcDbObjectId& outline, double base) {
  Define(outline, true, base);
}

bool NearestVertexInPlan(AcGePoint3d p, const AcGePoint3dArray& vertices, AcGePoint3d& out) {
  if (vertices.isEmpty()) return false;
  int best = 0;
  double bestDist = GetDist2d(p, vertices[0]);
  for (int i = 1; i < vertices.length(); ++i) {
    double d = GetDist2d(p, vertices[i]);
    // The strict comparison is what keeps the earlier of two equally near vertices.
    if (d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  out = vertices[best];
  return true;
}

bool SetVertexHeightInPlan(AcGePoint3d p, AcGePoint3dArray& vertices) {
  AcGeTol tol;
  tol.setEqualPoint(1e-4);
  bool any = false;
  for (int i = 0; i < vertices.length(); ++i) {
    if (Plan(vertices[i]).isEqualTo(Plan(p), tol)) {
      // The whole point is copied, not just z, so near duplicates end up exactly coincident.
      vertices[i] = p;
      any = true;
    }
  }
  return any;
}
