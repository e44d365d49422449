/*
 * Draws, erases and refreshes height labels for buildings: a triangle block insert plus a text
 * such as "9.000(0.450)". A label is tied to its building only by the building's handle, written
 * as xdata on both entities, and later searches select by type and layer and compare that handle.
 * LabelBuildingHeights runs the pick loop and hands each pick to MakeHeightLabel, which erases the
 * old label, lays out the new one and draws it. UpdateHeightLabels instead rewrites existing
 * labels in place. Lengths in drawing units are the label's figures multiplied by GetUnitScale().
 */
#include "HeightLabel.h"
#include "AskAgain.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "BuildingRecord.h"
#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "IdIndex.h"
#include "MainDialog.h"
#include "ModelRecords.h"
#include "UnitsAndPaths.h"
#include "acdb.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbapserv.h"
#include "dbdict.h"
#include "dbents.h"
#include "dbgroup.h"
#include "dbmain.h"
#include "ActVars.h"
#include "razod60.h"

using namespace height_label;

namespace {

const double kPi = 3.14159265358979323846;

AcGePoint3d Along(const AcGePoint3d& p, double angle, double d) {
  return AcGePoint3d(p.x + d * std::cos(angle), p.y + d * std::sin(angle), p.z);
}

bool TypeIs(AcDbObjectId id, const char* type) {
  CString t;
  return GetEntData(id, 0, t) && t.CompareNoCase(type) == 0;
}

// Elevation as stored: DXF 38 of a lightweight polyline, the z of DXF 10 of
// the other kinds.
double StoredBase(AcDbObjectId id) {
  double v = 0;
  if (TypeIs(id, "LWPOLYLINE")) {
    if (!GetEntData(id, 38, v)) v = 0;
    return v;
  }
  AcGePoint3d p(0, 0, 0);
  GetEntData(id, 10, p);
  return p.z;
}

// A failed read of DXF 39 counts as thickness 0, since DXF data leaves the group out when the
// thickness is zero.
double StoredThickness(AcDbObjectId id) {
  double v = 0;
  if (!GetEntData(id, 39, v)) v = 0;
  return v;
}

// Entities of the layer of the given types (a whole-drawing selection).
void SelectOnLayer(const char* types, const char* layer, AcDbObjectIdArray& ids) {
  // Emptied first, so a selection that finds nothing leaves an empty array and not the caller's
  // old ids.
  ids.setLogicalLength(0);
  resbuf* filter = acutBuildList(RTDXF0, types, 8, layer, RTNONE);
  ArxDbgSelSet ss;
  if (ss.allSelect(filter) == ArxDbgSelSet::kSelected) ss.asArray(ids);
  acutRelRb(filter);
}

bool SetBuildHandle(AcDbObjectId id, const CString& handle) {
  CString why;
  if (KdWriteXdataItem(kBuildHandleRecord, id, std::string((const char*)handle), &why)) return true;
  TellRecordNotWritten(id, "高度标注", "建筑物句柄", why);
  return false;
}

// Accepts 1 to 16 hex digits, the most a 64-bit handle needs: "2F" passes, "" and "2G" are refused
// with a reason in why. The cast to unsigned char is needed because isxdigit is undefined for
// negative values, which bytes from 0x80 up can be.
bool ParseBuildHandle(const std::string& bytes, std::string& out, CString& why) {
  bool hex = !bytes.empty() && bytes.size() <= 16;
  for (char c : bytes) hex = hex && std::isxdigit((unsigned char)c);
  if (!hex) {
    why = "不是1到16位十六进制数字";
    return false;
  }
  out = bytes;
  return true;
}

// Inserts the block; the new insert, or null when nothing was inserted.
AcDbObjectId InsertTriangle(const AcGePoint3d& p, double u, double angleDeg) {
  // The "name=path" form makes -INSERT take the block definition from the file in the install
  // folder.
  CString form = CString(kBlockName) + "=" + GetInstallPath() + kBlockName;
  AcDbObjectId before, after;
  // The last entity is noted before and after the command; only a changed id that is an INSERT
  // counts as the new triangle.
  GetLastEnt(before);
  {
    ActVars inserting;
    inserting.Set("INSUNITS", 6);
    ads_point at = {p.x, p.y, p.z};
    // u answers the X scale, the empty string accepts the Y default (same as X), and the angle is
    // given in degrees.
    acedCommand(RTSTR, "._insert", RTSTR, (const char*)form, RT3DPOINT, at, RTREAL, u, RTSTR, "",
                RTREAL, angleDeg, RTNONE);
  }
  if (!GetLastEnt(after) || after == before || !TypeIs(after, "INSERT")) return AcDbObjectId();
  return after;
}

// Mirrors the insert about the line from p in the direction angleDeg and
// deletes the original; the mirrored insert, or the original when the host
// made nothing.
AcDbObjectId MirrorInsert(AcDbObjectId insert, const AcGePoint3d& p, double angleDeg) {
  ads_name en;
  if (acdbGetAdsName(en, insert) != Acad::eOk) return insert;
  // Any second point on the mirror line would do; this one lies one drawing unit from p.
  AcGePoint3d q = Along(p, angleDeg * kPi / 180.0, 1.0);
  ads_point a = {p.x, p.y, p.z}, b = {q.x, q.y, q.z};
  // The "" ends the selection and "y" deletes the source, so the caller must go on with the
  // returned id.
  acedCommand(RTSTR, "._mirror", RTENAME, en, RTSTR, "", RT3DPOINT, a, RT3DPOINT, b, RTSTR, "y",
              RTNONE);
  AcDbObjectId last;
  if (!GetLastEnt(last) || last == insert || !TypeIs(last, "INSERT")) return insert;
  return last;
}

// A label drawn by the definition commands sits in an anonymous group of its
// own: a group left with erased members only goes with them.
void EraseEmptiedGroups(const AcDbObjectIdArray& erased) {
  AcDbDictionary* dict = nullptr;
  if (acdbHostApplicationServices()->workingDatabase()->getGroupDictionary(dict, AcDb::kForRead) !=
      Acad::eOk)
    return;
  // The ids are copied and the dictionary closed before any group is erased, because erasing a
  // group changes the dictionary.
  std::vector<AcDbObjectId> groups;
  for (const auto& entry : dict->entries()) groups.push_back(entry.id);
  dict->close();
  const CIdIndex erasedIds(erased);
  for (const AcDbObjectId& gid : groups) {
    AcDbGroup* grp = nullptr;
    if (acdbOpenObject(grp, gid, AcDb::kForRead) != Acad::eOk) continue;
    bool touched = false, live = false;
    for (const AcDbObjectId& member : grp->ids()) {
      if (erasedIds.Contains(member)) touched = true;
      else if (!member.isErased()) live = true;
    }
    // A group goes only if it held an erased label, has no live member left and is anonymous. A
    // named group, or one that still holds another entity, stays.
    bool drop = touched && !live && grp->isAnonymous();
    grp->close();
    if (drop && acdbOpenObject(grp, gid, AcDb::kForWrite) == Acad::eOk) {
      grp->erase();
      grp->close();
    }
  }
}

}  // namespace

// 1000 is the xdata group code for strings. The parser checks what is read; the text is written
// unchanged and compared exactly.
const KdXdataItem<std::string> kBuildHandleRecord = {
    kBuildHandleApp, kHandleKey, 1000,
    {kBuildHandleApp, ParseBuildHandle, [](const std::string& v) { return v; },
     [](const std::string& a, const std::string& b) { return a == b; }}};

CString BuildingHandleText(AcDbObjectId building) {
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, building, AcDb::kForRead) != Acad::eOk) return CString();
  AcDbHandle h = obj->handle();
  obj->close();
  // Room for 16 hex digits and the terminating zero. An empty result means the building could not
  // be opened, and callers stop on it.
  char buf[17] = {0};
  h.getIntoAsciiBuffer(buf, sizeof buf);
  return CString(buf);
}

bool LabelBelongsTo(AcDbObjectId label, const CString& handle) {
  std::string text;
  // An empty handle matches nothing, so a building that could not be opened never claims a label.
  if (handle.IsEmpty() || KdReadXdataItem(kBuildHandleRecord, label, text) != KdRecordRead::Read) return false;
  return handle.CompareNoCase(text.c_str()) == 0;
}

// Only the text counts: a triangle left without its text does not make the building labelled.
bool IsBuildingLabelled(AcDbObjectId building) {
  CString handle = BuildingHandleText(building);
  if (handle.IsEmpty()) return false;
  AcDbObjectIdArray texts;
  SelectOnLayer("TEXT", kLabelLayer, texts);
  for (int i = 0; i < texts.length(); ++i)
    if (LabelBelongsTo(texts[i], handle)) return true;
  return false;
}

int EraseOldLabels(const char* layer, const CString& handle) {
  AcDbObjectIdArray ids, old;
  SelectOnLayer("TEXT,INSERT", layer, ids);
  for (int i = 0; i < ids.length(); ++i)
    if (LabelBelongsTo(ids[i], handle)) old.append(ids[i]);
  if (old.length() > 0) {
    // The entities must be erased before the groups are looked at, since the group check asks
    // which members are still live.
    EraseSs(old);
    EraseEmptiedGroups(old);
  }
  return old.length();
}

CString NewLabelText(double height, double base) {
  CString text;
  if (base > 0.001)
    text.Format("%.3f(%.3f)", height, base);
  else
    text.Format("%.3f", height);
  return text;
}

// Unlike NewLabelText, any base other than exactly 0 is shown, so 9 with -0.5 gives
// "9.000(-0.500)".
CString UpdatedLabelText(double height, double base) {
  CString text;
  if (base != 0.0)
    text.Format("%.3f(%.3f)", height, base);
  else
    text.Format("%.3f", height);
  return text;
}

// Works out the side, the triangle's angle and the text position from the outline direction alpha
// in radians. With alpha 0, not reversed, the normal is 90 degrees and the text lands at (3.5u,
// -4u) from p. Reversed, the normal is 270, theta 180 is flipped to 360, and the text lands at
// (3.5u, u).
HeightLabelLayout LayOutHeightLabel(const AcGePoint3d& p, double alpha, bool reversed, double u) {
  HeightLabelLayout out;
  double nu = alpha + kPi / 2;
  if (reversed) nu += kPi;
  double theta = nu - kPi / 2;
  if (theta > 2 * kPi) theta -= 2 * kPi;
  theta = theta * 180.0 / kPi;
  // Text at such an angle would read upside down, so it is turned by half a circle: 200 degrees
  // becomes 380, which draws like 20. The normal keeps its value; only the angle turns.
  out.flipped = theta > 90 && theta < 270;
  if (out.flipped) theta += 180;
  out.normal = nu;
  out.angleDeg = theta;
  double t = theta * kPi / 180.0;
  // Vertical text reading downwards, with a tolerance for rounding, is turned to read upwards. At
  // 270 the two steps go 3.5u up and then u to the left of p.
  if (theta > 269.9999999 && theta < 270.0000001) {
    AcGePoint3d r = Along(p, (360.0 - theta) * kPi / 180.0, 3.5 * u);
    out.textAt = Along(r, (360.0 - theta + 90.0) * kPi / 180.0, u);
    out.textRotation = kPi / 2;
    return out;
  }
  // The steps along the normal add up to -4u, or -1u when flipped (4 + 3 - 8); then comes 3.5u
  // along the text.
  AcGePoint3d q = Along(p, nu, 4 * u);
  if (out.flipped) q = Along(q, nu, 3 * u);
  q = Along(q, nu + kPi, 8 * u);
  q = Along(q, t, 3.5 * u);
  out.textAt = q;
  out.textRotation = t;
  return out;
}

bool MakeHeightLabel(AcDbObjectId building, const AcGePoint3d* pick, double h, double b,
                     AcDbObjectId* textOut, AcDbObjectId* insertOut) {
  if (textOut) *textOut = AcDbObjectId();
  if (insertOut) *insertOut = AcDbObjectId();
  CString handle = BuildingHandleText(building);
  if (handle.IsEmpty()) return false;
  double u = GetUnitScale();
  // Old labels go before the new one is placed, so a false return from here on leaves the building
  // without them.
  EraseOldLabels(kLabelLayer, handle);

  AcGePoint3d p;
  if (pick) {
    p = *pick;
  } else {
    AcGePoint3dArray d;
    // Eight parts of equal length along the outline.
    if (!DividePlineAll(building, d, 8) || d.length() < 2) return false;
    // Without a pick, the label starts from the middle of the first eighth; the direction query
    // below then replaces p with the point it returns.
    if (d[0].x == d[1].x)
      p = AcGePoint3d(d[0].x, d[0].y + (d[1].y - d[0].y) / 2, d[0].z);
    else
      p = AcGePoint3d(d[0].x + (d[1].x - d[0].x) / 2, d[0].y, d[0].z);
  }
  AcGePoint3d onOutline;
  double alpha = 0;
  if (!GetEntDirectionAtPoint(building, p, onOutline, alpha)) return false;
  p = onOutline;

  bool reversed = false;
  if (TypeIs(building, "CIRCLE") || TypeIs(building, "ARC")) {
    reversed = true;
  } else if (TypeIs(building, "LWPOLYLINE") || TypeIs(building, "POLYLINE")) {
    AcGePoint3dArray verts;
    // The left side of a counterclockwise outline is its inside, so the normal is turned round
    // there to point outwards. Circles and arcs are always turned, lines never.
    reversed = GetPlPtb(building, verts) && !PolyIsClockWise(verts);
  }
  HeightLabelLayout lay = LayOutHeightLabel(p, alpha, reversed, u);

  AddNewLayer(kLabelLayer);
  AcDbObjectId insert = InsertTriangle(p, u, lay.angleDeg);
  if (!insert.isNull()) {
    // The handle is written before mirroring, because the mirrored copy takes over the xdata of
    // its source, which is then deleted.
    SetBuildHandle(insert, handle);
    if (lay.flipped) insert = MirrorInsert(insert, p, lay.angleDeg);
  }

  double textHeight = (g_pMainDlg ? g_pMainDlg->m_dTextHeight : 2.5) * u;
  AcDbObjectId text;
  if (!MakeText(lay.textAt, NewLabelText(h, b), textHeight, lay.textRotation, text)) return false;
  SetBuildHandle(text, handle);
  if (textOut) *textOut = text;
  if (insertOut) *insertOut = insert;
  return true;
}

// Rewrites the labels from the stored thickness and elevation, without drawing or erasing
// anything. With textsOnly the entities keep their z. The result counts texts, not triangles; an
// entity that cannot be opened for write, as on a locked layer, is skipped and not counted.
int UpdateHeightLabels(AcDbObjectId building, bool textsOnly) {
  CString handle = BuildingHandleText(building);
  if (handle.IsEmpty()) return 0;
  double u = GetUnitScale();
  double thickness = StoredThickness(building);
  double elevation = StoredBase(building);
  CString label = UpdatedLabelText(thickness / u, elevation / u);
  AcDbObjectIdArray ids;
  SelectOnLayer("TEXT,INSERT", kLabelLayer, ids);
  int texts = 0;
  for (int i = 0; i < ids.length(); ++i) {
    if (!LabelBelongsTo(ids[i], handle)) continue;
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, ids[i], AcDb::kForWrite) != Acad::eOk) continue;
    if (AcDbText* t = AcDbText::cast(ent)) {
      t->setTextString(label);  // shown only
      if (!textsOnly) {
        AcGePoint3d pos = t->position();
        pos.z = elevation;
        t->setPosition(pos);
        // The alignment point moves along with the position, since it is what places a text that
        // is not left-justified.
        AcGePoint3d align = t->alignmentPoint();
        align.z = elevation;
        t->setAlignmentPoint(align);
      }
      ++texts;
    } else if (AcDbBlockReference* ref = AcDbBlockReference::cast(ent)) {
      if (!textsOnly) {
        AcGePoint3d pos = ref->position();
        pos.z = elevation;
        ref->setPosition(pos);
      }
    }
    ent->close();
  }
  return texts;
}

void LabelBuildingHeights() {
  if (g_pMainDlg == nullptr) return;
  ActVars vars;
  vars.Quiet();
  MakePanelTextStyleCurrent();

  KdUndoInit();
  vars.UseLayer(kLabelLayer);
  vars.Keep({"PICKBOX"});
  // Copies the pick box size to the aperture, so both targets are equally large.
  vars.Set("APERTURE", GetSysVar("PICKBOX"));

  for (;;) {
    CKDEntsel pick;
    int rc = PickAskingAgain(pick, "回车退出 / 回退 U / 选择要标注标高的建筑物:",
                             "line,arc,circle,*polyline", "*", "", "U");
    if (rc == 0) break;
    if (rc == 2) {
      if (pick.m_strKword.CompareNoCase("U") == 0) KdUndoStep();
    } else if (rc == 1) {
      double h = 0, b = 0;
      // A height or base the reader refuses (it names the building) gets no label.
      if (!GetEntityHeight(pick.m_id, h) || !GetEntityBaseElevation(pick.m_id, b)) continue;
      // Opened only once both values are read, so a refused building adds no undo group. Erasing
      // the old label and drawing the new one fall within the same group.
      KdUndoBegin();
      MakeHeightLabel(pick.m_id, &pick.m_pt, h, b);
      KdUndoEnd();
    }
  }
}
