#include "PresentationEntries.h"

#include "acedads.h"

void TAMBERREPORT() {}

void TAMBERBASEDATA() {}

int c_kdEmluator() {
  return RTNORM;
}

int c_kdInputRenderModel() {
  return RTNORM;
}

int c_kdSelectRenderModel() {
  return RTNORM;
}
