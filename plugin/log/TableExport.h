// Export of result tables to a text, Word or Excel file. The result windows
// of the window comparison, the plot ratio and the multi-floor comparisons
// hand over their table control; the user picks the file and its type in
// the save dialog ("TXT", "DOC", "XLS").
//
// Text files are GBK with the platform's text-mode line ends. Columns are
// padded with blanks to the longest text in bytes (plus the exporter's gap);
// in the tree exports a child row's first cell is its item text indented by
// two blanks, and that indented text is what is padded and measured.
//
// The multi-floor export writes, in the text file, two header lines: the
// storey label "层(绝对高)" with the grid's header texts from the second on
// and "坐标", and under it "  编号" for the point rows. A child row takes the
// coordinates of the comparison point whose number its item text shows; a
// row whose number matches no point gets an empty point text.
#pragma once

#include <afxcmn.h>
#include <afxtempl.h>

#include "OfficeTables.h"

class CSuperGridCtrl;

// What the multi-floor export needs of a comparison result: its number and
// its point (the comparison windows fill it from their results).
struct CCompareExportPoint {
  int m_nNumber = 0;
  double m_x = 0, m_y = 0;
};
typedef CArray<CCompareExportPoint, const CCompareExportPoint&> CCompareExportPoints;

// 0 after writing, when the grid has no rows, or after the message that an
// Excel file cannot be replaced; RTERROR when the save dialog is cancelled;
// -1 when the text file cannot be created.
int ExportWindowCompareTable(CString title, CString suggestedName, int gap, CSuperGridCtrl* grid);
int ExportMultiFloorTable(CString title, CString suggestedName, int gap, CSuperGridCtrl* grid,
                          const CCompareExportPoints* results);
void ExportVolumeRatioTable(CListCtrl* list, CString title);

// ---- The steps, shared by the three exporters ----
enum ExportFileType { kExportTxt = 1, kExportDoc = 2, kExportXls = 3 };

// The file type of a filter index of the save dialog (2 DOC, 3 XLS, else TXT).
ExportFileType ExportTypeOfFilterIndex(DWORD filterIndex);
// The path with the type's extension appended when it lacks it and the
// file name (not the folders) holds no ".".
CString ExportPathWithExtension(const CString& path, ExportFileType type);
// The save dialog; false when cancelled.
bool AskExportFile(CString& path, ExportFileType& type);
// Writes the file of the type: the table to Word or Excel, the text to a text
// file. Answers as the exporters do.
int WriteExportFile(ExportFileType type, const CString& path, const CString& title, const CTableTextRows& table,
                    const CString& text);

// What an exporter writes: the table for Word and Excel (row 0 the header
// row) and the text file's content.
struct CTableExportContent {
  CTableTextRows table;
  CString text;
};
void BuildWindowCompareExport(const CString& title, int gap, CSuperGridCtrl* grid, CTableExportContent& out);
void BuildMultiFloorExport(const CString& title, int gap, CSuperGridCtrl* grid, const CCompareExportPoints* results,
                           CTableExportContent& out);
void BuildVolumeRatioExport(const CString& title, CListCtrl* list, CTableExportContent& out);

// The texts of a list control's header items.
void ReadHeaderTexts(CListCtrl* list, CStringArray& headers);
