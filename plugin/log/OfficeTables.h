// Word and Excel table writers: a table of texts becomes a Word document
// (a centred title paragraph of size 16 and a centred table) or an Excel
// workbook (every cell centred, columns as wide as their longest text in
// bytes, no title), by driving the applications through automation.
// Neither application is made visible. Failures are told to the user:
// a missing application, a table that does not fit its counts (Word), and
// what the application reports while it works (its description, printed as
// the framework's error box); then the application quits without saving.
//
// Cells are rows[r][c] for r < R and c < C; a row shorter than C (or rows
// fewer than R for Excel) gives empty cells.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

// Rows of cell texts (row 0 usually the header row).
inline void SerializeElements(CArchive& ar, CStringArray* rows, INT_PTR count) {
  for (INT_PTR i = 0; i < count; ++i) rows[i].Serialize(ar);
}
typedef CArray<CStringArray, CStringArray&> CTableTextRows;

void WriteTableToWord(CString title, int R, int C, const CTableTextRows& rows, CString path);
void WriteTableToExcel(CString title, int R, int C, const CTableTextRows& rows, CString path);
