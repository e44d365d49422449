// A bitmap as the system would take it: the background of a picture dialog
// (CBmpDialog::LoadBackground), painted tiled, centred and stretched, with the
// palette messages; what is read saves and loads again.
#include "FuzzTarget.h"

#include "PictureDialogs.h"

#ifndef WM_QUERYNEWPALETTE
#define WM_QUERYNEWPALETTE 0x030F
#endif
#ifndef WM_PALETTECHANGED
#define WM_PALETTECHANGED 0x0311
#endif

KD_FUZZ_TARGET(bmp) {
  CPartnersDlg dlg;
  KD_FUZZ_REQUIRE(dlg.Create(IDD_PARTNERS));
  if (dlg.LoadBackground(kdfuzz::WriteInstallFile("fuzz.bmp", data, size).c_str())) {
    CClientDC dc(&dlg);
    for (int mode : {0, int(CBmpDialog::kCenter), int(CBmpDialog::kStretch)}) {
      dlg.SetDrawMode(mode);
      dlg.SendMessage(WM_ERASEBKGND, (WPARAM)dc.GetSafeHdc(), 0);
    }
    dlg.SendMessage(WM_QUERYNEWPALETTE, 0, 0);
    dlg.SendMessage(WM_PALETTECHANGED, 0, 0);
    std::string out = kdfuzz::InstallFolder() + "saved.bmp";
    KD_FUZZ_REQUIRE(dlg.GetBackground().Save(out.c_str()));
    CDib back;
    KD_FUZZ_REQUIRE(back.Load(out.c_str()));
  }
  dlg.DestroyWindow();
  return 0;
}
