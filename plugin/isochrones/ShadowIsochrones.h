// Shadow-method plane isochrones over a selection of buildings and roofs
// (command NEWTIMELINE): the 0-minute line, one line per multiple of the
// level step and the whole-period outline, as polylines on KD_RZ_SML coloured
// by hour, tagged with their minutes (TAMBER_MAPLINE, key 10701 cumulative or
// 10702 continuous, group 1070) and grouped per value. The log entry is
// written before any geometry is computed.
#pragma once

#include "AnalysisParams.h"

// Body of NEWTIMELINE; the panel's guards have run.
void RunShadowIsochronesAll();

// The level-step answer made into 10 .. 60.
int ClampLevelStep(int minutes);

// The interval and period rules of the shadow-method runs applied to the
// parameter block: false (after the message) when the run ends. span gets
// S, the Beijing span after the cut.
bool AdjustIsochronePeriod(CAnalysisParams& params, int levelStep, int& span);

// Registers the isochrone bodies with the panel's entries.
void RegisterShadowIsochrones();
