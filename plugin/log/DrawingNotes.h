// Drawing notes and the colour legend.
//
// InsertDrawingNotes (INSERTMEMO): the analysis description dialog, then the
// title "图面说明" and seven lines of TEXT on KD_RZ_TMSM at a picked point,
// the result lines to the right of "分析结果：". InsertLegend (INSERTCOLOR):
// the legend drawing tln.dwg of the install folder inserted on KD_RZ_TL,
// exploded, its hatches recoloured by hour from clrchg.dat.
//
// Heights and spacing are the panel's text heights times the unit factor (1
// in metres, 1000 in millimetres). Both leave command echo on and the layer
// that was current before. Without the main panel both end at once and draw
// nothing.
#pragma once

#include <afx.h>

#include "adsdef.h"
#include "dbid.h"
#include "gepnt3d.h"

namespace drawing_notes {
constexpr const char* kNotesLayer = "KD_RZ_TMSM";
constexpr const char* kLegendLayer = "KD_RZ_TL";
constexpr const char* kLegendStyle = "LCFONT";
constexpr const char* kLegendFile = "tln.dwg";
constexpr const char* kProductTitle = "Keldar日照分析8.1";
}  // namespace drawing_notes

void InsertDrawingNotes();
void InsertLegend();

// width := 0, then the width of the text's box as the host measures it from
// the entity's data list; 1 on success, 0 when it cannot be measured.
int GetTextBoxWidth(ads_name text, double& width);

// A new TEXT with the database defaults at (p.x + 1.5 h, p.y + 0.25 h, 0),
// height h, rotation 0; id receives it (null when it could not be added).
void AddTextNearPoint(CString text, const AcGePoint3d& p, AcDbObjectId& id, double h);

// The panel bodies kBodyLegend and kBodyDrawingNotes.
int RunInsertLegend();
int RunInsertDrawingNotes();
