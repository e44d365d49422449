// Command entry functions of the main panel: RZ, the analysis guards
// and wrappers, and the bridges that the outside LISP routines call back.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// Creates the main panel when absent, else shows, restores or hides it.
void RZ();
// Guard, then the shadow analysis.
void YYFX();
// Irregular-roof height labels.
void ABNROOFDIM();
// Guard, then the single-hour shadow-method isochrone.
void LOCMAPLINE();
// Guard, then the partial shadow-method isochrones.
void PARTMAPLINE();
// Guard, then the shadow-method plane isochrones.
void NEWTIMELINE();
// Inserts the legend.
void INSERTCOLOR();
// Inserts the drawing notes.
void INSERTMEMO();
// Shows the analysis log.
void DISPHISTORY();
// Creates once and shows the system settings window.
void SETMPOINTDIS();
// The analysis guard only (also LOCMAPLINE2, PARTMAPLINE2, NEWTIMELINE2).
void YYFX2();
// Shows the panel again after the outside building-height routine.
int return_tamberdlg_jzwhigh();
// The install folder as a string.
int getpath();
// Orders pairs of points along a base line.
int typtbpx();
// Asks which entity of a set is the window's building.
int kdenthilight();
// Makes an entity visible or invisible.
int kdvisib();
// Takes a north angle from the outside routine, shows the panel.
int return_tamberdlg_northang();
// c:bfx: places the north arrow and sets the drawing's north angle.
int c_bfx();
// The first guard: makes sure the main panel exists.
int confirmtamberstart();
// c:ysb: colour table through the outside LISP routine.
int c_ysb();
// c:spfx: single-point analysis.
int c_spfx();
// c:mpfx: plane multi-point area analysis.
int c_mpfx();
// c:psshow: multi-point hour-by-hour display.
int c_psshow();
// c:pmshow: multi-point period display.
int c_pmshow();
// c:mlfx: along-line analysis.
int c_mlfx();
// c:dsx: grid-method plane isochrones.
int c_dsx();
// c:jzwgdfx: height inference.
int c_jzwgdfx();
// c:jzwwzfx: position inference.
int c_jzwwzfx();
// c:dywy: reads its arguments and does nothing.
int c_dywy();
// Does nothing.
int tambertest();
// The unit scale 1 or 1000.
int GetTamberSca();
// c:kdMSR: maximum shadow range.
int c_kdMSR();
// c:SubtractShadow: shadow difference.
int c_SubtractShadow();
// c:kdMSR2 and c:SubtractShadow2: the analysis guard only.
int c_kdMSR2();
// c:mlfxn: insolation time boundary along a wall.
int c_mlfxn();
