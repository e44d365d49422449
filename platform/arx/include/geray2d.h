// Forwarding header: rays live in gecurves.h.
#pragma once
#include "gecurves.h"
