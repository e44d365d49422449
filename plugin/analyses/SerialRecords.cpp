/*
 * Stores and loads the two records field by field. The stream carries no field names or lengths,
 * so each Serialize must read exactly the sequence it writes.
 */
#include "SerialRecords.h"

// MFC's own schema number, kept with the class name; it is separate from the version word that
// Serialize writes.
IMPLEMENT_SERIAL(ZCWindowSuface, CObject, 1)
IMPLEMENT_SERIAL(ZCShadowBan, CObject, 1)

ZCWindowSuface::ZCWindowSuface() {}

void ZCWindowSuface::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << (int)1 << m_nFirstValue << m_nSecondValue << m_dFirstReal << m_dSecondReal;
    return;
  }
  int version = 0;
  ar >> version;
  if (version != 1) return;
  ar >> m_nFirstValue >> m_nSecondValue >> m_dFirstReal >> m_dSecondReal;
}

ZCShadowBan::ZCShadowBan() {}

void ZCShadowBan::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // Archive order is not declaration order: this field is declared near the end of the class but
    // goes first.
    ar << (int)1 << m_nLeading;
    for (int v : m_nValues) ar << v;
    ar << m_dFirstReal << m_nValue << m_dSecondReal << m_nFinal;
    return;
  }
  int version = 0;
  ar >> version;
  if (version != 1) return;
  ar >> m_nLeading;
  for (int& v : m_nValues) ar >> v;
  ar >> m_dFirstReal >> m_nValue >> m_dSecondReal >> m_nFinal;
}

void RegisterSerialRecords() {
  // Naming the run-time classes keeps this object, and with it their
  // registration, in the module.
  (void)RUNTIME_CLASS(ZCWindowSuface);
  (void)RUNTIME_CLASS(ZCShadowBan);
}
