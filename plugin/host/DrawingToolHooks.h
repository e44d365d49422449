// What the drawing tools need of the modules above this layer. The main
// panel registers its shower and its text-style reader when it is created
// and clears them (nullptr) when it is destroyed; the text-settings window's
// module and the text-height change register their openers when they start.
// "The panel exists" means a unit-scale source is registered
// (PanelUnitScaleRegistered in UnitsAndPaths.h).
#pragma once

#include <afx.h>

typedef void (*DrawingToolRoutine)();
// The panel's text style: name, font face and standard text height.
typedef bool (*PanelTextStyleReader)(CString* style, CString* face, double* height);

void SetMainPanelShower(DrawingToolRoutine show);
// Shows the main panel when it exists and a shower is registered.
void ShowMainPanel();

void SetPanelTextStyleReader(PanelTextStyleReader reader);
// False when no panel or no reader is registered.
bool ReadPanelTextStyle(CString* style, CString* face, double* height);

// Creates the text-settings window when it does not exist and shows it; does
// nothing when it exists.
void SetTextSettingsOpener(DrawingToolRoutine open);
DrawingToolRoutine GetTextSettingsOpener();

// The text-height change of the log subsystem.
void SetTextHeightChanger(DrawingToolRoutine change);
DrawingToolRoutine GetTextHeightChanger();
