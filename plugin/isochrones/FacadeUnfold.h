// c:lmzk: lays facade isochrones (mode L) or facade point results (mode P)
// flat into the plan. A copy of every facade stays in place; the facade's own
// entities are turned about the vertical until they run along X, folded down
// about X, marked "PM" 10000 and placed left to right from a picked point.
#pragma once

#include <afx.h>

#include "DrawingRecords.h"
#include "dbid.h"

int RunFacadeUnfold();

// The mark of an unfolded facade's entity ("PM" 10000, an empty text): the
// unfolding selects no entity that carries it.
extern const KdXdataItem<KdMark> kUnfoldedMark;

// The facade angle of an entity (the record's key 10703, radians; 0 when the
// entity has none). False for a text that is not a number within a full turn
// either way (kFacadeAngleCodec): such a facade is named and left as it is,
// before anything of the run changes.
bool ReadFacadeAngle(const AcDbObjectId& id, const KdXdataItem<double>& record, double& radians);

// The gap after a facade of W x H (drawing units) with n entities, in metres:
// 2 * int(sqrt((W/u) * (H/u) / n) + 1).
int FacadeUnfoldGap(double width, double height, int count, double unitScale);
