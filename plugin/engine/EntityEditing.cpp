/*
 * Changes drawing entities partly through the object interface and partly through host commands
 * (PEDIT and MOVE). A command needs the entity closed, so the routines that mix the two close
 * their pointers before they issue one. JoinCurvesToPolyline sorts out finished outlines and lets
 * the host join the rest; MakeRegionAndMove shifts a curve to the origin, builds its region there
 * and shifts both back. The elevation and extended-data routines work on a single entity and
 * report success as a bool.
 */
#include "EntityEditing.h"

#include <algorithm>

#include "DictStorage.h"
#include "acdb.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbregion.h"
#include "razod60.h"
#include "CommandLine.h"
#include "Failure.h"

namespace {

// True for a curve that is already a whole outline. An open polyline answers false in its own
// branch and goes on to the join.
bool IsTakenOver(AcDbEntity* ent) {
  if (AcDbPolyline* p = AcDbPolyline::cast(ent)) return p->isClosed();
  if (AcDb2dPolyline* p = AcDb2dPolyline::cast(ent)) return p->isClosed();
  if (AcDb3dPolyline* p = AcDb3dPolyline::cast(ent)) return p->isClosed();
  return AcDbCircle::cast(ent) != nullptr;
}

// The entity's DXF type name, taken from group code 0. An entity that yields no data sets readable
// to false, and the name stays empty.
CString TypeOf(const ads_name e, bool& readable) {
  CString type;
  resbuf* data = acdbEntGet(e);
  readable = data != nullptr;
  for (resbuf* rb = data; rb != nullptr; rb = rb->rbnext)
    if (rb->restype == 0) {
      type = rb->resval.rstring;
      break;
    }
  if (data) acutRelRb(data);
  return type;
}

void MoveCurve(const ads_name e, const AcGePoint3d& from, const AcGePoint3d& to) {
  ads_point a = {from.x, from.y, from.z}, b = {to.x, to.y, to.z};
  // The empty string ends the object selection, so the two points that follow are read as base
  // point and destination.
  acedCommand(RTSTR, "_.Move", RTENAME, e, RTSTR, "", RT3DPOINT, a, RT3DPOINT, b, RTNONE);
}

}  // namespace

void JoinCurvesToPolyline(AcDbObjectIdArray& curves, AcDbObjectIdArray& polylines) {
  // Runs backwards so that removeAt does not shift the entries still to be visited; the outlines
  // taken over therefore land in polylines last first.
  for (int i = curves.length() - 1; i >= 0; --i) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, curves[i], AcDb::kForRead) != Acad::eOk || ent == nullptr) continue;
    bool take = IsTakenOver(ent);
    ent->close();
    if (take) {
      polylines.append(curves[i]);
      curves.removeAt(i);
    }
  }
  if (curves.length() == 0) return;
  ads_name ss;
  if (!ObjIdArr2Ss(curves, ss)) return;
  long count = 0;
  // Each pass handles the first member and then removes it from the set, so the loop ends even
  // when a join consumes nothing.
  while (acedSSLength(ss, &count) == RTNORM && count > 0) {
    ads_name e;
    if (acedSSName(ss, 0, e) != RTNORM) break;
    bool readable = false;
    CString type = TypeOf(e, readable);
    AcDbObjectId id;
    // A piece swallowed by an earlier join is erased but can still be in the set; it is skipped
    // here and only removed below.
    if (acdbGetObjectId(id, e) != Acad::eOk || id.isErased()) readable = false;
    if (readable) {
      if (type == "LINE" || type == "ARC") {
        // The extra "y" accepts turning the line or arc into a polyline, a question PEDIT does not
        // ask of a polyline.
        acedCommand(RTSTR, ".pedit", RTENAME, e, RTSTR, "y", RTSTR, "j", RTPICKS, ss, RTSTR, "",
                    RTSTR, "", RTNONE);
        // The joined polyline is a new entity, so it is looked up as the last one in the drawing.
        // An open polyline that is extended keeps its own id.
        ads_name last;
        AcDbObjectId joined;
        if (acdbEntLast(last) == RTNORM && acdbGetObjectId(joined, last) == Acad::eOk)
          polylines.append(joined);
      } else if (type == "LWPOLYLINE" || type == "POLYLINE") {
        acedCommand(RTSTR, ".pedit", RTENAME, e, RTSTR, "j", RTPICKS, ss, RTSTR, "", RTSTR, "",
                    RTNONE);
        polylines.append(id);
      } else {
        polylines.append(id);
      }
    }
    acedSSDel(e, ss);
  }
  acedSSFree(ss);
}

bool MakeRegionAndMove(AcDbObjectId curve, AcDbObjectId& region) {
  KdUndoInit();
  // Every return below must call KdUndoEnd first, or the undo group stays open.
  KdUndoBegin();
  const AcGePoint3d origin(0, 0, 0);
  AcGePoint3d c;
  ads_name e;
  bool moved = false;
  AcGePoint3dArray pts;
  if (GetEntPtb(curve, pts) && pts.length() > 0) {
    double minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < pts.length(); ++i) {
      minX = std::min(minX, pts[i].x);
      maxX = std::max(maxX, pts[i].x);
      minY = std::min(minY, pts[i].y);
      maxY = std::max(maxY, pts[i].y);
    }
    // Centre of the plan box of the curve's points: x from 1000 to 1010 and y from 2000 to 2005
    // give (1005, 2002.5). With z at 0 the moves leave the elevation alone.
    c.set((minX + maxX) / 2, (minY + maxY) / 2, 0);
    if (acdbGetAdsName(e, curve) == Acad::eOk) {
      MoveCurve(e, c, origin);
      moved = true;
    }
  }
  // Puts the curve back on each way out; it does nothing when the curve had no points and was
  // never moved.
  auto moveBack = [&]() {
    if (moved) MoveCurve(e, origin, c);
  };

  AcDbCurve* cv = nullptr;
  if (acdbOpenObject(cv, curve, AcDb::kForRead) != Acad::eOk || cv == nullptr) {
    moveBack();
    KdUndoEnd();
    return false;
  }
  AcDbVoidPtrArray curves, regions;
  curves.append(cv);
  Acad::ErrorStatus es = AcDbRegion::createFromCurves(curves, regions);
  // Closed before moveBack, as MOVE cannot change an entity that is still open.
  cv->close();
  if (es != Acad::eOk) {
    TellNote("\nes=%d", int(es));
    for (int i = 0; i < regions.length(); ++i) delete static_cast<AcDbRegion*>(regions[i]);
    moveBack();
    KdUndoEnd();
    return false;
  }
  bool added = false;
  for (int i = 0; i < regions.length(); ++i) {
    AcDbRegion* r = static_cast<AcDbRegion*>(regions[i]);
    r->setDatabaseDefaults();
    AcDbObjectId id;
    if (AddToDb(r, id) != Acad::eOk) {
      delete r;
      // Regions not yet in the database belong to this routine and have to be deleted here.
      for (int k = i + 1; k < regions.length(); ++k) delete static_cast<AcDbRegion*>(regions[k]);
      moveBack();
      KdUndoEnd();
      return false;
    }
    region = id;
    added = true;
  }
  moveBack();
  if (!added) {
    KdUndoEnd();
    return false;
  }
  if (moved) {
    ads_name r;
    if (acdbGetAdsName(r, region) == Acad::eOk) MoveCurve(r, origin, c);
  }
  KdUndoEnd();
  return true;
}

bool SetEntityElevation(AcDbObjectId entity, double elevation) {
  AcDbEntity* ent = nullptr;
  Acad::ErrorStatus es = acdbOpenAcDbEntity(ent, entity, AcDb::kForWrite);
  if (es != Acad::eOk || ent == nullptr) {
    TellFailure(KdUtils::RxErrorMsg(es, "SetEntElevation"));
    return false;
  }
  if (AcDbLine* line = AcDbLine::cast(ent)) {
    AcGePoint3d s = line->startPoint(), t = line->endPoint();
    // Both ends get the same z, so a sloping line becomes level.
    s.z = t.z = elevation;
    line->setStartPoint(s);
    line->setEndPoint(t);
  } else if (AcDbArc* arc = AcDbArc::cast(ent)) {
    AcGePoint3d c = arc->center();
    c.z = elevation;
    arc->setCenter(c);
  } else if (AcDbCircle* circle = AcDbCircle::cast(ent)) {
    AcGePoint3d c = circle->center();
    c.z = elevation;
    circle->setCenter(c);
  } else if (AcDbPolyline* pl = AcDbPolyline::cast(ent)) {
    pl->setElevation(elevation);
  } else if (AcDb2dPolyline* p2 = AcDb2dPolyline::cast(ent)) {
    p2->setElevation(elevation);
  } else {
    ent->close();
    TellFailure("\n实体不能修改标高!");
    return false;
  }
  ent->close();
  return true;
}

bool ClearEntityXdataApp(AcDbObjectId entity, CString application) {
  return RemoveXdataApplication(entity, application);
}
