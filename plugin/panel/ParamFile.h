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

// Stores the saved block through Serialize as the whole parameter file (an
// older one is replaced only when every write succeeded). 0 without an
// install folder, and when the file cannot be written: then the failure box
// "文件<path>保存失败!" is shown and the previous file stays.
int WritePanelParamFile(Ctamberdlg& dlg);
