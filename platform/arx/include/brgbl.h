// Boundary-representation traversal (see brbrep.h).
#pragma once
#include "brbrep.h"
