// Dictionaries: objects by name (keys compare without regard to case and are
// iterated in sorted order). A dictionary owns its entries: erasing it erases them.
// setAt with the key "*" gives the entry a new anonymous key ("*A1", "*A2", ...).
#pragma once
#include <string>
#include <vector>
#include "dbmain.h"

class AcDbDictionaryIterator;

class AcDbDictionary : public AcDbObject {
  ACDB_DECLARE_CONCRETE(AcDbDictionary, "DICTIONARY")
 public:
  AcDbDictionary() {}
  Acad::ErrorStatus getAt(const char* key, AcDbObject*& obj, AcDb::OpenMode mode) const;
  Acad::ErrorStatus getAt(const char* key, AcDbObjectId& id) const;
  Acad::ErrorStatus nameAt(AcDbObjectId id, char*& name) const;
  Acad::ErrorStatus nameAt(AcDbObjectId id, std::string& name) const;
  bool has(const char* key) const;
  bool has(AcDbObjectId id) const;
  Adesk::UInt32 numEntries() const;
  // Adds or replaces (the replaced entry is erased) the entry; the object is added to
  // the database when it is not in one. eNotOpenForWrite / eInvalidKey / eWrongDatabase.
  Acad::ErrorStatus setAt(const char* key, AcDbObject* obj, AcDbObjectId& id);
  // Removes the entry (the object stays, owned by nobody).
  Acad::ErrorStatus remove(const char* key);
  Acad::ErrorStatus remove(const char* key, AcDbObjectId& id);
  Acad::ErrorStatus remove(AcDbObjectId id);
  bool setName(const char* oldKey, const char* newKey);
  AcDbDictionaryIterator* newIterator() const;
  bool isTreatElementsAsHard() const { return m_hard; }
  void setTreatElementsAsHard(bool h) { m_hard = h; }

  struct Entry {
    std::string key;
    AcDbObjectId id;
  };
  const std::vector<Entry>& entries() const { return m_entries; }
  void setEntries(const std::vector<Entry>& e) { m_entries = e; }
  int mergeStyle() const { return m_merge; }

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  long find(const char* key) const;  // index or -1
  std::vector<Entry> m_entries;     // sorted by upper-cased key
  bool m_hard = false;
  int m_merge = 1;
  int m_anonCounter = 0;
};

class AcDbDictionaryIterator {
 public:
  explicit AcDbDictionaryIterator(const std::vector<AcDbDictionary::Entry>& entries);
  const char* name() const;
  AcDbObjectId objectId() const;
  Acad::ErrorStatus getObject(AcDbObject*& obj, AcDb::OpenMode mode) const;
  bool done() const { return m_pos >= m_entries.size(); }
  bool next();
  bool setPosition(AcDbObjectId id);

 private:
  std::vector<AcDbDictionary::Entry> m_entries;
  size_t m_pos = 0;
};
