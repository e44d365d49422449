// The whole geometry library in one include.
#pragma once
#include "gearrays.h"
#include "gebasic.h"
#include "gecurves.h"
#include "gegbl.h"
#include "getol.h"
