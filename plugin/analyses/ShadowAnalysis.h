// Shadow analyses: the shadows that selected buildings and irregular roofs
// cast on a horizontal receiving plane during the panel's analysis period.
//
// - RunShadowAnalysis (host command YYFX): per time step, the union of all
//   shadows as closed polylines on KD_RZ_SHADE, coloured by step and tagged
//   with the step's minute (TamberShadeTime 10701) and its two clock times
//   (BjAndTamberTime 10000, "Beijing,true-solar").
// - RunMaxShadowRange (c:kdMSR): one outline of the union over all steps,
//   colour 151, with the period text (MaxShadow 10000).
// - RunShadowDifference (c:SubtractShadow): per step, the shadow of a first
//   selection less the shadow of a second one, tagged as the step shadows.
//
// The bodies take the panel's guards as done (the panel's entries call them
// through the panel hooks); every path shows the panel again.
#pragma once

#include <afx.h>

#include <vector>

#include "MaxShadowRecord.h"
#include "doDeraraz15.h"

// Receiving-plane height in metres offered by the shadow runs and by the
// shadow-method isochrones; 1.35 when the plug-in is loaded.
extern double g_dLastPlaneHeight;

// The Yes/No/Cancel question of a metre run whose drawing looks drawn in
// millimetres (shadow analyses and shadow-method isochrones).
extern const char* const kDrawingUnitWarning;

void RunShadowAnalysis();
void RunMaxShadowRange();
void RunShadowDifference();

// Colour index of step `step` (1 for the first) of a run of `count` steps:
// the step number folded into 1 .. 255, and for the last step further into
// 1 .. 6.
int ShadowStepColour(int step, int count);

// The maximum range's period from the start and end minutes of day in both
// time bases, and its text as the record holds it.
MaxShadowRange MaxShadowRangeOf(int beijingStart, int beijingEnd, int solarStart, int solarEnd);
CString MaxShadowRangeText(int beijingStart, int beijingEnd, int solarStart, int solarEnd);

// The union of the polygons into polygons[0], in blocks and pairwise
// (FoldPairwise: n polygons cost n log n, not n squared as one at a time);
// the same region as uniting them one at a time, and the same points up to
// a block of them. The others are emptied. False when the polygon library
// fails (polygons[0] then holds a part of the union).
bool UniteShadowPolygons(std::vector<kdAcdbPolyGon>& polygons, size_t block = 256);

// Registers the three bodies with the panel's entries (also done when this
// module is loaded).
void RegisterShadowAnalyses();
