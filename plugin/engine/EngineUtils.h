// Small engine routines other subsystems call: the Beijing to true solar
// minute of the analysis day, a loaded-application test, an entity's group,
// an entity rotation,
// a string-list membership test and a temporary outline on the screen.
#pragma once

#include <afxcoll.h>

#include "dbid.h"
#include "gearrays.h"
#include "gepnt3d.h"

// The true solar minute of a Beijing minute (with the panel's start seconds)
// for the panel's place and date; solarMinute is left alone when there is no
// panel ("主对话框不存在!").
void ConvertMinuteBasis(int beijingMinute, int& solarMinute);
// Whether the host has loaded an application of that name (case ignored).
bool IsArxAppLoaded(const char* name);
// The name of a group the entity belongs to (the last one in the group
// dictionary's order when there are several); name is left alone and the
// reason shown on the command line when there is none.
void GetEntityGroupName(AcDbObjectId entity, CString& name);
// Rotates about the axis through base: 0 X, 1 Y, 2 Z, any other value X.
void RotateEntity(AcDbObjectId entity, double angle, AcGePoint3d base, int axis);
// 1 when an element equals the text exactly (case counts), else 0.
int StringListContains(const CStringArray& list, CString text);
// The closed outline through the points as highlighted temporary vectors.
void DrawZoomBox(const AcGePoint3dArray& points);
