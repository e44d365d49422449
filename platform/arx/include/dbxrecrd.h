// Xrecords: a chain of result buffers kept by the database (any group codes but
// 5 and 105; entity names are kept as object references).
#pragma once
#include <vector>
#include "dbmain.h"

class AcDbXrecord : public AcDbObject {
  ACDB_DECLARE_CONCRETE(AcDbXrecord, "XRECORD")
 public:
  AcDbXrecord() {}
  // A copy of the data (null when empty); the caller releases it with acutRelRb.
  Acad::ErrorStatus rbChain(resbuf** ppRb, AcDbDatabase* auxDb = nullptr) const;
  // Replaces the data by a copy of the chain. eInvalidResBuf for a group code
  // an Xrecord cannot hold (nothing changes then).
  Acad::ErrorStatus setFromRbChain(const resbuf& pRb, AcDbDatabase* auxDb = nullptr);
  Acad::ErrorStatus setFromRbChain(const resbuf* pRb, AcDbDatabase* auxDb = nullptr);
  bool isXlateReferences() const { return true; }
  const std::vector<AcDbDxfItem>& items() const { return m_items; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  std::vector<AcDbDxfItem> m_items;
  int m_cloning = 1;
};
