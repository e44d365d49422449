// Single-duration shadow-method isochrone (command LOCMAPLINE): the one line
// between ground lit less than an entered number of hours and ground lit at
// least that long, by the panel's statistics mode. Built on the frame of the
// shadow-method runs; the line comes from the outline of the union or the
// intersection of the step shadows (whole period, 0 hours), from the core
// of the shadow windows when the band between bound and core is empty, and
// otherwise from the micro-regions below the duration.
#pragma once

// Duration of the last accepted run in minutes (lsthn.sbd).
extern int g_nDefaultIsochroneMinutes;
// Loads the default from lsthn.sbd (0 when that fails) / stores it back:
// written only when it differs from what the file held (a missing or unusable
// file is written). False when the write failed. The load, and a duration
// accepted at the prompt, store it at once without a word (the unload writes
// again what they could not, and tells).
void LoadIsochroneDefault();
bool SaveIsochroneDefault();

// The duration prompt's values for a span of S minutes: the bound H (whole
// hours) and the default in hours: the stored minutes limited to 0..S, as an
// entry must lie; false when they were limited. The stored value is not
// judged by the period: it stays until a run takes another.
bool IsochroneDurationPrompt(int span, int storedMinutes, int& bound, double& defaultHours);
// Minutes of an entry in hours, to the nearest minute (2.05 h is 123, not
// the 122 that truncating 2.05 * 60 = 122.99... gives); -1 for an entry
// beyond any day or not a number, which the prompt's range check refuses.
int HoursToMinutes(double hours);

// Body of LOCMAPLINE; the panel's guards have run.
void RunShadowIsochroneSingleHour();

// Registers the body behind the panel's LOCMAPLINE entry and loads the
// stored default.
void RegisterSingleIsochrone();
