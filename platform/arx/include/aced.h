// The host's editor services for applications: command stack, C API, document
// manager and input-point monitors.
#pragma once
#include "accmd.h"
#include "acdocman.h"
#include "acedads.h"
#include "acedinpt.h"
#include "rxmfcapi.h"
#include "rxregsvc.h"

// Editor reactor base (not used by the host's events beyond its existence).
class AcEditorReactor : public AcRxObject {};
