// Dictionaries and their iterators.
#include <algorithm>
#include <cstdio>
#include "DbInternal.h"

// Keeps a dictionary as a list of key and id entries, sorted by upper-cased key, and walks it
// through iterators. Keys match without regard to case, and find() is the lookup that the
// key-based calls share. An entry stays in the list when its object is erased, so lookups by key,
// counts, iterators and DXF output each filter such entries out. Changes need the dictionary open
// for write, and whatever inserts or renames an entry must keep the sort order.
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbDictionary, AcDbObject)

long AcDbDictionary::find(const char* key) const {
  // Gives the index of the first match, or -1 for no match or a null key. Erased entries match
  // too: setAt relies on that to reuse their slot, so callers that want live objects must check
  // the id themselves.
  if (!key) return -1;
  std::string k = dbi::Upper(key);
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (dbi::Upper(m_entries[i].key) == k) return long(i);
  return -1;
}

Acad::ErrorStatus AcDbDictionary::getAt(const char* key, AcDbObjectId& id) const {
  id.setNull();
  long i = find(key);
  if (i < 0 || m_entries[size_t(i)].id.isErased() || !m_entries[size_t(i)].id.isValid()) return Acad::eKeyNotFound;
  id = m_entries[size_t(i)].id;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::getAt(const char* key, AcDbObject*& obj, AcDb::OpenMode mode) const {
  obj = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getAt(key, id);
  if (es != Acad::eOk) return es;
  return acdbOpenObject(obj, id, mode);
}

// Compares ids only, so an erased object that is still listed gives its key as well.
Acad::ErrorStatus AcDbDictionary::nameAt(AcDbObjectId id, std::string& name) const {
  for (const Entry& e : m_entries)
    if (e.id == id) {
      name = e.key;
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbDictionary::nameAt(AcDbObjectId id, char*& name) const {
  name = nullptr;
  std::string n;
  Acad::ErrorStatus es = nameAt(id, n);
  if (es == Acad::eOk) name = dbi::NewCopy(n);
  return es;
}

bool AcDbDictionary::has(const char* key) const {
  AcDbObjectId id;
  return getAt(key, id) == Acad::eOk;
}

bool AcDbDictionary::has(AcDbObjectId id) const {
  if (id.isNull() || id.isErased()) return false;
  for (const Entry& e : m_entries)
    if (e.id == id) return true;
  return false;
}

Adesk::UInt32 AcDbDictionary::numEntries() const {
  Adesk::UInt32 n = 0;
  for (const Entry& e : m_entries)
    if (!e.id.isErased() && e.id.isValid()) ++n;
  return n;
}

// Files obj under key, first adding it to this dictionary's database if it has none. An object of
// another database is refused. The checks run before anything changes, and id stays null when one
// of them fails.
Acad::ErrorStatus AcDbDictionary::setAt(const char* key, AcDbObject* obj, AcDbObjectId& id) {
  id.setNull();
  if (!obj) return Acad::eNullObjectPointer;
  if (!key || !*key) return Acad::eInvalidKey;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  AcDbDatabase* db = database();
  if (!db) return Acad::eNoDatabase;
  if (obj->database() && obj->database() != db) return Acad::eWrongDatabase;
  std::string k(key);
  if (k == "*") {
    // Anonymous key: "*A" and the next free number.
    for (;;) {
      // find() also sees erased entries, so their numbers are not reused. With the counter at 4
      // and "*A5" listed, the loop tries "*A5", then settles on "*A6" and leaves the counter at 6.
      std::string cand = "*A" + std::to_string(++m_anonCounter);
      if (find(cand.c_str()) < 0) {
        k = cand;
        break;
      }
    }
  }
  if (!obj->database()) {
    // A failed add returns before the owner or the entries are touched.
    Acad::ErrorStatus es = db->addAcDbObject(id, obj);
    if (es != Acad::eOk) return es;
  } else {
    id = obj->objectId();
  }
  obj->setOwnerId(objectId());
  if (auto* g = AcDbGroup::cast(obj))
    if (k.size() > 1 && k[0] == '*') g->setAnonymous();
  long i = find(k.c_str());
  if (i >= 0) {
    Entry& e = m_entries[size_t(i)];
    // A different live object under this key loses its place and is erased, with notices before
    // and after the flag changes. Setting the same object again, or reusing an erased entry, only
    // overwrites the slot.
    if (e.id != id && e.id.isValid() && !e.id.isErased()) {
      AcDbStub* s = e.id;
      dbi::NotifyToChange(database(), s->obj ? 1 : 0);
      s->erased = true;
      dbi::NotifyErased(s->obj, true);
    }
    // The key takes the new spelling. Its upper-case form is the same, so the entry can stay where
    // it is without breaking the order.
    e.key = k;
    e.id = id;
    return Acad::eOk;
  }
  Entry e{k, id};
  std::string uk = dbi::Upper(k);
  auto pos = std::lower_bound(m_entries.begin(), m_entries.end(), uk,
                              [](const Entry& a, const std::string& b) { return dbi::Upper(a.key) < b; });
  m_entries.insert(pos, e);
  return Acad::eOk;
}

// Takes the entry out and clears the object's owner; the object itself is not erased, and its id
// goes back to the caller.
Acad::ErrorStatus AcDbDictionary::remove(const char* key, AcDbObjectId& id) {
  id.setNull();
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  long i = find(key);
  if (i < 0) return Acad::eKeyNotFound;
  id = m_entries[size_t(i)].id;
  // The entry's owner changes too: heard (for undo) before anything changes.
  AcDbObject* o = dbi::Peek(id);
  // Peek can give null; the entry is then still removed, but there is no owner to clear and nobody
  // to notify.
  if (o) dbi::NotifyModify(o);
  m_entries.erase(m_entries.begin() + i);
  if (o) {
    o->setOwnerId(AcDbObjectId::kNull);
    dbi::NotifyModified(o);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::remove(const char* key) {
  AcDbObjectId id;
  return remove(key, id);
}

// Turns the id into its key and goes through the overload above, so the write check, notices and
// owner change are the same.
Acad::ErrorStatus AcDbDictionary::remove(AcDbObjectId id) {
  std::string name;
  if (nameAt(id, name) != Acad::eOk) return Acad::eKeyNotFound;
  AcDbObjectId out;
  return remove(name.c_str(), out);
}

bool AcDbDictionary::setName(const char* oldKey, const char* newKey) {
  if (!isWriteEnabled() || !newKey || !*newKey) return false;
  long i = find(oldKey);
  // The new key must match no entry, not even an erased one or the entry itself, so "Walls" to
  // "WALLS" gives false.
  if (i < 0 || find(newKey) >= 0) return false;
  Entry e = m_entries[size_t(i)];
  // Removed and inserted again rather than edited in place, since the new key may sort elsewhere.
  m_entries.erase(m_entries.begin() + i);
  e.key = newKey;
  std::string uk = dbi::Upper(e.key);
  auto pos = std::lower_bound(m_entries.begin(), m_entries.end(), uk,
                              [](const Entry& a, const std::string& b) { return dbi::Upper(a.key) < b; });
  m_entries.insert(pos, e);
  return true;
}

// Copies the live entries, so later additions to the dictionary do not show up in the walk. The
// caller receives a new iterator to delete.
AcDbDictionaryIterator* AcDbDictionary::newIterator() const {
  std::vector<Entry> live;
  for (const Entry& e : m_entries)
    if (!e.id.isErased() && e.id.isValid()) live.push_back(e);
  return new AcDbDictionaryIterator(live);
}

Acad::ErrorStatus AcDbDictionary::dxfOutFields(AcDbDxfFiler* f) const {
  f->writeSubclass("AcDbDictionary");
  if (m_hard) f->writeInt16(280, 1);
  f->writeInt16(281, m_merge);
  for (const Entry& e : m_entries) {
    if (e.id.isErased() || !e.id.isValid()) continue;
    // The name goes out before its id, because the reader pairs each id with the last group 3 it
    // met.
    f->writeItem(3, e.key.c_str());
    f->writeObjectId(m_hard ? 360 : 350, e.id);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::dxfInFields(AcDbDxfFiler* f) {
  m_entries.clear();
  std::string key;
  for (const AcDbDxfItem* it : f->section("AcDbDictionary")) {
    switch (it->code) {
      case 280: m_hard = it->integer != 0; break;
      case 281: m_merge = int(it->integer); break;
      case 3: key = it->str; break;
      case 350:
      case 360:
        // The id may name an object that is read later, so only null is skipped here; dxfIn drops
        // entries that still point to nothing at the end.
        if (!it->id.isNull()) {
          Entry e{key, it->id};
          std::string uk = dbi::Upper(key);
          // After entries of the same name, so they keep the order they were read in.
          auto pos = std::upper_bound(m_entries.begin(), m_entries.end(), uk,
                                      [](const std::string& b, const Entry& a) { return b < dbi::Upper(a.key); });
          m_entries.insert(pos, e);
          // "*A<n>": new anonymous names go on after n (numbers of up to nine
          // digits; a longer one is left to the search for a free name).
          if (key.size() > 2 && key.size() <= 11 && key[0] == '*' && (key[1] == 'A' || key[1] == 'a') &&
              key.find_first_not_of("0123456789", 2) == std::string::npos) {
            int n = std::atoi(key.c_str() + 2);
            // Entries come in any order, so the highest number wins: after "*A12" and "*A3" the
            // counter is 12 and the next try is "*A13".
            if (n > m_anonCounter) m_anonCounter = n;
          }
        }
        break;
      default: break;
    }
  }
  return Acad::eOk;
}

AcDbDictionaryIterator::AcDbDictionaryIterator(const std::vector<AcDbDictionary::Entry>& entries) : m_entries(entries) {}

// The pointer leads into the iterator's own entries, so it must not be used after the iterator is
// deleted.
const char* AcDbDictionaryIterator::name() const { return done() ? nullptr : m_entries[m_pos].key.c_str(); }
AcDbObjectId AcDbDictionaryIterator::objectId() const { return done() ? AcDbObjectId::kNull : m_entries[m_pos].id; }

Acad::ErrorStatus AcDbDictionaryIterator::getObject(AcDbObject*& obj, AcDb::OpenMode mode) const {
  obj = nullptr;
  if (done()) return Acad::eIteratorDone;
  return acdbOpenObject(obj, m_entries[m_pos].id, mode);
}

// Answers whether an entry is left after the step; at the end it stays put and keeps answering
// false.
bool AcDbDictionaryIterator::next() {
  if (!done()) ++m_pos;
  return !done();
}

// An id that is not listed leaves the position as it was.
bool AcDbDictionaryIterator::setPosition(AcDbObjectId id) {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].id == id) {
      m_pos = i;
      return true;
    }
  return false;
}
