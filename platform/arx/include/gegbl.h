// Global state and shared enumerations of the geometry library.
#pragma once
#include "adesk.h"
#include "getol.h"

struct AcGeContext {
  static AcGeTol gTol;  // the global tolerance (equal-point 1e-10, equal-vector 1e-12)
};

struct AcGe {
  enum ErrorCondition { kOk = 0, kNonCoplanarGeometry, kDegenerateGeometry, kSingularPoint };
};
typedef AcGe::ErrorCondition AcGeError;
