// The panel tests' allocations that fail on demand.
#include "FailingNewTesting.h"
