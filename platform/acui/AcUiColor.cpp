// The host's colour index table and the colour list.
#include "acui.h"

#include <climits>

namespace {

COLORREF Compute(int index) {
  // An index outside the table gives black, the same answer as index 0.
  if (index < 0 || index > 255) return RGB(0, 0, 0);
  static const COLORREF basic[10] = {RGB(0, 0, 0),     RGB(255, 0, 0),   RGB(255, 255, 0), RGB(0, 255, 0),
                                     RGB(0, 255, 255), RGB(0, 0, 255),   RGB(255, 0, 255), RGB(255, 255, 255),
                                     RGB(128, 128, 128), RGB(192, 192, 192)};
  if (index < 10) return basic[index];
  if (index >= 250) {
    static const int grey[6] = {51, 91, 132, 173, 214, 255};
    int g = grey[index - 250];
    return RGB(g, g, g);
  }
  // Hue in 15-degree steps; each component is q/4 of full within its 60-degree sector.
  int hueStep = index / 10 - 1;   // 0..23
  int shade = index % 10;
  static const int value[5] = {10, 8, 6, 5, 3};   // tenths
  // Two neighbouring shades share one value: shades 2 and 3 both take 8 tenths.
  int v = value[shade / 2];
  int sector = hueStep / 4, f = hueStep % 4;       // f quarters into the sector
  int q[3];
  // In each sector one component is full, one is zero and the third rises or falls with f, in
  // quarters.
  switch (sector) {
    case 0: q[0] = 4, q[1] = f, q[2] = 0; break;
    case 1: q[0] = 4 - f, q[1] = 4, q[2] = 0; break;
    case 2: q[0] = 0, q[1] = 4, q[2] = f; break;
    case 3: q[0] = 0, q[1] = 4 - f, q[2] = 4; break;
    case 4: q[0] = f, q[1] = 0, q[2] = 4; break;
    default: q[0] = 4, q[1] = 0, q[2] = 4 - f; break;
  }
  int c[3];
  // Even shades scale tenths by quarters, hence 40; odd shades average with white, (4 + q) / 8,
  // hence 80. Index 21 has v = 10 and q = 4, 1, 0, which gives 255, 159, 127.
  for (int k = 0; k < 3; ++k)
    c[k] = (shade % 2 == 0) ? 255 * v * q[k] / 40 : 255 * v * (4 + q[k]) / 80;
  return RGB(c[0], c[1], c[2]);
}

}  // namespace

COLORREF AcUiColorFromIndex(int index) { return Compute(index); }

// Searches by squared RGB distance. Index 0 is not a candidate, so the answer lies in 1-255.
int AcUiIndexFromColor(COLORREF color) {
  int best = 1;
  long bestD = LONG_MAX;
  for (int i = 1; i <= 255; ++i) {
    COLORREF c = Compute(i);
    long dr = (long)GetRValue(c) - GetRValue(color), dg = (long)GetGValue(c) - GetGValue(color),
         db = (long)GetBValue(c) - GetBValue(color);
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index among equal colours: pure red answers 1, not
    // 10.
    if (d < bestD) {
      bestD = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

IMPLEMENT_DYNAMIC(CAcUiColorComboBox, CComboBox)

int CAcUiColorComboBox::AddColorItem(int index) {
  CString name;
  static const char* names[8] = {"", "红", "黄", "绿", "青", "蓝", "洋红", "白"};
  if (index >= 1 && index <= 7)
    name = names[index];
  else
    name.Format("颜色 %d", index);
  int pos = AddString(name);
  // The index is stored as item data because the lookups below go by it, not by the shown name.
  if (pos >= 0) SetItemData(pos, (DWORD_PTR)index);
  return pos;
}
int CAcUiColorComboBox::GetCurrentItemColor() {
  int sel = GetCurSel();
  return sel < 0 ? -1 : (int)GetItemData(sel);
}
int CAcUiColorComboBox::SetCurrentItemColor(int index) {
  for (int i = 0; i < GetCount(); ++i)
    if ((int)GetItemData(i) == index) return SetCurSel(i);
  // Reached only when no item carries the index; the new item goes through the same naming as the
  // others.
  int pos = AddColorItem(index);
  return pos >= 0 ? SetCurSel(pos) : -1;
}
