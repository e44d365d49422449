// Forwarding header: curves live in gecurves.h.
#pragma once
#include "gecurves.h"
