// Class-record macros (ACRX_DECLARE_MEMBERS and relatives) live with AcRxObject.
#pragma once
#include "rxobject.h"
