/*
 * Runs a pick loop that writes the end heights of roof edges. A pick is checked for type and
 * layer, reduced to one edge, laid out as text and angle, then drawn as a block and a text turned
 * together about the foot of the pick. The layout step needs no drawing entity, so it can be
 * tested by itself. Settings changed at the start stay in force until the loop ends, and a label
 * is one undo group that the U keyword takes back.
 */
#include "RoofHeightLabels.h"

#include <cmath>

#include "AskAgain.h"
#include "DrawingNotes.h"
#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "GeomHelpers.h"
#include "HeightLabel.h"
#include "MainDialog.h"
#include "RingTests.h"
#include "RoofPicks.h"
#include "UnitsAndPaths.h"
#include "acdb.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "ActVars.h"
#include "razod60.h"

namespace {

const double kPi = 3.14159265358979323846;

// Mode 2 is decimal notation, here with three places: z = 15000 at u = 1000 gives 15.000.
CString Metres(double z, double u) {
  char buf[64] = {0};
  acdbRToS(z / u, 2, 3, buf);
  return buf;
}

AcGePoint3d Plan(const AcGePoint3d& p) { return AcGePoint3d(p.x, p.y, 0); }

// The edge of the picked entity: a line's ends, or the boundary segment of a
// region whose line lies nearest the pick in plan. False when there is none.
bool PickedEdge(AcDbObjectId id, const CString& type, const AcGePoint3d& pick, AcGePoint3d& a,
                AcGePoint3d& b) {
  // Other types ending in LINE, such as LWPOLYLINE, also pass IsRoofEntity and go on to the region
  // reader; a false result makes the caller ask again.
  if (type.CompareNoCase("LINE") == 0)
    return GetEntData(id, 10, a) && GetEntData(id, 11, b);
  AcGePoint3dArray pts;
  if (!GetRegionBoundary(id, pts)) return false;
  return NearestSegment(pts, pick, AcGeContext::gTol.equalPoint(), a, b);
}

// Whether the picked entity is a roof line or face: a type of at least four
// characters ending in "LINE", or "REGION", on KD_RZ_WD.
bool IsRoofEntity(AcDbObjectId id, CString& type) {
  CString layer;
  if (!GetEntData(id, 0, type) || !GetEntData(id, 8, layer)) return false;
  CString up = type;
  up.MakeUpper();
  const bool kind = (up.GetLength() >= 4 && up.Right(4) == "LINE") || up == "REGION";
  return kind && layer.CompareNoCase(engine_names::kRoofLayer) == 0;
}

// One label at L; false when the insert or the selection of the two could
// not be had (the label is then abandoned).
bool DrawLabel(const CString& blockForm, const AcGePoint3d& l, double k, double th,
               const RoofHeightLabel& label) {
  ads_name before = {0, 0};
  // The result of acedCommand is not read, so an unchanged last entity is the sign that nothing
  // was inserted.
  const bool hadLast = acdbEntLast(before) == RTNORM;
  ads_point at = {l.x, l.y, l.z};
  {
    ActVars inserting;
    inserting.Set("INSUNITS", 6);
    acedCommand(RTSTR, "._insert", RTSTR, (const char*)blockForm, RT3DPOINT, at, RTREAL, k, RTSTR,
                "", RTREAL, 180.0, RTNONE);
  }
  ads_name insert;
  if (acdbEntLast(insert) != RTNORM || (hadLast && ads_name_equal(insert, before))) return false;
  CString type;
  if (!GetEntData(insert, 0, type) || type.CompareNoCase("INSERT") != 0) return false;
  AcDbObjectId textId;
  AddTextNearPoint(label.text, l, textId, th);
  ads_name text;
  if (textId.isNull() || acdbGetAdsName(text, textId) != Acad::eOk) return false;
  ads_name ss;
  if (acedSSAdd(insert, nullptr, ss) != RTNORM) return false;
  if (acedSSAdd(text, ss, ss) != RTNORM) {
    acedSSFree(ss);
    return false;
  }
  // Both turn about the insertion point, so the text keeps its place relative to the block; the
  // block, inserted at 180, ends at 180 + angleDeg.
  acedCommand(RTSTR, "_.rotate", RTPICKS, ss, RTSTR, "", RT3DPOINT, at, RTREAL, label.angleDeg,
              RTNONE);
  acedSSFree(ss);
  return true;
}

}  // namespace

RoofHeightLabel LayOutRoofHeightLabel(const AcGePoint3d& a, const AcGePoint3d& b, double u) {
  double d = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / kPi;
  if (d < 0) d += 360.0;
  if (d >= 360.0) d -= 360.0;
  const CString ha = Metres(a.z, u), hb = Metres(b.z, u);
  RoofHeightLabel label;
  // An edge and its reverse give the same label: d = 180 swaps the heights and turns to 0, d = 270
  // swaps them and turns to 90. The bounds 90 and 270 are inclusive so that an edge running north
  // or south reads upward either way.
  if (d <= 90) {
    label.text = ha + "-" + hb + "m";
    label.angleDeg = d;
  } else if (d <= 270) {
    label.text = hb + "-" + ha + "m";
    label.angleDeg = d - 180;
  } else {
    label.text = ha + "-" + hb + "m";
    label.angleDeg = d - 360;
  }
  return label;
}

void LabelRoofHeights() {
  Ctamberdlg* panel = g_pMainDlg;
  if (panel == nullptr) return;
  const double k = panel->m_nUnitScale;
  const double th = k * panel->m_dTextHeight;
  const CString blockForm =
      CString(height_label::kBlockName) + "=" + GetInstallPath() + height_label::kBlockName;

  ActVars vars;
  vars.KeepSettings();
  MakePanelTextStyleCurrent();
  KdUndoInit();
  vars.UseLayer(engine_names::kRoofLayer);
  vars.Set("APERTURE", GetSysVar("PICKBOX"));
  const double u = GetUnitScale();

  for (;;) {
    ads_name en;
    ads_point pt;
    int rc = EntSelAskingAgain("\n回车退出 / 回退 U / 选择要标注标高的异型屋顶线:", en, pt, 0, "U");
    if (rc == RTKWORD) {
      KdUndoStep();
      continue;
    }
    if (rc != RTNORM) break;
    AcDbObjectId id;
    CString type;
    if (acdbGetObjectId(id, en) != Acad::eOk || !IsRoofEntity(id, type)) {
      AskAgain();
      continue;
    }
    AddNewLayer(roof_label::kLabelLayer);
    const AcGePoint3d pick(pt[0], pt[1], 0);
    AcGePoint3d a, b;
    if (!PickedEdge(id, type, pick, a, b)) {
      AskAgain();
      continue;
    }
    const RoofHeightLabel label = LayOutRoofHeightLabel(a, b, u);
    AcGePoint3d l;
    FootOfPerpendicular(pick, Plan(a), Plan(b), &l);
    // Opened only once the edge is known, so a refused pick leaves no empty group for U to step
    // back through.
    KdUndoBegin();
    const bool drawn = DrawLabel(blockForm, l, k, th, label);
    KdUndoEnd();
    // A failed drawing ends the command, while a bad pick is asked again; the undo group is
    // already closed here.
    if (!drawn) break;
  }
}

int RunLabelRoofHeights() {
  LabelRoofHeights();
  return RTNORM;
}
