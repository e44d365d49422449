// The window comparison computation: every storey of every window analysed
// before the planned buildings (existing obstructions only) and after them
// (existing and proposed), and the rules by which the comparison grid shows
// the two results (cell texts, the view by object counts, the five filter
// options). The dialog's own handlers (Analyse, FillGrid, SetupColumns ...)
// are implemented in WindowCompareRun.cpp on top of these.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include <functional>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "MinutePair.h"
#include "MlPt.h"
#include "WindowGroup.h"


// 3 both results, 1 the before results, 2 the after results.
int CompareViewByCounts(int existingCount, int proposedCount);
// The filter of view 3 on the before (B) and after (A) values.
bool CompareRowKept(int option, int before, int after, int controlMinutes, bool showEqual);

// "0", or "%d:%02d" followed (with spans) by the stored text.
CString CompareCellText(int minutes, const CString& storedText, bool showSpans);
// Full-window cell of the both-ends rule: FormatMinutes of the value ("0"
// below 1), followed (with spans) by FormatIntervals of the intervals.
CString CompareFullCellText(int minutes, const CMinutePairArray& intervals, bool showSpans);
// "(hh:mm - hh:mm hh:mm - hh:mm)" of every interval; "" without one.
CString CompareAllIntervalsText(const CMinutePairArray& intervals);
// The storey elevation "%f" without trailing zeros and point.
CString CompareElevationText(double elevation);

// Full-window value of a both-ends storey: the overlap of the two ends' lit
// intervals; cumulative all of it, continuous its longest interval.
int CompareFullWindowValue(const CAnalysisParams& params, const CMlPtFloor& left,
                           const CMlPtFloor& right, bool cumulative, CMinutePairArray& shown);

// The run's work counted before anything is laid: every storey of every
// window at one point (centre rule) or its two ends, held before and after.
// Beyond kMaxSamplePoints the run is refused with the comparison's
// kTooMuchCompareWorkText.
double WindowCompareWork(const CArray<CWindowGroup, const CWindowGroup&>& windows, bool centreRule);

// One run over the points: shaded minutes per storey for every step, then
// lit intervals and both results, and the analysed flag. tick runs once per
// step and answers false on a user break (the run then answers false and the
// points are half-filled: the caller drops them). params is the dialog's
// (unit scale, counting options; under the both-ends rule its minimum-run
// option is switched on with 0 minutes for the interval stage and restored);
// fresh gives the incidence option. The shaded steps of all storeys are
// found first in one run on every core; the steps are then replayed in order.
bool RunComparePoints(CMlPtArray& points, const CBuildingRecordArray& buildings,
                      const CRoofRecordArray& roofs, CAnalysisParams& params,
                      const CAnalysisParams& fresh, const CSolarStepArray& steps, bool centreRule,
                      const std::function<bool()>& tick);
