// Groups of entities.
#include <algorithm>
#include "DbInternal.h"

// m_ids holds the members in group order and may still contain erased entities, which is why
// readers go through liveIds. m_index is a lookup set over m_ids that counts only while m_indexed
// is true: append keeps the two in step, and any other edit of m_ids must clear the flag. The
// write check in the editing methods applies once the group is in a database; before that it can
// be filled freely.
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbGroup, AcDbObject)

Acad::ErrorStatus AcDbGroupIterator::getObject(AcDbObject*& obj, AcDb::OpenMode mode) const {
  // Cleared first, so a finished iterator hands back null. The call does not move the position.
  obj = nullptr;
  if (done()) return Acad::eIteratorDone;
  return acdbOpenObject(obj, m_ids[m_pos], mode);
}

std::vector<AcDbObjectId> AcDbGroup::liveIds() const { return dbi::LiveIds(m_ids); }

// The group does not store its own name: it is the key under which the owning dictionary lists it.
// Without such an owner, name is left empty.
Acad::ErrorStatus AcDbGroup::getName(std::string& name) const {
  name.clear();
  auto* d = AcDbDictionary::cast(dbi::Peek(ownerId()));
  if (!d) return Acad::eNotInDatabase;
  return d->nameAt(objectId(), name);
}

// name receives a new string even on failure; a group without an owning dictionary yields a copy
// of the empty string along with the error.
Acad::ErrorStatus AcDbGroup::getName(char*& name) const {
  std::string n;
  Acad::ErrorStatus es = getName(n);
  name = dbi::NewCopy(n);
  return es;
}

Acad::ErrorStatus AcDbGroup::setName(const char* name) {
  auto* d = AcDbDictionary::cast(dbi::Peek(ownerId()));
  if (!d) return Acad::eNotInDatabase;
  std::string old;
  if (d->nameAt(objectId(), old) != Acad::eOk) return Acad::eKeyNotFound;
  // The present name counts as taken too, so renaming a group to what it is already called gives
  // eDuplicateKey.
  if (d->has(name)) return Acad::eDuplicateKey;
  // The dictionary is opened for write only if it is not already, and closed only if it was opened
  // here, so a caller's own open state survives.
  bool open = d->isWriteEnabled();
  if (!open) d->openAs(AcDb::kForWrite);
  bool ok = d->setName(old.c_str(), name);
  if (!open) d->close();
  // A plain name such as "WALLS" ends the anonymous state; a name starting with '*' leaves the
  // flag as it was.
  if (ok && name && name[0] != '*') m_anonymous = false;
  return ok ? Acad::eOk : Acad::eInvalidInput;
}

Acad::ErrorStatus AcDbGroup::append(AcDbObjectId id) {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (id.isNull()) return Acad::eNullObjectId;
  if (!AcDbEntity::cast(dbi::Peek(id))) return Acad::eNotAnEntity;
  if (database() && id.database() != database()) return Acad::eWrongDatabase;
  // Rebuilt on the first append after another kind of edit. A run of appends then pays for one
  // rebuild and does not scan m_ids for each id.
  if (!m_indexed) {
    m_index.clear();
    for (const AcDbObjectId& x : m_ids) m_index.insert(x.asOldId());
    m_indexed = true;
  }
  // The insert doubles as the duplicate test: second is false when the id is already there.
  if (!m_index.insert(id.asOldId()).second) return Acad::eAlreadyInGroup;
  m_ids.push_back(id);
  return Acad::eOk;
}

// Stops at the first failure and keeps what was added before it: a, b, a leaves a and b in the
// group and returns eAlreadyInGroup.
Acad::ErrorStatus AcDbGroup::append(const AcDbObjectIdArray& ids) {
  for (int i = 0; i < ids.length(); ++i) {
    Acad::ErrorStatus es = append(ids[i]);
    if (es != Acad::eOk) return es;
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::prepend(AcDbObjectId id) { return insertAt(0, id); }

Acad::ErrorStatus AcDbGroup::insertAt(Adesk::UInt32 index, AcDbObjectId id) {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (id.isNull()) return Acad::eNullObjectId;
  if (!AcDbEntity::cast(dbi::Peek(id))) return Acad::eNotAnEntity;
  if (std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end()) return Acad::eAlreadyInGroup;
  // An index equal to the size is valid and puts the id at the end.
  if (index > m_ids.size()) return Acad::eInvalidIndex;
  m_ids.insert(m_ids.begin() + long(index), id);
  m_indexed = false;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::remove(AcDbObjectId id) {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  auto it = std::find(m_ids.begin(), m_ids.end(), id);
  if (it == m_ids.end()) return Acad::eNotInGroup;
  m_ids.erase(it);
  m_indexed = false;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::removeAt(Adesk::UInt32 index) {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  // The index counts live members. With a, an erased b, and c, index 1 means c, so the position is
  // turned into an id before removal.
  std::vector<AcDbObjectId> live = liveIds();
  if (index >= live.size()) return Acad::eInvalidIndex;
  return remove(live[index]);
}

Acad::ErrorStatus AcDbGroup::replace(AcDbObjectId oldId, AcDbObjectId newId) {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  auto it = std::find(m_ids.begin(), m_ids.end(), oldId);
  if (it == m_ids.end()) return Acad::eNotInGroup;
  // The new id takes over the old one's position. Replacing an id with itself also ends here,
  // because the search finds the old entry.
  if (std::find(m_ids.begin(), m_ids.end(), newId) != m_ids.end()) return Acad::eAlreadyInGroup;
  *it = newId;
  m_indexed = false;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::clear() {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  m_ids.clear();
  m_indexed = false;
  return Acad::eOk;
}

Adesk::UInt32 AcDbGroup::numEntities() const { return Adesk::UInt32(liveIds().size()); }

bool AcDbGroup::has(AcDbObjectId id) const {
  // An erased entity does not count as a member, even while its id is still in m_ids.
  return !id.isErased() && std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
}

bool AcDbGroup::has(const AcDbEntity* ent) const { return ent && has(ent->objectId()); }

Adesk::UInt32 AcDbGroup::allEntityIds(AcDbObjectIdArray& ids) const {
  ids.setLogicalLength(0);
  for (AcDbObjectId id : liveIds()) ids.append(id);
  return Adesk::UInt32(ids.length());
}

// Gives the position among live members, the same numbering that removeAt takes. When the id is
// not found, index is left untouched.
Acad::ErrorStatus AcDbGroup::getIndex(AcDbObjectId id, Adesk::UInt32& index) const {
  std::vector<AcDbObjectId> live = liveIds();
  for (size_t i = 0; i < live.size(); ++i)
    if (live[i] == id) {
      index = Adesk::UInt32(i);
      return Acad::eOk;
    }
  return Acad::eNotInGroup;
}

AcDbGroupIterator* AcDbGroup::newIterator() const { return new AcDbGroupIterator(liveIds()); }

// Opens each entity for write, applies fn and closes it before the next. Entities that cannot be
// opened are skipped, and the result is eOk all the same.
template <class F>
static Acad::ErrorStatus ForEachEntity(const std::vector<AcDbObjectId>& ids, F fn) {
  for (AcDbObjectId id : ids) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForWrite) != Acad::eOk) continue;
    fn(e);
    e->close();
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::setColorIndex(Adesk::UInt16 c) {
  return ForEachEntity(liveIds(), [c](AcDbEntity* e) { e->setColorIndex(c); });
}
Acad::ErrorStatus AcDbGroup::setLayer(const char* name) {
  return ForEachEntity(liveIds(), [name](AcDbEntity* e) { e->setLayer(name); });
}
Acad::ErrorStatus AcDbGroup::setVisibility(AcDb::Visibility v) {
  return ForEachEntity(liveIds(), [v](AcDbEntity* e) { e->setVisibility(v); });
}
// Unlike the setters above, this works on the peeked object without opening it; ids that yield no
// entity are passed over.
Acad::ErrorStatus AcDbGroup::setHighlight(bool h) {
  for (AcDbObjectId id : liveIds())
    if (auto* e = AcDbEntity::cast(dbi::Peek(id))) h ? e->highlight() : e->unhighlight();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::dxfOutFields(AcDbDxfFiler* f) const {
  f->writeSubclass("AcDbGroup");
  f->writeItem(300, m_description.c_str());
  f->writeInt16(70, m_anonymous ? 1 : 0);
  f->writeInt16(71, m_selectable ? 1 : 0);
  // The order of the 340 entries is the group order, which dxfInFields restores by appending them
  // as they come.
  for (AcDbObjectId id : liveIds()) f->writeObjectId(340, id);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::dxfInFields(AcDbDxfFiler* f) {
  m_ids.clear();
  // The members are about to be replaced, so the lookup set no longer matches and the next append
  // must rebuild it.
  m_indexed = false;
  for (const AcDbDxfItem* it : f->section("AcDbGroup")) {
    switch (it->code) {
      case 300: m_description = it->str; break;
      case 70: m_anonymous = it->integer != 0; break;
      case 71: m_selectable = it->integer != 0; break;
      case 340: if (!it->id.isNull()) m_ids.push_back(it->id); break;
      default: break;
    }
  }
  return Acad::eOk;
}
