/*
 * Turns a result window's list or two-level grid into two forms at once, a table of cells and a
 * block of padded text, and writes one of them to the file the user picks. An exporter first
 * leaves when there are no rows, then its Build function fills a CTableExportContent, and
 * RunExport shows the dialog and passes the content to WriteExportFile. The text is made in two
 * passes: measure the columns, then pad with those widths. A cell has to be measured in the same
 * form as it is printed, indent included, or the columns after it shift. No state is kept between
 * exports.
 */
#include "TableExport.h"

#include <SuperGridCtrl.h>
#include <adscodes.h>
#include <afxdlgs.h>
#include <afxwin.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "FileBeside.h"

namespace {

// Pads on the right and never cuts: a text already as long as the width comes back unchanged, with
// no blank after it.
CString Padded(const CString& text, int width) {
  CString s = text;
  while (s.GetLength() < width) s += ' ';
  return s;
}

int SumOf(const std::vector<int>& widths) {
  int sum = 0;
  for (int w : widths) sum += w;
  return sum;
}

// Raises a column's width to fit the text and never lowers it, so texts can be measured in any
// order. A column beyond the end first grows the vector with zeros.
void Widen(std::vector<int>& widths, size_t column, const CString& text) {
  if (column >= widths.size()) widths.resize(column + 1, 0);
  widths[column] = std::max(widths[column], text.GetLength());
}

struct TreeRow {
  CString item;
  CStringArray subs;  // as many as the header has columns after the first
};

struct TreeGroup {
  TreeRow top;
  std::vector<TreeRow> children;
};

// A missing info still gives subCount empty cells. TreeWidths indexes subs up to subCount without
// a check, so the count must hold for every row.
TreeRow RowOf(CItemInfo* info, int subCount) {
  TreeRow row;
  if (info) row.item = info->GetItemText();
  for (int i = 0; i < subCount; ++i) row.subs.Add(info ? info->GetSubItem(i) : CString());
  return row;
}

// Reads the top level and its direct children in grid order; deeper levels are not visited.
// GetNextChild moves pos on, which ends the inner loop.
std::vector<TreeGroup> ReadTree(CSuperGridCtrl* grid, int subCount) {
  std::vector<TreeGroup> groups;
  for (int i = 0; i < grid->GetRootCount(); ++i) {
    CTreeItem* root = grid->GetRootItem(i);
    TreeGroup g;
    g.top = RowOf(grid->GetData(root), subCount);
    POSITION pos = grid->GetHeadPosition(root);
    while (pos) {
      CTreeItem* child = grid->GetNextChild(root, pos);
      g.children.push_back(RowOf(grid->GetData(child), subCount));
    }
    groups.push_back(g);
  }
  return groups;
}

// Widths of a tree export: the first column over the top-level texts and the
// indented child texts, the others over the header and both levels.
std::vector<int> TreeWidths(const CStringArray& headers, const std::vector<TreeGroup>& groups, int subCount) {
  // At least one column exists even for a grid without headers, because the row writers read
  // widths[0] unconditionally.
  std::vector<int> w((size_t)subCount + 1, 0);
  for (int c = 0; c < headers.GetSize(); ++c) Widen(w, (size_t)c, headers[c]);
  for (const TreeGroup& g : groups) {
    Widen(w, 0, g.top.item);
    for (int i = 0; i < subCount; ++i) Widen(w, (size_t)i + 1, g.top.subs[i]);
    for (const TreeRow& r : g.children) {
      Widen(w, 0, "  " + r.item);
      for (int i = 0; i < subCount; ++i) Widen(w, (size_t)i + 1, r.subs[i]);
    }
  }
  return w;
}

// Centres the title between dashes over the summed widths: with a sum of 40 and a title of 10
// bytes, 15 dashes stand on either side. An odd remainder is dropped, so the line is then one
// short of the sum. A title as wide as the table gets no dashes.
CString TreeTitleLine(const CString& title, const std::vector<int>& widths) {
  int sum = SumOf(widths);
  CString line = title;
  if (title.GetLength() < sum) {
    CString dashes((char)'-', (sum - title.GetLength()) / 2);
    line = dashes + title + dashes;
  }
  return line + "\n\n";
}

// The first cell comes separately from the row because child rows print an indented form of their
// item text. widths needs one entry more than row.subs.
CString TreeRowLine(const CString& first, const TreeRow& row, const std::vector<int>& widths) {
  CString line = Padded(first, widths[0]);
  for (int i = 0; i < row.subs.GetSize(); ++i) line += Padded(row.subs[i], widths[(size_t)i + 1]);
  return line;
}

// Finds the point by its number, not by its place in the list, since the grid may show fewer rows
// than there are points. The first match wins; no results, a blank number or no match give an
// empty text.
CString PointText(const CCompareExportPoints* results, const CString& number) {
  if (!results) return CString();
  CString n = number;
  n.Trim();
  if (n.IsEmpty()) return CString();
  int value = atoi(n);
  for (int i = 0; i < results->GetSize(); ++i)
    if ((*results)[i].m_nNumber == value) {
      CString s;
      s.Format("%.3f,%.3f", (*results)[i].m_x, (*results)[i].m_y);
      return s;
    }
  return CString();
}

// A file that a new one may be moved over: a file (not a folder) that is not
// read-only, in a folder that can be written.
bool CanReplaceFile(const CString& path) {
  const std::string file = KdPath(path);
  const size_t slash = file.rfind('/');
  // The slash is kept, so "/d/a.xls" gives "/d/" and a file in the root gives "/" rather than an
  // empty name. A bare file name is looked up in the current folder.
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
  struct stat st;
  // Write access to the folder is asked for as well as to the file, because moving a file over
  // another changes the folder's entries.
  return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), W_OK) == 0 &&
         access(folder.c_str(), W_OK) == 0;
}

// The content is complete before the dialog opens, so a cancel costs only the building and leaves
// the disk untouched. RTERROR comes from the cancel alone.
int RunExport(const CString& title, const CTableTextRows& table, const CString& text) {
  CString path;
  ExportFileType type;
  if (!AskExportFile(path, type)) return RTERROR;
  return WriteExportFile(type, path, title, table, text);
}

}  // namespace

void ReadHeaderTexts(CListCtrl* list, CStringArray& headers) {
  headers.RemoveAll();
  CHeaderCtrl* header = list->GetHeaderCtrl();
  if (!header) return;
  int count = header->GetItemCount();
  for (int i = 0; i < count; ++i) {
    // A fresh empty buffer per item means that a failed GetItem adds an empty text instead of
    // repeating the one before, and the header count stays right. Texts are limited to 255 bytes.
    char buffer[256] = "";
    HDITEM item = {};
    item.mask = HDI_TEXT;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    header->GetItem(i, &item);
    headers.Add(buffer);
  }
}

// The index counts from 1 in the order of the filter string in AskExportFile; a change to one
// needs the same change in the other.
ExportFileType ExportTypeOfFilterIndex(DWORD filterIndex) {
  return filterIndex == 2 ? kExportDoc : filterIndex == 3 ? kExportXls : kExportTxt;
}

CString ExportPathWithExtension(const CString& path, ExportFileType type) {
  const char* ext = type == kExportDoc ? ".doc" : type == kExportXls ? ".xls" : ".txt";
  CString tail = path.GetLength() >= 4 ? path.Right(4) : path;
  // Only the file name counts: a point in a folder name is no extension.
  const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
  // Without a separator slash is -1, and Mid(0) then checks the whole path as the file name.
  // "/d/result.b2" stays as it is even for DOC, while "/d/v1.2/result" gets the extension.
  if (tail.CompareNoCase(ext) != 0 && path.Mid(slash + 1).Find('.') < 0) return path + ext;
  return path;
}

bool AskExportFile(CString& path, ExportFileType& type) {
  CFileDialog dialog(FALSE, NULL, NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "TXT (*.txt)|*.txt|DOC (*.doc)|*.doc|XLS (*.xls)|*.xls||", NULL);
  if (dialog.DoModal() != IDOK) return false;
  // The type must be known before the path, as it decides the extension. On a cancel neither
  // output is changed.
  type = ExportTypeOfFilterIndex(dialog.m_ofn.nFilterIndex);
  path = ExportPathWithExtension(dialog.GetPathName(), type);
  return true;
}

int WriteExportFile(ExportFileType type, const CString& path, const CString& title, const CTableTextRows& table,
                    const CString& text) {
  int rows = (int)table.GetSize();
  // The header row sets the column count for the whole table, so the Build functions add it first
  // and give the other rows the same number of cells.
  int cols = rows > 0 ? (int)table[0].GetSize() : 0;
  if (type == kExportDoc) {
    WriteTableToWord(title, rows, cols, table, path);
    // The answer is 0 whatever happens in the Word or Excel writer; the caller cannot tell a
    // failed save from it.
    return 0;
  }
  if (type == kExportXls) {
    // The workbook is written beside the old file and moved over it, so the
    // old one stays until the new one is whole; a file that cannot be
    // replaced is refused first.
    if (PathFileExists(path) && !CanReplaceFile(path)) {
      ReportFileFailure("文件无法替换，可能是只读文件！", path);
      return 0;
    }
    WriteTableToExcel(title, rows, cols, table, path);
    return 0;
  }
  // output: read by other programs
  CFileBeside file(path);
  // Neither a failed open nor a failed write is answered here: Commit is called in both cases and
  // its result alone decides. Text mode turns the "\n" of the built text into the platform's line
  // end.
  if (file.Open(CFile::typeText)) file.WriteString(text);
  if (!file.Commit()) {
    ReportFileFailure("创建文件失败!", path);
    return -1;
  }
  return 0;
}

void BuildWindowCompareExport(const CString& title, int gap, CSuperGridCtrl* grid, CTableExportContent& out) {
  CStringArray headers;
  ReadHeaderTexts(grid, headers);
  // An empty header would give -1 here; the lower bound keeps the later sizes and loops valid.
  int subCount = std::max(0, (int)headers.GetSize() - 1);
  std::vector<TreeGroup> groups = ReadTree(grid, subCount);

  CTableTextRows& table = out.table;
  table.RemoveAll();
  table.Add(headers);
  // The table takes the child rows alone. The top-level texts appear just in the text form below,
  // so a group without children leaves no trace in Word or Excel.
  for (const TreeGroup& g : groups)
    for (const TreeRow& r : g.children) {
      CStringArray row;
      row.Add(r.item);
      row.Append(r.subs);
      table.Add(row);
    }

  std::vector<int> widths = TreeWidths(headers, groups, subCount);
  // The gap is added after measuring and to the last column too, so the title's dashes span the
  // full padded width: 8, 10 and 10 with a gap of 4 make 40.
  for (int& w : widths) w += gap;
  CString text = TreeTitleLine(title, widths);
  for (int c = 0; c < headers.GetSize(); ++c) text += Padded(headers[c], widths[(size_t)c]);
  text += "\n";
  for (const TreeGroup& g : groups) {
    text += TreeRowLine(g.top.item, g.top, widths) + "\n";
    for (const TreeRow& r : g.children) text += TreeRowLine("  " + r.item, r, widths) + "\n";
  }
  out.text = text;
}

int ExportWindowCompareTable(CString title, CString /*suggestedName*/, int gap, CSuperGridCtrl* grid) {
  if (!grid || grid->GetItemCount() < 1) return 0;
  CTableExportContent content;
  BuildWindowCompareExport(title, gap, grid, content);
  return RunExport(title, content.table, content.text);
}

void BuildMultiFloorExport(const CString& title, int gap, CSuperGridCtrl* grid, const CCompareExportPoints* results,
                           CTableExportContent& out) {
  CStringArray headers;
  ReadHeaderTexts(grid, headers);
  int subCount = std::max(0, (int)headers.GetSize() - 1);
  std::vector<TreeGroup> groups = ReadTree(grid, subCount);

  CStringArray head;
  // The grid's first header is replaced by two columns, storey and number, and the point is added
  // at the end. Three grid columns thus become five, and the rows below must follow the same
  // order.
  head.Add("层(绝对高)");
  head.Add("编号");
  for (int c = 1; c < headers.GetSize(); ++c) head.Add(headers[c]);
  head.Add("坐标");
  CTableTextRows& table = out.table;
  table.RemoveAll();
  table.Add(head);
  for (const TreeGroup& g : groups)
    for (size_t i = 0; i < g.children.size(); ++i) {
      const TreeRow& r = g.children[i];
      CStringArray row;
      // The storey is written on the first child of its group; the following rows leave the cell
      // empty.
      row.Add(i == 0 ? g.top.item : CString());
      row.Add(r.item);
      row.Append(r.subs);
      row.Add(PointText(results, r.item));
      table.Add(row);
    }

  CStringArray textHeaders;
  textHeaders.Add("层(绝对高)");
  for (int c = 1; c < headers.GetSize(); ++c) textHeaders.Add(headers[c]);
  // Measured with the storey label in place of the grid's first header, because that label is what
  // the text prints over this column.
  std::vector<int> widths = TreeWidths(textHeaders, groups, subCount);
  // The second header line also stands in the first column and may be its longest text.
  Widen(widths, 0, "  编号");
  int pointWidth = (int)strlen("坐标");
  for (const TreeGroup& g : groups)
    for (const TreeRow& r : g.children) pointWidth = std::max(pointWidth, PointText(results, r.item).GetLength());
  for (int& w : widths) w += gap;
  // The copy with the point column serves the title alone. Rows are padded with widths, and the
  // point text ends the line unpadded. For example, 12, 6, 6 and 16 give a title line of 40.
  std::vector<int> all = widths;
  all.push_back(pointWidth + gap);

  CString text = TreeTitleLine(title, all);
  for (int c = 0; c < textHeaders.GetSize(); ++c) text += Padded(textHeaders[c], widths[(size_t)c]);
  text += CString("坐标") + "\n";
  text += Padded("  编号", widths[0]) + "\n";
  for (const TreeGroup& g : groups) {
    text += TreeRowLine(g.top.item, g.top, widths) + "\n";
    for (const TreeRow& r : g.children)
      text += TreeRowLine("  " + r.item, r, widths) + PointText(results, r.item) + "\n";
  }
  out.text = text;
}

int ExportMultiFloorTable(CString title, CString /*suggestedName*/, int gap, CSuperGridCtrl* grid,
                          const CCompareExportPoints* results) {
  if (!grid || grid->GetItemCount() < 1) return 0;
  CTableExportContent content;
  BuildMultiFloorExport(title, gap, grid, results, content);
  return RunExport(title, content.table, content.text);
}

void BuildVolumeRatioExport(const CString& title, CListCtrl* list, CTableExportContent& out) {
  CStringArray headers;
  ReadHeaderTexts(list, headers);
  CTableTextRows& table = out.table;
  table.RemoveAll();
  table.Add(headers);
  for (int i = 0; i < list->GetItemCount(); ++i) {
    CStringArray row;
    for (int c = 0; c < headers.GetSize(); ++c) row.Add(list->GetItemText(i, c));
    table.Add(row);
  }
  // The text is laid out from the finished table, so the header row is measured and printed like
  // the others.
  std::vector<int> widths((size_t)headers.GetSize(), 0);
  for (int r = 0; r < table.GetSize(); ++r)
    for (int c = 0; c < table[r].GetSize(); ++c) Widen(widths, (size_t)c, table[r][c]);

  CString text;
  int sum = SumOf(widths);
  // The sum leaves out the single blank printed after each cell. A title as wide as the columns or
  // wider starts at the left edge, as text stays empty.
  if (title.GetLength() < sum) text = CString(' ', (sum - title.GetLength()) / 2);
  text += title + "\n";
  for (int r = 0; r < table.GetSize(); ++r) {
    for (int c = 0; c < table[r].GetSize(); ++c) text += Padded(table[r][c], widths[(size_t)c]) + " ";
    text += "\n";
  }
  out.text = text;
}

// The result of RunExport is dropped, so the caller does not learn of a cancelled dialog.
void ExportVolumeRatioTable(CListCtrl* list, CString title) {
  if (!list || list->GetItemCount() < 1) return;
  CTableExportContent content;
  BuildVolumeRatioExport(title, list, content);
  RunExport(title, content.table, content.text);
}
