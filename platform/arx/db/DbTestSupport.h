// Helpers of the database tests.
#pragma once
#include <string>
#include "dball.h"

namespace dbtest {

// A working database for the life of the object.
struct WorkingDb {
  AcDbDatabase db;
  WorkingDb() { acdbHostApplicationServices()->setWorkingDatabase(&db); }
  ~WorkingDb() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
};

// Appends to model space and closes; answers the id.
inline AcDbObjectId Add(AcDbDatabase& db, AcDbEntity* e) {
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
  AcDbObjectId id;
  ms->appendAcDbEntity(id, e);
  ms->close();
  e->close();
  return id;
}

inline AcDbObjectId AddLayer(AcDbDatabase& db, const char* name, int color = 7) {
  AcDbLayerTable* t = nullptr;
  db.getLayerTable(t, AcDb::kForWrite);
  auto* r = new AcDbLayerTableRecord;
  r->setName(name);
  AcCmColor c;
  c.setColorIndex(Adesk::UInt16(color));
  r->setColor(c);
  AcDbObjectId id;
  t->add(id, r);
  r->close();
  t->close();
  return id;
}

inline void RegApp(AcDbDatabase& db, const char* name) {
  AcDbRegAppTable* t = nullptr;
  db.getRegAppTable(t, AcDb::kForWrite);
  auto* r = new AcDbRegAppTableRecord;
  r->setName(name);
  if (t->add(r) == Acad::eOk) r->close();
  else delete r;
  t->close();
}

}  // namespace dbtest
