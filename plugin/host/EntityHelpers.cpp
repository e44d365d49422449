/*
 * Helpers that turn curves into regions, explode selections, filter id arrays and store a roof
 * point on an entity. They share no state, but the first two follow one ownership rule: a new
 * object belongs to this code until AddToDb succeeds, so when an add fails, that object and those
 * after it are deleted.
 */
#include "EntityHelpers.h"

#include <cstring>

#include "ModelRecords.h"
#include "acdb.h"
#include "acedads.h"
#include "dbmain.h"
#include "dbregion.h"
#include "razod60.h"
#include "Failure.h"

bool MakeRegionFromEntity(const AcDbObjectId& curve, AcDbObjectId* outRegion) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, curve, AcDb::kForRead) != Acad::eOk || ent == nullptr) return false;
  AcDbVoidPtrArray curves, regions;
  curves.append(ent);
  Acad::ErrorStatus es = AcDbRegion::createFromCurves(curves, regions);
  ent->close();
  if (es != Acad::eOk || regions.length() == 0) {
    for (int i = 0; i < regions.length(); ++i) delete static_cast<AcDbRegion*>(regions[i]);
    return false;
  }
  bool added = false;
  for (int i = 0; i < regions.length(); ++i) {
    AcDbRegion* region = static_cast<AcDbRegion*>(regions[i]);
    region->setDatabaseDefaults();
    AcDbObjectId id;
    if (AddToDb(region, id) != Acad::eOk) {
      // This region and the ones not yet added go; those added stay.
      for (int j = i; j < regions.length(); ++j) delete static_cast<AcDbRegion*>(regions[j]);
      return false;
    }
    // With several regions the caller gets the id of the last one added, also when a later add
    // fails.
    if (outRegion != nullptr) *outRegion = id;
    added = true;
  }
  return added;
}

// Frees ss on every return, so the caller must not use it again. outSs is made only once all
// entities are handled; after false it holds no new set. It receives everything that follows
// lastEnt in the drawing, so lastEnt must be the last entity from before the call.
bool ExplodeSelection(ads_name ss, ads_name outSs, ads_name lastEnt) {
  long count = 0;
  acedSSLength(ss, &count);
  for (long i = 0; i < count; ++i) {
    ads_name name;
    AcDbObjectId id;
    if (acedSSName(ss, i, name) != RTNORM || acdbGetObjectId(id, name) != Acad::eOk) {
      acedSSFree(ss);
      return false;
    }
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) != Acad::eOk || ent == nullptr) continue;
    AcDbVoidPtrArray pieces;
    Acad::ErrorStatus es = ent->explode(pieces);
    // An entity that cannot be explored into pieces is kept whole and the loop goes on.
    if (es == Acad::eOk) ent->erase();
    ent->close();
    if (es != Acad::eOk) continue;
    for (int k = 0; k < pieces.length(); ++k) {
      AcDbEntity* piece = static_cast<AcDbEntity*>(pieces[k]);
      if (AddToDb(piece) != Acad::eOk) {
        for (int j = k; j < pieces.length(); ++j) delete static_cast<AcDbEntity*>(pieces[j]);
        TellFailure("\n实体无法加入数据库.");
        acedSSFree(ss);
        return false;
      }
    }
  }
  acedSSFree(ss);

  acedSSAdd(nullptr, nullptr, outSs);
  ads_name current = {lastEnt[0], lastEnt[1]};
  ads_name next;
  while (acdbEntNext(current, next) == RTNORM) {
    resbuf* data = acdbEntGet(next);
    bool subEntity = false;
    for (resbuf* rb = data; rb != nullptr; rb = rb->rbnext) {
      if (rb->restype == 0) {
        const char* type = rb->resval.rstring;
        // acdbEntNext also steps into the vertices and end marks of old-style polylines; these
        // belong to their polyline and are not selected themselves.
        subEntity = type != nullptr && (strcmp(type, "VERTEX") == 0 || strcmp(type, "SEQEND") == 0);
        break;
      }
    }
    if (data != nullptr) acutRelRb(data);
    if (!subEntity) acedSSAdd(next, outSs, outSs);
    current[0] = next[0];
    current[1] = next[1];
  }
  return true;
}

// Removes one occurrence for each entry of remove: ids A, B, A with remove A leaves B, A and
// returns 2.
int RemoveIds(AcDbObjectIdArray& ids, const AcDbObjectIdArray& remove) {
  for (int i = 0; i < remove.length(); ++i) {
    for (int j = 0; j < ids.length(); ++j) {
      if (ids[j] == remove[i]) {
        ids.removeAt(j);
        break;
      }
    }
  }
  return ids.length();
}

bool SetRoofPointXdata(ads_name entity, const AcGePoint3d& point) {
  AcDbObjectId id;
  acdbGetObjectId(id, entity);
  CString why;
  // The point is stored only if its bytes read back the same; otherwise the entity is unchanged
  // and the user is told why.
  if (KdWriteXdataItem(kRoofPointRecord, id, point, &why)) return true;
  TellRecordNotWritten(id, "屋顶", "屋顶高度点", why);
  return false;
}
