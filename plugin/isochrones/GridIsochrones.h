// Grid-method plane isochrones: the node grid over a boundary is tested step
// by step with the point-test engine, labelled, drawn as a network and traced
// level by level (c:dsx through the panel body kBodyGridIsochrones).
//
// The node test and the label helpers are shared with the facade isochrones.
#pragma once

#include <vector>

#include <afx.h>
#include <afxcoll.h>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "SampleGrid.h"

// The whole run; RTNORM, or RTERROR when no boundary was given or the user
// broke off the point tests.
int RunGridIsochrones();

// Registers the run behind the panel's grid-method entry.
void RegisterGridIsochrones();

// Number of level lists: (end - start) / interval + 1 (integer division).
int GridLevelCount(int startMinute, int endMinute, int interval);

// A step's minute rounded to the nearest whole minute.
int GridStepMinute(double minute);

// "%d:%02d" of the hours and minutes of a duration.
CString FormatDurationLabel(int minutes);

// Colour of the duration's whole hours in the hour colour table (7 without
// a table; hours past its end take its last colour).
int HourColourOf(const CUIntArray& colours, int minutes);

// The duration that labels and levels use under the selector: the longest
// lit run for 10702, else the total lit minutes.
int NodeDuration(const CSamplePoint& node, int selector);

// The selector of the run: 10702 when the panel counts the continuous run,
// 10701 when it counts the total or when there is no panel.
int RunSelector();

// One node at one step, first hit wins: the node's own last-shading building
// (m_nIndex), the run's last-shading roof, the other buildings (a hit becomes
// the node's), the other roofs (a hit becomes the run's). The point is tested
// as given.
// The same for many nodes at once, tested at the given points on every core
// (step minutes rounded as GridStepMinute); the shaded minutes are appended
// to each node's list.
void ShadeGridNodes(const std::vector<CSamplePoint*>& nodes, const std::vector<AcGePoint3d>& at,
                    const CSolarStepArray& steps, const CBuildingRecordArray& buildings,
                    const CRoofRecordArray& roofs);
bool IsGridNodeShaded(CSamplePoint& node, const AcGePoint3d& point, const CSolarStep& step,
                      const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                      int& roofCache);
