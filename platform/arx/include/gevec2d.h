// Forwarding header: points, vectors and matrices live in gebasic.h.
#pragma once
#include "gebasic.h"
