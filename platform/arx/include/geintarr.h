// Forwarding header: the geometry arrays live in gearrays.h.
#pragma once
#include "gearrays.h"
