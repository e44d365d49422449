/*
 * Thin entry points that pass host commands and LISP calls on to the functions doing the work. The
 * void entries return nothing to the host, while the int entries hand back a result code, normally
 * the one their body returned. The only state kept here is the log writer pointer, which must be
 * set before a log request has any effect. RegisterModelBodies connects the dialog slot and two
 * panel bodies.
 */
#include "ModelEntries.h"

#include "BuildingDefinition.h"
#include "BuildingHeightDlg.h"
#include "BuildingNames.h"
#include "HeightLabel.h"
#include "HeightMarks.h"
#include "LayerTools.h"

#include "RoofDrawing.h"
#include "RidgeLines.h"
#include "RoofHeightLabels.h"
#include "RoofOutlines.h"
#include "WallFaces.h"
#include "WindowEditor.h"
#include "WindowNumbering.h"
#include "LayWindowDlg.h"
#include "WindowByDistance.h"
#include "WindowBySample.h"
#include "WindowFreeLayout.h"
#include "WindowDefine.h"
#include "WindowOnWall.h"

#include "PanelHooks.h"
#include "acedads.h"

void XGJZWG() { LookUpBuildingHeight(); }

void BZJZWG() { LabelBuildingHeights(); }

void DYJZWG() { DefineBuildingsFromWindow(); }

void WINDIM() { LabelWindowNumbers(); }

void LAYWINDOWBTNDEF() { DefineWindowsBySample(); }

void LAYWINDOWBTNLAY() { LayWindowsFreely(); }

namespace {
// Null until a writer is registered, which SAVEWINDOWASSAYLOG tests before calling.
void (*g_windowAssayLogWriter)() = nullptr;
}  // namespace

// Holds one writer: a second call replaces the first, and null turns logging off again.
void SetWindowAssayLogWriter(void (*writer)()) { g_windowAssayLogWriter = writer; }

void SAVEWINDOWASSAYLOG() {
  if (g_windowAssayLogWriter) g_windowAssayLogWriter();
}

void BZJZWN() { PlaceBuildingNumbers(); }

void DEFINEWIN() { DefineWindowsCommand(); }

void WINDEFINE() { DefineWindowsOnWall(); }

void MODIWDPTHIGH() { ModifyRidgeVertexHeight(); }

void MODIALLWDHIGH() { RaiseRoofs(); }

int c_ads_dyjzwwdhigh() {
  return DrawRoofLinesOnBuilding();
}

int c_jzg() {
  return DefineBuildings();
}

int c_gjzg() {
  return OpenBuildingHeightCommand();
}

int modientelv() {
  return ModifyEntityElevation();
}

// The layer check comes first, so a refusal opens no dialog. It still answers RTNORM, so the
// caller cannot tell a refusal from an opening by the code.
int c_bzch() {
  if (RefusedOnLockedLayer({"KD_RZ_WINGRP"})) return RTNORM;
  return OpenLayWindowCommand();
}

int winmodi_modiwin() {
  return RunWindowAnalysisSaveEdits();
}

int definebuildhigh() {
  return SelectBuildingOutlines();
}

int markselbuilds() {
  return MarkSelectedBuildings(MakeHeightLabel);
}

int c_DeployWindow() {
  return DeployWindowsByDistance();
}

int c_defroof() {
  return DefineRoofs(false);
}

int c_drawroof() {
  return DrawRoofFaces(false);
}

int c_drawwall() {
  return DrawWalls(false);
}

// Shares DrawWalls with c_drawwall; only the flag differs, true meaning relative heights. The roof
// pairs work the same way.
int c_drawwallrelative() {
  return DrawWalls(true);
}

int c_drawroofrelative() {
  return DrawRoofFaces(true);
}

int c_defroofrelative() {
  return DefineRoofs(true);
}

int c_DrawSimpleRoof() {
  return DrawSimpleRoof();
}

int c_DefSimpleRoof() {
  return DefSimpleRoof();
}

int c_kdNameJzw() {
  return NameBuildings();
}

int c_kdDimJzw() {
  return LabelBuildingNames();
}

int c_kdEditWin() {
  return OpenEditWinCommand();
}

int c_kdEditWinDlg_SelWin() {
  return SelectWindowsIntoEditor();
}

int c_kdEditWinDlg_ReNameWin() {
  return RenumberWindowGroups();
}

void RegisterModelBodies() {
  RegisterLayWindowDlg();
  SetPanelBody(kBodyIrregularRoof, c_ads_dyjzwwdhigh);
  SetPanelBody(kBodyRoofHeightLabels, RunLabelRoofHeights);
}
