// Entity and layer colours: the host's colour index (ACI) 0 = by block, 1..255,
// 256 = by layer; a true colour keeps its RGB as well.
#pragma once
#include "adesk.h"
#include "acadstrc.h"

// Keeps a colour as a method, an index and a packed RGB value. setColorIndex and setRGB choose the
// method themselves, while setColorMethod changes it alone and leaves index and RGB as they were.
class AcCmColor {
 public:
  enum ColorMethod { kByLayer = 0xC0, kByBlock = 0xC1, kByColor = 0xC2, kByACI = 0xC3, kNone = 0xC8 };
  AcCmColor() : m_method(kByLayer), m_index(256), m_rgb(0) {}
  ColorMethod colorMethod() const { return m_method; }
  Acad::ErrorStatus setColorMethod(ColorMethod m) { m_method = m; return Acad::eOk; }
  // The second form arises when setColorMethod(kByACI) is called on a new colour, whose index is
  // still 256.
  bool isByLayer() const { return m_method == kByLayer || (m_method == kByACI && m_index == 256); }
  bool isByBlock() const { return m_method == kByBlock || (m_method == kByACI && m_index == 0); }
  bool isByACI() const { return m_method == kByACI; }
  bool isByColor() const { return m_method == kByColor; }
  Adesk::UInt16 colorIndex() const {
    return m_method == kByLayer ? 256 : m_method == kByBlock ? 0 : m_index;
  }
  Acad::ErrorStatus setColorIndex(Adesk::UInt16 i) {
    // Refused before any member is written, so the colour stays unchanged.
    if (i > 257) return Acad::eInvalidInput;
    m_index = i;
    // Indices 256 and 0 become methods of their own, so isByACI() is false for them.
    m_method = i == 256 ? kByLayer : i == 0 ? kByBlock : kByACI;
    return Acad::eOk;
  }
  Acad::ErrorStatus setRGB(Adesk::UInt8 r, Adesk::UInt8 g, Adesk::UInt8 b) {
    m_method = kByColor;
    // Red is in the highest of three bytes: 255, 128, 0 gives 0xFF8000; green() shifts that to
    // 0xFF80 and the cast keeps 0x80.
    m_rgb = (Adesk::UInt32(r) << 16) | (Adesk::UInt32(g) << 8) | b;
    return Acad::eOk;
  }
  Adesk::UInt8 red() const { return Adesk::UInt8(m_rgb >> 16); }
  Adesk::UInt8 green() const { return Adesk::UInt8(m_rgb >> 8); }
  Adesk::UInt8 blue() const { return Adesk::UInt8(m_rgb); }
  bool operator==(const AcCmColor& o) const { return m_method == o.m_method && colorIndex() == o.colorIndex() && m_rgb == o.m_rgb; }
  bool operator!=(const AcCmColor& o) const { return !(*this == o); }

 private:
  ColorMethod m_method;
  Adesk::UInt16 m_index;
  Adesk::UInt32 m_rgb;
};
