#include "LayerTools.h"

#include "acedads.h"

void TCGL() {}

void LAYOFFSEL() {}

void LAYOFFSELOUT() {}

void LAYLOCKSEL() {}

void LAYFSEL() {}

void LAYFSELOUT() {}

void LAYLOCKSELOUT() {}

int setlayeronoff() {
  return RTNORM;
}
