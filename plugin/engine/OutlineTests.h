// Outline tests (shared side, reach into extents, building name in use) and
// the conversion of a minute of the day between true solar and Beijing time
// for the main panel's place and date.
#pragma once

#include <functional>

#include <afx.h>
#include "dbid.h"
#include "gearrays.h"

// Whether the two rings have a side in common; both arrays are unchanged
// after the call.
bool PolylinesShareSegment(AcGePoint3dArray& a, AcGePoint3dArray& b);
// Whether a reaches into b's extents or crosses b (not symmetric); false when
// either is empty.
bool OutlinesTouch(const AcGePoint3dArray& a, const AcGePoint3dArray& b);

// Reads the building name of an outline; the building model supplies it.
using BuildingNameReader = std::function<bool(const AcDbObjectId& outline, CString& name)>;
// Whether some outline's building name equals name, case aside.
bool MatchBuildingName(const AcDbObjectIdArray& outlines, CString name,
                       const BuildingNameReader& read);

// True-solar minute of the day to the Beijing minute, and back; false with
// the output untouched when the main panel does not exist.
bool GetDialogTimeMinutes(int solarMinute, int& beijingMinute);
bool GetDialogTimeHours(int beijingMinute, int& solarMinute);
