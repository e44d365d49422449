// Symbol tables, their records and iterators.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "DbInternal.h"

// Keeps named records in tables, finds and walks them, and converts records to and from DXF group
// codes. KD_DEFINE_TABLE generates the typed getAt, newIterator and getRecord of each concrete
// table, which get an id from the shared base code and then open it as the right type. A table
// holds only ids in m_records; add() hands a record to the database, sets its owner and lists it.
// A block record also lists its entities, and holds them in a pending list until it has a
// database.
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbSymbolTableRecord, AcDbObject)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbSymbolTable, AcDbObject)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbAbstractViewTableRecord, AcDbSymbolTableRecord)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbBlockTableRecord, AcDbSymbolTableRecord)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbLayerTableRecord, AcDbSymbolTableRecord)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbTextStyleTableRecord, AcDbSymbolTableRecord)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbLinetypeTableRecord, AcDbSymbolTableRecord)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbViewTableRecord, AcDbAbstractViewTableRecord)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbViewportTableRecord, AcDbAbstractViewTableRecord)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbUCSTableRecord, AcDbSymbolTableRecord)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbRegAppTableRecord, AcDbSymbolTableRecord)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbDimStyleTableRecord, AcDbSymbolTableRecord)

#define KD_DEFINE_TABLE(TABLE, RECORD, ITERATOR)                                                      \
  ACRX_NO_CONS_DEFINE_MEMBERS(TABLE, AcDbSymbolTable)                                                 \
  Acad::ErrorStatus TABLE::getAt(const char* name, RECORD*& rec, AcDb::OpenMode mode, bool openErased) const { \
    rec = nullptr;                                                                                     \
    AcDbObjectId id;                                                                                   \
    Acad::ErrorStatus es = AcDbSymbolTable::getAt(name, id, openErased);                              \
    if (es != Acad::eOk) return es;                                                                    \
    return acdbOpenObject(rec, id, mode, openErased);                                                 \
  }                                                                                                    \
  Acad::ErrorStatus TABLE::newIterator(ITERATOR*& it, bool atBeginning, bool skipDeleted) const {     \
    it = new ITERATOR(m_records, atBeginning, skipDeleted);                                            \
    return Acad::eOk;                                                                                  \
  }                                                                                                    \
  AcRxClass* TABLE::recordClass() const { return RECORD::desc(); }                                    \
  AcDbSymbolTableRecord* TABLE::newRecord() const { return new RECORD; }                              \
  Acad::ErrorStatus ITERATOR::getRecord(RECORD*& rec, AcDb::OpenMode mode, bool openErased) const {   \
    rec = nullptr;                                                                                     \
    AcDbObjectId id;                                                                                   \
    Acad::ErrorStatus es = getRecordId(id);                                                           \
    if (es != Acad::eOk) return es;                                                                    \
    return acdbOpenObject(rec, id, mode, openErased);                                                 \
  }

KD_DEFINE_TABLE(AcDbBlockTable, AcDbBlockTableRecord, AcDbBlockTableIterator)
KD_DEFINE_TABLE(AcDbLayerTable, AcDbLayerTableRecord, AcDbLayerTableIterator)
KD_DEFINE_TABLE(AcDbTextStyleTable, AcDbTextStyleTableRecord, AcDbTextStyleTableIterator)
KD_DEFINE_TABLE(AcDbLinetypeTable, AcDbLinetypeTableRecord, AcDbLinetypeTableIterator)
KD_DEFINE_TABLE(AcDbViewTable, AcDbViewTableRecord, AcDbViewTableIterator)
KD_DEFINE_TABLE(AcDbUCSTable, AcDbUCSTableRecord, AcDbUCSTableIterator)
KD_DEFINE_TABLE(AcDbRegAppTable, AcDbRegAppTableRecord, AcDbRegAppTableIterator)
KD_DEFINE_TABLE(AcDbDimStyleTable, AcDbDimStyleTableRecord, AcDbDimStyleTableIterator)
KD_DEFINE_TABLE(AcDbViewportTable, AcDbViewportTableRecord, AcDbViewportTableIterator)

// ---- Records ----
Acad::ErrorStatus AcDbSymbolTableRecord::getName(char*& name) const {
  name = dbi::NewCopy(m_name);
  return Acad::eOk;
}

// Length is counted in bytes, 1 to 255. A '*' is accepted only as the first character: "*U1"
// passes, "A*" fails.
bool dbi::ValidSymbolName(const std::string& n) {
  if (n.empty() || n.size() > 255) return false;
  for (size_t i = 0; i < n.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(n[i]);
    // A lead byte takes the next byte along unchecked, since in double-byte code pages a trail
    // byte can equal a forbidden ASCII character: 0x95 0x5C passes although 0x5C alone is a
    // backslash. A lead byte at the very end goes through the ordinary tests.
    if (c >= 0x81 && c <= 0xFE && i + 1 < n.size()) {
      ++i;
      continue;
    }
    if (std::string("<>/\\\":;?,=`|").find(char(c)) != std::string::npos) return false;
    if (c == '*' && i != 0) return false;
  }
  return true;
}

// All tests run before m_name is touched, so a refused name leaves the old one. A record outside a
// database needs no write access, which add() relies on.
Acad::ErrorStatus AcDbSymbolTableRecord::setName(const char* name) {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (!name || !*name) return Acad::eInvalidInput;
  if (!dbi::ValidSymbolName(name)) return Acad::eInvalidSymbolTableName;
  // A renamed record must stay unique in its table.
  if (auto* t = AcDbSymbolTable::cast(dbi::Peek(ownerId()))) {
    AcDbObjectId other;
    // The lookup ignores case, so changing "Walls" to "WALLS" finds the record itself; comparing
    // ids lets that through and refuses only another record's name.
    if (t->getAt(name, other) == Acad::eOk && other != objectId()) return Acad::eDuplicateRecordName;
  }
  m_name = name;
  return Acad::eOk;
}

// Name and flags go under the record's own marker, the section in which dxfInFields() looks for
// them. Block records are written without the 70 flags.
Acad::ErrorStatus AcDbSymbolTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
  f->writeSubclass("AcDbSymbolTableRecord");
  f->writeSubclass(recordMarker());
  f->writeItem(2, m_name.c_str());
  if (!AcDbBlockTableRecord::cast(this)) f->writeInt16(70, m_flags);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::dxfInFields(AcDbDxfFiler* f) {
  for (const AcDbDxfItem* it : f->section(recordMarker())) {
    if (it->code == 2) m_name = it->str;
    if (it->code == 70) m_flags = int(it->integer);
  }
  // A misspelt subclass marker hides the record's section: its name is still
  // the record's (a record without one could not be written back).
  if (m_name.empty())
    for (const AcDbDxfItem& it : f->items())
      if (it.code == 2 && !it.str.empty()) {
        m_name = it.str;
        break;
      }
  return Acad::eOk;
}

// ---- Tables ----
Acad::ErrorStatus AcDbSymbolTable::getAt(const char* name, AcDbObjectId& id, bool erased) const {
  id.setNull();
  if (!name) return Acad::eInvalidInput;
  std::string key = dbi::Upper(name);
  // A linear scan in list order that compares upper-cased names. With erased set, an erased record
  // can match, and it wins over a live one of the same name further on.
  for (AcDbObjectId r : m_records) {
    if (!erased && r.isErased()) continue;
    auto* rec = AcDbSymbolTableRecord::cast(dbi::Peek(r));
    if (rec && dbi::Upper(rec->getNameConst()) == key) {
      id = r;
      return Acad::eOk;
    }
  }
  return Acad::eKeyNotFound;
}

// Looks up the id, then opens the object. openErased goes to both steps, since an erased record
// must be found and also be allowed to open.
Acad::ErrorStatus AcDbSymbolTable::getAt(const char* name, AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode,
                                         bool openErased) const {
  rec = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getAt(name, id, openErased);
  if (es != Acad::eOk) return es;
  return acdbOpenObject(rec, id, mode, openErased);
}

bool AcDbSymbolTable::has(const char* name) const {
  AcDbObjectId id;
  return getAt(name, id) == Acad::eOk;
}

// Membership is by id in this table's list, so a live record of another table gives false, and so
// does an erased record still listed here.
bool AcDbSymbolTable::has(AcDbObjectId id) const {
  return !id.isErased() && std::find(m_records.begin(), m_records.end(), id) != m_records.end();
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* rec) {
  AcDbObjectId id;
  return add(id, rec);
}

// Until addAcDbObject() succeeds the record is in neither the database nor the table, so an error
// return leaves the caller holding it. Listing comes after registration, which supplies the id.
Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* rec) {
  id.setNull();
  if (!rec) return Acad::eNullObjectPointer;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (!rec->isKindOf(recordClass())) return Acad::eWrongObjectType;
  if (rec->isDBRO()) return Acad::eAlreadyInDb;
  std::string name = rec->getNameConst();
  if (name.empty()) return Acad::eInvalidInput;
  // Anonymous names ("*U", "*D", "*A" ...) get a number.
  if (name.size() == 2 && name[0] == '*' && AcDbBlockTableRecord::cast(rec)) {
    // Takes the first free number: with "*U1" and "*U3" present, "*U" becomes "*U2". Longer names
    // such as "*U7" are not renumbered.
    for (int n = 1;; ++n) {
      std::string cand = name + std::to_string(n);
      if (!has(cand.c_str())) {
        name = cand;
        break;
      }
    }
    rec->setName(name.c_str());
  }
  if (has(name.c_str())) return Acad::eDuplicateRecordName;
  AcDbDatabase* db = database();
  if (!db) return Acad::eNoDatabase;
  Acad::ErrorStatus es = db->addAcDbObject(id, rec);
  if (es != Acad::eOk) return es;
  // The owner is what setName() goes through to find this table for its duplicate test.
  rec->setOwnerId(objectId());
  m_records.push_back(id);
  if (auto* btr = AcDbBlockTableRecord::cast(rec)) {
    // Entities appended before there was a database are registered now that the record has the id
    // they need as owner. The swap empties the record's list, so its destructor cannot delete them
    // later.
    std::vector<AcDbEntity*> pending;
    pending.swap(btr->pendingEntities());
    for (AcDbEntity* e : pending) {
      AcDbObjectId eid;
      // An accepted entity is closed, as its append leaves it open; a refused one has no other
      // owner left and is deleted here.
      if (btr->appendAcDbEntity(eid, e) == Acad::eOk) e->close();
      else delete e;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& it, bool atBeginning, bool skipDeleted) const {
  it = new AcDbSymbolTableIterator(m_records, atBeginning, skipDeleted);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::dxfOutFields(AcDbDxfFiler* f) const {
  f->writeSubclass("AcDbSymbolTable");
  // The count is worked out at each write and leaves out erased records and invalid ids: five
  // entries with one erased give 4.
  int n = 0;
  for (AcDbObjectId r : m_records)
    if (!r.isErased() && r.isValid()) ++n;
  f->writeInt16(70, n);
  return Acad::eOk;
}

// Nothing is restored, because the count that dxfOutFields() writes is derived from m_records.
Acad::ErrorStatus AcDbSymbolTable::dxfInFields(AcDbDxfFiler*) { return Acad::eOk; }

// ---- Iterators ----
AcDbSymbolTableIterator::AcDbSymbolTableIterator(const std::vector<AcDbObjectId>& ids, bool atBeginning, bool skipDeleted)
    : m_ids(ids) {
  start(atBeginning, skipDeleted);
}

// Moves from the current position to the nearest usable record in the given direction, or off that
// end. Without m_skipDeleted the position stays, so erased records are visited too.
void AcDbSymbolTableIterator::skip(bool forward) {
  if (!m_skipDeleted) return;
  // The range test must come first, as it guards the indexing; m_pos is signed so a backward walk
  // can end at -1.
  while (m_pos >= 0 && m_pos < long(m_ids.size()) && (m_ids[size_t(m_pos)].isErased() || !m_ids[size_t(m_pos)].isValid()))
    m_pos += forward ? 1 : -1;
}

// On an empty list a forward start gives 0 and a backward start -1, and done() is true for both.
// The final skip moves past erased records at the starting end.
void AcDbSymbolTableIterator::start(bool atBeginning, bool skipDeleted) {
  m_skipDeleted = skipDeleted;
  m_pos = atBeginning ? 0 : long(m_ids.size()) - 1;
  skip(atBeginning);
}

bool AcDbSymbolTableIterator::done() const { return m_pos < 0 || m_pos >= long(m_ids.size()); }

// The skipDeleted given last replaces the earlier one. With three ids, a step from position 2
// gives 3, which is done, and a backward step from there returns to 2.
void AcDbSymbolTableIterator::step(bool forward, bool skipDeleted) {
  m_skipDeleted = skipDeleted;
  m_pos += forward ? 1 : -1;
  skip(forward);
}

Acad::ErrorStatus AcDbSymbolTableIterator::getRecordId(AcDbObjectId& id) const {
  if (done()) return Acad::eIteratorDone;
  id = m_ids[size_t(m_pos)];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableIterator::getRecord(AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode, bool openErased) const {
  rec = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getRecordId(id);
  if (es != Acad::eOk) return es;
  return acdbOpenObject(rec, id, mode, openErased);
}

// Sets the position without skip(), so an erased record can be sought even while stepping passes
// over such records. An unknown id leaves the position unchanged.
Acad::ErrorStatus AcDbSymbolTableIterator::seek(AcDbObjectId id) {
  for (size_t i = 0; i < m_ids.size(); ++i)
    if (m_ids[i] == id) {
      m_pos = long(i);
      return Acad::eOk;
    }
  return Acad::eInvalidInput;
}

// ---- Block table records ----
AcDbBlockTableRecord::~AcDbBlockTableRecord() {
  // Entities still pending belong to this record, since no database has taken them. add() empties
  // the list when the record goes into a table.
  for (AcDbEntity* e : m_pending) delete e;
}

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* ent) {
  AcDbObjectId id;
  return appendAcDbEntity(id, ent);
}

// Without a database the entity is stored as pending and eOk comes back with a null id, so eOk is
// no proof of an id. Otherwise the entity is given a layer, registered, owned and listed.
Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* ent) {
  id.setNull();
  if (!ent) return Acad::eNullEntityPointer;
  if (ent->isDBRO()) return Acad::eAlreadyInDb;
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  AcDbDatabase* db = database();
  if (!db) {
    // Kept until the record is added to a database.
    m_pending.push_back(ent);
    return Acad::eOk;
  }
  // An id is tied to its database, so a layer from another one is carried over by name: "Walls"
  // there becomes "Walls" here. An entity whose layer yields no name takes the database defaults.
  if (ent->layerId().isNull() || ent->layerId().database() != db) {
    std::string lname = dbi::RecordName(ent->layerId());
    if (lname.empty()) ent->setDatabaseDefaults(db);
    else ent->setLayer(dbi::EnsureLayer(db, lname));
  }
  Acad::ErrorStatus es = db->addAcDbObject(id, ent);
  if (es != Acad::eOk) return es;
  ent->setOwnerId(objectId());
  m_entities.push_back(id);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning, bool skipDeleted) const {
  it = new AcDbBlockTableRecordIterator(m_entities, atBeginning, skipDeleted);
  return Acad::eOk;
}

bool AcDbBlockTableRecord::hasAttributeDefinitions() const {
  for (AcDbObjectId id : m_entities)
    if (!id.isErased() && AcDbAttributeDefinition::cast(dbi::Peek(id))) return true;
  return false;
}

// Model space must match in full, ignoring case, while paper space is tested on its first 12
// characters, so "*Paper_Space" and "*Paper_Space0" both count.
bool AcDbBlockTableRecord::isLayout() const {
  std::string u = dbi::Upper(m_name);
  return u == "*MODEL_SPACE" || u.compare(0, 12, "*PAPER_SPACE") == 0;
}

// References are found by scanning the whole database on each call; the two flags have no effect.
// A record outside a database gives an empty array with eOk.
Acad::ErrorStatus AcDbBlockTableRecord::getBlockReferenceIds(AcDbObjectIdArray& ids, bool, bool) const {
  ids.setLogicalLength(0);
  AcDbDatabase* db = database();
  if (!db) return Acad::eOk;
  for (AcDbStub* s : db->stubs())
    if (!s->erased && s->obj)
      if (auto* br = AcDbBlockReference::cast(s->obj))
        if (br->blockTableRecord() == objectId()) ids.append(AcDbObjectId(s));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbSymbolTableRecord::dxfOutFields(f);
  if (!m_layout.isNull()) f->writeObjectId(340, m_layout);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::dxfInFields(AcDbDxfFiler* f) {
  AcDbSymbolTableRecord::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section(recordMarker()))
    if (it->code == 340) m_layout = it->id;
  return Acad::eOk;
}

AcDbBlockTableRecordIterator::AcDbBlockTableRecordIterator(const std::vector<AcDbObjectId>& ids, bool atBeginning,
                                                           bool skipDeleted)
    : m_ids(ids) {
  start(atBeginning, skipDeleted);
}

// Follows the table iterator's rule: it stops on a usable entity, at -1 or at the list's size.
void AcDbBlockTableRecordIterator::skip(bool forward) {
  if (!m_skipDeleted) return;
  while (m_pos >= 0 && m_pos < long(m_ids.size()) && (m_ids[size_t(m_pos)].isErased() || !m_ids[size_t(m_pos)].isValid()))
    m_pos += forward ? 1 : -1;
}

void AcDbBlockTableRecordIterator::start(bool atBeginning, bool skipDeleted) {
  m_skipDeleted = skipDeleted;
  m_pos = atBeginning ? 0 : long(m_ids.size()) - 1;
  skip(atBeginning);
}

bool AcDbBlockTableRecordIterator::done() const { return m_pos < 0 || m_pos >= long(m_ids.size()); }

void AcDbBlockTableRecordIterator::step(bool forward, bool skipDeleted) {
  m_skipDeleted = skipDeleted;
  m_pos += forward ? 1 : -1;
  skip(forward);
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntityId(AcDbObjectId& id) const {
  if (done()) return Acad::eIteratorDone;
  id = m_ids[size_t(m_pos)];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& ent, AcDb::OpenMode mode, bool openErased) const {
  ent = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getEntityId(id);
  if (es != Acad::eOk) return es;
  return acdbOpenObject(ent, id, mode, openErased);
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::seek(AcDbObjectId id) {
  for (size_t i = 0; i < m_ids.size(); ++i)
    if (m_ids[i] == id) {
      m_pos = long(i);
      return Acad::eOk;
    }
  return Acad::eInvalidInput;
}

// ---- Layer ----
Acad::ErrorStatus AcDbLayerTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbSymbolTableRecord::dxfOutFields(f);
  int c = m_color.colorIndex();
  // The sign of code 62 carries the on/off state, so the index must be positive before it is
  // negated: colour 3 on an off layer is written as -3.
  if (c < 1 || c > 255) c = 7;
  f->writeInt16(62, m_off ? -c : c);
  // Red, green and blue are packed from the high byte down: 255, 128, 0 gives 16744448. It follows
  // 62, so that on reading the full colour is applied after the index.
  if (m_color.isByColor()) f->writeInt32(420, (m_color.red() << 16) | (m_color.green() << 8) | m_color.blue());
  std::string lt = dbi::RecordName(m_linetype);
  f->writeItem(6, lt.empty() ? "Continuous" : lt.c_str());
  if (!m_plottable) f->writeInt16(290, 0);
  f->writeInt16(370, m_lineweight);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTableRecord::dxfInFields(AcDbDxfFiler* f) {
  AcDbSymbolTableRecord::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section(recordMarker())) {
    switch (it->code) {
      case 62: {
        // Negative: the layer is off (no negation, so any value is safe).
        const long long c = it->integer;
        // -3 turns the layer off with colour 3. 0 and values such as 300 or -300 set only the
        // on/off state and leave the colour alone.
        m_off = c < 0;
        if (c >= 1 && c <= 255) m_color.setColorIndex(Adesk::UInt16(c));
        else if (c <= -1 && c >= -255) m_color.setColorIndex(Adesk::UInt16(-c));
        break;
      }
      // Each cast keeps the low eight bits, undoing the packing: 16744448 gives 255, 128 and 0.
      case 420: m_color.setRGB(Adesk::UInt8(it->integer >> 16), Adesk::UInt8(it->integer >> 8), Adesk::UInt8(it->integer)); break;
      case 6:
        // The name becomes an id only through a database's linetype table; without a database
        // m_linetype keeps its value.
        if (f->database()) m_linetype = dbi::FindRecord(f->database()->linetypeTableId(), it->str);
        break;
      case 290: m_plottable = it->integer != 0; break;
      case 370: m_lineweight = dbi::LineWeightOr(it->integer, false, AcDb::kLnWtByLwDefault); break;
      default: break;
    }
  }
  return Acad::eOk;
}

// ---- Text style ----
Acad::ErrorStatus AcDbTextStyleTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbSymbolTableRecord::dxfOutFields(f);
  f->writeDouble(40, m_size);
  f->writeDouble(41, m_xscale);
  f->writeAngle(50, m_oblique);
  f->writeInt16(71, m_genflags);
  f->writeDouble(42, m_prior);
  f->writeItem(3, m_file.c_str());
  f->writeItem(4, m_bigfont.c_str());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::dxfInFields(AcDbDxfFiler* f) {
  AcDbSymbolTableRecord::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section(recordMarker())) {
    switch (it->code) {
      case 40: m_size = it->real; break;
      case 41: m_xscale = it->real; break;
      // angleOf() is the reading side of writeAngle(), so the angle must not be taken straight
      // from it->real.
      case 50: m_oblique = f->angleOf(*it); break;
      case 71: m_genflags = int(it->integer); break;
      case 42: m_prior = it->real; break;
      case 3: m_file = it->str; break;
      case 4: m_bigfont = it->str; break;
      default: break;
    }
  }
  return Acad::eOk;
}

// ---- Linetype ----
double AcDbLinetypeTableRecord::patternLength() const {
  // Adds magnitudes, since gaps are stored as negative lengths: 0.5, -0.25, 0, -0.25 gives 1.0. An
  // empty pattern gives 0.
  double s = 0;
  for (double d : m_dashes) s += d < 0 ? -d : d;
  return s;
}

Acad::ErrorStatus AcDbLinetypeTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbSymbolTableRecord::dxfOutFields(f);
  f->writeItem(3, m_comments.c_str());
  f->writeInt16(72, 65);
  f->writeInt16(73, int(m_dashes.size()));
  f->writeDouble(40, patternLength());
  for (double d : m_dashes) {
    f->writeDouble(49, d);
    f->writeInt16(74, 0);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLinetypeTableRecord::dxfInFields(AcDbDxfFiler* f) {
  AcDbSymbolTableRecord::dxfInFields(f);
  // Each 49 is appended, so without this a second read would double the pattern. The count in 73
  // and the length in 40 are not read, as both follow from m_dashes.
  m_dashes.clear();
  for (const AcDbDxfItem* it : f->section(recordMarker())) {
    if (it->code == 3) m_comments = it->str;
    if (it->code == 49) m_dashes.push_back(it->real);
  }
  return Acad::eOk;
}

// ---- View ----
Acad::ErrorStatus AcDbViewTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbSymbolTableRecord::dxfOutFields(f);
  f->writeDouble(40, m_height);
  f->writePoint2d(10, m_center);
  f->writeDouble(41, m_width);
  f->writeVector3d(11, m_direction);
  f->writePoint3d(12, m_target);
  f->writeDouble(42, m_lens);
  f->writeDouble(43, m_front);
  f->writeDouble(44, m_back);
  f->writeAngle(50, m_twist);
  f->writeInt16(71, m_viewMode);
  f->writeInt16(281, 0);
  f->writeInt16(72, 0);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbViewTableRecord::dxfInFields(AcDbDxfFiler* f) {
  AcDbSymbolTableRecord::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section(recordMarker())) {
    switch (it->code) {
      case 40: m_height = it->real; break;
      case 10: m_center.set(it->pt.x, it->pt.y); break;
      case 41: m_width = it->real; break;
      case 11: m_direction = dbi::Vec(*it); break;
      case 12: m_target = it->pt; break;
      case 42: m_lens = it->real; break;
      case 43: m_front = it->real; break;
      case 44: m_back = it->real; break;
      case 50: m_twist = f->angleOf(*it); break;
      case 71: m_viewMode = int(it->integer); break;
      default: break;
    }
  }
  return Acad::eOk;
}

// ---- Viewport ----
Acad::ErrorStatus AcDbViewportTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbSymbolTableRecord::dxfOutFields(f);
  f->writePoint2d(10, AcGePoint2d(0, 0));
  f->writePoint2d(11, AcGePoint2d(1, 1));
  f->writePoint2d(12, m_center);
  f->writePoint2d(13, AcGePoint2d(0, 0));
  f->writePoint2d(14, AcGePoint2d(1, 1));
  f->writePoint2d(15, AcGePoint2d(10, 10));
  f->writeVector3d(16, m_direction);
  f->writePoint3d(17, m_target);
  f->writeDouble(40, m_height);
  // The aspect read gives the width through a rounding: written back as read
  // while the width is still the one it gave, so a save reads back equal.
  const bool asRead = m_aspect != 0 && std::isfinite(m_width) && m_width == m_height * m_aspect;
  // Height 10 and aspect 1.5 give width 15, and 1.5 is written back. If the width is then set to
  // 20, 20 / 10 = 2 is written. A height of 0 or less writes 1.0 and avoids the division.
  f->writeDouble(41, m_height > 0 ? (asRead ? m_aspect : m_width / m_height) : 1.0);
  f->writeDouble(42, m_lens);
  f->writeDouble(43, m_front);
  f->writeDouble(44, m_back);
  f->writeDouble(50, 0);
  f->writeAngle(51, m_twist);
  f->writeInt16(71, 0);
  f->writeInt16(72, 100);
  f->writeInt16(73, 1);
  f->writeInt16(74, 3);
  f->writeInt16(75, 0);
  f->writeInt16(76, 0);
  f->writeInt16(77, 0);
  f->writeInt16(78, 0);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbViewportTableRecord::dxfInFields(AcDbDxfFiler* f) {
  AcDbSymbolTableRecord::dxfInFields(f);
  // Held until the loop ends, because the width needs both 40 and 41 and these may come in either
  // order. Without a 41 the width equals the height.
  double aspect = 1;
  for (const AcDbDxfItem* it : f->section(recordMarker())) {
    switch (it->code) {
      case 12: m_center.set(it->pt.x, it->pt.y); break;
      case 16: m_direction = dbi::Vec(*it); break;
      case 17: m_target = it->pt; break;
      case 40: m_height = it->real; break;
      case 41: aspect = it->real; break;
      case 42: m_lens = it->real; break;
      default: break;
    }
  }
  m_width = m_height * aspect;
  m_aspect = aspect;
  return Acad::eOk;
}

// ---- UCS ----
Acad::ErrorStatus AcDbUCSTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbSymbolTableRecord::dxfOutFields(f);
  f->writePoint3d(10, m_origin);
  f->writeVector3d(11, m_x);
  f->writeVector3d(12, m_y);
  f->writeInt16(79, 0);
  f->writeDouble(146, 0);
  return Acad::eOk;
}

// Origin and axes are replaced one by one, so a section without code 12 keeps the earlier m_y.
Acad::ErrorStatus AcDbUCSTableRecord::dxfInFields(AcDbDxfFiler* f) {
  AcDbSymbolTableRecord::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section(recordMarker())) {
    if (it->code == 10) m_origin = it->pt;
    if (it->code == 11) m_x = dbi::Vec(*it);
    if (it->code == 12) m_y = dbi::Vec(*it);
  }
  return Acad::eOk;
}

// ---- Dimension style ----
Acad::ErrorStatus AcDbDimStyleTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbSymbolTableRecord::dxfOutFields(f);
  f->writeDouble(40, m_dimscale);
  f->writeDouble(41, m_dimasz);
  f->writeDouble(140, m_dimtxt);
  f->writeInt16(271, m_dimdec);
  // A null text style id is left out, and reading such a record keeps the m_dimtxsty it had.
  if (!m_dimtxsty.isNull()) f->writeObjectId(340, m_dimtxsty);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDimStyleTableRecord::dxfInFields(AcDbDxfFiler* f) {
  AcDbSymbolTableRecord::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section(recordMarker())) {
    switch (it->code) {
      case 40: m_dimscale = it->real; break;
      case 41: m_dimasz = it->real; break;
      case 140: m_dimtxt = it->real; break;
      case 271: m_dimdec = int(it->integer); break;
      case 340: m_dimtxsty = it->id; break;
      default: break;
    }
  }
  return Acad::eOk;
}
