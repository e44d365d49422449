// The solar cone (LISP command c:TamberCone): for one point in space, the
// solar rays of every time step of the analysis day as a fan of 3D faces with
// their apex at the point, on KD_RZ_CONE in one anonymous group. A face is red
// (1) while the ray of its first step is blocked by a building or roof within
// the cone's radius, yellow (2) while it is free; the last step is a line.
// Each face and the line carry the text of their step (tambercone 10000).
//
// The picked point and the obstructions are taken as world coordinates; the
// faces are transformed from the current user coordinate system, the closing
// line is not. The layer current before the run is made current again at its
// end, however it ends (ActVars).
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include "AnalysisParams.h"
#include "BuildingRecord.h"

// The command: RTNORM after drawing, RTERROR after a refused guard, a failed
// parameter step or an ended input.
int RunSolarCone();

// The text of a step: time basis, hour and minute of the rounded minute of
// day, and the result ("遮挡" when blocked, else "日照").
CString SolarConeStepText(bool beijingTime, int minute, bool blocked);

// The ray test of every step in order at point (z = the point's height in
// drawing units) within the plan reach: 1 blocked, 0 free. The building and
// the roof that blocked last are asked first.
void TestSolarConeRays(const AcGePoint3d& point, double reach, const CSolarStepArray& steps,
                       const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                       CUIntArray& blocked);

// The end point of a step's ray: at plan distance r from the apex toward the
// sun (shadow azimuth + pi) and r / cot(altitude) above it.
AcGePoint3d SolarConeRayEnd(const AcGePoint3d& apex, double r, const CSolarStep& step);
