// The bitmap reader: what it reads it saves, and the save loads again.
#include "FuzzTarget.h"

#include "Dib.h"

KD_FUZZ_TARGET(bmp) {
  CDib dib;
  if (!dib.Load(kdfuzz::WriteInstallFile("fuzz.bmp", data, size).c_str())) return 0;
  std::string out = kdfuzz::InstallFolder() + "saved.bmp";
  KD_FUZZ_REQUIRE(dib.Save(out.c_str()));
  CDib back;
  KD_FUZZ_REQUIRE(back.Load(out.c_str()));
  return 0;
}
