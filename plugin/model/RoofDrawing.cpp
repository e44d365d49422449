/*
 * Draws roof faces point by point at the command line. DrawRoofFaces asks for a start point and
 * its height, then hands one RoofInput to DrawFace, which collects the other vertices until Enter,
 * a pick on the start point or Esc ends the face. Heights are typed for the first three vertices;
 * from the fourth on they are computed from the plane of those three. Vertices stay in the current
 * UCS, while the temporary lines are made in world coordinates.
 */
#include "RoofDrawing.h"

#include "ActVars.h"
#include <afxwin.h>

#include <cmath>

#include "AskAgain.h"
#include "MainDialog.h"
#include "ModuleResources.h"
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

constexpr double kSamePoint = 0.001;  // repeated vertices, in plan

// State of one command run. The two arrays are emptied for each face, but lastHeight carries over,
// so a new face offers the last height as its default. While drawing, edges holds one entry fewer
// than vertices.
struct RoofInput {
  bool relative = false;
  double u = 1.0;
  double base = 0.0;        // metres (relative command)
  double lastHeight = 0.0;  // metres, absolute or relative as prompted
  AcGePoint3dArray vertices;  // current UCS, z in drawing units
  AcDbObjectIdArray edges;    // temporary edge lines
};

AcGePoint3d ToPoint(const ads_point p) { return AcGePoint3d(p[0], p[1], p[2]); }

// Asks the height of p; z takes it in drawing units. RTNORM, or RTCAN.
int AskHeight(RoofInput& in, const AcGePoint3d& p, double& z) {
  double def = in.lastHeight;
  double found = 0;
  if (!in.relative) {
    if (GetRoofVertexHeight(p, found)) def = found / in.u;
  } else if (PickOutlineAndRoofEntities(p, &found)) {
    // With a building top at 12 m and a base of 2 m the default is 10. Rounding residue is set to
    // 0 so the prompt shows a plain zero.
    def = found / in.u - in.base;
    if (std::fabs(def) < 1e-5) def = 0;
  }
  const AcGePoint3d mark = KdUtils::UcsToWcs(p);
  double value = 0;
  if (AskMarkedReal(in.relative ? "\n输入该点相对高度(m):<%s>" : "\n输入该点绝对高度(m):<%s>", def,
                    in.relative ? 0 : RSG_NONEG, nullptr, &mark, value, in.relative ? in.base : 0) != RTNORM)
    return RTCAN;
  in.lastHeight = value;
  // Metres become absolute drawing units here: relative 2 on base 3 at scale 1 stores 5; absolute
  // 10 at scale 1000 stores 10000.
  z = (in.relative ? value + in.base : value) * in.u;
  return RTNORM;
}

// Index of the vertex equal to p in plan, -1 when none.
int FindVertex(const AcGePoint3dArray& vertices, const AcGePoint3d& p) {
  AcGeTol tol;
  tol.setEqualPoint(kSamePoint);
  // Both points are flattened, so a pick above or below an existing vertex still counts as a
  // repeat.
  AcGePoint3d q(p.x, p.y, 0);
  for (int i = 0; i < vertices.length(); ++i)
    if (AcGePoint3d(vertices[i].x, vertices[i].y, 0).isEqualTo(q, tol)) return i;
  return -1;
}

void EraseEdges(RoofInput& in) {
  if (!in.edges.isEmpty()) EraseSs(in.edges);
  in.edges.setLogicalLength(0);
}

// Ends the face: temporary edges erased, the face made from three vertices on.
void CloseFace(RoofInput& in) {
  EraseEdges(in);
  if (in.vertices.length() >= 3) MakeRoofFace(in.vertices);
}

// The vertices after the start point, until the face is closed or dropped.
void DrawFace(RoofInput& in) {
  for (;;) {
    const int k = in.vertices.length();
    const char* prompt = k >= 3   ? "\n回车闭合 /回退U /下一顶点:"
                         : k == 2 ? "\n回车返回 /回退U /下一顶点:"
                                  : "\n回车返回 /下一顶点:";
    // RSG_OTHER lets free text come back as RTKWORD, which is why the branch below checks for U
    // itself.
    acedInitGet(RSG_OTHER | RSG_NOLIM, k >= 2 ? "U" : nullptr);
    const AcGePoint3d& last = in.vertices.last();
    ads_point base = {last.x, last.y, last.z};
    ads_point picked;
    int rc = acedGetPoint(base, prompt, picked);
    if (rc == RTNONE) {
      CloseFace(in);
      return;
    }
    if (rc == RTKWORD) {
      char text[133] = {0};
      acedGetInput(text);
      if (CString(text).CompareNoCase("U") != 0) {
        AskAgain("无效输入!");
      } else if (!in.edges.isEmpty() && KdUndoStep()) {
        in.edges.removeLast();
        if (k >= 2) in.vertices.removeLast();
      }
      continue;
    }
    if (rc != RTNORM) {
      EraseEdges(in);
      return;
    }
    AcGePoint3d p = ToPoint(picked);
    const int at = FindVertex(in.vertices, p);
    if (at >= 0) {
      // Below three vertices a repeat cannot close anything; from three on, index 0 closes the
      // face.
      if (k < 3) {
        AskAgain("重复点，请重新指定!");
      } else if (at != 0) {
        AskAgain("指定起点或回车闭合!");
      } else {
        CloseFace(in);
        return;
      }
      continue;
    }
    if (CrossesEarlierEdges(p, in.vertices)) {
      AskAgain("不能交叉!");
      continue;
    }
    if (k >= 3) {
      if (!PlaneHeightAt(in.vertices[0], in.vertices[1], in.vertices[2], p)) {
        AskAgain("三点共线，请重新指定!");
        continue;
      }
      double shown = p.z / in.u;
      if (in.relative) {
        shown -= in.base;
        // A residue such as -0.00000001 would otherwise print as "-0".
        if (std::fabs(shown) < 1e-7) shown = 0;
      }
      in.lastHeight = shown;
      TellResult(in.relative ? "\n该顶点相对高度为%s米" : "\n该顶点绝对高度为%s米",
                 (const char*)FormatHeightText(shown));
    } else {
      double z = 0;
      // Esc here drops just this point; the vertices so far stay and the point is asked again.
      if (AskHeight(in, p, z) != RTNORM) continue;
      p.z = z;
    }
    // Copied before the append, after which last() is the new point.
    const AcGePoint3d from = in.vertices.last();
    in.vertices.append(p);
    AcDbObjectId edge;
    KdUndoBegin();
    MakeLine(KdUtils::UcsToWcs(from), KdUtils::UcsToWcs(p), edge, 1);
    KdUndoEnd();
    in.edges.append(edge);
  }
}

}  // namespace

int DrawRoofFaces(bool relative) {
  RoofInput in;
  in.relative = relative;
  in.u = GetUnitScale();
  if (relative) {
    double base = 0;
    int rc = GetTypedReal(TypedSize::kLevel, "\n输入基高(m)<0>:", base, RSG_NONEG);
    if (rc == RTNONE) {
      // Enter accepts the base of 0 offered in the prompt.
      base = 0;
    } else if (rc != RTNORM) {
      RestoreMainPanel();
      return RTERROR;
    }
    in.base = base;
  }
  ActVars vars;
  vars.Quiet();
  KdUndoInit();
  for (;;) {
    in.vertices.setLogicalLength(0);
    in.edges.setLogicalLength(0);
    acedInitGet(RSG_OTHER | RSG_NOLIM, nullptr);
    ads_point picked;
    int rc = acedGetPoint(nullptr, "\n回车退出 /指定起点:", picked);
    if (rc == RTKWORD) {
      AskAgain("无效输入!");
      continue;
    }
    // Enter and Esc both end the command normally, with RTNORM.
    if (rc != RTNORM) break;
    AcGePoint3d start = ToPoint(picked);
    double z = 0;
    if (AskHeight(in, start, z) != RTNORM) continue;
    start.z = z;
    in.vertices.append(start);
    DrawFace(in);
  }
  RestoreMainPanel();
  return RTNORM;
}
