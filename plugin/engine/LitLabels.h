// Results along a sampled line: a lit-time label at every point, and the
// stretches of equal hour class with their legend texts.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include "AnalysisParams.h"
#include "SamplePoint.h"
#include "gearrays.h"

// The duration the panel's statistics mode asks for: the longest continuous
// run under continuous statistics, else (and with no panel) the total.
int GetLitDuration(const CSamplePoint& point);

// "2" / "2+" (simple display) or "02:07".
CString FormatLitTimeLabel(int minutes, bool simple);

// One centred text per point, coloured by hour class, with the total and the
// longest run attached as extended data; stops when the user breaks. A class
// beyond the colour list takes its last colour.
void WriteLitTimeLabels(const CArray<CSamplePoint>& points, const CEngineUIntArray& hourColours,
                        double textHeight, const CAnalysisParams& params);

// Appends the stretch ends to boundary (the first point first) and replaces
// texts with one legend text per stretch.
void BuildHourClassLegendTexts(const CArray<CSamplePoint>& points, AcGePoint3dArray& boundary,
                               CStringArray& texts);
