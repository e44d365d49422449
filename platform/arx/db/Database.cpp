// The drawing database: stubs and handles, tables, named-object dictionary,
// current settings.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include "DbInternal.h"

#include <unordered_set>

namespace {
// Finds a stub by its handle value. The database holds its map through an untyped pointer, so
// Map() has to cast it back for each use, and the destructor before deleting it.
typedef std::unordered_map<std::uint64_t, AcDbStub*> HandleMap;
// Every stub ever made (stubs are never freed), so that a name from outside can be
// checked before it is followed.
std::unordered_set<const AcDbStub*>& AllStubs() {
  // Made on first use and never deleted, so it stays usable while static objects are being
  // destroyed at program exit.
  static auto* s = new std::unordered_set<const AcDbStub*>;
  return *s;
}
HandleMap& Map(void* p) { return *static_cast<HandleMap*>(p); }
}  // namespace

// Without buildDefaultDrawing nothing is created here: as long as the table ids are null, the
// table getters answer eMissingSymbolTable. The second argument is ignored.
AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool) : m_handleMap(new HandleMap) {
  if (buildDefaultDrawing) buildDefaults();
}

AcDbDatabase::~AcDbDatabase() {
  // Done first, so that the host services do not go on handing out a database that is being
  // destroyed.
  if (acdbHostApplicationServices()->workingDatabase() == this)
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  clearContent();
  delete static_cast<HandleMap*>(m_handleMap);
}

// Objects are deleted; their stubs stay allocated (ids held elsewhere then answer
// isValid() false instead of pointing at freed memory).
void AcDbDatabase::clearContent() {
  // A stub may have no object, for instance one made by getAcDbObjectId with create set; deleting
  // null is harmless. Clearing db as well cuts the id off from this database.
  for (AcDbStub* s : m_stubs) {
    delete s->obj;
    s->obj = nullptr;
    s->db = nullptr;
  }
  m_stubs.clear();
  Map(m_handleMap).clear();
  // Numbering starts again with the map empty. An old stub may then have the same handle as a new
  // one, but they are different stubs, so ids kept from before do not come to mean new objects.
  m_nextHandle = 1;
  for (auto& t : m_tables) t.setNull();
  m_nod.setNull();
  m_modelSpace.setNull();
  m_paperSpace.setNull();
  m_header.clayer.setNull();
  m_header.celtype.setNull();
  m_header.textstyle.setNull();
  m_header.dimstyle.setNull();
  m_header.extra.clear();
}

// Gives the stub for a handle, or a new stub with the next free handle when handle is 0. A handle
// already in the map returns its existing stub, so a reference read before its object and the
// object itself end up sharing one stub.
AcDbStub* AcDbDatabase::newStub(std::uint64_t handle) {
  HandleMap& map = Map(m_handleMap);
  if (handle != 0) {
    auto it = map.find(handle);
    if (it != map.end()) return it->second;
  } else {
    while (map.count(m_nextHandle)) ++m_nextHandle;
    handle = m_nextHandle++;
  }
  AcDbStub* s = new AcDbStub;
  AllStubs().insert(s);
  s->db = this;
  s->handle = handle;
  m_stubs.push_back(s);
  map[handle] = s;
  // Keeps the counter above handles given from outside: with the counter at 5, asking for handle
  // 32 moves it to 33. For a handle taken from the counter itself this changes nothing.
  if (handle >= m_nextHandle) m_nextHandle = handle + 1;
  return s;
}

AcDbStub* AcDbDatabase::stubForHandle(std::uint64_t handle) const {
  HandleMap& map = Map(m_handleMap);
  auto it = map.find(handle);
  return it == map.end() ? nullptr : it->second;
}

// With create set, an unknown handle gets a stub that has no object yet, so an id can be held
// before its object exists. On failure id is null. The last argument is ignored.
Acad::ErrorStatus AcDbDatabase::getAcDbObjectId(AcDbObjectId& id, bool create, const AcDbHandle& h, Adesk::UInt32) {
  id.setNull();
  if (h.isNull()) return Acad::eNullHandle;
  AcDbStub* s = stubForHandle(h.value());
  if (!s && create) s = newStub(h.value());
  if (!s) return Acad::eUnknownHandle;
  id = s;
  return Acad::eOk;
}

namespace {

// Adds an owner's pending children (vertices, attributes) to the database in
// order, settling each once it is in. Whatever fails part way, each child
// has one owner: those the database took leave the pending list, the others
// stay there for the owner to delete; keep records the ids of those taken.
template <class Child, class Keep, class Settle>
void AddChildren(AcDbDatabase* db, std::vector<Child*>& pending, std::vector<AcDbObjectId>& ids, Keep keep,
                 Settle settle) {
  // Room is made before the first child goes in, so that push_back below cannot fail for lack of
  // memory. Otherwise a child could be in the database while its id was missing from ids.
  ids.reserve(ids.size() + pending.size());
  try {
    for (Child* c : pending) {
      AcDbObjectId cid;
      db->addAcDbObject(cid, c);
      ids.push_back(cid);
      settle(c);
    }
  } catch (...) {
    // A child counts as taken when it has a stub; addAcDbObject detaches the stub again when it
    // cannot open the object, so that child stays pending.
    pending.erase(std::remove_if(pending.begin(), pending.end(), [](Child* c) { return c->isDBRO(); }),
                  pending.end());
    // Also called on failure, so that the owner knows the children that did get in.
    keep();
    throw;
  }
  pending.clear();
  keep();
}

// A new end of sequence for the owner; deleted when the database did not take it.
AcDbObjectId AddSequenceEnd(AcDbDatabase* db, const AcDbEntity* owner, AcDbObjectId ownerId) {
  auto* se = new AcDbSequenceEnd;
  AcDbObjectId sid;
  try {
    // Copied before the add: if this throws, the object is still outside the database and is
    // deleted below.
    se->setPropertiesFrom(owner);
    db->addAcDbObject(sid, se);
  } catch (...) {
    // Once in the database the object is deleted by clearContent; deleting it here too would free
    // it twice.
    if (!se->isDBRO()) delete se;
    throw;
  }
  se->setOwnerId(ownerId);
  se->close();
  return sid;
}

}  // namespace

// Gives the object a new stub and handle and leaves it open for write, so the caller has to close
// it. From then on the database owns it. An object that already has a stub is refused. Pending
// vertices or attributes are added after their owner, because they need its id.
Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* obj) {
  id.setNull();
  if (!obj) return Acad::eNullObjectPointer;
  if (obj->stub()) return Acad::eAlreadyInDb;
  dbi::NotifyToChange(this, 1);
  AcDbStub* s = newStub();
  s->obj = obj;
  obj->attachStub(s);
  try {
    obj->openAs(AcDb::kForWrite);
  } catch (...) {
    // Its state could not be recorded: the object stays out of the drawing
    // (the handle is spent).
    obj->attachStub(nullptr);
    // The stub stays in the map and in m_stubs, so its handle is not given out again. Without an
    // object clearContent has nothing to delete through it, and the caller still owns obj.
    s->obj = nullptr;
    s->erased = true;
    throw;
  }
  // Set before the children are added. If one of them throws, the owner is already in the database
  // and the caller holds its id.
  id = s;
  dbi::NotifyAppended(obj);
  // Children made before their owner was in the database.
  if (auto* pl = AcDbVertexOwnerPolyline::cast(obj)) {
    // A working copy: AddChildren appends to it, and the callback writes it back to the polyline
    // on success and on failure.
    std::vector<AcDbObjectId> ids = pl->vertexIds();
    AddChildren(this, pl->pendingVertices(), ids, [&] { pl->setVertexIds(ids); }, [&](AcDbEntity* v) {
      v->setOwnerId(id);
      v->setPropertiesFrom(pl);
      v->close();
    });
    // A polyline gets its end of sequence even without vertices, while a block reference gets one
    // only when it has attributes.
    if (pl->seqendId().isNull()) pl->setSeqendId(AddSequenceEnd(this, pl, id));
  }
  if (auto* br = AcDbBlockReference::cast(obj)) {
    std::vector<AcDbObjectId> ids = br->attributeIds();
    AddChildren(this, br->pendingAttributes(), ids, [&] { br->setAttributeIds(ids); }, [&](AcDbAttribute* a) {
      a->setOwnerId(id);
      // An attribute with a layer of its own keeps its properties; vertices take the owner's in
      // any case.
      if (a->layerId().isNull()) a->setPropertiesFrom(br);
      a->close();
    });
    if (!ids.empty() && br->seqendId().isNull()) br->setSeqendId(AddSequenceEnd(this, br, id));
  }
  return Acad::eOk;
}

// Counts stubs, including those of erased objects and those without an object, hence only
// approximate.
Adesk::Int64 AcDbDatabase::approxNumObjects() const { return Adesk::Int64(m_stubs.size()); }

void AcDbDatabase::setHeaderVar(const std::string& name, const std::vector<AcDbDxfItem>& value) {
  // An existing variable is replaced in place, so the order of first setting is kept. Names are
  // compared exactly, case included.
  for (auto& hv : m_header.extra)
    if (hv.first == name) {
      hv.second = value;
      return;
    }
  m_header.extra.emplace_back(name, value);
}

template <class T>
static Acad::ErrorStatus OpenTable(AcDbObjectId id, T*& t, AcDb::OpenMode m) {
  t = nullptr;
  if (id.isNull()) return Acad::eMissingSymbolTable;
  return acdbOpenObject(t, id, m);
}

// The index of each table is fixed by position and has to agree with the array in buildDefaults
// and the names in tableIdByName. Changing the order in one place alone would open the wrong
// table.
Acad::ErrorStatus AcDbDatabase::getBlockTable(AcDbBlockTable*& t, AcDb::OpenMode m) { return OpenTable(m_tables[0], t, m); }
Acad::ErrorStatus AcDbDatabase::getLayerTable(AcDbLayerTable*& t, AcDb::OpenMode m) { return OpenTable(m_tables[1], t, m); }
Acad::ErrorStatus AcDbDatabase::getTextStyleTable(AcDbTextStyleTable*& t, AcDb::OpenMode m) { return OpenTable(m_tables[2], t, m); }
Acad::ErrorStatus AcDbDatabase::getLinetypeTable(AcDbLinetypeTable*& t, AcDb::OpenMode m) { return OpenTable(m_tables[3], t, m); }
Acad::ErrorStatus AcDbDatabase::getViewTable(AcDbViewTable*& t, AcDb::OpenMode m) { return OpenTable(m_tables[4], t, m); }
Acad::ErrorStatus AcDbDatabase::getUCSTable(AcDbUCSTable*& t, AcDb::OpenMode m) { return OpenTable(m_tables[5], t, m); }
Acad::ErrorStatus AcDbDatabase::getRegAppTable(AcDbRegAppTable*& t, AcDb::OpenMode m) { return OpenTable(m_tables[6], t, m); }
Acad::ErrorStatus AcDbDatabase::getDimStyleTable(AcDbDimStyleTable*& t, AcDb::OpenMode m) { return OpenTable(m_tables[7], t, m); }
Acad::ErrorStatus AcDbDatabase::getViewportTable(AcDbViewportTable*& t, AcDb::OpenMode m) { return OpenTable(m_tables[8], t, m); }

// Case does not matter, and "BLOCK" is taken as another name for "BLOCK_RECORD". An unknown or
// null name gives a null id.
AcDbObjectId AcDbDatabase::tableIdByName(const char* name) const {
  static const char* names[9] = {"BLOCK_RECORD", "LAYER", "STYLE", "LTYPE", "VIEW", "UCS", "APPID", "DIMSTYLE", "VPORT"};
  if (!name) return AcDbObjectId::kNull;
  std::string n = dbi::Upper(name);
  if (n == "BLOCK") n = "BLOCK_RECORD";
  for (int i = 0; i < 9; ++i)
    if (n == names[i]) return m_tables[i];
  return AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbDatabase::getNamedObjectsDictionary(AcDbDictionary*& d, AcDb::OpenMode m) {
  d = nullptr;
  if (m_nod.isNull()) return Acad::eKeyNotFound;
  return acdbOpenObject(d, m_nod, m);
}

AcDbObjectId AcDbDatabase::groupDictionaryId() const {
  auto* nod = AcDbDictionary::cast(dbi::Peek(m_nod));
  AcDbObjectId id;
  if (!nod || nod->getAt("ACAD_GROUP", id) != Acad::eOk) return AcDbObjectId::kNull;
  return id;
}

Acad::ErrorStatus AcDbDatabase::getGroupDictionary(AcDbDictionary*& d, AcDb::OpenMode m) {
  d = nullptr;
  AcDbObjectId id = groupDictionaryId();
  if (id.isNull()) return Acad::eKeyNotFound;
  return acdbOpenObject(d, id, m);
}

// An id whose object is not a layer record leaves the current layer as it was. The two setters
// below work the same way for their own record types.
Acad::ErrorStatus AcDbDatabase::setClayer(AcDbObjectId id) {
  if (!AcDbLayerTableRecord::cast(dbi::Peek(id))) return Acad::eWrongObjectType;
  m_header.clayer = id;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbDatabase::setCeltype(AcDbObjectId id) {
  if (!AcDbLinetypeTableRecord::cast(dbi::Peek(id))) return Acad::eWrongObjectType;
  m_header.celtype = id;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbDatabase::setTextstyle(AcDbObjectId id) {
  if (!AcDbTextStyleTableRecord::cast(dbi::Peek(id))) return Acad::eWrongObjectType;
  m_header.textstyle = id;
  return Acad::eOk;
}

// Null and a reactor already in the list are ignored, so one removeReactor is enough to undo any
// number of adds. The list does not own its reactors.
void AcDbDatabase::addReactor(AcDbDatabaseReactor* r) {
  if (r && std::find(m_reactors.begin(), m_reactors.end(), r) == m_reactors.end()) m_reactors.push_back(r);
}
void AcDbDatabase::removeReactor(AcDbDatabaseReactor* r) {
  m_reactors.erase(std::remove(m_reactors.begin(), m_reactors.end(), r), m_reactors.end());
}

// Extents are taken from finite geometry only: an entity whose extents
// overflow (a text of height 1e308) is left out of the drawing's.
static bool FiniteExtents(const AcDbExtents& x) {
  // Both corners are tested because one can overflow while the other stays finite; isfinite
  // refuses NaN too.
  const AcGePoint3d& a = x.minPoint();
  const AcGePoint3d& b = x.maxPoint();
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) && std::isfinite(b.x) &&
         std::isfinite(b.y) && std::isfinite(b.z);
}

// Recomputes the header's extents from the model space alone. Erased entities and those that
// cannot give extents are skipped.
Acad::ErrorStatus AcDbDatabase::updateExt(bool) {
  auto* ms = AcDbBlockTableRecord::cast(dbi::Peek(m_modelSpace));
  AcDbExtents ext;
  if (ms)
    for (AcDbObjectId id : ms->entityIds()) {
      if (id.isErased()) continue;
      auto* e = AcDbEntity::cast(dbi::Peek(id));
      AcDbExtents x;
      if (e && e->getGeomExtents(x) == Acad::eOk && FiniteExtents(x)) ext.addExt(x);
    }
  if (ext.isValid()) {
    m_header.extmin = ext.minPoint();
    m_header.extmax = ext.maxPoint();
  } else {
    // With nothing to measure, the minimum is put above the maximum, which marks the extents as
    // empty.
    m_header.extmin.set(1e20, 1e20, 1e20);
    m_header.extmax.set(-1e20, -1e20, -1e20);
  }
  return Acad::eOk;
}

// The owner is set while the object is still open for write from the add; close comes last.
static AcDbObjectId AddOwned(AcDbDatabase* db, AcDbObject* obj, AcDbObjectId owner) {
  AcDbObjectId id;
  db->addAcDbObject(id, obj);
  obj->setOwnerId(owner);
  obj->close();
  return id;
}

// Builds the smallest usable drawing. The order matters: tables come before their records, and the
// linetypes before layer "0", which stores the id of "Continuous".
void AcDbDatabase::buildDefaults() {
  AcDbSymbolTable* tables[9] = {new AcDbBlockTable, new AcDbLayerTable, new AcDbTextStyleTable,
                                new AcDbLinetypeTable, new AcDbViewTable, new AcDbUCSTable,
                                new AcDbRegAppTable, new AcDbDimStyleTable, new AcDbViewportTable};
  for (int i = 0; i < 9; ++i) m_tables[i] = AddOwned(this, tables[i], AcDbObjectId::kNull);

  auto addRecord = [&](int table, AcDbSymbolTableRecord* rec, const char* name) {
    rec->setName(name);
    AcDbObjectId id;
    // AddOwned closed the table, and add needs it open for write. The record comes back from add
    // open, so it is closed here too.
    tables[table]->openAs(AcDb::kForWrite);
    tables[table]->add(id, rec);
    rec->close();
    tables[table]->close();
    return id;
  };
  addRecord(8, new AcDbViewportTableRecord, "*Active");
  addRecord(3, new AcDbLinetypeTableRecord, "ByBlock");
  AcDbObjectId byLayer = addRecord(3, new AcDbLinetypeTableRecord, "ByLayer");
  auto* cont = new AcDbLinetypeTableRecord;
  cont->setComments("Solid line");
  AcDbObjectId continuous = addRecord(3, cont, "Continuous");
  auto* layer0 = new AcDbLayerTableRecord;
  layer0->setLinetypeObjectId(continuous);
  m_header.clayer = addRecord(1, layer0, "0");
  m_header.textstyle = addRecord(2, new AcDbTextStyleTableRecord, "Standard");
  addRecord(6, new AcDbRegAppTableRecord, "ACAD");
  m_header.dimstyle = addRecord(7, new AcDbDimStyleTableRecord, "Standard");
  m_modelSpace = addRecord(0, new AcDbBlockTableRecord, ACDB_MODEL_SPACE);
  m_paperSpace = addRecord(0, new AcDbBlockTableRecord, ACDB_PAPER_SPACE);
  m_header.celtype = byLayer;

  auto* nod = new AcDbDictionary;
  m_nod = AddOwned(this, nod, AcDbObjectId::kNull);
  // Opened again because AddOwned closed it and setAt needs write access.
  nod->openAs(AcDb::kForWrite);
  AcDbObjectId gid;
  auto* groups = new AcDbDictionary;
  nod->setAt("ACAD_GROUP", groups, gid);
  groups->close();
  nod->close();
}

Acad::ErrorStatus AcDbDatabase::readDwgFile(const char* fileName) {
  if (!fileName) return Acad::eInvalidInput;
  std::string f(fileName);
  // The drawing is read from the DXF file of the same name beside it: "plan.dwg" becomes
  // "plan.dxf", in whatever case the ending is written. Other names go to dxfIn unchanged.
  if (f.size() > 4 && dbi::IEqual(f.substr(f.size() - 4), ".dwg")) f = f.substr(0, f.size() - 4) + ".dxf";
  return dxfIn(f.c_str());
}

namespace dbi {
// Only compares the address and does not read through it, so any value may be passed in. An
// address found here can be followed, since stubs are never freed.
bool KnownStub(const AcDbStub* s) { return s && AllStubs().count(s) != 0; }
}  // namespace dbi
