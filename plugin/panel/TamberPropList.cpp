/*
 * Supplies the runtime class data by which MFC identifies CTamberPropList objects.
 */
#include "TamberPropList.h"

IMPLEMENT_DYNAMIC(CTamberPropList, CPropertyList)
