#include "ParameterChecks.h"

#include "acedads.h"

int checktamberpara() {
  return RTNORM;
}

int c_spbz() {
  return RTNORM;
}

int c_yylk() {
  return RTNORM;
}

int c_tk() {
  return RTNORM;
}

int c_tmqc() {
  return RTNORM;
}

int c_winfx() {
  return RTNORM;
}

int c_chfx() {
  return RTNORM;
}

int c_wdg() {
  return RTNORM;
}

int getunit() {
  return RTNORM;
}
