// Entity picks with a crossing square: the user picks with a prompt, then the
// entities passing the filter are selected by a crossing window from the
// points 0.707 x the pick-box height from the picked point at 45 and 225
// degrees. The answer is the pick's own result when it is not RTNORM,
// RTERROR when the square finds nothing, else RTNORM. pick takes the picked
// point in every case the pick gave one.
#pragma once

#include "adsdef.h"
#include "dbid.h"
#include "gepnt3d.h"

// Every entity found, in selection order (out is emptied first).
int PickFilteredEntities(AcDbObjectIdArray& out, AcGePoint3d& pick, const char* prompt,
                         const resbuf* filter);
// The first entity found.
int PickFilteredEntity(AcDbObjectId& out, AcGePoint3d& pick, const char* prompt,
                       const resbuf* filter);
// The first entity found whose layer is the given one (no case), else the
// last entity found.
int PickEntityPreferLayer(AcDbObjectId& out, AcGePoint3d& pick, const char* prompt,
                          const resbuf* filter, const char* layer);
