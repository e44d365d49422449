#include "RidgeLines.h"

#include "ActVars.h"
#include <afxwin.h>

#include <cmath>

#include "AskAgain.h"
#include "BuildingDefinition.h"
#include "BuildingRecord.h"
#include "EngineNames.h"
#include "EntityHelpers.h"
#include "MainDialog.h"
#include "ModelRecords.h"
#include "ModuleResources.h"
#include "RoofFaces.h"
#include "RoofPicks.h"
#include "RingTests.h"
#include "TypedSizes.h"
#include "UnitsAndPaths.h"
#include "WorldUcs.h"
#include "acdb.h"
#include "acdocman.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbents.h"
#include "dbmain.h"
#include "razod60.h"
#include "CommandLine.h"

namespace {

bool IsMillimetres(double u) { return std::fabs(u - 1000.0) < 1e-5; }

AcGePoint3d ToPoint(const ads_point p) { return AcGePoint3d(p[0], p[1], p[2]); }

// A roof level as stored, in metres as the roof readers take it: a marked
// entity of a millimetre drawing holds drawing units, any other metres.
double ReadBackMetres(double stored, bool marked, double u) {
  return marked && IsMillimetres(u) ? stored / u : stored;
}

// A real whose default is shown in the prompt by format, with the point
// marked meanwhile. Enter takes the default. RTNORM or RTCAN.
int AskHeight(const char* format, double def, const AcGePoint3d& mark, double& value) {
  return AskMarkedReal(format, def, 0, nullptr, &mark, value);
}

// The ridge-line data: colour 1, the KD_RZ_WDDG point (0, a, b) and, when
// asked, the KDENTVER marker. False when a record was not written (named on
// the command line).
bool WriteRidgeData(const AcDbObjectId& line, double a, double b, bool unitMark) {
  SetEntData(line, 62, 1);
  ads_name en;
  if (acdbGetAdsName(en, line) != Acad::eOk || !SetRoofPointXdata(en, AcGePoint3d(0, a, b))) return false;
  return !unitMark || WriteUnitMarker(line, "屋脊线");
}

// A ridge line between two points of the current UCS; null when none was made.
AcDbObjectId MakeRidgeLine(const AcGePoint3d& from, const AcGePoint3d& to, double a, double b,
                           bool unitMark) {
  AcDbObjectId line;
  if (!MakeLine(KdUtils::UcsToWcs(from), KdUtils::UcsToWcs(to), line, 1)) return AcDbObjectId();
  // No ridge line without its data: the roof readers would take it as level 0.
  if (!WriteRidgeData(line, a, b, unitMark)) {
    EraseEntity(line);
    return AcDbObjectId();
  }
  return line;
}

// The current document locked for writing while the object lives.
class WriteLock {
 public:
  WriteLock() {
    m_doc = acDocManager != nullptr ? acDocManager->curDocument() : nullptr;
    m_locked = m_doc != nullptr &&
               acDocManager->lockDocument(m_doc, AcAp::kWrite, "Command:", "Command:") ==
                   Acad::eOk;
  }
  ~WriteLock() {
    if (m_locked) acDocManager->unlockDocument(m_doc);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  AcApDocument* m_doc = nullptr;
  bool m_locked = false;
};

// The base height prompt of the ridge commands (metres), held to what the
// roof readers take back. False on Esc.
bool AskBase(double& base) {
  int rc = GetTypedReal(TypedSize::kLevel, "\n输入基高(m)<0>", base, RSG_NONEG);
  if (rc == RTNONE) base = 0;
  return rc == RTNORM || rc == RTNONE;
}

// A height relative to base whose marked level (value + base) * u the roof
// readers take back; asked again otherwise. RTNORM or RTCAN.
int AskRoofLevel(const char* format, double def, const AcGePoint3d& mark, double base, double u,
                 double& value) {
  for (;;) {
    if (AskHeight(format, def, mark, value) != RTNORM) return RTCAN;
    if (TypedSizeTakenBack(TypedSize::kLevel, ReadBackMetres((value + base) * u, true, u))) return RTNORM;
  }
}

struct RidgeInput {
  double u = 1.0;
  double base = 0.0;          // metres
  double lastRelative = 0.0;  // metres
};

// Height of a ridge point relative to the base; p.z takes it in drawing
// units. RTNORM or RTCAN.
int AskRidgeHeight(RidgeInput& in, AcGePoint3d& p) {
  double def = in.lastRelative;
  double found = 0;
  if (GetRoofVertexHeight(p, found) && found / in.u - in.base > 0) def = found / in.u - in.base;
  for (;;) {
    double value = 0;
    if (AskRoofLevel("\n输入该点相对高度(m)<%s>", def, KdUtils::UcsToWcs(p), in.base, in.u, value) !=
        RTNORM)
      return RTCAN;
    if (value < -in.base) {
      AskAgain("无效高度!");
      continue;
    }
    in.lastRelative = value;
    p.z = (value + in.base) * in.u;
    return RTNORM;
  }
}

// One chain of ridge lines from its first point, until Enter, Esc or "C".
void DrawRidgeChain(RidgeInput& in, AcGePoint3dArray& pts) {
  for (;;) {
    const int n = pts.length();
    const char* prompt = n >= 3   ? "\n回车新起点 /回退U /闭合C /下一顶点:"
                         : n == 2 ? "\n回车新起点 /回退U /下一顶点:"
                                  : "\n回车新起点 /下一顶点:";
    acedInitGet(RSG_OTHER | RSG_NOLIM, n >= 3 ? "U C" : n == 2 ? "U" : nullptr);
    const AcGePoint3d& last = pts.last();
    ads_point from = {last.x, last.y, last.z};
    ads_point picked;
    int rc = acedGetPoint(from, prompt, picked);
    if (rc == RTKWORD) {
      char text[133] = {0};
      acedGetInput(text);
      CString word(text);
      // Keywords not offered at this prompt are no input either.
      if (n >= 2 && word.CompareNoCase("U") == 0) {
        if (KdUndoStep()) pts.removeLast();
      } else if (n >= 3 && word.CompareNoCase("C") == 0) {
        KdUndoBegin();
        MakeRidgeLine(pts.last(), pts.first(), 0, in.base * in.u, true);
        KdUndoEnd();
        return;
      } else {
        AskAgain("无效输入!");
      }
      continue;
    }
    if (rc != RTNORM) return;
    AcGePoint3d p = ToPoint(picked);
    if (AskRidgeHeight(in, p) != RTNORM) continue;
    KdUndoBegin();
    MakeRidgeLine(pts.last(), p, 0, in.base * in.u, true);
    KdUndoEnd();
    pts.append(p);
  }
}

// Elevation as stored: DXF 38, else the z of DXF 10.
double StoredElevation(const AcDbObjectId& id) {
  double e = 0;
  if (GetEntData(id, 38, e)) return e;
  AcGePoint3d p(0, 0, 0);
  GetEntData(id, 10, p);
  return p.z;
}

// Picks a building outline on KD_RZ_LK; false when the user ends.
bool PickBuilding(AcDbObjectId& building) {
  for (;;) {
    ads_name en;
    ads_point pt;
    if (acedEntSel("\n回车或空选退出 /请选择屋顶所在的已定义高度的建筑物:", en, pt) != RTNORM)
      return false;
    AcDbObjectId id;
    if (acdbGetObjectId(id, en) != Acad::eOk) continue;
    CString type, layer;
    GetEntData(id, 0, type);
    type.MakeUpper();
    if (type != "POLYLINE" && type != "LWPOLYLINE" && type != "LINE" && type != "CIRCLE" &&
        type != "ARC") {
      AskAgain("请选择定义高度的建筑物!");
      continue;
    }
    GetEntData(id, 8, layer);
    if (layer.CompareNoCase(engine_names::kBuildingLayer) != 0) {
      AskAgain();
      continue;
    }
    building = id;
    return true;
  }
}

// Height above the building's top (metres); below the top by more than the
// building's height is refused, and so is a level topMetres + value the roof
// readers would not take back. RTNORM or RTCAN.
int AskHeightOnBuilding(const char* prompt, double def, double height, double topMetres, double& value) {
  for (;;) {
    acedInitGet(0, nullptr);
    int rc = acedGetReal(prompt, &value);
    if (rc == RTNONE) {
      value = def;
    } else if (rc != RTNORM) {
      return RTCAN;
    }
    if (value < 0 && -value > height) {
      AskAgain("该点高度不能低于建筑物基底!");
      continue;
    }
    if (!TypedSizeTakenBack(TypedSize::kLevel, topMetres + value)) continue;
    return RTNORM;
  }
}

}  // namespace

int DrawSimpleRoof() {
  RidgeInput in;
  in.u = GetUnitScale();
  WriteLock lock;
  if (!AskBase(in.base)) {
    RestoreMainPanel();
    return RTNORM;
  }
  ActVars vars;
  vars.Quiet();
  AddNewLayer(engine_names::kRoofLayer);
  KdUndoInit();
  for (;;) {
    AcGePoint3dArray pts;
    acedInitGet(RSG_OTHER | RSG_NOLIM, nullptr);
    ads_point picked;
    int rc = acedGetPoint(nullptr, "\n回车退出 /指定屋脊线起点:", picked);
    if (rc == RTKWORD) {
      AskAgain("无效输入!");
      continue;
    }
    if (rc != RTNORM) break;
    AcGePoint3d p = ToPoint(picked);
    if (AskRidgeHeight(in, p) != RTNORM) continue;
    pts.append(p);
    DrawRidgeChain(in, pts);
  }
  RestoreMainPanel();
  return RTNORM;
}

int DefSimpleRoof() {
  RidgeInput in;
  in.u = GetUnitScale();
  if (!AskBase(in.base)) {
    RestoreMainPanel();
    return RTNORM;
  }
  resbuf* filter = acutBuildList(RTDXF0, "*LINE,REGION", -4, "<NOT", 8,
                                 engine_names::kBuildingLayer, -4, "NOT>", RTNONE);
  ActVars vars;
  vars.Quiet();
  for (;;) {
    AcDbObjectId id;
    AcGePoint3d pick;
    acedInitGet(RSG_OTHER, nullptr);
    int rc = PickEntityPreferLayer(id, pick, "\n回车退出 /选择线:", filter,
                                   engine_names::kRoofLayer);
    if (rc == RTKWORD) {
      AskAgain("无效输入!");
      continue;
    }
    if (rc == RTREJ) continue;  // nothing taken: told, asked again
    if (rc != RTNORM) break;
    CString type;
    GetEntData(id, 0, type);
    if (type.CompareNoCase("LINE") != 0) {
      // The picked segment of a polyline: the piece of its explosion that
      // holds the point nearest the pick.
      AcGePoint3d closest;
      if (!GetClosestPoint(id, pick, closest)) {
        AskAgain();
        continue;
      }
      AcDbObjectId before;
      GetLastEnt(before);
      AcDbVoidPtrArray pieces;
      if (!ExplodeToDrawing(id, pieces)) continue;
      EraseEntity(id);
      AcDbObjectIdArray added;
      GetSsFromLastEnt(before, added);
      AcGePoint3d c(closest.x, closest.y, 0);
      id = AcDbObjectId();
      for (int i = 0; i < added.length() && id.isNull(); ++i) {
        AcGePoint3d a, b;
        if (!GetEntData(added[i], 10, a) || !GetEntData(added[i], 11, b)) continue;
        a.z = b.z = 0;
        if (IsPtOnLine(c, a, b)) id = added[i];
      }
      if (id.isNull()) continue;
    }
    AcGePoint3d ends[2];
    GetEntData(id, 10, ends[0]);
    GetEntData(id, 11, ends[1]);
    bool cancelled = false;
    for (AcGePoint3d& end : ends) {
      double def = end.z / in.u > 0 ? end.z / in.u - in.base : 0;
      double value = 0;
      if (AskRoofLevel("\n输入标注点相对高度(m)<%s>", def, end, in.base, in.u, value) != RTNORM) {
        cancelled = true;
        break;
      }
      end.z = (value + in.base) * in.u;
    }
    if (cancelled) continue;
    SetEntData(id, 10, ends[0]);
    SetEntData(id, 11, ends[1]);
    SetLayer(id, engine_names::kRoofLayer);
    WriteRidgeData(id, 0, in.base * in.u, true);
  }
  acutRelRb(filter);
  RestoreMainPanel();
  return RTNORM;
}

int DrawRoofLinesOnBuilding() {
  WriteLock lock;
  ActVars vars;
  vars.Quiet();
  AddNewLayer(engine_names::kRoofLayer);
  AcDbObjectId building;
  if (PickBuilding(building)) {
    double height = 0;  // metres
    GetEntityHeight(building, height);
    double thickness = 0;
    GetEntData(building, 39, thickness);
    const double elevation = StoredElevation(building);
    const double top = elevation + thickness;
    const bool unitMark = ReadUnitMark(building);
    const double u = GetUnitScale();
    const double scale = unitMark && IsMillimetres(u) ? u : 1.0;
    const double topMetres = ReadBackMetres(top, unitMark, u);
    for (;;) {
      ads_point first;
      if (acedGetPoint(nullptr, "\n 回车退出 /请点取屋顶线的顶点:", first) != RTNORM) break;
      double h = 0;
      if (AskHeightOnBuilding("\n请输入该点相对于屋面的屋顶高(m):<0>", 0, height, topMetres, h) != RTNORM)
        continue;
      AcGePoint3d prev = ToPoint(first);
      prev.z = top + h * scale;
      for (;;) {
        ads_point from = {prev.x, prev.y, prev.z};
        ads_point next;
        if (acedGetPoint(from, "\n 回车另取起点 /请点取屋顶线下一个顶点:", next) != RTNORM) break;
        CString prompt;
        prompt.Format("\n请输入该点相对于屋面的屋顶高(m):<%.3f>", h);
        double value = 0;
        if (AskHeightOnBuilding(prompt, h, height, topMetres, value) != RTNORM) continue;
        AcGePoint3d p = ToPoint(next);
        p.z = top + value * scale;
        MakeRidgeLine(prev, p, elevation, thickness, unitMark);
        prev = p;
        h = value;
      }
    }
  }
  RestoreMainPanel();
  return RTNORM;
}

void ModifyRidgeVertexHeight() {
  const double u = GetUnitScale();
  resbuf* filter = acutBuildList(RTDXF0, "LINE", 8, engine_names::kRoofLayer, RTNONE);
  for (;;) {
    AcDbObjectId id;
    AcGePoint3d pick;
    acedInitGet(RSG_OTHER, nullptr);
    int rc = PickFilteredEntity(id, pick, "\n回车退出 /选择屋脊线:", filter);
    if (rc == RTKWORD) {
      AskAgain("无效输入!");
      continue;
    }
    if (rc == RTREJ) continue;  // nothing taken: told, asked again
    if (rc != RTNORM) break;
    AcGePoint3d start, end;
    GetEntData(id, 10, start);
    GetEntData(id, 11, end);
    const bool atStart = GetDist2d(pick, start) < GetDist2d(pick, end);
    AcGePoint3d p = atStart ? start : end;
    AcGePoint3d level(0, 0, 0);
    if (!ReadRoofPoint(id, level)) {
      AskAgain();
      continue;
    }
    const double l = (level.y + level.z) / u;
    const bool marked = ReadUnitMark(id);
    double value = 0;
    bool asked = false;
    while (!asked) {
      if (AskHeight("\n输入该顶点相对于屋面的高度(m)<%s>", p.z / u - l, p, value) != RTNORM) break;
      asked = TypedSizeTakenBack(TypedSize::kLevel, ReadBackMetres((value + l) * u, marked, u));
    }
    if (!asked) continue;
    p.z = (value + l) * u;
    SetEntData(id, atStart ? 10 : 11, p);
  }
  acutRelRb(filter);
}

namespace {

// Whether every point of the selected roofs, raised by dz drawing units,
// keeps a level the roof readers take back; false after the level line.
bool RaisedLevelsTakenBack(const AcDbObjectIdArray& ids, double dz, double u) {
  for (int i = 0; i < ids.length(); ++i) {
    AcGePoint3dArray pts;
    CString type;
    GetEntData(ids[i], 0, type);
    if (type.CompareNoCase("LINE") == 0) {
      AcGePoint3d a(0, 0, 0), b(0, 0, 0);
      GetEntData(ids[i], 10, a);
      GetEntData(ids[i], 11, b);
      pts.append(a);
      pts.append(b);
    } else if (!GetRegionBoundary(ids[i], pts)) {
      continue;
    }
    const bool marked = ReadUnitMark(ids[i]);
    for (int k = 0; k < pts.length(); ++k)
      if (!TypedSizeTakenBack(TypedSize::kLevel, ReadBackMetres(pts[k].z + dz, marked, u))) return false;
  }
  return true;
}

}  // namespace

void RaiseRoofs() {
  const double u = GetUnitScale();
  ActVars vars;
  vars.Quiet();
  TellPrompt("\n请选择需要升降的三维屋顶(或立壁)：");
  resbuf* filter = acutBuildList(RTDXF0, "REGION,LINE", 8, engine_names::kRoofLayer, RTNONE);
  ArxDbgSelSet ss;
  if (ss.userSelect(filter) == ArxDbgSelSet::kSelected) {
    AcDbObjectIdArray ids;
    ss.asArray(ids);
    TellResult("\n已选择 %d 个三维屋顶(或立壁)!\n", ids.length());
    HighLight(ids);
    double value = 0;
    int rc;
    do {
      acedInitGet(0, nullptr);
      rc = acedGetReal("\n请输入需要升降的高度(负值为降)(米)：", &value);
    } while (rc == RTNORM && !RaisedLevelsTakenBack(ids, value * u, u));
    UnHighLight(ids);
    if (rc == RTNORM) {
      CWorldUcs world;
      ads_name sel;
      ss.asAdsName(sel);
      ads_point from = {0, 0, 0}, to = {0, 0, value * u};
      acedCommand(RTSTR, ".move", RTPICKS, sel, RTSTR, "", RT3DPOINT, from, RT3DPOINT, to,
                  RTNONE);
    }
  }
  acutRelRb(filter);
}

bool ExplodeToDrawing(AcDbObjectId id, AcDbVoidPtrArray& pieces) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return false;
  ent->explode(pieces);
  ent->close();
  for (int i = 0; i < pieces.length(); ++i) {
    AcDbEntity* piece = static_cast<AcDbEntity*>(pieces[i]);
    if (AddToDb(piece) != Acad::eOk) {
      delete piece;
      pieces[i] = nullptr;
    }
  }
  return true;
}
