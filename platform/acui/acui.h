// The host's dialog and control classes (AcUi layer), headless, and the host's
// colour index table (ACI).
//
// ACI palette (computed, R15 era): 1-7 red, yellow, green, cyan, blue, magenta,
// white; 8 = (128,128,128), 9 = (192,192,192); 10-249: hue (index/10 - 1) x 15
// degrees, value 100, 80, 60, 50, 30 % for the shades 0-1, 2-3, 4-5, 6-7, 8-9,
// even shades saturated, odd shades half-saturated (mixed half with white),
// components rounded down; 250-255 greys 51, 91, 132, 173, 214, 255; 0 is black.
// The colour index dialog acedSetColorDialog is the runtime's (acedads.h).
#pragma once
#include "acedads.h"
#include "adui.h"

class CAcUiDialog : public CAdUiDialog {
  DECLARE_DYNAMIC(CAcUiDialog)
 public:
  CAcUiDialog(UINT idd, CWnd* pParent = NULL, HINSTANCE hDialogResource = NULL)
      : CAdUiDialog(idd, pParent, hDialogResource) {}
};

// RGB of a colour index 0-255 (0 for any other index).
COLORREF AcUiColorFromIndex(int index);
// The index 1-255 of that colour, or of the nearest one.
int AcUiIndexFromColor(COLORREF color);

class CAcUiColorComboBox : public CComboBox {
  DECLARE_DYNAMIC(CAcUiColorComboBox)
 public:
  COLORREF GetColorFromIndex(int index) { return AcUiColorFromIndex(index); }
  int GetColorIndex(COLORREF color) { return AcUiIndexFromColor(color); }
  // Items carry a colour index as item data; the current item's index (-1 without one).
  int AddColorItem(int index);
  int GetCurrentItemColor();
  // Selects the item of that index, adding it when missing; answers its position.
  int SetCurrentItemColor(int index);
};

// A push button that hides its dialog while the user picks in the drawing.
class CAcUiSelectButton : public CButton {
  DECLARE_DYNAMIC(CAcUiSelectButton)
};
class CAcUiPickButton : public CButton {
  DECLARE_DYNAMIC(CAcUiPickButton)
};
