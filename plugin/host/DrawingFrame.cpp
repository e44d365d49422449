#include "DrawingFrame.h"

#include "acedads.h"

int taketk() {
  return RTNORM;
}

int c_insert_tk() {
  return RTNORM;
}
