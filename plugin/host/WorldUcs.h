// Runs that work in world coordinates through host commands: the world UCS
// is made current for the run and the user's own comes back when it ends.
#pragma once

#include "gebasic.h"

class CWorldUcs {
 public:
  CWorldUcs();   // remembers the user's UCS, then "UCS" "W"
  ~CWorldUcs();  // the user's UCS current again
  CWorldUcs(const CWorldUcs&) = delete;
  CWorldUcs& operator=(const CWorldUcs&) = delete;

 private:
  AcGeMatrix3d m_user;
};
