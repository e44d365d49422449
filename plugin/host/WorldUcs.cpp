#include "WorldUcs.h"

#include "aced.h"
#include "acedads.h"

CWorldUcs::CWorldUcs() {
  acedGetCurrentUCS(m_user);
  acedCommand(RTSTR, "UCS", RTSTR, "W", RTNONE);
}

CWorldUcs::~CWorldUcs() { acedSetCurrentUCS(m_user); }
