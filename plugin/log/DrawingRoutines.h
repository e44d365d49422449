// Small drawing and geometry routines shared by the building, window, facade,
// shadow, isochrone and report features: grouping the entities of one result,
// standing plan points up in a vertical plane, checking a numeric entry, the
// foot of a perpendicular, the straight wall under a window point and two
// readers of lit intervals.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "MinutePair.h"
#include "dbid.h"
#include "gearrays.h"
#include "gepnt3d.h"

// A new anonymous group ("*", default description, selectable) in the
// drawing's group dictionary holding ids in list order; group takes its id.
// False for an empty list or when the group dictionary cannot be opened
// (nothing is created then).
bool GroupEntities(AcDbObjectIdArray ids, AcDbObjectId& group);

// Every entity's DXF 10 and 11 points (x, y, z) become (x, v, y): the plan
// drawing is stood up in the vertical plane y = v.
void SetEntityPointsZ(const AcDbObjectIdArray& ids, double v);

// True when text is not empty, holds only decimal digits, '+', '-' and '.',
// and parses whole as one number ("1.2.3" and "-" do not).
bool IsNumberChars(CString text);

// Distance from p to the unbounded line a-b (plan direction of the
// perpendicular, 3D intersection); distance is left alone when the two lines
// do not meet. True when the foot lies within the segment a-b (or on an end).
bool PointLineDistance(AcGePoint3d p, AcGePoint3d a, AcGePoint3d b, double& distance);

// True when w lies on an edge of the outline; wallStart-wallEnd is then the
// straight wall through w, counter-clockwise around the outline.
bool WindowOnWall(AcDbObjectId outline, AcGePoint3d w, AcGePoint3d& wallStart,
                  AcGePoint3d& wallEnd);

// The hour range covering the lit intervals of the points' single-point
// markers (the cumulative text of SinglePointMarkerRecord): 0 for an empty
// list (hours 0, 0), else 1. Points without interval data give 24 and 0; a
// marker whose record the codec refuses counts as none.
int ReadPointIntervals(const AcDbObjectIdArray& points, int& startHour, int& endHour);

// The entity's handle as hexadecimal text ("?" for a null id), which names
// it in messages.
CString HandleText(const AcDbObjectId& id);

// The length (end - start) of the longest of runs, which goes into longest
// (the first of equally long ones); 0 for an empty list (longest unchanged)
// and when no pair is longer than 0 (longest becomes (0, 0)).
int FindLongestInterval(const CMinutePairArray& runs, CMinutePair& longest);

// The main panel's text style made current (TEXTSTYLE), or created with the
// host's "-STYLE" (style, font, the panel's text height, width 1, oblique 0,
// "N", "N") when the drawing lacks it. The previous style is not restored.
// Nothing happens without a panel.
void MakePanelTextStyleCurrent();
