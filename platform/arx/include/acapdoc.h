// Documents and the document manager live in acdocman.h.
#pragma once
#include "acdocman.h"
