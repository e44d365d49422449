/*
 * Turns one user pick into filtered entities, and holds the prompt and marker helpers that the
 * roof and wall commands share. The entity picks run through PickSquare, which takes only the
 * point from acedEntSel and then selects again by a crossing square, so the filter decides what is
 * found. AskMarkedReal shows a temporary circle while it asks and erases it before judging the
 * answer. NearestSegment works on a plain point list, apart from the drawing.
 */
#include "RoofPicks.h"

#include <cmath>

#include "AskAgain.h"
#include "MainDialog.h"
#include "ModuleResources.h"
#include "RoofFaces.h"
#include "TypedSizes.h"
#include "acdb.h"
#include "acedads.h"
#include "adscodes.h"
#include "dbents.h"
#include "razod60.h"

namespace {

int PickSquare(AcDbObjectIdArray& found, AcGePoint3d& pick, const char* prompt,
               const resbuf* filter) {
  found.setLogicalLength(0);
  ads_name ent;
  ads_point pt;
  int rc = acedEntSel(prompt, ent, pt);
  if (PickedNothing(rc)) {
    AskPickAgain();
    return RTREJ;
  }
  if (rc != RTNORM) return rc;
  pick.set(pt[0], pt[1], pt[2]);
  // r runs along the diagonal, so each half side is about half the height: for a height of 10, r
  // is 7.07 and the corners lie 5 away in x and y.
  const double r = 0.707 * GetPickBoxHeight();
  AcGePoint3d a = Polar(pick, M_PI / 4, r);
  AcGePoint3d b = Polar(pick, M_PI * 5 / 4, r);
  ArxDbgSelSet ss;
  if (ss.crossingSelect(a, b, filter) == ArxDbgSelSet::kSelected) ss.asArray(found);
  if (found.isEmpty()) {
    AskPickAgain();
    return RTREJ;
  }
  return RTNORM;
}

}  // namespace

int PickFilteredEntities(AcDbObjectIdArray& out, AcGePoint3d& pick, const char* prompt,
                         const resbuf* filter) {
  return PickSquare(out, pick, prompt, filter);
}

int PickFilteredEntity(AcDbObjectId& out, AcGePoint3d& pick, const char* prompt,
                       const resbuf* filter) {
  AcDbObjectIdArray found;
  int rc = PickSquare(found, pick, prompt, filter);
  // RTNORM implies that found is not empty; on any other result out keeps its old value.
  if (rc == RTNORM) out = found.first();
  return rc;
}

int PickEntityPreferLayer(AcDbObjectId& out, AcGePoint3d& pick, const char* prompt,
                          const resbuf* filter, const char* layer) {
  AcDbObjectIdArray found;
  int rc = PickSquare(found, pick, prompt, filter);
  if (rc != RTNORM) return rc;
  // The fallback when no layer matches; the loop replaces it with the first match.
  out = found.last();
  for (int i = 0; i < found.length(); ++i) {
    CString name;
    if (GetEntData(found[i], 8, name) && name.CompareNoCase(layer) == 0) {
      out = found[i];
      break;
    }
  }
  return rc;
}

void RestoreMainPanel() {
  if (g_pMainDlg == nullptr) return;
  ResourceScope resources;
  g_pMainDlg->ShowWindow(SW_RESTORE);
}

void EraseEntity(const AcDbObjectId& id) {
  if (id.isNull()) return;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) == Acad::eOk) {
    ent->erase();
    ent->close();
  }
}

AcDbObjectId MarkAskedPoint(const AcGePoint3d& wcs) {
  AcDbObjectId id;
  if (!MakeCircle(wcs, 2 * GetPickBoxHeight(), id)) return AcDbObjectId();
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) == Acad::eOk) {
    ent->setColorIndex(2);
    ent->close();
  }
  // The id is returned even when the recolouring failed, so the caller can still erase the circle.
  return id;
}

int AskMarkedReal(const char* format, double def, int flags, const char* keywords,
                  const AcGePoint3d* mark, double& value, double levelBase) {
  CString prompt;
  prompt.Format(format, (const char*)FormatHeightText(def));
  AcDbObjectId marker;
  if (mark != nullptr) marker = MarkAskedPoint(*mark);
  int rc;
  do {
    // acedInitGet holds for the next input call only, so it is repeated for each round.
    acedInitGet(flags, keywords);
    rc = acedGetReal(prompt, &value);
  } while (rc == RTNORM && !TypedSizeTakenBack(TypedSize::kLevel, levelBase + value));
  EraseEntity(marker);
  if (rc == RTNONE) {
    value = def;
    return RTNORM;
  }
  // A keyword result without a keyword list is folded into RTCAN.
  if (rc == RTNORM || (rc == RTKWORD && keywords != nullptr)) return rc;
  return RTCAN;
}

bool NearestSegment(const AcGePoint3dArray& pts, const AcGePoint3d& pick, double planTol,
                    AcGePoint3d& a, AcGePoint3d& b) {
  AcGeTol tol;
  tol.setEqualPoint(planTol);
  bool found = false;
  double best = 0;
  for (int i = 1; i < pts.length(); ++i) {
    // Heights are dropped, so a vertical edge such as (0,0,3)-(0,0,6) shrinks to a point and is
    // skipped.
    AcGePoint3d p(pts[i - 1].x, pts[i - 1].y, 0), q(pts[i].x, pts[i].y, 0);
    if (p.isEqualTo(q, tol)) continue;
    double d = GetDisFromPtToLine(pick, pts[i - 1], pts[i]);
    if (!found || d < best) {
      found = true;
      best = d;
      a = pts[i - 1];
      b = pts[i];
    }
  }
  return found;
}
