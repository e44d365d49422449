// Draw order of a block: the order of the block's entity list, which the DXF
// writer keeps. AcDbSortentsTable reorders that list.
#pragma once
#include "dbmain.h"

class AcDbSortentsTable {
 public:
  // The draw-order table of a block (model space when null).
  static Acad::ErrorStatus getFor(AcDbSortentsTable& table, AcDbObjectId blockId);
  explicit AcDbSortentsTable(AcDbObjectId blockId = AcDbObjectId::kNull) : m_block(blockId) {}
  AcDbObjectId blockId() const { return m_block; }
  Acad::ErrorStatus moveToBottom(const AcDbObjectIdArray& ids);
  Acad::ErrorStatus moveToTop(const AcDbObjectIdArray& ids);
  Acad::ErrorStatus moveBelow(const AcDbObjectIdArray& ids, AcDbObjectId target);
  Acad::ErrorStatus moveAbove(const AcDbObjectIdArray& ids, AcDbObjectId target);
  Acad::ErrorStatus getFullDrawOrder(AcDbObjectIdArray& ids, Adesk::UInt8 honorSortentsMask = 0) const;
  Acad::ErrorStatus setRelativeDrawOrder(const AcDbObjectIdArray& ids);

 private:
  AcDbObjectId m_block;
};
