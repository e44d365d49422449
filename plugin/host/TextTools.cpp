#include "TextTools.h"

#include "acedads.h"

void CHANGETEXTHIGH() {}

void STARTFONT() {}

int getstandtxthight() {
  return RTNORM;
}

int settextstyle() {
  return RTNORM;
}

int kdTamberMaketext() {
  return RTNORM;
}

int c_kdDim() {
  return RTNORM;
}
