/*
 * Stand-alone helpers that other subsystems call on the drawing database, the host's application
 * list and the panel. Those that work on an entity take its id, open it themselves and close it
 * before they return, so the caller must not hold it open in a conflicting mode. Outcomes without
 * a return value reach the user as command-line notes or failure messages.
 */
#include "EngineUtils.h"

#include <strings.h>

#include "MainDialog.h"
#include "TamberTime.h"
#include "TimeConverterDlg.h"
#include "acedads.h"
#include "dbdict.h"
#include "dbgroup.h"
#include "dbmain.h"
#include "gebasic.h"
#include "rxregsvc.h"
#include "Failure.h"
#include "CommandLine.h"

void ConvertMinuteBasis(int beijingMinute, int& solarMinute) {
  int seconds = g_pMainDlg ? g_pMainDlg->m_nStartSecBj : 0;
  CTamberTime time;
  // The whole minute count goes into the minute field with hour 0 and is carried: 720 becomes
  // 12:00.
  time.SetTime(0, beijingMinute, seconds);
  COleDateTime clock;
  time.GetTime(clock);
  int h = 0, m = 0, s = 0;
  // Without a panel the conversion is still tried with 0 seconds; its failure leaves solarMinute
  // untouched.
  if (!ConvertClockTime(clock, &h, &m, &s)) return;
  time.SetTime(h, m, s);
  // Whole minutes, rounded down: 11:54:32 is 42872 seconds and gives 714.
  solarMinute = time.GetTotalSecond() / 60;
}

bool IsArxAppLoaded(const char* name) {
  AcArray<char*>* apps = acrxLoadedApps();
  if (!apps) return false;
  bool found = false;
  for (int i = 0; i < apps->length(); ++i) {
    if (name && (*apps)[i] && strcasecmp((*apps)[i], name) == 0) found = true;
    // The caller owns each string as well as the array, so the loop runs on after a match to free
    // the rest.
    delete[](*apps)[i];
  }
  delete apps;
  return found;
}

// The host keeps no group reactors on entities here, so the groups are
// found through the group dictionary, whose keys are their names.
void GetEntityGroupName(AcDbObjectId entity, CString& name) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenObject(ent, entity, AcDb::kForRead) != Acad::eOk || !ent) {
    TellNote("\nCannot open entity.");
    return;
  }
  // Read before the close, since the pointer must not be used afterwards.
  AcDbDatabase* db = ent->database();
  ent->close();
  AcDbDictionary* groups = nullptr;
  if (!db || db->getGroupDictionary(groups, AcDb::kForRead) != Acad::eOk || !groups) {
    TellNote("\nCannot open group.");
    return;
  }
  bool found = false;
  AcDbDictionaryIterator* it = groups->newIterator();
  for (; it && !it->done(); it->next()) {
    AcDbObject* obj = nullptr;
    if (it->getObject(obj, AcDb::kForRead) != Acad::eOk || !obj) continue;
    AcDbGroup* group = AcDbGroup::cast(obj);
    if (group && group->has(entity)) {
      name = it->name();
      found = true;
    }
    obj->close();
  }
  delete it;
  groups->close();
  if (!found) TellNote("\nEntity does not belong to a group.");
}

void RotateEntity(AcDbObjectId entity, double angle, AcGePoint3d base, int axis) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenObject(ent, entity, AcDb::kForWrite) != Acad::eOk || !ent) return;
  AcGeVector3d dir = axis == 1 ? AcGeVector3d::kYAxis : axis == 2 ? AcGeVector3d::kZAxis : AcGeVector3d::kXAxis;
  if (ent->transformBy(AcGeMatrix3d::rotation(angle, dir, base)) != Acad::eOk) TellFailure("\n旋转失败");
  ent->close();
}

int StringListContains(const CStringArray& list, CString text) {
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    if (list[i] == text) return 1;
  return 0;
}

void DrawZoomBox(const AcGePoint3dArray& points) {
  const int n = points.length();
  for (int i = 0; i < n; ++i) {
    const AcGePoint3d& a = points[i];
    // The remainder joins the last point to the first; with no points the loop body, and so the
    // division by n, is not reached.
    const AcGePoint3d& b = points[(i + 1) % n];
    ads_point from = {a.x, a.y, a.z}, to = {b.x, b.y, b.z};
    acedGrDraw(from, to, 1, 1);
  }
}
