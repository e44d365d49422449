// The host's editor services for applications: command stack, C API, document
// manager and input-point monitors.
#pragma once
#include "accmd.h"
#include "acdocman.h"
#include "acedads.h"
#include "acedinpt.h"
#include "gebasic.h"
#include "rxmfcapi.h"
#include "rxregsvc.h"

// Editor reactor base (not used by the host's events beyond its existence).
class AcEditorReactor : public AcRxObject {};

// The current user coordinate system as the matrix from it to world
// coordinates (origin and axes in its columns), and setting it from one.
Acad::ErrorStatus acedGetCurrentUCS(AcGeMatrix3d& mat);
Acad::ErrorStatus acedSetCurrentUCS(const AcGeMatrix3d& mat);
