// Forwarding header: arcs live in gecurves.h.
#pragma once
#include "gecurves.h"
