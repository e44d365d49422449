// The solar library TamberBase60: time, date, time span and solar position.
#pragma once

#include "TamberDate.h"
#include "TamberPara.h"
#include "TamberTime.h"
#include "TamberTimeSpan.h"
#include "TamberUtil.h"
