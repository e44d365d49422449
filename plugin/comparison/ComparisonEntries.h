// Entry points of the obstruction analysis and the multi-floor comparisons.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// Opens the multi-storey along-line comparison dialog.
void TAMBERCMDLINECOMPARE();
// Gives analysis lines the comparison dialog's storey table.
void DEFINEMLAYPARABUILD();
// Runs the multi-storey along-line comparison.
void TAMBERCMDLINECOMPAREANALYZE();
// Draws the along-line comparison table.
void MLSPDLGDRAWTABLE();
// Inserts or selects comparison points.
void INSERTCMPPT();
// Runs the multi-storey point comparison.
void TAMBERCMDPTCOMPAREANALYZE();
// Opens the multi-storey point comparison dialog.
void TAMBERCMDPTCOMPARE();
// Draws the point comparison table.
void MPTDLGDRAWTABLE();
// Selection call-back of the along-line comparison dialog.
int setmlayparasel();
// Selection call-back of the point comparison dialog.
int setmptparasel();
// c:InsertMlPt: the single-point storey dialog never exists.
int c_InsertMlPt();
// c:Zdfx: opens the obstruction analysis window.
int c_Zdfx();
// c:ZdfxSelBldg: picks buildings for the obstruction analysis.
int c_ZdfxSelBldg();
// c:ZdfxDynamicAnaSel: picks one building for the obstruction analysis.
int c_ZdfxDynamicAnaSel();
// c:ZdfxDrawtable: draws the obstruction table.
int c_ZdfxDrawtable();
