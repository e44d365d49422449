// Sizes typed at the prompts, each held to both bounds so that what a
// command derives from it (grid counts, label heights, elevations, drawn
// outlines) stays finite, can be written to the drawing and is read back.
// The limits are those the rest of the plug-in already keeps:
//   plane height  0..1000 m             as the comparisons' (StoreyLimits.h)
//   level         within ±1e7 m          kMaxBuildingLevel, what the building
//                                        and roof readers take (elevations,
//                                        point, pole and roof heights)
//   spacing       above 0, up to 10000 m the comparisons' largest spacing;
//                                        zero would lay no point
//   drawn size    above 0, up to 1e6     the text settings' largest height
//                                        (text heights, sheet sides)
//   radius        within ±1e7 m          as a level (the cone's radius)
// An answer outside them is named on the command line and asked again
// (AskAgain.h: counted as a refused answer).
#pragma once

#include "adsdef.h"

// The largest building height or base elevation (metres, either sign) read
// from a drawing: far beyond any real building, also where a millimetre
// drawing is read as metres before the run's unit question takes it as
// millimetres (ten kilometres then). The building and roof readers refuse a
// value beyond it with a line naming the entity.
constexpr double kMaxBuildingLevel = 1e7;
// The largest spacing, storey height or offset of the comparisons (metres).
constexpr double kMaxStoreyLength = 10000;
// The largest plane height (metres): no building reaches it.
constexpr double kMaxPlaneHeight = 1000;
// The message of a plane height outside 0..kMaxPlaneHeight.
extern const char* const kPlaneHeightText;

enum class TypedSize { kPlaneHeight, kLevel, kSpacing, kDrawnSize, kRadius };

// Whether metres fit the kind (false for a value that is not finite).
bool TypedSizeFits(TypedSize kind, double metres);
// The line that refuses a value of the kind.
const char* TypedSizeText(TypedSize kind);
// TypedSizeFits, else false after the kind's line, the answer counted as
// refused (AskAgain): for prompts that ask again.
bool TypedSizeTakenBack(TypedSize kind, double metres);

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
