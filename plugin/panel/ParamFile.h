// The panel's parameter file (kdTamber.sbd in the install folder) and the
// parameter Xrecord "kdtamber"/"kdtamber" of the drawing. Ctamberdlg's
// Serialize, LoadFromDrawing, ApplyLoadedParams and ReloadFromDrawing live in
// ParamFile.cpp. The Xrecord is read with the file's checks and taken whole
// or not at all: one that is there but short, of another version or with a
// value out of range is refused with the line
// "\n图中的参数记录kdtamber不能使用，面板参数未改变" and changes nothing.
#pragma once

#include <afx.h>

#include <vector>

#include "Codec.h"

class Ctamberdlg;

// Reads the install folder's parameter file through its codec (the version
// "2002_09_26" and the saved block in a framework archive).
// A missing, short or corrupt file, one of another version or one with a
// value outside its control's range leaves the saved block untouched and
// m_bSavedLoaded 0; a file that exists is then named by one line, and the
// panel's defaults are used. Answers m_bSavedLoaded.
int ReadPanelParamFile(Ctamberdlg& dlg);

// Writes the saved block through the file's codec as the whole parameter
// file; a block the reader would refuse is not written (then also the box). (An
// older one is replaced only when every write succeeded). 0 without an
// install folder, and when the file cannot be written: then the failure box
// "文件<path>保存失败!" is shown and the previous file stays.
int WritePanelParamFile(Ctamberdlg& dlg);

// The panel's values taken as the close takes them (CollectParams: a value
// the panel cannot use keeps the one saved) and written as the parameter
// file when what it would hold differs from what it held when read or last
// written, so that a quit that cannot store them (memory short to its end)
// finds them stored: at the panel's opening, its keep-focus answers once the
// cursor has left it, its commits and each change of a picker, list, label,
// check box or radio. A
// minimum altitude typed while switched on and not taken yet stores nothing
// (taking it moves the pickers). A failed write tells nothing and leaves the
// file as it was for the close to write and tell; memory running short is
// thrown (quietly: dropped, for the routes that show no box). False when
// nothing was written nor needed writing.
bool StorePanelParamsAsTaken(Ctamberdlg& dlg);
bool StorePanelParamsQuietly(Ctamberdlg& dlg);

// The parameter file's codec for the round-trip property test.
void AddParamFileCodec(std::vector<KdCodecEntry>& out);
