// CTamberPropList: the system's property list (the UI library's list with a
// runtime class of its own).
#pragma once

#include "dezad60.h"

class CTamberPropList : public CPropertyList {
  DECLARE_DYNAMIC(CTamberPropList)
};
