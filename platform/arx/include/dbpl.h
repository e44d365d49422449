// Light-weight polyline (declared with the other entities).
#pragma once
#include "dbents.h"
