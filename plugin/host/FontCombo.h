// CFontCombo: an owner-drawn combo box listing the installed fonts, each with
// a sample. Styles: 0 name only (in the item's font), 1 name in the dialog's
// font, 2 name then sample, 3 sample then name, 4 sample only. The item data
// of every entry is the font type of the enumeration (TRUETYPE_FONTTYPE 4,
// RASTER_FONTTYPE 1).
//
// The headless screen has a fixed set of fonts, those of a Chinese Windows
// desktop (InstalledFonts); Init lists them in that order.
#pragma once

#include <afxcmn.h>

#include <utility>
#include <vector>

class CFontCombo : public CComboBox {
  DECLARE_DYNAMIC(CFontCombo)
 public:
  CFontCombo();
  ~CFontCombo() override;

  void Init();
  void SetStyle(int nStyle) { m_nStyle = nStyle; }
  int GetStyle() const { return m_nStyle; }
  int GetMaxNameWidth() const { return m_nMaxNameWidth; }
  int GetMaxSampleWidth() const { return m_nMaxSampleWidth; }

  // Face names and font types of the screen device context.
  static const std::vector<std::pair<CString, DWORD>>& InstalledFonts();

  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override;

  CString m_strSample;     // "abcdeABCDE"
  COLORREF m_clrSample;    // RGB(60, 0, 0)
  int m_nStyle;            // 2
  int m_nFontHeight;       // 16
  CImageList m_img;        // the TrueType icon
  int m_nMaxNameWidth;     // widest name so far
  int m_nMaxSampleWidth;   // widest sample so far

 protected:
  BOOL CreateItemFont(CFont& font, const CString& face) const;
  afx_msg void OnDropDown();
  DECLARE_MESSAGE_MAP()
};
