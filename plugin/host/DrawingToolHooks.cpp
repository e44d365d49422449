/*
 * Keeps four plain function pointers through which lower code reaches windows above it; a setter
 * overwrites its slot, so the last registration wins and nullptr empties it.
 */
#include "DrawingToolHooks.h"

#include "UnitsAndPaths.h"

namespace {
DrawingToolRoutine g_showPanel = nullptr;
PanelTextStyleReader g_styleReader = nullptr;
DrawingToolRoutine g_openTextSettings = nullptr;
DrawingToolRoutine g_changeTextHeight = nullptr;
}  // namespace

void SetMainPanelShower(DrawingToolRoutine show) { g_showPanel = show; }

void ShowMainPanel() {
  if (g_showPanel != nullptr && PanelUnitScaleRegistered()) g_showPanel();
}

void SetPanelTextStyleReader(PanelTextStyleReader reader) { g_styleReader = reader; }

bool ReadPanelTextStyle(CString* style, CString* face, double* height) {
  // A refusal leaves all three outputs as the caller had them.
  if (g_styleReader == nullptr || !PanelUnitScaleRegistered()) return false;
  return g_styleReader(style, face, height);
}

void SetTextSettingsOpener(DrawingToolRoutine open) { g_openTextSettings = open; }
// May return nullptr, so the caller tests it before calling.
DrawingToolRoutine GetTextSettingsOpener() { return g_openTextSettings; }

void SetTextHeightChanger(DrawingToolRoutine change) { g_changeTextHeight = change; }
DrawingToolRoutine GetTextHeightChanger() { return g_changeTextHeight; }
