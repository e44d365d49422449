// The panel's parameter file (kdTamber.sbd in the install folder) and the
// parameter Xrecord "kdtamber"/"kdtamber" of the drawing. Ctamberdlg's
// Serialize, LoadFromDrawing, ApplyLoadedParams and ReloadFromDrawing live in
// ParamFile.cpp. The Xrecord is read with the file's checks and taken whole
// or not at all: one that is there but short, of another version or with a
// value out of range is refused with the line
// "\n图中的参数记录kdtamber不能使用，面板参数未改变" and changes nothing.
#pragma once

#include <afx.h>

class Ctamberdlg;

// Opens the install folder's parameter file and loads it through Serialize.
// A missing, short or corrupt file, one of another version or one with a
// value outside its control's range leaves the saved block untouched and
// m_bSavedLoaded 0; a file that exists is then named by one line, and the
// panel's defaults are used. Answers m_bSavedLoaded.
int ReadPanelParamFile(Ctamberdlg& dlg);

// Stores the saved block through Serialize as the whole parameter file (an
// older one is replaced only when every write succeeded). 0 without an
// install folder, and when the file cannot be written: then the failure box
// "文件<path>保存失败!" is shown and the previous file stays.
int WritePanelParamFile(Ctamberdlg& dlg);
