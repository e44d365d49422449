// Drawing unit scale, unit label, install folder, small number helpers.
//
// The main panel lives in a higher layer: while it exists it registers the
// address of its unit-scale field here (SetPanelUnitScaleSource), and clears
// it when it is destroyed; "the panel exists" means a source is registered.
#pragma once

#include <afx.h>

// Registered by the main panel on creation, cleared (nullptr) on destruction.
void SetPanelUnitScaleSource(const int* unitScale);
bool PanelUnitScaleRegistered();

// 1000 when the panel exists and its unit scale is 1000 (millimetres), else 1.
double GetUnitScale();
// "(米)" or "(m)".
CString UnitLabel(bool chinese);
// a / b * c while the panel exists, else 0.
double ScaleRatio(double a, double b, double c);
// Registry value "Path" under HKEY_LOCAL_MACHINE Software\KELDARIX\TamberLux,
// as stored (with its trailing backslash); empty when missing.
CString GetInstallPath();
// A settings file of the install folder: its path, or empty when the registry
// names no install folder (then nothing is read from or written into the
// folder the host runs in, and the writers write nothing).
CString InstallFilePath(const char* name);

// n mod 6 when n > 6, else n; 0 or less becomes 1.
int WrapTo1To6(int n);
// Optional leading minus, at most one point, at least one digit, nothing else.
bool IsNumberText(CString text);
