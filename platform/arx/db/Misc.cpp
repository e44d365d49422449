// Draw order and block definitions from other drawings.
#include <unordered_set>
#include <algorithm>
#include <map>
#include <memory>
#include "DbInternal.h"

// ---- Draw order ----
Acad::ErrorStatus AcDbSortentsTable::getFor(AcDbSortentsTable& table, AcDbObjectId blockId) {
  if (blockId.isNull()) {
    AcDbDatabase* db = dbi::WorkingDb();
    if (!db) return Acad::eNoDatabase;
    blockId = db->modelSpaceId();
  }
  if (!AcDbBlockTableRecord::cast(dbi::Peek(blockId))) return Acad::eInvalidInput;
  table = AcDbSortentsTable(blockId);
  return Acad::eOk;
}

namespace {

AcDbBlockTableRecord* Block(AcDbObjectId id) {
  if (id.isNull()) {
    AcDbDatabase* db = dbi::WorkingDb();
    if (db) id = db->modelSpaceId();
  }
  return AcDbBlockTableRecord::cast(dbi::Peek(id));
}

// Moves the ids (in their present relative order) to before position of target
// (or to the end when target is null and atEnd, the start when not).
Acad::ErrorStatus Move(AcDbObjectId blockId, const AcDbObjectIdArray& ids, AcDbObjectId target, bool after, bool atEnd) {
  AcDbBlockTableRecord* b = Block(blockId);
  if (!b) return Acad::eInvalidInput;
  std::vector<AcDbObjectId>& list = b->entityIdsForUpdate();
  std::vector<AcDbObjectId> moving, rest;
  std::unordered_set<Adesk::IntDbId> toMove, inBlock;
  for (int i = 0; i < ids.length(); ++i) toMove.insert(ids[i].asOldId());
  for (AcDbObjectId id : list) {
    inBlock.insert(id.asOldId());
    (toMove.count(id.asOldId()) ? moving : rest).push_back(id);
  }
  for (int i = 0; i < ids.length(); ++i)
    if (!inBlock.count(ids[i].asOldId())) return Acad::eInvalidInput;
  size_t pos;
  if (!target.isNull()) {
    auto it = std::find(rest.begin(), rest.end(), target);
    if (it == rest.end()) return Acad::eInvalidInput;
    pos = size_t(it - rest.begin()) + (after ? 1 : 0);
  } else {
    pos = atEnd ? rest.size() : 0;
  }
  rest.insert(rest.begin() + long(pos), moving.begin(), moving.end());
  dbi::NotifyModify(b);
  list.swap(rest);
  dbi::NotifyModified(b);
  return Acad::eOk;
}

}  // namespace

// Later entities draw on top.
Acad::ErrorStatus AcDbSortentsTable::moveToBottom(const AcDbObjectIdArray& ids) {
  return Move(m_block, ids, AcDbObjectId::kNull, false, false);
}
Acad::ErrorStatus AcDbSortentsTable::moveToTop(const AcDbObjectIdArray& ids) {
  return Move(m_block, ids, AcDbObjectId::kNull, false, true);
}
Acad::ErrorStatus AcDbSortentsTable::moveBelow(const AcDbObjectIdArray& ids, AcDbObjectId target) {
  return Move(m_block, ids, target, false, false);
}
Acad::ErrorStatus AcDbSortentsTable::moveAbove(const AcDbObjectIdArray& ids, AcDbObjectId target) {
  return Move(m_block, ids, target, true, false);
}
Acad::ErrorStatus AcDbSortentsTable::getFullDrawOrder(AcDbObjectIdArray& ids, Adesk::UInt8) const {
  ids.setLogicalLength(0);
  AcDbBlockTableRecord* b = Block(m_block);
  if (!b) return Acad::eInvalidInput;
  for (AcDbObjectId id : b->entityIds())
    if (!id.isErased() && id.isValid()) ids.append(id);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSortentsTable::setRelativeDrawOrder(const AcDbObjectIdArray& ids) {
  AcDbBlockTableRecord* b = Block(m_block);
  if (!b) return Acad::eInvalidInput;
  // The listed entities take, in the given order, the positions they hold now.
  std::vector<AcDbObjectId>& list = b->entityIdsForUpdate();
  std::vector<size_t> slots;
  for (size_t i = 0; i < list.size(); ++i)
    for (int k = 0; k < ids.length(); ++k)
      if (list[i] == ids[k]) slots.push_back(i);
  if (int(slots.size()) != ids.length()) return Acad::eInvalidInput;
  dbi::NotifyModify(b);
  for (size_t k = 0; k < slots.size(); ++k) list[slots[k]] = ids[int(k)];
  dbi::NotifyModified(b);
  return Acad::eOk;
}

// ---- Block from another drawing ----
namespace {

// Brings entities of another drawing into dst: same-named records of dst
// stand for the source's (layers, linetypes, text styles, blocks, registered
// applications). With make, a record dst lacks is made (a copy of the
// source's; a block empty, filled later); without, it is noted as missing.
struct Bringing {
  Bringing(AcDbDatabase* into, bool makeMissing) : dst(into), make(makeMissing) {}
  AcDbDatabase* dst;
  bool make;
  bool missing = false;
  std::map<AcDbStub*, AcDbObjectId> map;

  AcDbObjectId Record(AcDbObjectId srcRec) {
    if (srcRec.isNull()) return srcRec;
    auto it = map.find(srcRec);
    if (it != map.end()) return it->second;
    auto* rec = AcDbSymbolTableRecord::cast(dbi::Peek(srcRec));
    if (!rec) return AcDbObjectId::kNull;
    auto* srcTable = AcDbSymbolTable::cast(dbi::Peek(rec->ownerId()));
    if (!srcTable) return AcDbObjectId::kNull;
    AcDbObjectId tid = dst->tableIdByName(srcTable->tableName());
    AcDbObjectId id = dbi::FindRecord(tid, rec->getNameConst());
    if (id.isNull() && !make) {
      missing = true;
      return id;
    }
    if (id.isNull()) {
      auto* t = AcDbSymbolTable::cast(dbi::Peek(tid));
      auto* copy = AcDbSymbolTableRecord::cast(rec->clone());
      if (t && copy) {
        bool open = t->isWriteEnabled();
        if (!open) t->openAs(AcDb::kForWrite);
        if (t->add(id, copy) == Acad::eOk) copy->close();
        else delete copy;
        if (!open) t->close();
        if (auto* layer = AcDbLayerTableRecord::cast(dbi::Peek(id)))
          layer->setLinetypeObjectId(Record(AcDbLayerTableRecord::cast(rec)->linetypeObjectId()));
      }
    }
    map[srcRec] = id;
    return id;
  }

  AcDbObjectId Block(AcDbObjectId sb) {
    auto it = map.find(sb);
    if (it != map.end()) return it->second;
    auto* s = AcDbBlockTableRecord::cast(dbi::Peek(sb));
    if (!s) return AcDbObjectId::kNull;
    AcDbObjectId existing = dbi::FindRecord(dst->blockTableId(), s->getNameConst());
    if (!existing.isNull()) return map[sb] = existing;
    if (!make) {
      missing = true;
      return existing;
    }
    AcDbBlockTable* t = nullptr;
    if (dst->getBlockTable(t, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId::kNull;
    auto* r = new AcDbBlockTableRecord;
    r->setName(s->getNameConst());
    r->setOrigin(s->origin());
    AcDbObjectId nid;
    if (t->add(nid, r) != Acad::eOk) {
      delete r;
      t->close();
      return AcDbObjectId::kNull;
    }
    t->close();
    map[sb] = nid;
    return nid;
  }

  // A copy of e as dst would hold it, not yet in dst; null when e has none.
  AcDbEntity* Copy(const AcDbEntity* e) {
    auto* c = e ? AcDbEntity::cast(e->clone()) : nullptr;
    if (!c) return nullptr;
    c->setLayer(Record(e->layerId()));
    if (!e->linetypeId().isNull()) c->setLinetype(Record(e->linetypeId()));
    if (auto* t = AcDbText::cast(c)) t->setTextStyle(Record(t->textStyle()));
    if (auto* br = AcDbBlockReference::cast(c)) br->setBlockTableRecord(Block(br->blockTableRecord()));
    for (const auto& x : c->xDataItems()) {
      if (x.code != 1001) continue;
      if (make) dbi::EnsureRegApp(dst, x.str);
      else if (dbi::FindRecord(dst->regAppTableId(), x.str).isNull()) missing = true;
    }
    return c;
  }
};

// Whether two groups hold one value (a reference by the handle it names).
bool SameItem(const AcDbDxfItem& a, const AcDbDxfItem& b) {
  if (a.code != b.code) return false;
  switch (acdbDxfKind(a.code)) {
    case AcDbDxfKind::kPoint: return a.pt.x == b.pt.x && a.pt.y == b.pt.y && a.pt.z == b.pt.z && a.integer == b.integer;
    case AcDbDxfKind::kReal: return a.real == b.real;
    case AcDbDxfKind::kInt16: case AcDbDxfKind::kInt32: case AcDbDxfKind::kInt64: case AcDbDxfKind::kBool:
      return a.integer == b.integer;
    case AcDbDxfKind::kHandle: case AcDbDxfKind::kObjectId: {
      auto named = [](const AcDbDxfItem& i) {
        if (i.id.isNull()) return i.str;
        char h[24];
        i.id.handle().getIntoAsciiBuffer(h, sizeof h);
        return std::string(h);
      };
      return named(a) == named(b);
    }
    default: return a.str == b.str;
  }
}

// An object's groups as a save writes them, handle and owner aside, its
// extended data after them.
std::vector<AcDbDxfItem> Groups(AcDbDatabase* db, const AcDbObject* o) {
  AcDbDxfFiler f(db, AcDbDxfFiler::kFileFiler);
  o->dxfOutFields(&f);
  std::vector<AcDbDxfItem> items = f.items();
  items.insert(items.end(), o->xDataItems().begin(), o->xDataItems().end());
  return items;
}

bool SameObject(AcDbDatabase* db, const AcDbObject* a, const AcDbObject* b) {
  if (!a || !b || a->isA() != b->isA()) return a == b;
  if (!a->extensionDictionary().isNull() && a->extensionDictionary().isValid() && !a->extensionDictionary().isErased())
    return false;
  const std::vector<AcDbDxfItem> x = Groups(db, a), y = Groups(db, b);
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), SameItem);
}

// Whether the entity of the drawing `kept` is what a copy `made` becomes
// once added: the same groups, and its vertices or attributes with their
// end of sequence the same.
bool SameEntity(AcDbDatabase* db, const AcDbEntity* kept, AcDbEntity* made) {
  if (!SameObject(db, kept, made)) return false;
  std::vector<AcDbObjectId> subs;
  std::vector<AcDbEntity*> pending;
  AcDbObjectId seqend;
  if (auto* pl = AcDbVertexOwnerPolyline::cast(made)) {
    const auto* k = AcDbVertexOwnerPolyline::cast(kept);
    subs = k->liveVertices(), seqend = k->seqendId();
    for (AcDbEntity* v : pl->pendingVertices()) {
      v->setPropertiesFrom(pl);
      pending.push_back(v);
    }
  } else if (auto* br = AcDbBlockReference::cast(made)) {
    const auto* k = AcDbBlockReference::cast(kept);
    subs = k->liveAttributes(), seqend = k->seqendId();
    for (AcDbAttribute* a : br->pendingAttributes()) {
      if (a->layerId().isNull()) a->setPropertiesFrom(br);
      pending.push_back(a);
    }
  } else {
    return true;
  }
  if (subs.size() != pending.size()) return false;
  for (size_t k = 0; k < subs.size(); ++k)
    if (!SameObject(db, dbi::Peek(subs[k]), pending[k])) return false;
  if (AcDbVertexOwnerPolyline::cast(made) || !pending.empty()) {
    AcDbSequenceEnd end;
    end.setPropertiesFrom(made);
    if (!SameObject(db, dbi::Peek(seqend), &end)) return false;
  }
  return true;
}

// Whether the block's entities are those the source's model space would
// give it, in order: a redefinition from it would change nothing.
bool SameDefinition(AcDbDatabase* db, const AcDbBlockTableRecord* rec, const AcDbBlockTableRecord* srcMs) {
  std::vector<AcDbObjectId> kept = dbi::LiveIds(rec->entityIds()), from = dbi::LiveIds(srcMs->entityIds());
  if (kept.size() != from.size()) return false;
  Bringing look(db, false);
  for (size_t k = 0; k < kept.size(); ++k) {
    std::unique_ptr<AcDbEntity> made(look.Copy(AcDbEntity::cast(dbi::Peek(from[k]))));
    if (!made || look.missing || !SameEntity(db, AcDbEntity::cast(dbi::Peek(kept[k])), made.get())) return false;
  }
  return true;
}

}  // namespace

Acad::ErrorStatus AcDbDatabase::insert(AcDbObjectId& blockId, const char* blockName, AcDbDatabase* src, bool) {
  blockId.setNull();
  if (!src || src == this || !blockName || !*blockName) return Acad::eInvalidInput;
  if (!AcDbBlockTableRecord::cast(dbi::Peek(src->modelSpaceId()))) return Acad::eInvalidInput;
  AcDbBlockTable* bt = nullptr;
  if (getBlockTable(bt, AcDb::kForWrite) != Acad::eOk) return Acad::eWasOpenForWrite;
  if (bt->has(blockName)) {
    bt->close();
    return Acad::eDuplicateRecordName;
  }
  auto* rec = new AcDbBlockTableRecord;
  rec->setName(blockName);
  Acad::ErrorStatus es = bt->add(blockId, rec);
  bt->close();
  if (es != Acad::eOk) {
    delete rec;
    return es;
  }
  return fillBlock(blockId, src);
}

Acad::ErrorStatus AcDbDatabase::redefineBlock(AcDbObjectId blockId, AcDbDatabase* src) {
  if (!src || src == this || !AcDbBlockTableRecord::cast(dbi::Peek(src->modelSpaceId())))
    return Acad::eInvalidInput;
  auto* rec = AcDbBlockTableRecord::cast(dbi::Peek(blockId));
  if (!rec || blockId.database() != this || blockId == modelSpaceId() || blockId == paperSpaceId())
    return Acad::eInvalidInput;
  if (rec->isLayout()) return Acad::eInvalidInput;
  // A redefinition that would change nothing writes nothing (a block of a
  // locked layer inserted again from its unchanged file).
  if (SameDefinition(this, rec, AcDbBlockTableRecord::cast(dbi::Peek(src->modelSpaceId())))) return Acad::eOk;
  // The old entities are erased (undo brings them back); references keep the
  // record. Every one is opened first: one that cannot be (on a locked layer)
  // leaves the block as it was.
  std::vector<AcDbEntity*> old;
  old.reserve(rec->entityIds().size());
  Acad::ErrorStatus es = Acad::eOk;
  for (AcDbObjectId id : rec->entityIds()) {
    if (id.isErased() || !id.isValid()) continue;
    AcDbEntity* e = nullptr;
    es = acdbOpenObject(e, id, AcDb::kForWrite);
    if (es != Acad::eOk) break;
    old.push_back(e);
  }
  for (AcDbEntity* e : old) {
    if (es == Acad::eOk) e->erase();
    e->close();
  }
  return es == Acad::eOk ? fillBlock(blockId, src) : es;
}

Acad::ErrorStatus AcDbDatabase::fillBlock(AcDbObjectId blockId, AcDbDatabase* src) {
  auto* srcMs = AcDbBlockTableRecord::cast(dbi::Peek(src->modelSpaceId()));
  // Nested blocks first: every block of the source is brought along under its name.
  Bringing bring(this, true);
  auto copyInto = [&](AcDbBlockTableRecord* from, AcDbBlockTableRecord* to) {
    for (AcDbObjectId eid : from->entityIds()) {
      if (eid.isErased() || !eid.isValid()) continue;
      AcDbEntity* c = bring.Copy(AcDbEntity::cast(dbi::Peek(eid)));
      if (!c) continue;
      AcDbObjectId nid;
      if (to->appendAcDbEntity(nid, c) == Acad::eOk) c->close();
      else delete c;
    }
  };
  // Blocks referenced by the source drawing are filled after they are made.
  auto* dstRec = AcDbBlockTableRecord::cast(dbi::Peek(blockId));
  dstRec->openAs(AcDb::kForWrite);
  copyInto(srcMs, dstRec);
  dstRec->close();
  for (bool more = true; more;) {
    more = false;
    for (auto& kv : std::map<AcDbStub*, AcDbObjectId>(bring.map)) {
      auto* s = AcDbBlockTableRecord::cast(dbi::Peek(AcDbObjectId(kv.first)));
      auto* d = AcDbBlockTableRecord::cast(dbi::Peek(kv.second));
      if (!s || !d || !d->entityIds().empty() || s->entityIds().empty()) continue;
      d->openAs(AcDb::kForWrite);
      copyInto(s, d);
      d->close();
      more = true;
    }
  }
  return Acad::eOk;
}
