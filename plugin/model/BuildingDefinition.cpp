#include "BuildingDefinition.h"

#include <cmath>

#include "BuildingRecord.h"
#include "TypedSizes.h"

#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "EntityEditing.h"
#include "HeightLabel.h"
#include "ModelRecords.h"
#include "ModuleResources.h"
#include "OutlineCheck.h"
#include "Refusal.h"
#include "UnitsAndPaths.h"
#include "acdb.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "afxwin.h"
#include "dbcurve.h"
#include "dbents.h"
#include "dbmain.h"
#include "ActVars.h"
#include "razod60.h"

using namespace engine_names;

namespace {

double StoredThickness(AcDbObjectId id) {
  double v = 0;
  if (!GetEntData(id, 39, v)) v = 0;
  return v;
}

double StartZ(AcDbObjectId id) {
  AcDbCurve* curve = nullptr;
  if (acdbOpenObject(curve, id, AcDb::kForRead) != Acad::eOk) return 0;
  AcGePoint3d p(0, 0, 0);
  curve->getStartPoint(p);
  curve->close();
  return p.z;
}

// The elevation (DXF 38) where the entity has one, else its start point's z.
double ElevationOf(AcDbObjectId id) {
  double v = 0;
  if (GetEntData(id, 38, v)) return v;
  return StartZ(id);
}

// Old-style polylines of the list are exploded; their pieces replace them at
// the end of the list.
void ExplodeOldPolylines(AcDbObjectIdArray& ids) {
  AcDbObjectIdArray pieces;
  for (int i = ids.length() - 1; i >= 0; --i) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    if (!AcDb2dPolyline::cast(ent) && !AcDb3dPolyline::cast(ent)) {
      ent->close();
      continue;
    }
    AcDbVoidPtrArray set;
    Acad::ErrorStatus es = ent->explode(set);
    ent->close();
    if (es != Acad::eOk || set.length() == 0) continue;
    AcDbObjectIdArray added;
    for (int k = 0; k < set.length(); ++k) {
      AcDbEntity* piece = static_cast<AcDbEntity*>(set[k]);
      AcDbObjectId id;
      if (AddToDb(piece, id) == Acad::eOk)
        added.append(id);
      else
        delete piece;
    }
    AcDbObjectIdArray gone;
    gone.append(ids[i]);
    EraseSs(gone);
    ids.removeAt(i);
    // Pieces keep the order of their polylines.
    for (int k = added.length() - 1; k >= 0; --k) pieces.insertAt(0, added[k]);
  }
  for (int k = 0; k < pieces.length(); ++k) ids.append(pieces[k]);
}

// Lines whose ends lie at different heights get the higher end's z at both.
void LevelLines(const AcDbObjectIdArray& ids) {
  for (int i = 0; i < ids.length(); ++i) {
    AcDbLine* line = nullptr;
    if (acdbOpenObject(line, ids[i], AcDb::kForWrite) != Acad::eOk) continue;
    AcGePoint3d s = line->startPoint(), e = line->endPoint();
    if (s.z != e.z) {
      if (s.z < e.z) {
        s.z = e.z;
        line->setStartPoint(s);
      } else {
        e.z = s.z;
        line->setEndPoint(e);
      }
    }
    line->close();
  }
}

enum class Input { kDone, kSkip, kCancel, kEnd };

// Every height and base prompt of jzg: a level the building readers take
// back, not negative (the host refuses a negative and asks again) and
// within kMaxBuildingLevel (otherwise a line, and the prompt asks again).
int GetLevel(const char* prompt, const char* keywords, double& v) {
  int rc;
  do {
    acedInitGet(RSG_NONEG, keywords);
    rc = acedGetReal(prompt, &v);
  } while (rc == RTNORM && !TypedSizeTakenBack(TypedSize::kLevel, v));
  return rc;
}

// A non-negative real with the default shown in "%.3f"; Enter keeps it.
Input AskReal(const char* text, double shown, double& value) {
  CString prompt;
  prompt.Format("%s <%.3f>:", text, shown);
  double v = 0;
  const int rc = GetLevel(prompt, nullptr, v);
  if (rc == RTCAN) return Input::kCancel;
  if (rc == RTNONE) {
    value = shown;
    return Input::kDone;
  }
  if (rc != RTNORM) return Input::kSkip;
  value = v;
  return Input::kDone;
}

// Height and base of one outline (the one-outline case and the "F" mode).
Input AskOne(AcDbObjectId id, double u, double baseShown) {
  double thickness = StoredThickness(id);
  // Values in drawing units only with the mark that says so.
  if (!WriteUnitMarker(id)) return Input::kSkip;
  double h = 0, b = 0;
  Input in = AskReal("\n输入建筑高度(m)", thickness / u, h);
  if (in != Input::kDone) return in;
  in = AskReal("\n输入建筑基底标高(m)", baseShown / u, b);
  if (in != Input::kDone) return in;
  SetEntThickness(id, h * u);
  SetEntityElevation(id, b * u);
  return Input::kDone;
}

// The base prompt of the several-outline case: kDone with hasBase when a
// number was typed.
Input AskCommonBase(bool& hasBase, double& b) {
  hasBase = false;
  const int rc = GetLevel("\n输入建筑基底标高(m) <0>:", nullptr, b);
  if (rc == RTCAN) return Input::kCancel;
  if (rc == RTNORM) hasBase = true;
  else if (rc != RTNONE) return Input::kSkip;
  return Input::kDone;
}

// Height input of a cycle (kCancel: undone by the caller; kEnd: ends quietly).
Input AskHeights(const AcDbObjectIdArray& outlines, double u) {
  if (outlines.length() == 1) return AskOne(outlines[0], u, StartZ(outlines[0]));

  // Refuses a negative height as the one-outline prompt does: a negative
  // thickness casts no shadow.
  double h = 0;
  const int rc = GetLevel("退出E / 分别定义F / 输入建筑高度(m)<0>:", "E F", h);
  if (rc == RTCAN) return Input::kCancel;
  if (rc == RTNORM || rc == RTNONE) {
    bool hasBase = false;
    double b = 0;
    Input in = AskCommonBase(hasBase, b);
    if (in != Input::kDone) return in;
    for (int i = 0; i < outlines.length(); ++i) {
      if (!WriteUnitMarker(outlines[i])) continue;
      if (rc == RTNORM) SetEntThickness(outlines[i], h * u);
      if (hasBase) SetEntityElevation(outlines[i], b * u);
    }
    return Input::kDone;
  }
  if (rc != RTKWORD) return Input::kSkip;

  char kw[133] = {0};
  CString word;
  if (acedGetInput(kw) == RTNORM) word = kw;
  if (word.CompareNoCase("E") == 0) {
    KdUndoStep();
    return Input::kEnd;
  }
  if (word.CompareNoCase("F") != 0) {
    KdUndoStep();
    AfxMessageBox("出现不可处理的结果，程序结束!", MB_OK | MB_ICONSTOP);
    return Input::kEnd;
  }
  for (int i = 0; i < outlines.length(); ++i) {
    HighLight(outlines[i]);
    Input in = AskOne(outlines[i], u, ElevationOf(outlines[i]));
    UnHighLight(outlines[i]);
    if (in != Input::kDone) return in;
  }
  return Input::kDone;
}

resbuf* OutlineFilter() {
  return acutBuildList(RTDXF0, "LINE,ARC,*POLYLINE,CIRCLE", -4, "<NOT", 8,
                       building_def::kWindowGroupLayer, -4, "NOT>", RTNONE);
}

// One selection cycle; false when the command ends.
bool DefineCycle(double u) {
  ArxDbgSelSet ss;
  resbuf* filter = OutlineFilter();
  ArxDbgSelSet::SelSetStatus st = ss.userSelect("\n回车退出 / 选取建筑轮廓线:", "", filter);
  acutRelRb(filter);
  if (st != ArxDbgSelSet::kSelected) return false;
  AcDbObjectIdArray curves;
  ss.asArray(curves);

  ExplodeOldPolylines(curves);
  KdUndoInit();
  KdUndoBegin();
  LevelLines(curves);
  AcDbObjectIdArray outlines;
  JoinCurvesToPolyline(curves, outlines);
  MakePanelTextStyleCurrent();

  for (int i = 0; i < outlines.length(); ++i) {
    const char* message = nullptr;
    switch (MergeOutlineSegments(outlines[i])) {
      case -1:
        message = "\n无法定义建筑物,可能是图形出现重合线! 请重新绘制或手动用\"boundary\"命令重新生成边界后继续定义.";
        break;
      case 1:
        message = "\n无法定义建筑物,可能有自交情况! 请重新绘制或手动用\"boundary\"命令重新生成边界后继续定义.";
        break;
      case -2:
        message = "\n多段线只有一个顶点，无法定义为建筑物！";
        break;
      default:
        break;
    }
    if (message) {
      TellRefusal(message);
      KdUndoEnd();
      return false;
    }
  }
  KdUndoEnd();

  CArray<BOOL, BOOL> labelled;
  for (int i = 0; i < outlines.length(); ++i) {
    labelled.Add(IsBuildingLabelled(outlines[i]) ? TRUE : FALSE);
    SetLayer(outlines[i], kBuildingLayer);
  }

  Input in = AskHeights(outlines, u);
  if (in == Input::kCancel) {
    KdUndoStep();
    return false;
  }
  if (in == Input::kEnd) return false;

  for (int i = 0; i < outlines.length(); ++i) {
    if (labelled[i]) {
      UpdateHeightLabels(outlines[i]);
      continue;
    }
    AcDbObjectId text, insert;
    double h = StoredThickness(outlines[i]) / u;
    double b = StartZ(outlines[i]) / u;
    if (MakeHeightLabel(outlines[i], nullptr, h, b, &text, &insert) && !insert.isNull()) {
      AcDbObjectIdArray pair;
      pair.append(text);
      pair.append(insert);
      AcDbObjectId group;
      GroupEntities(pair, group);
    }
    AddNewLayer(kBuildingLayer);
  }
  return true;
}

}  // namespace

bool WriteUnitMarker(AcDbObjectId id, const char* what) {
  CString why;
  if (KdWriteXdataItem(kUnitMarkRecord, id, KdMark(), &why)) return true;
  TellRecordNotWritten(id, what, "单位标记", why);
  return false;
}

int DefineBuildings() {
  ResourceScope resources;
  // Echo and snaps off, back on every ending path.
  ActVars vars;
  vars.Quiet();
  double u = GetUnitScale();
  {
    ActVars made;  // the outline layer made; the current one stays
    made.UseLayer(kBuildingLayer);
  }

  while (DefineCycle(u)) {
  }
  return 0;
}

int SelectBuildingOutlines() {
  ArxDbgSelSet ss;
  resbuf* filter = acutBuildList(RTDXF0, "LINE,*POLYLINE,CIRCLE,ARC", RTNONE);
  ArxDbgSelSet::SelSetStatus st =
      ss.userSelect("\n回车退出 /请选取要定义高度的建筑外轮廓线:", "", filter);
  acutRelRb(filter);
  AcDbObjectIdArray ids;
  if (st == ArxDbgSelSet::kSelected) ss.asArray(ids);
  if (ids.length() == 0) {
    acedRetNil();
    return RTNORM;
  }
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  for (int i = 0; i < ids.length(); ++i) {
    resbuf* rb = acutNewRb(RTENAME);
    if (acdbGetAdsName(rb->resval.rlname, ids[i]) != Acad::eOk) {
      acutRelRb(rb);
      continue;
    }
    if (tail)
      tail->rbnext = rb;
    else
      head = rb;
    tail = rb;
  }
  if (head) {
    acedRetList(head);
    acutRelRb(head);
  } else {
    acedRetNil();
  }
  return RTNORM;
}

int ModifyEntityElevation() {
  resbuf* args = acedGetArgs();
  if (args == nullptr || args->restype != RTENAME || args->rbnext == nullptr ||
      args->rbnext->restype != RTREAL) {
    TellRefusal("\nUSage:modientelv(ent elevation)");
    acedRetNil();
    return RTNORM;
  }
  AcDbObjectId id;
  if (acdbGetObjectId(id, args->resval.rlname) != Acad::eOk || id.isNull()) {
    TellRefusal("\nent para invalid.");
    acedRetNil();
    return RTNORM;
  }
  if (SetEntityElevation(id, args->rbnext->resval.rreal))
    acedRetT();
  else
    acedRetNil();
  return RTNORM;
}
