// Forwarding header: lines live in gecurves.h.
#pragma once
#include "gecurves.h"
