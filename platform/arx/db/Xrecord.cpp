// Xrecords: result-buffer chains kept in the database.
#include "DbInternal.h"

// Stores a result-buffer chain as a list of DXF items and writes those items back in order after
// the cloning flag.
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbXrecord, AcDbObject)

Acad::ErrorStatus AcDbXrecord::rbChain(resbuf** ppRb, AcDbDatabase*) const {
  // An xrecord without items gives a null chain with eOk, so a null chain is no sign of failure.
  if (!ppRb) return Acad::eInvalidInput;
  *ppRb = m_items.empty() ? nullptr : dbi::ItemsToRb(m_items);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbXrecord::setFromRbChain(const resbuf& rb, AcDbDatabase* db) { return setFromRbChain(&rb, db); }

Acad::ErrorStatus AcDbXrecord::setFromRbChain(const resbuf* rb, AcDbDatabase*) {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  std::vector<AcDbDxfItem> items;
  for (const resbuf* p = rb; p; p = p->rbnext) {
    int c = p->restype;
    if (c == 5 || c == 105 || c < 0 || acdbDxfKind(c) == AcDbDxfKind::kUnknown || c == 100 || c == 102)
      return Acad::eInvalidResBuf;
  }
  if (!dbi::RbToItems(rb, items)) return Acad::eInvalidResBuf;
  // Swapped in only after the whole chain is converted, so a refused chain leaves the old items
  // intact.
  m_items.swap(items);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbXrecord::dxfOutFields(AcDbDxfFiler* f) const {
  f->writeSubclass("AcDbXrecord");
  f->writeInt16(280, m_cloning);
  for (const AcDbDxfItem& it : m_items) f->writeRaw(it);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbXrecord::dxfInFields(AcDbDxfFiler* f) {
  m_items.clear();
  bool first = true;
  for (const AcDbDxfItem* it : f->section("AcDbXrecord")) {
    // Only a leading 280 is the cloning flag: 280=1, 280=7 gives m_cloning 1 and one item.
    if (first && it->code == 280) {
      m_cloning = int(it->integer);
      first = false;
      continue;
    }
    first = false;
    m_items.push_back(*it);
  }
  return Acad::eOk;
}
