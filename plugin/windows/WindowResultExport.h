// The window analysis window's result services: the export of the result grid
// (CWindowAnalysisDlg::ExportTable, button "导出"), the zoom to the window
// group of the selected row (c:TamberWinZoom) and the selection of other
// windows for the window (winmodi_selwin).
//
// The export reads the grid as shown (the display filter in force); every
// storey row's sill cell is replaced by its storey's sill level above the
// outdoor ground ("%.2f"). Column widths count bytes and are measured on the
// grid's own texts, so a longer sill text is written whole.
#pragma once

#include "TableExport.h"

class CWindowAnalysisDlg;
class CWinResultGrid;

// Table (header and storey rows) and text file of the grid's export.
void BuildWindowResultExport(const CWindowAnalysisDlg& dlg, const CString& title, int gap,
                             CWinResultGrid& grid, CTableExportContent& out);

// The window number of a grid row text: "C12", "C12-3", "C12单窗" give 12.
int WindowNumberOfRowText(CString text);

// Body of c:TamberWinZoom: RTERROR without a window or a selected row,
// otherwise RTNORM (zoom and outline once per click).
int ZoomToSelectedWindow();
// Body of winmodi_selwin: picks window blocks and loads them into the window;
// always RTNORM.
int SelectWindowsForAnalysis();
