// The shadow displays: commands that change only what the screen shows of
// the shadow outlines of the shadow analyses (and, for c:reshow, of the
// multi-point results); the drawing's data stays as it is.
//
// - c:reshow: every shadow outline redrawn, every TEXT and LINE on KD_RZ_MFX
//   made visible.
// - c:ssshow: the outlines one time step after another (ResultLabels.h).
// - c:smshow: only the outlines whose step time lies in an entered period
//   (hours and tens of minutes: 9.5 is 9:50); the period entered last is
//   offered again while the plug-in stays loaded.
#pragma once

#include <afx.h>

// Defaults of the period prompts (hours.tens-of-minutes), 9.0 and 10.0 at
// loading.
extern double g_dShadowPeriodStart;
extern double g_dShadowPeriodEnd;

// A period value as a minute of day: with k = the whole part of 10 x,
// (k div 10) 60 + (k mod 10) 10; x is taken within a thousand hours either
// way (not a number as -1000).
int PeriodValueToMinute(double value);

// The command bodies (guard included); answers as the LISP functions answer.
int ReshowShadowsAndResults();
int ShowShadowsHourByHour();
int ShowShadowsInPeriod();
