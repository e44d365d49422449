// Forwarding header: linear entities live in gecurves.h.
#pragma once
#include "gecurves.h"
