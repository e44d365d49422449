// The multi-floor comparison runs: every storey of the compared points
// (sample points along analysis lines, or comparison points) tested at its
// own height for every step, after the planned construction (all selected
// buildings) and before it (without the proposed ones), one CCompareRecord
// per point in the window.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include <functional>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "ComparePoints.h"
#include "SamplePoint.h"

// "(hh:mm - hh:mm hh:mm - hh:mm)" of every lit interval; empty when the
// point has no lit minute.
void FormatLitIntervals(const CSamplePoint& point, CString& out);
// "(hh:mm - hh:mm)" of the longest lit run; empty when it is 0.
void FormatLongestRun(const CSamplePoint& point, CString& out);
// Appends and answers the new element's index.
int AppendString(CStringArray& array, const CString& text);

// Whether the step's sun falls on a facade point at too flat an angle: only
// for a point with a direction (above -0.1) and a minimum angle above 1e-7
// in magnitude (radians).
bool IsBelowMinIncidence(double shadowAzimuth, double direction, double minAngle);

// One pass of one storey: the shaded minutes of the chosen points (the
// others are emptied and passed over) at elevation z, in step order. A step
// shades a point when it falls under the incidence limit or some building or
// roof shades it (the engine's run on every core); its minute is the minute
// + 0.5 truncated. tick runs once per step, after the records' run.
void ShadeStoreyPass(CSamplePointArray& points, const std::function<bool(const CSamplePoint&)>& chosen, double z,
                     const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                     const CSolarStepArray& steps, double minIncidenceRad, const std::function<void()>& tick);

// The point's value and text after its shaded minutes: total lit minutes
// when cumulative, else the longest run; all intervals or the longest run
// as text by the window's flag.
void PointResult(const CAnalysisParams& params, const CSolarStepArray& steps, const CSamplePoint& point,
                 bool cumulativeValue, bool allIntervalsText, int& value, CString& text);

// A run's work counted before anything is laid: every point at every storey
// in every pass, which a run holds as values and texts. Beyond
// kMaxSamplePoints the run is refused with kTooMuchCompareWorkText.
extern const char* const kTooMuchCompareWorkText;
// The line run's: the points along each kept line with a storey table at the
// spacing (drawing units) times its storeys times the passes.
double LineComparisonWork(const CStoreyParaArray& tables, const AcDbObjectIdArray& lines, double spacing,
                          int passes);
// The point run's: points times storeys times its two passes.
double PointComparisonWork(double points, double storeys);

// Bodies of TAMBERCMDLINECOMPAREANALYZE and TAMBERCMDPTCOMPAREANALYZE.
void RunLineComparison();
void RunPointComparison();
