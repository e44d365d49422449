// Layers and symbol tables.
#include "razod60.h"

namespace {

// A null database stands for the working one. The result can still be null, which callers or
// EnsureLayer check.
AcDbDatabase* Db(AcDbDatabase* db) {
  return db ? db : acdbHostApplicationServices()->workingDatabase();
}

// The layer's id, created with the defaults when missing.
bool EnsureLayer(AcDbDatabase* db, const char* name, AcDbObjectId& id) {
  // This check also covers the callers that pass on the result of Db unchecked.
  if (!db || !name || !*name) return false;
  AcDbLayerTable* table = nullptr;
  if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk || !table) return false;
  if (table->getAt(name, id) == Acad::eOk) {
    table->close();
    return true;
  }
  // The table is opened for reading and upgraded just when a layer must be added, so looking up an
  // existing layer needs no write access.
  if (table->upgradeOpen() != Acad::eOk) {
    table->close();
    return false;
  }
  AcDbLayerTableRecord* rec = new AcDbLayerTableRecord;
  // Until add succeeds the record belongs to this function and is deleted on failure. Afterwards
  // the database owns it, so it is closed instead.
  if (rec->setName(name) != Acad::eOk || table->add(id, rec) != Acad::eOk) {
    delete rec;
    table->close();
    return false;
  }
  rec->close();
  table->close();
  return true;
}

// Runs edit on the named layer record, or on every record for "*".
template <typename F>
bool ForLayers(const char* name, F edit) {
  // The edit callback receives the open record and whether it is the current layer. The result is
  // false if no layer matched or a record could not be opened; errors inside the callback are not
  // reported.
  AcDbDatabase* db = Db(nullptr);
  if (!db || !name || !*name) return false;
  AcDbLayerTable* table = nullptr;
  if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk || !table) return false;
  // Ids are gathered first and the table closed before any record is opened for writing, so no
  // edit runs during the iteration.
  AcDbObjectIdArray ids;
  if (strcmp(name, "*") == 0) {
    AcDbSymbolTableIterator* it = nullptr;
    if (table->newIterator(it) == Acad::eOk && it) {
      for (; !it->done(); it->step()) {
        AcDbObjectId id;
        if (it->getRecordId(id) == Acad::eOk) ids.append(id);
      }
      delete it;
    }
  } else {
    AcDbObjectId id;
    if (table->getAt(name, id) == Acad::eOk) ids.append(id);
  }
  table->close();
  if (ids.isEmpty()) return false;
  bool all = true;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbLayerTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, ids[i], AcDb::kForWrite) != Acad::eOk || !rec) {
      // One record that cannot be opened does not stop the others.
      all = false;
      continue;
    }
    edit(rec, ids[i] == db->clayer());
    rec->close();
  }
  return all;
}

}  // namespace

// Returns 0 on success and 1 on failure, the reverse of the bool functions here. An existing layer
// is simply made current.
int AddNewLayer(const char* name, AcDbDatabase* db) {
  db = Db(db);
  AcDbObjectId id;
  if (!EnsureLayer(db, name, id)) return 1;
  return db->setClayer(id) == Acad::eOk ? 0 : 1;
}

bool SetLayer(const AcDbObjectId& id, const char* layer) {
  AcDbDatabase* db = Db(nullptr);
  AcDbObjectId layerId;
  // The layer is created before the entity is opened, so it stays in the drawing even if the
  // entity cannot be changed.
  if (!EnsureLayer(db, layer, layerId)) return false;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) != Acad::eOk || !ent) return false;
  Acad::ErrorStatus es = ent->setLayer(layerId);
  ent->close();
  return es == Acad::eOk;
}

// True switches the layer off, despite the order of the words in the name.
bool SetLayerOnOff(const char* layer, bool off) {
  return ForLayers(layer, [&](AcDbLayerTableRecord* rec, bool) { rec->setIsOff(off); });
}

bool CKDLayer::SetIsLocked(const char* name, bool locked) {
  return ForLayers(name, [&](AcDbLayerTableRecord* rec, bool) { rec->setIsLocked(locked); });
}

bool CKDLayer::SetIsFrozen(const char* name, bool frozen) {
  // The current layer cannot be frozen.
  return ForLayers(name, [&](AcDbLayerTableRecord* rec, bool current) {
    // A current layer that is skipped does not make the result false, so freezing "*" can succeed
    // with that layer still thawed. Thawing applies to it as well.
    if (!(frozen && current)) rec->setIsFrozen(frozen);
  });
}

// Creates or updates the layer and makes it current. On an existing layer the linetype and
// lineweight are overwritten too, not just filled in when missing.
bool CKDLayer::MakeLayer(const char* name, int colour, const char* linetype, double lineweight) {
  AcDbDatabase* db = Db(nullptr);
  AcDbObjectId id;
  if (!EnsureLayer(db, name, id)) return false;
  AcDbObjectId ltId;
  CString lt = linetype ? linetype : "";
  if (lt.IsEmpty()) lt = "Continuous";
  AcDbLinetypeTable* lts = nullptr;
  if (db->getLinetypeTable(lts, AcDb::kForRead) == Acad::eOk && lts) {
    lts->getAt(lt, ltId);  // a linetype missing from the drawing leaves the layer's own
    if (lts) lts->close();
  }
  AcDbLayerTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, id, AcDb::kForWrite) != Acad::eOk || !rec) return false;
  // A colour outside 1 to 255 leaves the layer's own colour, so 0 can be passed for no change.
  if (colour >= 1 && colour <= 255) {
    AcCmColor c;
    c.setColorIndex((Adesk::UInt16)colour);
    rec->setColor(c);
  }
  if (!ltId.isNull()) rec->setLinetypeObjectId(ltId);
  // Lineweights are whole hundredths of a millimetre, so 25 means 0.25 mm, while passing 0.25
  // would be cut to 0. Negative whole values select the default weight.
  int lw = (int)lineweight;
  rec->setLineWeight(lw >= 0 ? (AcDb::LineWeight)lw : AcDb::kLnWtByLwDefault);
  rec->close();
  return db->setClayer(id) == Acad::eOk;
}

bool GetLayerFromObjId(const AcDbObjectId& id, CString& layer) {
  // Group code 8 holds the layer name in an entity's data.
  return GetEntData(id, 8, layer);
}

int GetObjIdArrOnLayer(const char* layer, AcDbObjectIdArray& ids, const char* types) {
  ids.setLogicalLength(0);
  if (!layer || !*layer) return 0;
  // Group 8 filters by layer. The optional type is put in front of it, and both conditions must
  // then hold.
  resbuf* filter = acutBuildList(8, layer, 0);
  if (types && *types && strcmp(types, "*") != 0) {
    resbuf* type = acutBuildList(RTDXF0, types, 0);
    if (type) {
      // Linking the two lists makes them one chain, so the single release below frees both.
      type->rbnext = filter;
      filter = type;
    }
  }
  ArxDbgSelSet ss;
  ss.allSelect(filter);
  acutRelRb(filter);
  // Copied out before ss goes out of scope and frees the host's set.
  ss.asArray(ids);
  return ids.length();
}

bool KdUtils::GetSymTable(CStringArray& names, SymTable which, AcDbDatabase* db) {
  names.RemoveAll();
  db = Db(db);
  if (!db) return false;
  AcDbSymbolTable* table = nullptr;
  // Stays in force if which matches no case, so an unknown value ends in false.
  Acad::ErrorStatus es = Acad::eInvalidInput;
  switch (which) {
    // Each getter wants a pointer of its own table type, so every case opens through a local one
    // and stores it as the common base.
    case kLayerTable: { AcDbLayerTable* t = nullptr; es = db->getLayerTable(t); table = t; break; }
    case kTextStyleTable: { AcDbTextStyleTable* t = nullptr; es = db->getTextStyleTable(t); table = t; break; }
    case kLinetypeTable: { AcDbLinetypeTable* t = nullptr; es = db->getLinetypeTable(t); table = t; break; }
    case kBlockTable: { AcDbBlockTable* t = nullptr; es = db->getBlockTable(t); table = t; break; }
    case kViewTable: { AcDbViewTable* t = nullptr; es = db->getViewTable(t); table = t; break; }
    case kUcsTable: { AcDbUCSTable* t = nullptr; es = db->getUCSTable(t); table = t; break; }
    case kRegAppTable: { AcDbRegAppTable* t = nullptr; es = db->getRegAppTable(t); table = t; break; }
  }
  if (es != Acad::eOk || !table) return false;
  AcDbSymbolTableIterator* it = nullptr;
  if (table->newIterator(it) != Acad::eOk || !it) {
    table->close();
    return false;
  }
  for (; !it->done(); it->step()) {
    AcDbSymbolTableRecord* rec = nullptr;
    // A record that cannot be opened is left out of the names without failing the call.
    if (it->getRecord(rec, AcDb::kForRead) != Acad::eOk || !rec) continue;
    // The name points into the record, so it is added before the record is closed.
    names.Add(rec->getNameConst());
    rec->close();
  }
  delete it;
  table->close();
  return true;
}
