// The window layer tests' allocations that fail on demand.
#include "FailingNewTesting.h"
