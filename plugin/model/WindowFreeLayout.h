// Free window lay-out on a wall: LAYWINDOWBTNLAY places window groups on the
// outline of one picked building at picked points, with the parameters and
// the number of the lay-out dialog (LayWindowDlg.h): in middle-point mode a
// pick is the window's middle and the dialog gives the width, in end-point
// mode two picks give its ends and so its width (metres: the distance / unit
// scale). Every window is a block on KD_RZ_WINGRP carrying its group, and a
// label "C<n>" (colour 7) outside the wall, both in one anonymous group.
// "U" removes the last window of the run.
//
// The placing, the number check and the undo history are shared with the
// lay-out by distance (WindowByDistance.h).
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include "WindowGroup.h"
#include "dbid.h"
#include "gepnt3d.h"

// What a lay-out run placed, in order, for "U".
struct CLaidWindows {
  CUIntArray numbers;
  AcDbObjectIdArray blocks;
  AcDbObjectIdArray labels;
  int Count() const { return (int)numbers.GetSize(); }
};

// The lay-out dialog's typed values taken (and its number edit holding a
// whole number, when the command uses it): true. Otherwise the refusal is
// told once naming the field, its edit selected with the text as typed, and
// the caller ends its command (false); so is a missing dialog.
bool TakeLayoutValues(bool withNumber);

// The dialog's number is free: true. Otherwise shows "此窗户编号已经存在！",
// sets the number edit to the largest number in use + 1 and answers false
// (the caller ends its command).
bool CheckLayoutNumber();

// A new group from the lay-out dialog's committed values: number from the
// number edit, the floors (1, 0 and 0 for an independent window), sill,
// window height, the width given (to the record's millimetre) and the facing.
CWindowGroup MakeLaidGroup(double width, double facing, bool independent);

// Places one window of a lay-out run (the settings it touches put back, an
// ActVars scope up to the label): facing reduced below 2 pi,
// the block at the group's point with X scale = width and the rotation, the
// group written to it, the label "C<n>" at the point moved along the facing
// by (text height + 1) x u with the panel's text style, height text height x
// u, the label rotation and colour 7, then block and label grouped,
// the history extended and the dialog's number edit moved on (number + 1, or
// the largest in use + 1 when that one exists). False when no block was
// inserted or its record was refused (WriteNewWindowGroup: the block erased,
// nothing else made).
bool PlaceLaidWindow(CWindowGroup& group, const AcGePoint3d& at, const CString& blockSpec,
                     double blockRotation, double labelRotation, CLaidWindows& history);

// "U": erases the last window's label and block and drops it; the number
// edit shows its number, or the largest number in use + 1 when the history
// is empty afterwards. With an empty history prints "\n无法回退！" and
// answers false.
bool UndoLaidWindow(CLaidWindows& history);

// The label direction at a point on the outline: the angle from start to end
// of the straight wall there (WindowOnWall), 0 without one, turned upright.
double LayoutLabelAngle(AcDbObjectId outline, const AcGePoint3d& onOutline);

// LAYWINDOWBTNLAY. Does nothing unless the main panel and the lay-out dialog
// exist.
void LayWindowsFreely();
