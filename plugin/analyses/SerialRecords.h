// Two small serialisable records, a window surface and a shadow band. Nothing
// in the plug-in creates, stores or reads them; they are registered by class
// name so that an archive naming them can create them. They hold their
// defaults and their archive layout, nothing more.
//
// Archive layouts (4-byte integers, 8-byte reals, little-endian):
//   ZCWindowSuface: version (always 1), first value, second value, first
//     real, second real. The third value and the twelve reals stay out.
//   ZCShadowBan: version (always 1), leading integer, the seven integers,
//     first real, the integer, second real, final integer. The 192-byte
//     block stays out.
// Loading reads the version word and stops when it is not 1: the record then
// keeps what it held. A short archive raises the framework's archive
// exception; what was read before it stays in the record.
// Fields that start without a value here start at 0.
#pragma once

#include <afx.h>

class ZCWindowSuface : public CObject {
  DECLARE_SERIAL(ZCWindowSuface)
 public:
  ZCWindowSuface();
  void Serialize(CArchive& ar) override;

  int m_nVersion = 1;
  int m_nFirstValue = 1500;
  int m_nSecondValue = 1800;
  int m_nThirdValue = 1;
  double m_dFirstReal = 0;
  double m_dSecondReal = 0;
  double m_dReals[12] = {};
};

class ZCShadowBan : public CObject {
  DECLARE_SERIAL(ZCShadowBan)
 public:
  ZCShadowBan();
  void Serialize(CArchive& ar) override;

  int m_nVersion = 1;
  int m_nValues[7] = {5000, 500, 0, 0, 0, 0, 0};
  double m_dFirstReal = 0;
  int m_nValue = 0;
  double m_dSecondReal = 0;
  unsigned char m_block[192] = {};
  int m_nLeading = 0;
  int m_nFinal = 7;
};

// Links the two records' class registration into the module.
void RegisterSerialRecords();
