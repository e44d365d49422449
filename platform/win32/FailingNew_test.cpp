// The win32 tests' allocations that fail on demand.
#include "FailingNewTesting.h"
