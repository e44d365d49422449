// Multiline text (declared with the other entities).
#pragma once
#include "dbents.h"
