// Forwarding header: the plane live in gecurves.h.
#pragma once
#include "gecurves.h"
