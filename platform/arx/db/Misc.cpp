// Draw order and block definitions from other drawings.
#include <unordered_set>
#include <algorithm>
#include <map>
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

// Same-named record in the target table, made when missing (a copy of the source record).
AcDbObjectId MapRecord(AcDbDatabase* dst, AcDbObjectId srcRec, std::map<AcDbStub*, AcDbObjectId>& map) {
  if (srcRec.isNull()) return srcRec;
  auto it = map.find(srcRec);
  if (it != map.end()) return it->second;
  auto* rec = AcDbSymbolTableRecord::cast(dbi::Peek(srcRec));
  if (!rec) return AcDbObjectId::kNull;
  auto* srcTable = AcDbSymbolTable::cast(dbi::Peek(rec->ownerId()));
  if (!srcTable) return AcDbObjectId::kNull;
  AcDbObjectId tid = dst->tableIdByName(srcTable->tableName());
  AcDbObjectId id = dbi::FindRecord(tid, rec->getNameConst());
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
        layer->setLinetypeObjectId(MapRecord(dst, AcDbLayerTableRecord::cast(rec)->linetypeObjectId(), map));
    }
  }
  map[srcRec] = id;
  return id;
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
  std::map<AcDbStub*, AcDbObjectId> map;
  // Nested blocks first: every block of the source is brought along under its name.
  auto* srcBt = AcDbBlockTable::cast(dbi::Peek(src->blockTableId()));
  std::function<AcDbObjectId(AcDbObjectId)> mapBlock = [&](AcDbObjectId sb) -> AcDbObjectId {
    auto it = map.find(sb);
    if (it != map.end()) return it->second;
    auto* s = AcDbBlockTableRecord::cast(dbi::Peek(sb));
    if (!s) return AcDbObjectId::kNull;
    AcDbObjectId existing = dbi::FindRecord(blockTableId(), s->getNameConst());
    if (!existing.isNull()) return map[sb] = existing;
    AcDbBlockTable* t = nullptr;
    if (getBlockTable(t, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId::kNull;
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
  };
  (void)srcBt;
  auto copyInto = [&](AcDbBlockTableRecord* from, AcDbBlockTableRecord* to) {
    for (AcDbObjectId eid : from->entityIds()) {
      if (eid.isErased() || !eid.isValid()) continue;
      auto* e = AcDbEntity::cast(dbi::Peek(eid));
      auto* c = e ? AcDbEntity::cast(e->clone()) : nullptr;
      if (!c) continue;
      c->setLayer(MapRecord(this, e->layerId(), map));
      if (!e->linetypeId().isNull()) c->setLinetype(MapRecord(this, e->linetypeId(), map));
      if (auto* t = AcDbText::cast(c)) t->setTextStyle(MapRecord(this, t->textStyle(), map));
      if (auto* br = AcDbBlockReference::cast(c)) br->setBlockTableRecord(mapBlock(br->blockTableRecord()));
      for (const auto& x : c->xDataItems())
        if (x.code == 1001) dbi::EnsureRegApp(this, x.str);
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
    for (auto& kv : std::map<AcDbStub*, AcDbObjectId>(map)) {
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
