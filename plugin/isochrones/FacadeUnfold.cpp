#include "FacadeUnfold.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "DrawingRoutines.h"
#include "LayerTools.h"
#include "EngineUtils.h"
#include "FacadeIsochrones.h"
#include "LabelRecords.h"
#include "LineAnalysisFrame.h"
#include "MainDialog.h"
#include "MovedBuildings.h"
#include "UnitsAndPaths.h"
#include "WorldUcs.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"
#include "ActVars.h"
#include "razod60.h"
#include "CommandLine.h"
#include "Failure.h"

namespace {

const double kPi = 3.14159265358979323846;

// A LINE's start; a TEXT's insertion point in world coordinates (its group 10
// is in its own coordinate system once it stands upright), or for an aligned
// text the point it is aligned on: a facade point's label is centred on its
// sample point, so the unfolded labels fall on the unfolded facade grid.
AcGePoint3d ReferencePoint(const AcDbObjectId& id) {
  AcGePoint3d p(0, 0, 0);
  AcDbText* text = nullptr;
  if (acdbOpenObject(text, id, AcDb::kForRead) == Acad::eOk && text != nullptr) {
    const AcDb::TextHorzMode h = text->horizontalMode();
    const bool aligned = !text->isDefaultAlignment() && h != AcDb::kTextAlign && h != AcDb::kTextFit;
    p = aligned ? text->alignmentPoint() : text->position();
    text->close();
    return p;
  }
  GetEntData(id, 10, p);
  return p;
}

resbuf* UnfoldFilter(bool isochrones) {
  return acutBuildList(RTDXF0, isochrones ? "LINE,TEXT" : "TEXT", 8,
                       isochrones ? "KD_RZ_SML,KD_RZ_SML_NETWORK" : "KD_RZ_MFX", -3, 1001,
                       kFacadeFlagApp, -4, "<NOT", -3, 1001, kUnfoldedMark.app, -4, "NOT>", RTNONE);
}

int End() {
  ShowMainPanelAfterRun();
  return 0;
}

typedef std::vector<AcDbObjectIdArray> CFacadeGroups;

// The wall key of a facade picture's entity; empty when it has none.
CString FacadeKey(const AcDbObjectId& id) {
  std::string key;
  KdReadXdataItem(kFacadeKeyRecord, id, key);
  return CString(key.c_str());
}

}  // namespace

const KdXdataItem<KdMark> kUnfoldedMark = {"PM", 10000, 1000, KdMarkCodec("PM")};

bool ReadFacadeAngle(const AcDbObjectId& id, const KdXdataItem<double>& record, double& radians) {
  double a = 0;  // none: the facade runs along X
  if (KdReadXdataItem(record, id, a) == KdRecordRead::Damaged) return false;
  radians = a;
  return true;
}

int FacadeUnfoldGap(double width, double height, int count, double unitScale) {
  if (count < 1) count = 1;
  return 2 * int(std::sqrt((width / unitScale) * (height / unitScale) / count) + 1);
}

int RunFacadeUnfold() {
  PanelBackAtEnd back;
  // 1. Settings, world coordinates, panel hidden.
  ActVars vars;
  vars.Quiet();
  CWorldUcs world;
  if (g_pMainDlg != nullptr && g_pMainDlg->IsWindowVisible()) HideMainPanelForRun();

  // 2. Mode.
  acedInitGet(0, "L P");
  char kword[64] = {0};
  const int rc = acedGetKword("\n展开立面等时线 L / 立面多点 <P>:", kword);
  if (rc != RTNORM && rc != RTNONE) return End();
  const bool isochrones = rc == RTNORM && (kword[0] == 'L' || kword[0] == 'l');
  // The picked pictures are marked, turned and moved on their layers.
  if (isochrones ? RefusedOnLockedLayer({"KD_RZ_SML", "KD_RZ_SML_NETWORK"}) : RefusedOnLockedLayer({"KD_RZ_MFX"}))
    return End();

  // 3. Selection.
  resbuf* filter = UnfoldFilter(isochrones);
  ads_name picked;
  if (acedSSGet(nullptr, nullptr, nullptr, filter, picked) != RTNORM) {
    acutRelRb(filter);
    return End();
  }
  long n = 0;
  acedSSLength(picked, &n);
  AcDbObjectIdArray selected;
  bool failed = false;
  for (long i = 0; i < n; ++i) {
    ads_name ent;
    AcDbObjectId id;
    if (acedSSName(picked, i, ent) != RTNORM || acdbGetObjectId(id, ent) != Acad::eOk) {
      failed = true;
      break;
    }
    selected.append(id);
  }
  acedSSFree(picked);

  // 4. Mode L: every entity that passes the filter.
  AcDbObjectIdArray all;
  if (isochrones && !failed) {
    ArxDbgSelSet set;
    set.allSelect(filter);
    set.asArray(all);
  }
  acutRelRb(filter);
  if (failed || selected.isEmpty()) return End();

  // 5. Facade groups.
  CStringArray names;
  CFacadeGroups groups;
  if (isochrones) {
    for (int i = 0; i < selected.length(); ++i) {
      const CString key = FacadeKey(selected[i]);
      if (StringListContains(names, key)) continue;
      names.Add(key);
      groups.push_back(AcDbObjectIdArray());
    }
    for (int i = 0; i < all.length(); ++i) {
      const CString key = FacadeKey(all[i]);
      for (INT_PTR g = 0; g < names.GetSize(); ++g)
        if (names[g].CompareNoCase(key) == 0) {
          groups[g].append(all[i]);
          break;
        }
    }
  } else {
    // A text in no group is a facade of its own.
    for (int i = 0; i < selected.length(); ++i) {
      CString name;
      GetEntityGroupName(selected[i], name);
      INT_PTR g = name.IsEmpty() ? -1 : 0;
      while (g >= 0 && g < names.GetSize() && names[g] != name) ++g;
      if (g < 0 || g == names.GetSize()) {
        g = names.Add(name);
        groups.push_back(AcDbObjectIdArray());
      }
      groups[g].append(selected[i]);
    }
  }

  // The facade angles, read before anything changes: a facade whose angle
  // is out of bounds is named and left as it is.
  const KdXdataItem<double>& angleRecord = isochrones ? kIsochroneFacadeAngleRecord : kLabelFacadeAngleRecord;
  std::vector<double> angles;
  for (size_t g = 0; g < groups.size();) {
    double a = 0;
    if (groups[g].isEmpty() || ReadFacadeAngle(groups[g][0], angleRecord, a)) {
      angles.push_back(a);
      ++g;
      continue;
    }
    TellNote("\n立面<%s>的方向数据有误，已跳过！", (LPCSTR)HandleText(groups[g][0]));
    groups.erase(groups.begin() + (std::ptrdiff_t)g);
  }
  if (groups.empty()) return End();

  // 6. Position.
  ads_point q;
  if (acedGetPoint(nullptr, "\n点取展开的位置:", q) != RTNORM) return End();

  // 7. A copy stays in place.
  {
    AcDbObjectIdArray every;
    for (size_t g = 0; g < groups.size(); ++g) every.append(groups[g]);
    ads_name ss;
    if (ObjIdArr2Ss(every, ss)) {
      ads_point zero = {0, 0, 0};
      acedCommand(RTSTR, "_.COPY", RTPICKS, ss, RTSTR, "", RT3DPOINT, zero, RT3DPOINT, zero,
                  RTNONE);
      acedSSFree(ss);
    }
  }

  // 8-9. Turn and fold every facade.
  if (!IsArxAppLoaded("geom3d.arx")) acedArxLoad("geom3d.arx");
  for (size_t g = 0; g < groups.size(); ++g) {
    const AcDbObjectIdArray& group = groups[g];
    if (group.isEmpty()) continue;
    ads_point r;
    AcGePoint3d ref = ReferencePoint(group[0]);
    for (int i = 0; i < group.length(); ++i)
      if (!KdWriteXdataItem(kUnfoldedMark, group[i], KdMark()))
        TellFailure(PrintedText("\n立面<%s>的展开标记数据有误，未写入！", (LPCSTR)HandleText(group[i])));
    ads_name ss;
    if (!ObjIdArr2Ss(group, ss)) continue;
    const double a = angles[g];
    ActVars turning;
    turning.Set("ANGDIR", 0);
    if (std::fabs(a) > 0.0001) {
      r[0] = ref.x, r[1] = ref.y, r[2] = ref.z;
      acedCommand(RTSTR, "rotate3d", RTPICKS, ss, RTSTR, "", RTSTR, "Z", RT3DPOINT, r, RTREAL,
                  -a * 180 / kPi, RTNONE);
    }
    ref = ReferencePoint(group[0]);
    r[0] = ref.x, r[1] = ref.y, r[2] = ref.z;
    acedCommand(RTSTR, "rotate3d", RTPICKS, ss, RTSTR, "", RTSTR, "X", RT3DPOINT, r, RTREAL,
                -90.0, RTNONE);
    acedSSFree(ss);
  }

  // 10. Placement from left to right.
  const double u = GetUnitScale();
  double offset = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    const AcDbObjectIdArray& group = groups[g];
    if (group.isEmpty()) continue;
    const AcGePoint3d first = ReferencePoint(group[0]);
    double x0 = first.x, x1 = first.x, y0 = first.y, y1 = first.y;
    for (int i = 0; i < group.length(); ++i) {
      AcGePoint3d pts[2] = {ReferencePoint(group[i]), ReferencePoint(group[i])};
      CString type;
      GetEntData(group[i], 0, type);
      if (type != "TEXT") GetEntData(group[i], 11, pts[1]);
      for (const AcGePoint3d& p : pts) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
    }
    const double W = x1 - x0, H = y1 - y0;
    const int gap = FacadeUnfoldGap(W, H, group.length(), u);
    ads_name ss;
    if (ObjIdArr2Ss(group, ss)) {
      TranslateSelection(AcGePoint3d(x0, y1, 0), AcGePoint3d(q[0] + offset, q[1], 0), ss);
      acedSSFree(ss);
    }
    offset += W + u * gap;
  }

  // 11. End.
  return End();
}
