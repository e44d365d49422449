// Building height marks for a given set of outlines (markselbuilds) and the
// text-height change (CHANGETEXTHIGH).
//
// A mark is the building's height label: the TriAngle insert and the TEXT on
// KD_RZ_JZBG tied to the building by BuildHandle. The label itself is laid
// out by the building model, which sits above this module; the caller hands
// its label maker in (the model's MakeHeightLabel). A mark replaces the
// building's old labels and shows "%.3f(%.3f)" of height and base when the
// base is above 1e-7 m, else "%.3f" of the height. Without the main panel
// nothing is marked.
//
// The text-height change asks for the texts, then "S" (every TEXT on the
// layers of the picked ones) or "P"/Enter (the picked ones). Esc or a host
// error at that prompt ends it without change.
#pragma once

#include <afx.h>

#include "dbid.h"
#include "gepnt3d.h"

// Draws a new height label of the building: erases the old ones, moves pick
// to the outline, lays out and draws the insert and the text (h, b in
// metres); text and insert receive the new entities. False when no text was
// made.
typedef bool (*HeightLabelMaker)(AcDbObjectId building, const AcGePoint3d* pick, double h,
                                 double b, AcDbObjectId* text, AcDbObjectId* insert);

// The mark text: height and base (metres) when the base is above 1e-7.
CString HeightMarkText(double height, double base);

// Height (thickness) and base (z of the first point of the outline divided
// in two) in metres: divided by the unit scale when the outline carries
// KDENTVER "5.5" in a millimetre drawing. False when the outline cannot be
// read.
bool ReadHeightMarkValues(AcDbObjectId outline, double& height, double& base);

// p := (0,0,0); a circle gives its top, an arc the middle of its chord, any
// other curve the middle of its first two vertices (or its only point). 0
// when the entity cannot be read or has no point.
int GetHeightMarkPoint(AcDbObjectId outline, AcGePoint3d& p);

// One new mark of the outline at p (moved onto the outline by the maker).
void DrawBuildingHeightMark(AcDbObjectId outline, AcGePoint3d p, HeightLabelMaker maker);

// A mark for every outline whose mark point can be found, in order.
void MarkBuildingHeights(const AcDbObjectIdArray& outlines, HeightLabelMaker maker);

// Body of the LISP function markselbuilds: the selection set of its one
// argument is marked and freed. Always RTNORM, no value returned.
int MarkSelectedBuildings(HeightLabelMaker maker);

// Body of CHANGETEXTHIGH.
void ChangeTextHeight();
// Every entity of the list that is a text gets the height.
void SetTextHeight(const AcDbObjectIdArray& texts, double height);
