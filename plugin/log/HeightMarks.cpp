/*
 * Labels building outlines with their height and base, and changes the height of existing texts.
 * For labels, the selection is turned into ids, each outline yields a mark point, and the values
 * read from it go to a label maker passed in by the caller, whose text is then corrected if
 * needed. Changing text height is a separate dialogue that collects texts, asks for one height and
 * applies it to them all.
 */
#include "HeightMarks.h"

#include <cmath>

#include "TypedSizes.h"
#include "DrawingRoutines.h"
#include "MainDialog.h"
#include "ModelRecords.h"
#include "UnitsAndPaths.h"
#include "acdb.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbents.h"
#include "ActVars.h"
#include "razod60.h"

namespace {

constexpr const char* kMarkLayer = "KD_RZ_JZBG";

// True only for an outline that carries the unit mark while the unit scale is 1000. Its sizes are
// then in drawing units and must be divided by the scale.
bool InDrawingUnits(AcDbObjectId outline) {
  return ReadUnitMark(outline) && std::fabs(GetUnitScale() - 1000.0) < 1e-5;
}

// Distinct layers of the entities, in order of first appearance.
void LayersOf(const AcDbObjectIdArray& ids, CStringArray& layers) {
  for (int i = 0; i < ids.length(); ++i) {
    CString layer;
    if (!GetLayerFromObjId(ids[i], layer)) continue;
    bool known = false;
    // Layer names are compared without regard to case, so "Text" and "TEXT" count as one layer.
    for (int k = 0; k < layers.GetSize() && !known; ++k) known = layers[k].CompareNoCase(layer) == 0;
    if (!known) layers.Add(layer);
  }
}

}  // namespace

CString HeightMarkText(double height, double base) {
  CString text;
  // The base is shown only when it is above zero, as in "30.000(1.500)". A base of 0 or below
  // gives just "30.000".
  if (base > 1e-7)
    text.Format("%.3f(%.3f)", height, base);
  else
    text.Format("%.3f", height);
  return text;
}

bool ReadHeightMarkValues(AcDbObjectId outline, double& height, double& base) {
  height = base = 0;
  CString type;
  // Reading the entity type serves as the test that the outline exists.
  if (!GetEntData(outline, 0, type)) return false;
  // Group 39 is the thickness, which DXF data leaves out when it is 0, so a missing value is no
  // error.
  if (!GetEntData(outline, 39, height)) height = 0;
  AcGePoint3dArray pts;
  if (DivideEntZ(outline, pts, 2) && pts.length() > 0) base = pts[0].z;
  // Both values are converted together after reading: 30000 with scale 1000 becomes 30.
  if (InDrawingUnits(outline)) {
    double u = GetUnitScale();
    height /= u;
    base /= u;
  }
  return true;
}

int GetHeightMarkPoint(AcDbObjectId outline, AcGePoint3d& p) {
  p = AcGePoint3d(0, 0, 0);
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, outline, AcDb::kForRead) != Acad::eOk) return 0;
  if (AcDbCircle* circle = AcDbCircle::cast(ent)) {
    AcGePoint3d c = circle->center();
    // A circle is marked at its topmost point.
    p = AcGePoint3d(c.x, c.y + circle->radius(), c.z);
    ent->close();
    return 1;
  }
  if (AcDbArc* arc = AcDbArc::cast(ent)) {
    AcGePoint3d c = arc->center();
    double r = arc->radius(), a0 = arc->startAngle(), a1 = arc->endAngle();
    // This is the middle of the chord, not of the arc: radius 10 about the origin from 0 to 90
    // degrees gives (5, 5).
    p = AcGePoint3d(c.x + r * (std::cos(a0) + std::cos(a1)) / 2,
                    c.y + r * (std::sin(a0) + std::sin(a1)) / 2, c.z);
    ent->close();
    return 1;
  }
  ent->close();
  AcGePoint3dArray pts;
  if (!DivideEnt(outline, pts, 1) || pts.length() == 0) return 0;
  // Other outlines are marked at the middle of their first edge, or at the point itself when there
  // is only one.
  p = pts.length() == 1 ? pts[0] : GetMidPt(pts[0], pts[1]);
  return 1;
}

void DrawBuildingHeightMark(AcDbObjectId outline, AcGePoint3d p, HeightLabelMaker maker) {
  if (maker == nullptr || g_pMainDlg == nullptr) return;
  ActVars vars;
  vars.KeepSettings();
  MakePanelTextStyleCurrent();

  KdUndoInit();
  vars.UseLayer(kMarkLayer);
  vars.Set("APERTURE", GetSysVar("PICKBOX"));

  double h = 0, b = 0;
  if (ReadHeightMarkValues(outline, h, b)) {
    // The undo group is opened only once the values are read, and it is closed whether or not the
    // maker succeeds, so a label and its correction are undone together.
    KdUndoBegin();
    AcDbObjectId text;
    if (maker(outline, &p, h, b, &text, nullptr)) {
      CString wanted = HeightMarkText(h, b), shown;
      // Only the displayed string (group 1) is replaced, and only when it differs from the text
      // for these values.
      if (GetEntData(text, 1, shown) && shown != wanted) SetEntData(text, 1, (const char*)wanted);  // shown only
    }
    KdUndoEnd();
  }
}

void MarkBuildingHeights(const AcDbObjectIdArray& outlines, HeightLabelMaker maker) {
  for (int i = 0; i < outlines.length(); ++i) {
    AcGePoint3d p;
    if (GetHeightMarkPoint(outlines[i], p)) DrawBuildingHeightMark(outlines[i], p, maker);
  }
}

int MarkSelectedBuildings(HeightLabelMaker maker) {
  const resbuf* args = acedGetArgs();
  // Without a selection as its argument the command does nothing, but still reports RTNORM.
  if (args == nullptr || args->restype != RTPICKS) return RTNORM;
  ads_name ss = {args->resval.rlname[0], args->resval.rlname[1]};
  AcDbObjectIdArray ids;
  long n = 0;
  acedSSLength(ss, &n);
  for (long i = 0; i < n; ++i) {
    ads_name en;
    AcDbObjectId id;
    if (acedSSName(ss, i, en) == RTNORM && acdbGetObjectId(id, en) == Acad::eOk) ids.append(id);
  }
  MarkBuildingHeights(ids, maker);
  acedSSFree(ss);
  return RTNORM;
}

void SetTextHeight(const AcDbObjectIdArray& texts, double height) {
  for (int i = 0; i < texts.length(); ++i) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, texts[i], AcDb::kForWrite) != Acad::eOk) continue;
    // Ids of other entity types are opened and closed again unchanged.
    if (AcDbText* t = AcDbText::cast(ent)) t->setHeight(height);
    ent->close();
  }
}

void ChangeTextHeight() {
  AcDbObjectIdArray picked;
  {
    // The filter admits only TEXT entities. The list is released right after the selection, before
    // any early return.
    resbuf* filter = acutBuildList(RTDXF0, "TEXT", RTNONE);
    ArxDbgSelSet ss;
    ArxDbgSelSet::SelSetStatus st = ss.userSelect("\n选择要修改高度的文本:", nullptr, filter);
    acutRelRb(filter);
    if (st != ArxDbgSelSet::kSelected) return;
    ss.asArray(picked);
  }
  if (picked.length() == 0) return;

  acedInitGet(0, "S P");
  char kword[133] = {0};
  int rc = acedGetKword("\n同层修改(S) / 选中修改(P) <P>:", kword);
  if (rc != RTNORM && rc != RTNONE) return;
  // Pressing Enter gives RTNONE and means P, the picked texts only. Any other result, such as a
  // cancel, has already ended the command.
  bool layerMode = rc == RTNORM && (kword[0] == 'S' || kword[0] == 's');

  AcDbObjectIdArray list;
  if (layerMode) {
    CStringArray layers;
    LayersOf(picked, layers);
    // The layers are distinct, so no text enters the list twice.
    for (int k = 0; k < layers.GetSize(); ++k) {
      AcDbObjectIdArray onLayer;
      GetObjIdArrOnLayer(layers[k], onLayer, "TEXT");
      list.append(onLayer);
    }
  } else {
    list = picked;
  }

  bool haveFirst = false, allEqual = true;
  double first = 0;
  for (int i = 0; i < list.length(); ++i) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, list[i], AcDb::kForRead) != Acad::eOk) continue;
    if (AcDbText* t = AcDbText::cast(ent)) {
      if (!haveFirst) {
        first = t->height();
        // The first readable height becomes the reference. A single text of another height is
        // enough to withdraw the default.
        haveFirst = true;
      } else if (t->height() != first) {
        allEqual = false;
      }
    }
    ent->close();
  }
  bool common = haveFirst && allEqual;

  CString prompt = "\n输入文本高度:";
  // Heights 2.5 and 2.5 offer "(2.50)", while 2.5 and 3 offer nothing. The two decimals are for
  // display only; Enter applies the exact value.
  if (common) prompt.Format("\n输入文本高度(%.2f):", first);
  double value = 0;
  // A text needs a height above 0, and one a drawing holds.
  rc = GetTypedReal(TypedSize::kDrawnSize, prompt, value, RSG_NOZERO | RSG_NONEG);
  // Enter without a common height, or a cancel, leaves the texts unchanged.
  if (rc == RTNORM)
    SetTextHeight(list, value);
  else if (rc == RTNONE && common)
    SetTextHeight(list, first);
}
