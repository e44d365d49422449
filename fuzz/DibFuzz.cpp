// A bitmap as the system would take it: the background of a picture dialog
// (CBmpDialog::LoadBackground), painted tiled, centred and stretched; what is
// read saves and loads again.
#include "FuzzTarget.h"

#include "PictureDialogs.h"

KD_FUZZ_TARGET(bmp) {
  CPartnersDlg dlg;
  KD_FUZZ_REQUIRE(dlg.Create(IDD_PARTNERS));
  if (dlg.LoadBackground(kdfuzz::WriteInstallFile("fuzz.bmp", data, size).c_str())) {
    CClientDC dc(&dlg);
    for (int mode : {0, int(CBmpDialog::kCenter), int(CBmpDialog::kStretch)}) {
      dlg.SetDrawMode(mode);
      dlg.SendMessage(WM_ERASEBKGND, (WPARAM)dc.GetSafeHdc(), 0);
    }
    std::string out = kdfuzz::InstallFolder() + "saved.bmp";
    KD_FUZZ_REQUIRE(dlg.GetBackground().Save(out.c_str()));
    CDib back;
    KD_FUZZ_REQUIRE(back.Load(out.c_str()));
  }
  dlg.DestroyWindow();
  return 0;
}
