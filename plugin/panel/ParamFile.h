// The panel's parameter file (kdTamber.sbd in the install folder) and the
// parameter Xrecord "kdtamber"/"kdtamber" of the drawing. Ctamberdlg's
// Serialize, LoadFromDrawing, ApplyLoadedParams and ReloadFromDrawing live in
// ParamFile.cpp.
#pragma once

#include <afx.h>

class Ctamberdlg;

// Opens the install folder's parameter file and loads it through Serialize.
// A missing, short or corrupt file, or one of another version, leaves the
// saved block untouched and m_bSavedLoaded 0. Answers m_bSavedLoaded.
int ReadPanelParamFile(Ctamberdlg& dlg);

// Creates the parameter file anew (an older one is replaced) and stores the
// saved block through Serialize. 0, silently, when it cannot be written.
int WritePanelParamFile(Ctamberdlg& dlg);
