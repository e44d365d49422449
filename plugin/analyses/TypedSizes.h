// Sizes typed at the analyses' prompts, each held to both bounds so that
// what a run derives from it (grid counts, label heights, elevations) stays
// finite and can be written to the drawing. The limits are those the rest of
// the plug-in already keeps:
//   plane height  0..1000 m             as the comparisons' (StoreyLimits.h)
//   level         within ±1e7 m          the building readers' kMaxBuildingLevel
//                                        (elevations, point and pole heights)
//   spacing       above 0, up to 10000 m the comparisons' largest spacing;
//                                        zero would lay no point
// An answer outside them is named on the command line and asked again.
#pragma once

#include "adsdef.h"

enum class TypedSize { kPlaneHeight, kLevel, kSpacing };

// Whether metres fit the kind (false for a value that is not finite).
bool TypedSizeFits(TypedSize kind, double metres);
// The line that refuses a value of the kind.
const char* TypedSizeText(TypedSize kind);

// acedGetReal with acedInitGet(initBits) before each ask, asked again after
// the kind's line until a typed number fits; value changes only on RTNORM.
// Answers the last status.
int GetTypedReal(TypedSize kind, const char* prompt, double& value, int initBits = 0);
// The same, asked again only above the kind's upper bound: the caller
// takes its own default for an answer below the lower one.
int GetRealBelowBound(TypedSize kind, const char* prompt, double& value);
// GetTypedReal with acedGetDist from base (may be null); the distance is in
// drawing units and is checked as unitScale drawing units a metre.
int GetTypedDist(TypedSize kind, const ads_point base, const char* prompt, double unitScale, double& value,
                 int initBits = 0);
