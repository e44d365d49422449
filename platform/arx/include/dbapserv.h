// Host application services (the working database).
#pragma once
#include "dbmain.h"
