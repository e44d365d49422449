// The pole-shadow diagram (host command SHADELINE) and the light-spot hatches
// (host command REGIONTOHATCH).
//
// SHADELINE draws, from one picked base point P on KD_RZ_SHADLINE, one red
// line per solar step from the foot of a vertical pole to the tip of its
// shadow, labelled with the step time and the solar altitude, and an optional
// six-line legend (place, date, solar term, pole height, interval). The legend
// is one anonymous group, each step's line and label another.
//
// REGIONTOHATCH hatches the selected light-spot regions of KD_RZ_OSRESULT
// with the host's hatch command (the regions stay).
#pragma once

#include <afx.h>

#include "AnalysisParams.h"
#include "gepnt3d.h"

void RunPoleShadowDiagram();
void RunRegionToHatch();

// "0%d" below 10, else "%d".
CString PoleShadowTwoDigits(int value);
// The step time "HH:MM:SS" of a minute of day and the start seconds.
CString PoleShadowTimeText(double minute, int seconds);
// The altitude "DD°MM'SS 〞" of an angle in radians (its absolute value).
CString PoleShadowAltitudeText(double altitude);

// The shadow tip of a pole of the given height (drawing units) standing on p.
AcGePoint3d PoleShadowTip(const AcGePoint3d& p, double poleHeight, const CSolarStep& step);

// The label's rotation: the shadow azimuth after noon, the azimuth - pi up to
// it; clock and noon in decimal hours of the same time basis.
double PoleShadowLabelRotation(double azimuth, double clockHours, double noonHours);
