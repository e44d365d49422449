// Forwarding header: entities live in gecurves.h.
#pragma once
#include "gecurves.h"
