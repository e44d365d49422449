// The comparison tests' allocations that fail on demand.
#include "FailingNewTesting.h"
