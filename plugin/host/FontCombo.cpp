/*
 * Fills a combo box with font names and paints each entry as a name, a sample or both. Init adds
 * the fonts with their type as item data; MeasureItem sets the row height and records the widest
 * name and sample for the two-column styles; DrawItem uses those widths to line up the second
 * column, and OnDropDown uses them to size the list. Init needs the control's window to exist, as
 * it sends messages to it.
 */
#include "FontCombo.h"

namespace {
const UINT kFontTypeBitmap = 380;
const int kTextLeft = 10;
}  // namespace

IMPLEMENT_DYNAMIC(CFontCombo, CComboBox)

BEGIN_MESSAGE_MAP(CFontCombo, CComboBox)
  ON_CONTROL_REFLECT(CBN_DROPDOWN, OnDropDown)
END_MESSAGE_MAP()

CFontCombo::CFontCombo()
    : m_strSample("abcdeABCDE"),
      m_clrSample(RGB(60, 0, 0)),
      m_nStyle(2),
      m_nFontHeight(16),
      m_nMaxNameWidth(0),
      m_nMaxSampleWidth(0) {}

CFontCombo::~CFontCombo() {}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::pair<CString, DWORD>>& CFontCombo::InstalledFonts() {
  static const std::vector<std::pair<CString, DWORD>> fonts = {
      {"宋体", TRUETYPE_FONTTYPE},          {"新宋体", TRUETYPE_FONTTYPE},
      {"黑体", TRUETYPE_FONTTYPE},          {"楷体_GB2312", TRUETYPE_FONTTYPE},
      {"仿宋_GB2312", TRUETYPE_FONTTYPE},   {"Arial", TRUETYPE_FONTTYPE},
      {"Courier New", TRUETYPE_FONTTYPE},   {"Times New Roman", TRUETYPE_FONTTYPE},
      {"System", RASTER_FONTTYPE},          {"Terminal", RASTER_FONTTYPE},
  };
  return fonts;
}

void CFontCombo::Init() {
  // The strip is cut into images 15 pixels wide, and white becomes the transparent colour.
  m_img.Create(kFontTypeBitmap, 15, 1, RGB(255, 255, 255));
  CClientDC dc(this);
  (void)dc;   // the fonts of the screen context
  for (const auto& f : InstalledFonts()) {
    // The type is stored under the index AddString returns, because a sorted combo may insert the
    // entry somewhere other than the end.
    const int index = AddString(f.first);
    if (index >= 0) SetItemData(index, f.second);
  }
  SetCurSel(0);
}

// Fills the caller's CFont, which owns the handle; the positive height asks for a cell height, not
// a character height.
BOOL CFontCombo::CreateItemFont(CFont& font, const CString& face) const {
  return font.CreateFont(m_nFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face);
}

void CFontCombo::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) {
  CString face;
  // An itemID of -1 turns negative in the cast and leaves face empty, so the height is still
  // computed, with a font the system picks.
  if ((int)lpMIS->itemID >= 0 && (int)lpMIS->itemID < GetCount()) GetLBText((int)lpMIS->itemID, face);
  CFont font;
  if (!CreateItemFont(font, face)) return;
  LOGFONT lf;
  font.GetLogFont(&lf);
  // With the default height of 16 a row becomes 20 pixels; the sign is dropped because LOGFONT
  // allows negative heights.
  lpMIS->itemHeight = (UINT)((lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight) + 4);
  if (m_nStyle == 2 || m_nStyle == 3) {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT)));
    const int name = dc.GetTextExtent(face).cx;
    dc.SelectObject(&font);
    const int sample = dc.GetTextExtent(m_strSample).cx;
    // The old font goes back in before the local CFont is destroyed, since a GDI font should not
    // be deleted while selected into a context.
    dc.SelectObject(old);
    if (name > m_nMaxNameWidth) m_nMaxNameWidth = name;
    if (sample > m_nMaxSampleWidth) m_nMaxSampleWidth = sample;
  }
}

void CFontCombo::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CDC* dc = CDC::FromHandle(lpDIS->hDC);
  if (!dc) return;
  CRect rc(lpDIS->rcItem);
  if (lpDIS->itemState & ODS_FOCUS) dc->DrawFocusRect(rc);
  // There is no entry to paint for an itemID of -1, so nothing may be read from the list.
  if ((int)lpDIS->itemID < 0) return;
  COLORREF text = dc->GetTextColor();
  COLORREF sample = m_clrSample;
  if (lpDIS->itemState & ODS_SELECTED) {
    dc->FillSolidRect(rc, ::GetSysColor(COLOR_HIGHLIGHT));
    text = sample = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else {
    dc->FillSolidRect(rc, dc->GetBkColor());
  }
  dc->SetBkMode(TRANSPARENT);
  // Tests the type bit: TRUETYPE_FONTTYPE is 4 and RASTER_FONTTYPE is 1, so raster fonts get no
  // icon but keep the same indent.
  if (lpDIS->itemData & TRUETYPE_FONTTYPE) m_img.Draw(dc, 0, CPoint(rc.left + 5, rc.top + 4), ILD_TRANSPARENT);
  rc.left += 15;
  CString face;
  GetLBText((int)lpDIS->itemID, face);
  CFont font;
  if (m_nStyle != 1 && !CreateItemFont(font, face)) return;
  const BOOL edit = (lpDIS->itemState & ODS_COMBOBOXEDIT) != 0;
  const UINT fmt = DT_VCENTER | DT_SINGLELINE;
  CRect t(rc.left + kTextLeft, rc.top, rc.right, rc.bottom);
  dc->SetTextColor(text);
  switch (m_nStyle) {
    case 0: {
      CFont* old = dc->SelectObject(&font);
      dc->DrawText(face, t, fmt);
      dc->SelectObject(old);
      break;
    }
    case 1:
      dc->DrawText(face, t, fmt);
      break;
    case 2: {
      dc->DrawText(face, t, fmt);
      // In the list every sample starts at the same column, after the widest name; the edit field
      // shows one entry, so its own width is enough. With a name 48 wide and a maximum of 120, the
      // sample starts at rc.left + 68 in the edit field and rc.left + 140 in the list.
      const int width = edit ? dc->GetTextExtent(face).cx : m_nMaxNameWidth;
      CFont* old = dc->SelectObject(&font);
      dc->SetTextColor(sample);
      CRect s(rc.left + width + 20, rc.top, rc.right, rc.bottom);
      dc->DrawText(m_strSample, s, fmt);
      dc->SelectObject(old);
      break;
    }
    case 3: {
      CFont* old = dc->SelectObject(&font);
      dc->SetTextColor(sample);
      dc->DrawText(m_strSample, t, fmt);
      // Measured while the item's font is still selected; after the restore the extent would be
      // that of the dialog's font.
      const int width = edit ? dc->GetTextExtent(m_strSample).cx : m_nMaxSampleWidth;
      dc->SelectObject(old);
      dc->SetTextColor(text);
      CRect n(rc.left + width + 20, rc.top, rc.right, rc.bottom);
      dc->DrawText(face, n, fmt);
      break;
    }
    case 4: {
      CFont* old = dc->SelectObject(&font);
      dc->SetTextColor(sample);
      dc->DrawText(m_strSample, t, fmt);
      dc->SelectObject(old);
      break;
    }
    default:
      break;
  }
}

void CFontCombo::OnDropDown() {
  // Room for the scroll bar plus the 15 pixels by which DrawItem indents past the icon.
  int width = ::GetSystemMetrics(SM_CXVSCROLL) + 15;
  switch (m_nStyle) {
    case 0:
    case 1:
      width += m_nMaxNameWidth;
      break;
    case 2:
    case 3:
      // The 20 matches the offset DrawItem puts between the columns; widths of 120 and 85 add 225.
      width += m_nMaxNameWidth + m_nMaxSampleWidth + 20;
      break;
    case 4:
      width += m_nMaxSampleWidth;
      break;
    default:
      break;
  }
  SetDroppedWidth((UINT)width);
}
