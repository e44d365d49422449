// Parameter checks: the second guard and the panel's small LISP functions.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

#include <afx.h>

#include "PanelLimits.h"

// A whole number within limit as the panel's integer edits take it: blanks
// around it, nothing else ("5.5", "" and "0x5" are none).
bool PanelWholeNumber(const char* text, const PanelLimit& limit, int* value);
// A number 0 to 90 as the minimum altitude edit takes it (blanks around it).
bool PanelMinAltitude(const char* text, double* value);
// The minimum altitude as its edit shows it: "%.3f", or as many digits as
// give the value back when three decimals do not.
CString MinAltitudeText(double degrees);

// The second guard: commits and validates the panel's parameters.
int checktamberpara();
// c:spbz: single-point labels.
int c_spbz();
// c:yylk: building shadow outline through the outside LISP routine.
int c_yylk();
// c:tk: types the drawing-frame command.
int c_tk();
// c:tmqc: drawing clean-up through the outside LISP routine.
int c_tmqc();
// c:winfx: window analysis through the outside LISP routine.
int c_winfx();
// c:chfx: window analysis.
int c_chfx();
// c:wdg: irregular roof.
int c_wdg();
// The panel's unit scale.
int getunit();
