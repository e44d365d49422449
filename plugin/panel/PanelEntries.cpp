#include "PanelEntries.h"

#include "acedads.h"
#include "UnitsAndPaths.h"

void RZ() {}

void YYFX() {}

void ABNROOFDIM() {}

void LOCMAPLINE() {}

void PARTMAPLINE() {}

void NEWTIMELINE() {}

void INSERTCOLOR() {}

void INSERTMEMO() {}

void DISPHISTORY() {}

void SETMPOINTDIS() {}

void YYFX2() {}

int return_tamberdlg_jzwhigh() {
  return RTNORM;
}

int getpath() {
  acedRetStr(GetInstallPath());
  return RTNORM;
}

int typtbpx() {
  return RTNORM;
}

int kdenthilight() {
  return RTNORM;
}

int kdvisib() {
  return RTNORM;
}

int return_tamberdlg_northang() {
  return RTNORM;
}

int c_bfx() {
  return RTNORM;
}

int confirmtamberstart() {
  return RTNORM;
}

int c_ysb() {
  return RTNORM;
}

int c_spfx() {
  return RTNORM;
}

int c_mpfx() {
  return RTNORM;
}

int c_psshow() {
  return RTNORM;
}

int c_pmshow() {
  return RTNORM;
}

int c_mlfx() {
  return RTNORM;
}

int c_dsx() {
  return RTNORM;
}

int c_jzwgdfx() {
  return RTNORM;
}

int c_jzwwzfx() {
  return RTNORM;
}

int c_dywy() {
  acedGetArgs();  // read and ignored
  return RTNORM;
}

int tambertest() {
  return RTNORM;
}

int GetTamberSca() {
  acedRetReal(GetUnitScale());
  return RTNORM;
}

int c_kdMSR() {
  return RTNORM;
}

int c_SubtractShadow() {
  return RTNORM;
}

int c_kdMSR2() {
  return RTNORM;
}

int c_mlfxn() {
  return RTNORM;
}
