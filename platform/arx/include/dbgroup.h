// Groups: named or anonymous ("*A<n>") ordered sets of entities, kept in the
// group dictionary (ACAD_GROUP) of the named-object dictionary.
#pragma once

#include <unordered_set>
#include <string>
#include <vector>
#include "dbmain.h"

// Keeps an ordered list of entity ids with a description and a selectable flag, and walks that
// list. The group refers to its entities by id and not by pointer, so an entity has to be opened
// through its id before use. An iterator takes its own copy of the ids when it is built, so later
// edits of the group do not disturb a walk already begun. The walk starts on the first id, not
// before it.
class AcDbGroupIterator {
 public:
  explicit AcDbGroupIterator(const std::vector<AcDbObjectId>& ids) : m_ids(ids) {}
  bool done() const { return m_pos >= m_ids.size(); }
  // Steps first and tests afterwards. With a single id, the first call moves m_pos from 0 to 1 and
  // answers false, so a loop must use objectId() before calling next().
  bool next() { ++m_pos; return !done(); }
  AcDbObjectId objectId() const { return done() ? AcDbObjectId::kNull : m_ids[m_pos]; }
  Acad::ErrorStatus getObject(AcDbObject*& obj, AcDb::OpenMode mode) const;

 private:
  std::vector<AcDbObjectId> m_ids;
  size_t m_pos = 0;
};

class AcDbGroup : public AcDbObject {
  ACDB_DECLARE_CONCRETE(AcDbGroup, "GROUP")
 public:
  AcDbGroup() {}
  // A null description is stored as an empty string, because building a std::string from null is
  // undefined.
  explicit AcDbGroup(const char* description, bool selectable = true)
      : m_description(description ? description : ""), m_selectable(selectable) {}
  const char* description() const { return m_description.c_str(); }
  Acad::ErrorStatus setDescription(const char* d) { m_description = d ? d : ""; return Acad::eOk; }
  bool isSelectable() const { return m_selectable; }
  Acad::ErrorStatus setSelectable(bool s) { m_selectable = s; return Acad::eOk; }
  // The key of the group in the group dictionary.
  Acad::ErrorStatus getName(char*& name) const;
  Acad::ErrorStatus getName(std::string& name) const;
  Acad::ErrorStatus setName(const char* name);
  bool isAnonymous() const { return m_anonymous; }
  // Raises the flag only; the key in the group dictionary is not touched here.
  Acad::ErrorStatus setAnonymous() { m_anonymous = true; return Acad::eOk; }
  bool isNotAccessible() const { return false; }

  Acad::ErrorStatus append(AcDbObjectId id);
  Acad::ErrorStatus append(const AcDbObjectIdArray& ids);
  Acad::ErrorStatus prepend(AcDbObjectId id);
  Acad::ErrorStatus insertAt(Adesk::UInt32 index, AcDbObjectId id);
  Acad::ErrorStatus remove(AcDbObjectId id);
  Acad::ErrorStatus removeAt(Adesk::UInt32 index);
  Acad::ErrorStatus replace(AcDbObjectId oldId, AcDbObjectId newId);
  Acad::ErrorStatus clear();
  Adesk::UInt32 numEntities() const;
  bool has(const AcDbEntity* ent) const;
  bool has(AcDbObjectId id) const;
  Adesk::UInt32 allEntityIds(AcDbObjectIdArray& ids) const;
  Acad::ErrorStatus getIndex(AcDbObjectId id, Adesk::UInt32& index) const;
  AcDbGroupIterator* newIterator() const;
  Acad::ErrorStatus setColorIndex(Adesk::UInt16 c);
  Acad::ErrorStatus setLayer(const char* name);
  Acad::ErrorStatus setVisibility(AcDb::Visibility v);
  Acad::ErrorStatus setHighlight(bool h);

  // A reference to the stored list, not a copy: an edit of the group can invalidate iterators and
  // element references taken from it.
  const std::vector<AcDbObjectId>& ids() const { return m_ids; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  std::vector<AcDbObjectId> liveIds() const;
  std::string m_description;
  bool m_selectable = true;
  bool m_anonymous = false;
  std::vector<AcDbObjectId> m_ids;
  // The ids of m_ids for append's duplicate check; rebuilt after other edits.
  std::unordered_set<Adesk::IntDbId> m_index;
  // False while m_index does not yet mirror m_ids, as in a new group. An edit that changes m_ids
  // without updating the set must leave this false, or append would check for duplicates against
  // old ids.
  bool m_indexed = false;
};
