// The dynamic analysis with moved buildings (host command DYNAMIC): the user
// drags a selection of buildings across the site while the lit hours of
// points along their outlines are computed again at every new position and
// shown as hour labels on KD_RZ_MFX. A click keeps the buildings and labels
// where they are; Esc puts the buildings back and removes the labels.
//
// The run uses the engine's shadow-polygon run (RunDynamicAnalysis) with the
// panel's own step table, and writes no log entry. It leaves KD_RZ_MFX the
// current layer.
#pragma once

#include "DynamicRun.h"
#include "adsdef.h"

// The host command DYNAMIC; runs the guards itself.
void RunMovedBuildingsAnalysis();

// Moves the plan position of every point by the distance and direction from
// `from` to `to` (z becomes 0) and resets its results: no shaded steps, flag,
// totals and the start and end 0, both indexes -1, step 1.
void MoveAnalysisPoints(const AcGePoint3d& from, const AcGePoint3d& to, CAnalysisPointRecordArray& points);

// Moves the entities of the set by (to - from) in the plan.
void TranslateSelection(const AcGePoint3d& from, const AcGePoint3d& to, const ads_name ss);
