// Entry points of the window analysis and the window comparison.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// Window elevation drawing of the analysed windows.
void WINANAVDRAW();
// Draws the window insolation table.
int winmodi_drawtable();
// Selects windows for the window analysis.
int winmodi_selwin();
// c:TamberWinZoom: zooms to the window of a window-analysis row.
int c_TamberWinZoom();
// c:kdWinCompare: opens the window comparison window.
int c_kdWinCompare();
// c:kdSelEnt: selection call-back of the window comparison window.
int c_kdSelEnt();
// c:WincompareTable: draws the window comparison table.
int c_WincompareTable();

// Hooks the window analysis window to the run, the window editor and the log
// (the module calls it at load).
void RegisterWindowBodies();
