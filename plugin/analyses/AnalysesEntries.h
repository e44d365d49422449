// Entry points of the point, area and shadow analyses.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// Pole-shadow diagram.
void SHADELINE();
// Converts light-spot regions to hatches.
void REGIONTOHATCH();
// Dynamic (moving-building) analysis.
void DYNAMIC();
// Facade multi-point area analysis.
void LMAREAPT();
// c:ssshow: hour-by-hour shadow display.
int c_ssshow();
// c:smshow: shadows within an entered time span.
int c_smshow();
// c:reshow: re-shows shadow outlines and multi-point results.
int c_reshow();
// c:hrzb: draws the single-point analysis table.
int c_hrzb();
// Single-point analysis run.
int ptanalyse();
// Along-line analysis run.
int lineanalyse();
// Window analysis run.
int winanalyse();
// c:TamberCone: solar cone at a point.
int c_TamberCone();
// c:tamberAreaAnalyse: multi-point area analysis.
int c_tamberAreaAnalyse();

// Gives the panel's entries their bodies of this subsystem (the module calls it
// at load, so they do not hang on which objects the linker keeps).
void RegisterAnalysesBodies();
