/*
 * Exports the window analysis grid as a table and as aligned text, and links grid rows and drawing
 * in both directions. The export measures all columns first, then builds both forms from the same
 * grid, with the sill level worked out from the window data in place of the cell text. Zooming
 * goes from the clicked row's text to a window number and on to the matching groups. Selection
 * goes the other way and loads picked blocks into the dialog. These functions share the dialog's
 * window list and its grid.
 */
#include "WindowResultExport.h"

#include <cstdlib>
#include <vector>

#include "EngineUtils.h"
#include "TamberNames.h"
#include "UnitsAndPaths.h"
#include "WindowAnalysisDlg.h"
#include "acdocman.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "ActVars.h"
#include "razod60.h"

namespace {

typedef CSuperGridCtrl::CTreeItem TreeItem;

// Text already at or over the width comes back whole, so a long cell pushes the line out and is
// never cut.
CString Padded(const CString& text, int width) {
  CString s = text;
  while (s.GetLength() < width) s += ' ';
  return s;
}

void Widen(std::vector<int>& widths, size_t column, int length) {
  // Rows may hold more cells than there are headers, so the list grows on demand with zero widths.
  if (column >= widths.size()) widths.resize(column + 1, 0);
  if (length > widths[column]) widths[column] = length;
}

int WidthOf(const std::vector<int>& widths, size_t column) {
  // A column that was never measured counts as 0, which means no padding.
  return column < widths.size() ? widths[column] : 0;
}

// The sill level of the storey the row shows, "%.2f"; empty for a row
// without a record.
CString SillLevelText(const CWindowAnalysisDlg& dlg, const CItemInfo* info) {
  const CWinResultRow* row = reinterpret_cast<const CWinResultRow*>(info->GetItemData());
  CString s;
  // A window index outside the list gives the same empty text as a row without a record.
  if (row == nullptr || row->m_nWindow < 0 || row->m_nWindow >= dlg.m_windows.GetSize()) return s;
  s.Format("%.2f", dlg.m_windows[row->m_nWindow].GetSillLevel(row->m_nStorey));
  return s;
}

template <typename F>
void ForEachChild(CWinResultGrid& grid, TreeItem* root, F f) {
  // GetNextChild moves pos on, and a null pos ends the walk; a root without children calls f not
  // at all.
  POSITION pos = grid.GetHeadPosition(root);
  while (pos != nullptr) f(grid.GetNextChild(root, pos));
}

}  // namespace

// Works in three passes: column widths, the cell table, then the text. The widths must be complete
// before the title can be centred or a line padded.
void BuildWindowResultExport(const CWindowAnalysisDlg& dlg, const CString& title, int gap,
                             CWinResultGrid& grid, CTableExportContent& out) {
  CStringArray headers;
  ReadHeaderTexts(&grid, headers);
  std::vector<int> widths;
  for (int c = 0; c < headers.GetSize(); ++c) Widen(widths, (size_t)c, headers[c].GetLength());
  for (int i = 0; i < grid.GetRootCount(); ++i) {
    TreeItem* root = grid.GetRootItem(i);
    CItemInfo* info = grid.GetData(root);
    Widen(widths, 0, info->GetItemText().GetLength());
    // Sub-item j belongs to column j + 1, because column 0 is the item text.
    for (int j = 0; j < info->GetItemCount(); ++j) Widen(widths, (size_t)j + 1, info->GetSubItem(j).GetLength());
    ForEachChild(grid, root, [&](TreeItem* child) {
      CItemInfo* s = grid.GetData(child);
      // Two more characters for the blanks put before a storey name in the text form.
      Widen(widths, 0, 2 + s->GetItemText().GetLength());
      for (int j = 0; j < s->GetItemCount(); ++j) Widen(widths, (size_t)j + 1, s->GetSubItem(j).GetLength());
    });
  }

  // The table takes the headers and the storey rows only; group rows appear in the text form
  // alone.
  out.table.RemoveAll();
  out.table.Add(headers);
  for (int i = 0; i < grid.GetRootCount(); ++i)
    ForEachChild(grid, grid.GetRootItem(i), [&](TreeItem* child) {
      CItemInfo* s = grid.GetData(child);
      CStringArray row;
      row.Add(s->GetItemText());
      for (int j = 0; j < s->GetItemCount(); ++j) row.Add(s->GetSubItem(j));
      // Cell 2 is sub-item 1, the same cell that the text form replaces at j == 1. Rows too short
      // to have it are left as they are.
      if (row.GetSize() > 2) row[2] = SillLevelText(dlg, s);
      out.table.Add(row);
    });

  int sum = 0;
  for (int& w : widths) {
    // The gap is added into the stored widths, so the padding below includes it and sum is the
    // full line length.
    w += gap;
    sum += w;
  }
  CString text = title;
  if (title.GetLength() < sum) {
    // Half of the free space goes on each side: a 12 character title on a line of 60 gets 24
    // dashes left and right. An odd remainder is dropped, and a title as long as the line gets
    // none.
    CString dashes('-', (sum - title.GetLength()) / 2);
    text = dashes + title + dashes;
  }
  text += "\n\n";
  for (int c = 0; c < headers.GetSize(); ++c) text += Padded(headers[c], WidthOf(widths, (size_t)c));
  text += "\n";
  for (int i = 0; i < grid.GetRootCount(); ++i) {
    TreeItem* root = grid.GetRootItem(i);
    CItemInfo* info = grid.GetData(root);
    text += Padded(info->GetItemText(), WidthOf(widths, 0));
    for (int j = 0; j < info->GetItemCount(); ++j)
      text += Padded(info->GetSubItem(j), WidthOf(widths, (size_t)j + 1));
    text += "\n";
    ForEachChild(grid, root, [&](TreeItem* child) {
      CItemInfo* s = grid.GetData(child);
      text += Padded("  " + s->GetItemText(), WidthOf(widths, 0));
      for (int j = 0; j < s->GetItemCount(); ++j)
        text += Padded(j == 1 ? SillLevelText(dlg, s) : s->GetSubItem(j), WidthOf(widths, (size_t)j + 1));
      text += "\n";
    });
  }
  out.text = text;
}

// The default name is not offered: the save dialog starts empty.
int CWindowAnalysisDlg::ExportTable(CString title, CString /*defaultName*/, int extraWidth,
                                    CWinResultGrid& grid) {
  // An empty grid ends with 0 before any dialog is shown; RTERROR means that no file was chosen.
  if (grid.GetRootCount() == 0) return 0;
  CTableExportContent content;
  BuildWindowResultExport(*this, title, extraWidth, grid, content);
  CString path;
  ExportFileType type;
  if (!AskExportFile(path, type)) return RTERROR;
  return WriteExportFile(type, path, title, content.table, content.text);
}

void CWindowAnalysisDlg::OnExport() { ExportTable("窗户分析报表", "tamberTemp.txt", 4, m_grid); }

// Takes the number out of a row text, for group and storey rows alike. "C12-3" loses its first
// character and everything from the dash on, giving 12. A text without digits there gives 0.
int WindowNumberOfRowText(CString text) {
  // TrimRight takes a set of characters, so these two are removed from the end in whatever order
  // they stand.
  text.TrimRight("单窗");
  text.TrimRight();
  if (text.GetLength() < 1) return 0;
  CString rest = text.Mid(1);
  const int dash = rest.Find('-');
  if (dash >= 0) rest = rest.Left(dash);
  return atoi(rest);
}

int ZoomToSelectedWindow() {
  CWindowAnalysisDlg* dlg = g_pWindowAnalysisDlg;
  if (dlg == nullptr) return RTERROR;
  CWinResultGrid& grid = dlg->m_grid;
  if (WindowOnCurrentDrawing(dlg) == nullptr) {
    // The click mark is used up by each call that finds a dialog: it is 0 on all the returns from
    // here on, so one click zooms once.
    grid.m_bClicked = 0;
    return RTERROR;
  }
  const int index = grid.GetSelectedItem();
  CItemInfo* info = index >= 0 ? grid.GetData(grid.GetTreeItem(index)) : nullptr;
  if (info == nullptr) {
    grid.m_bClicked = 0;
    return RTERROR;
  }
  // A selected row that was not clicked is a normal outcome and leaves the view alone.
  if (!grid.m_bClicked) return RTNORM;
  const int number = WindowNumberOfRowText(info->GetItemText());
  const double scale = GetUnitScale();
  for (INT_PTR i = 0; i < dlg->m_windows.GetSize(); ++i) {
    const CWindowGroup& g = dlg->m_windows[i];
    // The loop does not stop at a match, so groups sharing the number are handled in turn and the
    // last one sets the view.
    if (g.m_nNumber != number) continue;
    const double d = g.m_dWindowWidth * scale;
    const double x = g.m_ptInsert.x, y = g.m_ptInsert.y;
    ActVars vars;
    vars.Quiet();
    AcApDocument* doc = acDocManager != nullptr ? acDocManager->curDocument() : nullptr;
    // The lock result is kept so that only a lock really obtained is released at the end.
    const bool locked =
        doc != nullptr && acDocManager->lockDocument(doc, AcAp::kWrite, NULL, NULL, true) == Acad::eOk;
    // The zoom window is one window width across and six high, centred on the insertion point. A
    // 1.5 m window in millimetres gives d = 1500, so x +/- 750 and y +/- 4500.
    ads_point p1 = {x - d / 2, y + 3 * d, 0}, p2 = {x + d / 2, y - 3 * d, 0};
    acedCommand(RTSTR, "zoom", RTSTR, "w", RT3DPOINT, p1, RT3DPOINT, p2, 0);
    AcGePoint3d lo, hi;
    if (GetGeomExtents(g.m_idBlock, lo, hi)) {
      AcGePoint3dArray box;
      // The box stands one drawing unit outside the block on all sides; a block without extents is
      // zoomed to but gets no box.
      box.append(AcGePoint3d(lo.x - 1, lo.y - 1, 0));
      box.append(AcGePoint3d(lo.x - 1, hi.y + 1, 0));
      box.append(AcGePoint3d(hi.x + 1, hi.y + 1, 0));
      box.append(AcGePoint3d(hi.x + 1, lo.y - 1, 0));
      DrawZoomBox(box);
    }
    if (locked) acDocManager->unlockDocument(doc);
  }
  grid.m_bClicked = 0;
  return RTNORM;
}

int SelectWindowsForAnalysis() {
  resbuf* args = acedGetArgs();
  (void)args;
  CWindowAnalysisDlg* dlg = WindowOnCurrentDrawing(g_pWindowAnalysisDlg);
  if (dlg == nullptr) return RTNORM;
  ShowAnalysisWindowAtEnd shown;
  // Admits only block references on the window group layer that carry extended data of the
  // KD_TAMBERWIN application.
  resbuf* filter = acutBuildList(RTDXF0, "INSERT", 8, (const char*)KD_RZ_WINGRP, -3, 1001,
                                 (const char*)KD_TAMBERWIN, 0);
  ArxDbgSelSet set;
  const bool chosen = set.userSelect("\n选择要分析的窗户:", NULL, filter) == ArxDbgSelSet::kSelected;
  // The filter list belongs to this function and is released whether or not something was chosen.
  acutRelRb(filter);
  // The pointer is read again because the dialog may have gone while the user was selecting.
  dlg = g_pWindowAnalysisDlg;
  if (dlg == nullptr) return RTNORM;
  if (chosen) dlg->LoadWindows(set);
  dlg->ShowWindow(SW_SHOW);
  // Storey edits belong to the windows just replaced; a cancelled selection keeps both the windows
  // and their edits.
  if (chosen) dlg->m_arrStoreyEdits.RemoveAll();
  return RTNORM;
}
