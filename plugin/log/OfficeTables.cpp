/*
 * Builds a Word document or an Excel workbook from a table of texts by driving the application
 * itself. Both writers follow one course: start the application, fill a new document, save it
 * under path, quit. Word text goes in at the selection, which is moved from cell to cell, while
 * Excel cells are addressed by number. An exception on the way goes to ReportAutomationError, and
 * a second, guarded Quit follows. CellText lets both writers read past a short row.
 */
#include "OfficeTables.h"

#include <ExcelAutomation.h>
#include <WordAutomation.h>
#include <afxwin.h>

namespace {

CString CellText(const CTableTextRows& rows, int r, int c) {
  // The row is tested first because the second test indexes rows[r]. Negative indexes are not
  // tested; both writers count up from 0.
  if (r >= rows.GetSize() || c >= rows[r].GetSize()) return CString();
  return rows[r][c];
}

// What the application reported, in a failure box.
void ReportAutomationError(CException* e) {
  char text[512];
  if (e->GetErrorMessage(text, sizeof text))
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
  else
    e->ReportError(MB_OK | MB_ICONSTOP);
  // MFC exceptions caught by pointer belong to the catcher, so e is gone once this returns.
  e->Delete();
}

}  // namespace

void WriteTableToWord(CString title, int R, int C, const CTableTextRows& rows, CString path) {
  Word::_Application app;
  if (!app.CreateDispatch("Word.Application")) {
    AfxMessageBox("您没有安装OFFICE，此功能不能执行！", MB_OK | MB_ICONSTOP);
    return;
  }
  // VT_ERROR with DISP_E_PARAMNOTFOUND is how automation marks an optional argument as left out.
  COleVariant missing((long)DISP_E_PARAMNOTFOUND, VT_ERROR), noText(""), no((short)FALSE, VT_BOOL);
  COleVariant zero((short)0), one((short)1);
  try {
    Word::Documents docs(app.GetDocuments());
    Word::_Document doc(docs.Add(&noText, &no, &zero, &missing));
    {
      Word::Window window(app.GetActiveWindow());
      Word::View view(window.GetView());
      view.SetType(1);  // normal view
    }
    Word::Selection sel(app.GetSelection());
    {
      Word::_Font font(sel.GetFont());
      Word::_ParagraphFormat format(sel.GetParagraphFormat());
      // Kept so that the table typed after the title does not inherit its size and centring.
      float size = font.GetSize();
      long alignment = format.GetAlignment();
      font.SetSize(16.0f);
      format.SetAlignment(1);  // centre
      sel.TypeText(title);
      sel.TypeParagraph();
      font.SetSize(size);
      format.SetAlignment(alignment);
    }
    Word::_Document active(app.GetActiveDocument());
    Word::Tables tables(active.GetTables());
    Word::Range range(sel.GetRange());
    Word::Table table(tables.Add(range.m_lpDispatch, R, C, &one, &one));
    // The size test also guards rows[0]. Only row 0 has its width checked; shorter later rows are
    // filled up by CellText. The table already stands in the document here, but quitting without
    // saving drops it.
    if (!(rows.GetSize() > 1 && rows.GetSize() == R && rows[0].GetSize() == C)) {
      AfxMessageBox("绘制标格时出错！", MB_OK | MB_ICONSTOP);
      app.Quit(&no, &missing, &missing);
      return;
    }
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) {
        // The selection, not r and c, decides where the text lands, so an empty text must be
        // followed by a move as well.
        sel.TypeText(CellText(rows, r, c));
        sel.MoveRight(&one, &one, &zero);  // to the next cell
      }
    {
      Word::Table first(tables.Item(1));
      Word::Rows tableRows(first.GetRows());
      tableRows.SetAlignment(1);  // the table centred on the page
    }
    COleVariant name(path), emptyText("");
    active.SaveAs(&name, &zero, &zero, &emptyText, &one, &emptyText, &zero, &zero, &zero, &zero, &zero);
    app.Quit(&no, &missing, &missing);
  } catch (CException* e) {
    ReportAutomationError(e);
    // Quit may throw too, for instance when the application has died; the user has had the message
    // by then.
    try {
      app.Quit(&no, &missing, &missing);
    } catch (CException* again) {
      again->Delete();
    }
  }
}

void WriteTableToExcel(CString /*title*/, int R, int C, const CTableTextRows& rows, CString path) {
  Excel::_Application app;
  if (!app.CreateDispatch("Excel.Application")) {
    AfxMessageBox("create excel faild!", MB_OK | MB_ICONSTOP);
    return;
  }
  COleVariant missing((long)DISP_E_PARAMNOTFOUND, VT_ERROR);
  try {
    Excel::Workbooks books(app.GetWorkbooks());
    Excel::_Workbook book(books.Add(missing));
    Excel::Worksheets sheets(book.GetWorksheets());
    Excel::_Worksheet sheet(sheets.GetItem(COleVariant((short)1)));
    {
      Excel::Range cells(sheet.GetCells());
      cells.SetHorizontalAlignment(COleVariant((long)-4108));
      cells.SetVerticalAlignment(COleVariant((long)-4108));
    }
    {
      Excel::Window window(app.GetActiveWindow());
      window.SetWindowState(-4137);
    }
    CArray<int, int> widths;
    widths.SetSize(C > 0 ? C : 0);
    for (int c = 0; c < C; ++c) {
      widths[c] = 0;
      // GetLength counts bytes, so four double-byte characters ask for a width of 8.
      for (int r = 0; r < R; ++r) widths[c] = std::max(widths[c], CellText(rows, r, c).GetLength());
    }
    for (int r = 1; r <= R; ++r)
      for (int c = 1; c <= C; ++c) {
        Excel::Range cells(sheet.GetCells());
        // Excel counts from 1: rows[0][0] goes to A1.
        cells.SetItem(COleVariant((long)r), COleVariant((long)c), COleVariant(CellText(rows, r - 1, c - 1)));
      }
    for (int c = 1; c <= C; ++c) {
      Excel::Range cells(sheet.GetCells());
      Excel::Range cell(cells.GetItem(COleVariant(1L), COleVariant((long)c)));
      // A width that Excel rejects throws here, before SaveAs, so no file is written.
      cell.SetColumnWidth(COleVariant((short)widths[c - 1]));
    }
    COleVariant name(path), format((long)-4143), emptyText(""), zero((short)0);
    book.SaveAs(name, format, emptyText, emptyText, zero, zero, 0, zero, zero, zero, zero);
    app.Quit();
  } catch (CException* e) {
    ReportAutomationError(e);
    try {
      app.Quit();
    } catch (CException* again) {
      again->Delete();
    }
  }
}
