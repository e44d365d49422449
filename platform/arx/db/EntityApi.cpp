// The C API over entity names: entity lists, symbol-table and dictionary
// searches, application registration, small geometry and number texts.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include "DbInternal.h"

namespace {

// Resolves a name to its object for the name-based calls below. A null name, a null id or a name
// of another drawing gives nullptr, so callers test the result instead of checking the name
// themselves.
AcDbObject* ObjOf(const ads_name n) {
  if (!n) return nullptr;
  AcDbObjectId id = dbi::IdFromName(n);
  if (id.isNull()) return nullptr;
  // Names are only trusted when their stub belongs to a live database.
  AcDbStub* s = id;
  // The second element of the name carries the database address as an integer. Zero there means
  // the name does not state a drawing, and the comparison is skipped.
  if (reinterpret_cast<std::intptr_t>(s->db) != n[1] && n[1] != 0) return nullptr;
  return dbi::Peek(id);
}

// Decides the section Merge adds a missing group to: these codes go to the first one, others to
// the second.
bool IsEntityCode(int c) { return c == 6 || c == 8 || c == 48 || c == 60 || c == 62 || c == 370 || c == 420 || c == 67; }

// Builds the list in a fixed order: name (-1), type (0), owner (330), handle (5), the object's own
// groups, then any extended data behind a -3 group. The object must not be null. acdbEntMod relies
// on -1 coming first, since it takes the entity from the first group.
std::vector<AcDbDxfItem> EntityList(const AcDbObject* o, bool withXdata, const resbuf* apps) {
  std::vector<AcDbDxfItem> out;
  AcDbDxfItem it;
  it.code = -1;
  it.id = o->objectId();
  out.push_back(it);
  it = AcDbDxfItem();
  it.code = 0;
  it.str = o->dxfName();
  out.push_back(it);
  it = AcDbDxfItem();
  it.code = 330;
  it.id = o->ownerId();
  out.push_back(it);
  it = AcDbDxfItem();
  it.code = 5;
  char h[24];
  o->handle().getIntoAsciiBuffer(h, sizeof h);
  it.str = h;
  out.push_back(it);
  AcDbDxfFiler f(o->database(), AcDbDxfFiler::kEntityList);
  o->dxfOutFields(&f);
  for (const auto& x : f.items()) out.push_back(x);
  if (withXdata) {
    std::vector<AcDbDxfItem> xd;
    // Stays set from a matching 1001 group to the next 1001, so an application's whole section is
    // copied, its 1001 group included. The name "*" matches every application.
    bool in = false;
    for (const auto& x : o->xDataItems()) {
      if (x.code == 1001) {
        in = false;
        for (const resbuf* a = apps; a; a = a->rbnext)
          if (a->restype == RTSTR && a->resval.rstring &&
              (std::strcmp(a->resval.rstring, "*") == 0 || dbi::IEqual(a->resval.rstring, x.str)))
            in = true;
      }
      if (in) xd.push_back(x);
    }
    // The -3 group is written only when some application matched, so a list without extended data
    // has no empty section.
    if (!xd.empty()) {
      AcDbDxfItem m;
      m.code = -3;
      out.push_back(m);
      out.insert(out.end(), xd.begin(), xd.end());
    }
  }
  return out;
}

// Replaces the groups of current by those of mods (the n-th group of a code
// replaces the n-th of that code); groups the object lacks are added to the
// section that holds their kind.
void Merge(std::vector<AcDbDxfItem>& cur, const std::vector<AcDbDxfItem>& mods) {
  // Counts how often each code has come up in mods. With two 10 groups in mods and one in cur, the
  // first replaces the existing group and the second finds no partner and is inserted.
  std::map<int, int> seen;
  for (const auto& m : mods) {
    // Identity, owner, subclass markers and group braces stay as the object wrote them, so a
    // caller can pass back a complete list without disturbing its structure.
    if (m.code == -1 || m.code == 0 || m.code == 5 || m.code == 330 || m.code == 100 || m.code == 102) continue;
    int nth = seen[m.code]++;
    int count = 0;
    bool done = false;
    for (size_t i = 0; i < cur.size() && !done; ++i)
      if (cur[i].code == m.code) {
        if (count == nth) {
          cur[i] = m;
          done = true;
        }
        ++count;
      }
    if (done) continue;
    // Not there: after the AcDbEntity section's groups for entity properties,
    // else at the end of the first section after it.
    size_t pos = cur.size();
    bool entitySection = IsEntityCode(m.code);
    int marker = 0;
    for (size_t i = 0; i < cur.size(); ++i)
      if (cur[i].code == 100) {
        ++marker;
        // A section ends where the next 100 marker stands. With markers at 0, 4 and 9, an entity
        // property goes in at 4 and another group at 9. Inserting before the marker also keeps
        // several added groups of one kind in the caller's order.
        if (entitySection ? marker == 2 : marker == 3) {
          pos = i;
          break;
        }
      }
    cur.insert(cur.begin() + long(pos), m);
  }
}

}  // namespace

resbuf* acdbEntGet(const ads_name ent) { return acdbEntGetX(ent, nullptr); }

// A null apps leaves extended data out altogether. The caller owns the returned chain and releases
// it with acutRelRb.
resbuf* acdbEntGetX(const ads_name ent, const resbuf* apps) {
  AcDbObject* o = ObjOf(ent);
  if (!o) return nullptr;
  return dbi::ItemsToRb(EntityList(o, apps != nullptr, apps));
}

// Changes an entity by writing out its present groups, merging the caller's into them and reading
// the whole list back, so groups the caller omits keep their values. The first group must be the
// -1 name. Once the object is open, each way out has to close it.
int acdbEntMod(const resbuf* list) {
  if (!list || list->restype != -1) return RTERROR;
  AcDbObjectId id = dbi::IdFromName(list->resval.rlname);
  AcDbObject* o = nullptr;
  if (acdbOpenObject(o, id, AcDb::kForWrite) != Acad::eOk) return RTERROR;
  std::vector<AcDbDxfItem> mods;
  if (!dbi::RbToItems(list, mods)) {
    o->close();
    return RTERROR;
  }
  std::vector<AcDbDxfItem> main, xd;
  // Groups before -3 are entity data for Merge; those after it are extended data for setXData. The
  // -3 group itself goes to neither.
  bool inX = false;
  for (const auto& m : mods) {
    if (m.code == -3) {
      inX = true;
      continue;
    }
    (inX ? xd : main).push_back(m);
  }
  AcDbDxfFiler cur(o->database(), AcDbDxfFiler::kEntityList);
  o->dxfOutFields(&cur);
  Merge(cur.items(), main);
  // Validity: a layer named must be a name a layer can have.
  for (const auto& m : main)
    if (m.code == 8 && m.str.empty()) {
      o->close();
      return RTERROR;
    }
  // The copy is taken before the first change to the object. The layer test above needs no undo
  // because until here only the filer's list was altered.
  AcRxObject* backup = o->clone();
  Acad::ErrorStatus es = o->dxfInFields(&cur);
  // The values can be tested only after they were read into the object, so a refusal here depends
  // on the copy to put the old state back.
  if (es == Acad::eOk && !dbi::HoldsValues(o)) es = Acad::eInvalidInput;   // what the drawing cannot hold
  if (es == Acad::eOk && !xd.empty()) {
    resbuf* rb = dbi::ItemsToRb(xd);
    es = o->setXData(rb);
    acutRelRb(rb);
  }
  // Also undoes the fields when only the extended data was refused, so the call takes effect as a
  // whole or not at all.
  if (es != Acad::eOk && backup) o->copyFrom(backup);
  delete backup;
  o->close();
  return es == Acad::eOk ? RTNORM : RTERROR;
}

// Creates an entity from a list and appends it to model space. The result name is cleared first,
// so a failure after that leaves it cleared; result may be null when the caller does not want the
// name.
int acdbEntMakeX(const resbuf* list, ads_name result) {
  if (result) ads_name_clear(result);
  AcDbDatabase* db = dbi::WorkingDb();
  if (!db || !list) return RTERROR;
  std::vector<AcDbDxfItem> items;
  if (!dbi::RbToItems(list, items) || items.empty()) return RTERROR;
  std::string type;
  int flags = 0;
  std::vector<AcDbDxfItem> main, xd;
  bool inX = false;
  for (const auto& it : items) {
    if (it.code == 0) type = it.str;
    // The first non-zero 70 is handed to CreateByDxfName together with the type name, so it has to
    // be known before the object exists.
    if (it.code == 70 && !flags) flags = int(it.integer);
    if (it.code == -3) {
      inX = true;
      continue;
    }
    // The new entity gets its own name, handle and owner, so those of the list are dropped. This
    // lets a list obtained from acdbEntGet be used to make a copy.
    if (it.code == -1 || it.code == 0 || it.code == 5 || it.code == 330 || it.code == 100) continue;
    (inX ? xd : main).push_back(it);
  }
  AcDbEntity* ent = AcDbEntity::cast(dbi::CreateByDxfName(type, flags));
  // Polylines that own vertices, sequence ends and attributes are refused, as this call appends
  // one standalone entity and does not build a sequence.
  if (!ent || AcDbVertexOwnerPolyline::cast(ent) || AcDbSequenceEnd::cast(ent) || AcDbAttribute::cast(ent)) {
    delete ent;
    return RTERROR;
  }
  // Defaults must be set before the groups are written out. They then form the base of the merge
  // and supply whatever the caller's list leaves out.
  ent->setDatabaseDefaults(db);
  AcDbDxfFiler cur(db, AcDbDxfFiler::kEntityList);
  ent->dxfOutFields(&cur);
  Merge(cur.items(), main);
  ent->dxfInFields(&cur);
  if (!dbi::HoldsValues(ent)) {   // what the drawing cannot hold
    delete ent;
    return RTERROR;
  }
  if (!xd.empty()) {
    resbuf* rb = dbi::ItemsToRb(xd);
    Acad::ErrorStatus es = ent->setXData(rb);
    acutRelRb(rb);
    if (es != Acad::eOk) {
      delete ent;
      return RTERROR;
    }
  }
  // Until the append succeeds the entity belongs to this function, and each failing path deletes
  // it. Afterwards it belongs to the block and is only closed.
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) {
    delete ent;
    return RTERROR;
  }
  AcDbObjectId id;
  Acad::ErrorStatus es = ms->appendAcDbEntity(id, ent);
  ms->close();
  if (es != Acad::eOk) {
    delete ent;
    return RTERROR;
  }
  ent->close();
  if (result) dbi::SetName(result, id);
  return RTNORM;
}

int acdbEntMake(const resbuf* list) { return acdbEntMakeX(list, nullptr); }

// Model space in order, each main entity followed by its sub-entities.
static std::vector<AcDbObjectId> SubEntities(AcDbObject* o) {
  std::vector<AcDbObjectId> seq;
  if (auto* pl = AcDbVertexOwnerPolyline::cast(o)) {
    seq = pl->liveVertices();
    if (pl->seqendId().isValid()) seq.push_back(pl->seqendId());
  } else if (auto* br = AcDbBlockReference::cast(o)) {
    seq = br->liveAttributes();
    // A block reference without live attributes has no sub-entities, even if it has a sequence
    // end. A polyline's sequence end is listed whether or not vertices are left.
    if (!seq.empty() && br->seqendId().isValid()) seq.push_back(br->seqendId());
  }
  return seq;
}

namespace {

// Where each model-space id stands in its block's list, built again whenever
// an id is missing or no longer at its place (appended, reordered, another
// drawing), so that a walk costs one pass over the list.
struct EntityIndex {
  // Tells which block the positions belong to. It is only compared with the block asked for, so
  // one index serves one block at a time.
  const AcDbBlockTableRecord* block = nullptr;
  std::unordered_map<AcDbStub*, size_t> at;

  // The position of id in the block's list, or npos; without rebuild, npos
  // also when the index does not hold it.
  size_t Find(const AcDbBlockTableRecord* ms, AcDbObjectId id, bool rebuild = true) {
    const std::vector<AcDbObjectId>& ids = ms->entityIds();
    if (block == ms) {
      auto it = at.find(id);
      // A stored position counts only if the list still holds the id there. That check notices
      // insertions and reorderings without the block having to report them.
      if (it != at.end() && it->second < ids.size() && ids[it->second] == id) return it->second;
    }
    if (!rebuild) return std::string::npos;
    block = ms;
    at.clear();
    // If an id stood in the list twice, emplace would keep its first position.
    for (size_t k = 0; k < ids.size(); ++k) at.emplace(ids[k], k);
    auto it = at.find(id);
    return it == at.end() ? std::string::npos : it->second;
  }
};

// Guards g_index. Find takes no lock itself, so its caller must hold this one.
std::mutex g_indexMutex;
EntityIndex g_index;

bool Live(AcDbObjectId id) { return !id.isErased() && id.isValid(); }

// The first live entity of the list from position k on.
bool FirstLiveFrom(const std::vector<AcDbObjectId>& ids, size_t k, ads_name result) {
  for (; k < ids.size(); ++k)
    if (Live(ids[k])) {
      dbi::SetName(result, ids[k]);
      return true;
    }
  return false;
}

}  // namespace

// Steps through model space including sub-entities; a null or nil ent starts at the beginning. For
// a line A, a polyline P with vertices V1, V2 and sequence end S, and a line B, the walk gives A,
// P, V1, V2, S, B and then RTERROR. The name in ent is read before result is written, so both may
// be the same array.
int acdbEntNext(const ads_name ent, ads_name result) {
  if (!result) return RTERROR;
  AcDbDatabase* db = dbi::WorkingDb();
  if (!db) return RTERROR;
  auto* ms = AcDbBlockTableRecord::cast(dbi::Peek(db->modelSpaceId()));
  if (!ms) return RTERROR;
  const std::vector<AcDbObjectId>& ids = ms->entityIds();
  if (!ent || ads_name_nil(ent)) return FirstLiveFrom(ids, 0, result) ? RTNORM : RTERROR;
  AcDbObjectId cur = dbi::IdFromName(ent);
  std::lock_guard<std::mutex> lock(g_indexMutex);
  // A sub-entity is owned by an entity, not by the block.
  AcDbObject* o = dbi::Peek(cur);
  AcDbObjectId owner = o ? o->ownerId() : AcDbObjectId::kNull;
  bool sub = !owner.isNull() && owner != ms->objectId() && AcDbEntity::cast(dbi::Peek(owner));
  // A sub-entity is not in the block's list, so a miss is expected and must not trigger a rebuild.
  // Otherwise each vertex of a long polyline would cost a pass over all of model space.
  size_t k = g_index.Find(ms, cur, !sub);
  if (k != std::string::npos) {
    // A live entity leads to its first sub-entity; an erased one, to the entity after it.
    if (Live(cur)) {
      std::vector<AcDbObjectId> subs = SubEntities(dbi::Peek(cur));
      if (!subs.empty()) {
        dbi::SetName(result, subs.front());
        return RTNORM;
      }
    }
    return FirstLiveFrom(ids, k + 1, result) ? RTNORM : RTERROR;
  }
  // A sub-entity of a live model-space entity: the next one, or the entity after the owner.
  if (!sub) return RTERROR;
  // The owner is in the block's list, so a rebuild is allowed here. Its position gives the place
  // to go on from once the sub-entities run out.
  size_t at = g_index.Find(ms, owner);
  if (at == std::string::npos || !Live(owner)) return RTERROR;
  std::vector<AcDbObjectId> subs = SubEntities(dbi::Peek(owner));
  auto it = std::find(subs.begin(), subs.end(), cur);
  // A sub-entity that its owner no longer lists has no defined successor, and the walk ends with
  // an error.
  if (it == subs.end()) return RTERROR;
  if (++it != subs.end()) {
    dbi::SetName(result, *it);
    return RTNORM;
  }
  return FirstLiveFrom(ids, at + 1, result) ? RTNORM : RTERROR;
}

// Searches backwards for the last live entity in the block's own list. If that is a polyline, its
// own name is returned, not that of a vertex or sequence end.
int acdbEntLast(ads_name result) {
  if (!result) return RTERROR;
  ads_name_clear(result);
  AcDbDatabase* db = dbi::WorkingDb();
  if (!db) return RTERROR;
  auto* ms = AcDbBlockTableRecord::cast(dbi::Peek(db->modelSpaceId()));
  if (!ms) return RTERROR;
  const auto& ids = ms->entityIds();
  for (auto it = ids.rbegin(); it != ids.rend(); ++it)
    if (!it->isErased() && it->isValid()) {
      dbi::SetName(result, *it);
      return RTNORM;
    }
  return RTERROR;
}

// Works as a toggle: a live entity is erased and an erased one is restored. Objects that are not
// entities are refused.
int acdbEntDel(const ads_name ent) {
  AcDbObject* o = ObjOf(ent);
  if (!o || !AcDbEntity::cast(o)) return RTERROR;
  AcDbObjectId id = o->objectId();
  AcDbObject* w = nullptr;
  // The last argument lets an erased object be opened; without it the restoring half of the toggle
  // would fail.
  if (acdbOpenObject(w, id, AcDb::kForWrite, true) != Acad::eOk) return RTERROR;
  Acad::ErrorStatus es = w->erase(!w->isErased());
  w->close();
  return es == Acad::eOk ? RTNORM : RTERROR;
}

int acdbEntUpd(const ads_name ent) { return ObjOf(ent) ? RTNORM : RTERROR; }

int acdbHandEnt(const char* handle, ads_name result) {
  if (!result) return RTERROR;
  ads_name_clear(result);
  AcDbDatabase* db = dbi::WorkingDb();
  if (!db || !handle) return RTERROR;
  AcDbObjectId id;
  // The false asks for a lookup without creating an id for an unknown handle. Erased objects are
  // treated as not found.
  if (db->getAcDbObjectId(id, false, AcDbHandle(handle)) != Acad::eOk || !id.isValid() || id.isErased()) return RTERROR;
  dbi::SetName(result, id);
  return RTNORM;
}

// ---- Symbol tables ----
namespace {

// Holds, per drawing and table, the index of the record acdbTblNext looks at next. Keys must come
// from TableKey, or a search and a walk of one table would use different cursors.
std::map<std::pair<const AcDbDatabase*, std::string>, size_t>& TblCursor() {
  static std::map<std::pair<const AcDbDatabase*, std::string>, size_t> c;
  return c;
}

resbuf* RecordList(AcDbSymbolTableRecord* rec, const std::string& tableName) {
  std::vector<AcDbDxfItem> out;
  AcDbDxfItem t;
  t.code = 0;
  // Reverses the renaming done by TableKey, so callers see the name BLOCK.
  t.str = tableName == "BLOCK_RECORD" ? "BLOCK" : tableName;
  out.push_back(t);
  AcDbDxfFiler f(rec->database(), AcDbDxfFiler::kEntityList);
  rec->dxfOutFields(&f);
  for (const auto& it : f.items())
    if (it.code != 100) out.push_back(it);
  if (auto* btr = AcDbBlockTableRecord::cast(rec)) {
    AcDbDxfItem fl;
    fl.code = 70;
    // Combines two bits: an anonymous block with attribute definitions gives 1 | 2 = 3.
    fl.integer = (btr->isAnonymous() ? 1 : 0) | (btr->hasAttributeDefinitions() ? 2 : 0);
    out.push_back(fl);
    AcDbDxfItem o;
    o.code = 10;
    o.pt = btr->origin();
    out.push_back(o);
    // Only the first live entity is given, as the -2 group; an empty block has no such group.
    for (AcDbObjectId id : btr->entityIds())
      if (!id.isErased() && id.isValid()) {
        AcDbDxfItem e;
        e.code = -2;
        e.id = id;
        out.push_back(e);
        break;
      }
  }
  return dbi::ItemsToRb(out);
}

// Gives one spelling per table, so "block", "Block" and "BLOCK_RECORD" all lead to the same table
// and cursor. A null name becomes an empty string.
std::string TableKey(const char* tbl) {
  std::string n = dbi::Upper(tbl ? tbl : "");
  if (n == "BLOCK") n = "BLOCK_RECORD";
  return n;
}

}  // namespace

resbuf* acdbTblSearch(const char* tblname, const char* sym, int setnext) {
  AcDbDatabase* db = dbi::WorkingDb();
  if (!db || !sym) return nullptr;
  std::string key = TableKey(tblname);
  auto* t = AcDbSymbolTable::cast(dbi::Peek(db->tableIdByName(key.c_str())));
  if (!t) return nullptr;
  AcDbObjectId id;
  if (t->getAt(sym, id) != Acad::eOk) return nullptr;
  if (setnext) {
    const auto& ids = t->recordIds();
    // The cursor is set behind the record found: a hit at index 2 stores 3, and the next
    // acdbTblNext goes on with the record after it.
    for (size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == id) TblCursor()[{db, key}] = i + 1;
  }
  return RecordList(AcDbSymbolTableRecord::cast(dbi::Peek(id)), key);
}

resbuf* acdbTblNext(const char* tblname, int rewind) {
  AcDbDatabase* db = dbi::WorkingDb();
  if (!db) return nullptr;
  std::string key = TableKey(tblname);
  auto* t = AcDbSymbolTable::cast(dbi::Peek(db->tableIdByName(key.c_str())));
  if (!t) return nullptr;
  // This is a reference into the map, so advancing it is remembered between calls. A table not
  // walked before starts at 0.
  size_t& pos = TblCursor()[{db, key}];
  if (rewind) pos = 0;
  const auto& ids = t->recordIds();
  while (pos < ids.size()) {
    // The position moves on before the record is judged, so skipped records are not looked at
    // again. At the end it stays there, and further calls return nullptr until a rewind or new
    // records.
    AcDbObjectId id = ids[pos++];
    if (id.isErased() || !id.isValid()) continue;
    auto* rec = AcDbSymbolTableRecord::cast(dbi::Peek(id));
    // The layouts' own blocks are not listed.
    if (auto* b = AcDbBlockTableRecord::cast(rec))
      if (b->isLayout()) continue;
    return RecordList(rec, key);
  }
  return nullptr;
}

int acdbTblObjName(const char* tblname, const char* sym, ads_name result) {
  if (!result) return RTERROR;
  ads_name_clear(result);
  AcDbDatabase* db = dbi::WorkingDb();
  if (!db || !sym) return RTERROR;
  AcDbObjectId id = dbi::FindRecord(db->tableIdByName(TableKey(tblname).c_str()), sym);
  if (id.isNull()) return RTERROR;
  dbi::SetName(result, id);
  return RTNORM;
}

int acdbNamedObjDict(ads_name result) {
  if (!result) return RTERROR;
  AcDbDatabase* db = dbi::WorkingDb();
  if (!db || db->namedObjectsDictionaryId().isNull()) return RTERROR;
  dbi::SetName(result, db->namedObjectsDictionaryId());
  return RTNORM;
}

// The same kind of cursor as for tables, but kept per dictionary object: the index of the entry to
// look at next.
static std::map<const AcDbObject*, size_t>& DictCursor() {
  static std::map<const AcDbObject*, size_t> c;
  return c;
}

// Returns the object stored under the key as an entity list without extended data. With setnext,
// acdbDictNext continues after this entry.
resbuf* acdbDictSearch(const ads_name dict, const char* sym, int setnext) {
  auto* d = AcDbDictionary::cast(ObjOf(dict));
  if (!d || !sym) return nullptr;
  AcDbObjectId id;
  if (d->getAt(sym, id) != Acad::eOk) return nullptr;
  if (setnext) {
    const auto& e = d->entries();
    for (size_t i = 0; i < e.size(); ++i)
      if (e[i].id == id) DictCursor()[d] = i + 1;
  }
  return dbi::ItemsToRb(EntityList(dbi::Peek(id), false, nullptr));
}

// Returns the next live entry's object and moves the dictionary's cursor past it; rewind starts
// again at the first entry.
resbuf* acdbDictNext(const ads_name dict, int rewind) {
  auto* d = AcDbDictionary::cast(ObjOf(dict));
  if (!d) return nullptr;
  size_t& pos = DictCursor()[d];
  if (rewind) pos = 0;
  const auto& e = d->entries();
  while (pos < e.size()) {
    AcDbObjectId id = e[pos++].id;
    if (id.isErased() || !id.isValid()) continue;
    return dbi::ItemsToRb(EntityList(dbi::Peek(id), false, nullptr));
  }
  return nullptr;
}

int acdbSNValid(const char* s, int pipetest) {
  if (!s || !*s) return RTERROR;
  std::string n(s);
  // The limit counts bytes, so a name in double-byte characters reaches it with fewer characters.
  if (n.size() > 255) return RTERROR;
  for (size_t i = 0; i < n.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(n[i]);
    // Takes a lead byte and the byte after it as one character. The second byte may equal a
    // forbidden one, as in 0x83 0x5C, whose 0x5C is a backslash on its own, and must not be
    // tested.
    if (c >= 0x81 && c <= 0xFE && i + 1 < n.size()) {
      ++i;
      continue;
    }
    if (std::strchr("<>/\\\":;?*,=`", c) && c != 0) return RTERROR;
    // The vertical bar is refused only on request; acdbRegApp asks for it.
    if (c == '|' && pipetest) return RTERROR;
    if (c < 0x20) return RTERROR;
  }
  return RTNORM;
}

// Registers the application. RTNORM when it was added; RTERROR when the name is
// not valid, there is no working drawing, or it is registered already (the host's
// regapp answers nil then).
int acdbRegApp(const char* appname) {
  AcDbDatabase* db = dbi::WorkingDb();
  if (!db || acdbSNValid(appname, 1) != RTNORM) return RTERROR;
  if (!dbi::FindRecord(db->regAppTableId(), appname).isNull()) return RTERROR;
  return dbi::EnsureRegApp(db, appname).isNull() ? RTERROR : RTNORM;
}

// Intersects two lines in space by finding the nearest point on each and accepting them if they
// coincide. Without teston the lines count as endless. r is written only on RTNORM.
int acdbInters(const ads_point f1, const ads_point t1, const ads_point f2, const ads_point t2, int teston, ads_point r) {
  if (!f1 || !t1 || !f2 || !t2 || !r) return RTERROR;
  AcGePoint3d a(f1[0], f1[1], f1[2]), b(t1[0], t1[1], t1[2]), c(f2[0], f2[1], f2[2]), d(t2[0], t2[1], t2[2]);
  AcGeVector3d u = b - a, v = d - c, w = a - c;
  double uu = u.dotProduct(u), uv = u.dotProduct(v), vv = v.dotProduct(v), uw = u.dotProduct(w), vw = v.dotProduct(w);
  double den = uu * vv - uv * uv;
  // den equals uu * vv times the squared sine of the angle between the lines, so the limit is
  // independent of their lengths. A zero-length segment or nearly parallel lines give RTNONE.
  if (uu == 0 || vv == 0 || std::fabs(den) <= 1e-12 * uu * vv) return RTNONE;
  // s and t are positions along the lines, 0 at the start and 1 at the end. For (0,0,0)-(4,0,0)
  // and (1,-1,0)-(1,1,0), den is 64, s = 16/64 = 0.25 and t = 32/64 = 0.5, which both lead to
  // (1,0,0).
  double s = (uv * vw - vv * uw) / den, t = (uu * vw - uv * uw) / den;
  AcGePoint3d p = a + u * s, q = c + v * t;
  double tol = AcGeContext::gTol.equalPoint() * std::max(1.0, std::sqrt(std::max(uu, vv)));
  // Lines that pass each other at a distance have nearest points but no intersection. The
  // tolerance grows with the longer segment once that exceeds length 1.
  if (p.distanceTo(q) > tol) return RTNONE;
  if (teston) {
    // A little slack keeps an intersection exactly at an endpoint from being lost to rounding.
    double eps = 1e-10;
    if (s < -eps || s > 1 + eps || t < -eps || t > 1 + eps) return RTNONE;
  }
  r[0] = p.x;
  r[1] = p.y;
  r[2] = p.z;
  return RTNORM;
}

int acdbRToS(ads_real val, int unit, int prec, char* str) {
  if (!str) return RTERROR;
  if (unit < 0) unit = 2;
  if (prec < 0) prec = 4;
  if (prec > 16) prec = 16;
  if (unit == 1) {
    std::sprintf(str, "%.*E", prec, val);
    // The host writes two exponent digits: 1.5000E+01.
    return RTNORM;
  }
  std::sprintf(str, "%.*f", prec, val);
  // Removes the sign of a value that rounds to zero: -0.001 with two digits prints as "-0.00" and
  // becomes "0.00". The old length, sign included, equals the remaining characters plus the
  // terminator, so the move takes the terminator along.
  if (std::strcmp(str, "-0") == 0 || (str[0] == '-' && std::strspn(str + 1, "0.") == std::strlen(str + 1)))
    std::memmove(str, str + 1, std::strlen(str));
  return RTNORM;
}

int acdbAngToS(ads_real val, int unit, int prec, char* str) {
  if (!str) return RTERROR;
  // Set to 0 here because acdbRToS would turn a negative precision into 4 digits.
  if (prec < 0) prec = 0;
  // Unit 3 writes the value in radians with an "r" behind it and does not reduce it to one turn.
  if (unit == 3) return acdbRToS(val, 2, prec, str) == RTNORM ? (std::strcat(str, "r"), RTNORM) : RTERROR;
  double deg = val * 180.0 / 3.14159265358979323846;
  deg = std::fmod(deg, 360.0);
  // fmod keeps the sign of its first argument, so negative angles need a full turn added: -90
  // becomes 270, while 450 was already reduced to 90.
  if (deg < 0) deg += 360.0;
  std::sprintf(str, "%.*f", prec, deg);
  return RTNORM;
}
