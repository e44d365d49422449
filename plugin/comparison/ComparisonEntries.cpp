#include "ComparisonEntries.h"

#include "ObstructionDlg.h"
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
  return ZdfxCommand();
}

int c_ZdfxSelBldg() {
  return ZdfxSelBldgCommand();
}

int c_ZdfxDynamicAnaSel() {
  return ZdfxDynamicAnaSelCommand();
}

int c_ZdfxDrawtable() {
  return ZdfxDrawtableCommand();
}
