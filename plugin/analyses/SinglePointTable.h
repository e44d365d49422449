// The single-point table (LISP c:hrzb, typed by the single-point window's
// "绘表" button): the picked single-point markers drawn as a table on
// KD_RZ_SFX, one row per marker in number order with its number, position,
// cumulative and longest insolation and period, and a time chart with a bar
// per lit interval on a common hour axis. Everything comes from the markers'
// ztamberlux data and insertion points, so a table can be drawn at any time.
//
// Choices of this build:
// - A marker without a point number (key 10701) sorts and prints as 0.
// - The title's suffix follows the table's time basis: " (北京时)" when it is
//   Beijing time, " (太阳时)" when true solar time, none when the bases are
//   mixed or neither.
// - A row's hour class of 24 or more takes the last of the 24 hour colours.
#pragma once

#include <afx.h>

// The table command; RTERROR without a main panel, else RTNORM.
int RunSinglePointTable();

// The hour axis [a, b] of the chart from the hours of ReadPointIntervals
// (ok: it answered 1): at most 9 to at least 15, 9 to 15 on failure or an
// end before the start, widened by one hour at the end to an even span.
void SinglePointTableAxis(bool ok, int startHour, int endHour, int& a, int& b);

// Whole hours of a result text "h:mm(...)": the number before the colon of
// the part before "(".
int ResultTextHours(const CString& text);

// Time basis of a marker's key 10007: 1 Beijing ("BeiJingTime" or no value),
// 2 true solar ("TamberTime"), 0 neither; compared without case.
int MarkerTimeBasis(bool hasValue, const CString& value);
