// Entry points of the building model: buildings, roofs, walls, window groups.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// Picks a building and opens the building-height dialog.
void XGJZWG();
// Labels building heights.
void BZJZWG();
// Defines many building heights at once.
void DYJZWG();
// Labels window groups.
void WINDIM();
// Defines window groups from a sample window.
void LAYWINDOWBTNDEF();
// Lays a window group on a wall.
void LAYWINDOWBTNLAY();
// Adds a window-analysis entry to the log, through the writer that the
// window analysis window registers (nothing without one).
void SAVEWINDOWASSAYLOG();
void SetWindowAssayLogWriter(void (*writer)());
// Building number label.
void BZJZWN();
// Selects objects to define as windows.
void DEFINEWIN();
// Converts the selection into window groups.
void WINDEFINE();
// Modifies a ridge vertex height.
void MODIWDPTHIGH();
// Raises or lowers roofs and walls.
void MODIALLWDHIGH();
// c:ads_dyjzwwdhigh: ridge and roof lines with relative heights.
int c_ads_dyjzwwdhigh();
// c:jzg: defines buildings.
int c_jzg();
// c:gjzg: opens the building-height dialog.
int c_gjzg();
// Sets an entity's elevation.
int modientelv();
// c:bzch: opens the window lay-out dialog.
int c_bzch();
// Modifies the selected windows.
int winmodi_modiwin();
// Selects building outlines and returns their names.
int definebuildhigh();
// Height marks for selected buildings.
int markselbuilds();
// c:DeployWindow: lays window groups along a wall.
int c_DeployWindow();
// c:defroof: a closed polyline or region as a roof face.
int c_defroof();
// c:drawroof: draws a roof face with absolute heights.
int c_drawroof();
// c:drawwall: draws vertical walls.
int c_drawwall();
// c:drawwallrelative: walls with relative heights.
int c_drawwallrelative();
// c:drawroofrelative: roof face with relative heights.
int c_drawroofrelative();
// c:defroofrelative: roof face from an outline, relative heights.
int c_defroofrelative();
// c:DrawSimpleRoof: draws ridge lines.
int c_DrawSimpleRoof();
// c:DefSimpleRoof: defines existing lines as ridge lines.
int c_DefSimpleRoof();
// c:kdNameJzw: numbers buildings.
int c_kdNameJzw();
// c:kdDimJzw: writes building numbers as texts.
int c_kdDimJzw();
// c:kdEditWin: opens the window editor.
int c_kdEditWin();
// c:kdEditWinDlg_SelWin: selects window groups into the editor.
int c_kdEditWinDlg_SelWin();
// c:kdEditWinDlg_ReNameWin: renumbers window groups.
int c_kdEditWinDlg_ReNameWin();

// Gives the panel's entries their bodies of this subsystem (the module calls it
// at load, so they do not hang on which objects the linker keeps).
void RegisterModelBodies();
