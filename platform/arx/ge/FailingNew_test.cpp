// The geometry tests' allocations that fail on demand.
#include "FailingNewTesting.h"
