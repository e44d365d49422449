/*
 * Saves the current UCS before switching to world, and restores it at destruction.
 */
#include "WorldUcs.h"

#include "ShowAtEnd.h"
#include "aced.h"
#include "acedads.h"

CWorldUcs::CWorldUcs() {
  acedGetCurrentUCS(m_user);
  acedCommand(RTSTR, "UCS", RTSTR, "W", RTNONE);
}

CWorldUcs::~CWorldUcs() {
  AtScopeEnd([this] { acedSetCurrentUCS(m_user); });
}
