// Forwarding header: line segments live in gecurves.h.
#pragma once
#include "gecurves.h"
