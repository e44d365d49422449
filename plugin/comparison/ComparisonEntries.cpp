#include "ComparisonEntries.h"

#include "acedads.h"

void TAMBERCMDLINECOMPARE() {}

void DEFINEMLAYPARABUILD() {}

void TAMBERCMDLINECOMPAREANALYZE() {}

void MLSPDLGDRAWTABLE() {}

void INSERTCMPPT() {}

void TAMBERCMDPTCOMPAREANALYZE() {}

void TAMBERCMDPTCOMPARE() {}

void MPTDLGDRAWTABLE() {}

int setmlayparasel() {
  return RTNORM;
}

int setmptparasel() {
  return RTNORM;
}

int c_InsertMlPt() {
  return RTERROR;
}

int c_Zdfx() {
  return RTNORM;
}

int c_ZdfxSelBldg() {
  return RTNORM;
}

int c_ZdfxDynamicAnaSel() {
  return RTNORM;
}

int c_ZdfxDrawtable() {
  return RTNORM;
}
