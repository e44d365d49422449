/*
 * Carries the user's storey edits from the grid and the dialogs into the window group records and
 * on into the drawing's blocks. Edits wait in two places: floor height, sill and window width as
 * cell texts, the window height as a text in m_arrStoreyEdits. SaveEdits has CollectGridEdits
 * check the cells and move them into m_windows, lays the pending heights over the same records,
 * then writes the groups marked m_bModified. The height difference goes another way: its dialog is
 * handed m_windows itself, and the group rows are rewritten from there.
 */
#include "WindowStoreyEdits.h"

#include "Refusal.h"

#include <cstdlib>

#include "FloorParaDlg.h"
#include "TypedValues.h"
#include "UnitsAndPaths.h"
#include "WindowAnalysisDlg.h"
#include "WindowDefine.h"
#include "WindowGroup.h"
#include "StoreyLimits.h"
#include "radove60.h"
#include "vuruve60.h"

namespace {

typedef CSuperGridCtrl::CTreeItem TreeItem;

// The grid's item data holds the address of the result row. The answer is null for an item without
// info or without a row, and callers test it before use.
const CWinResultRow* RowOf(CWinResultGrid& grid, TreeItem* item) {
  CItemInfo* info = grid.GetData(item);
  return info != nullptr ? reinterpret_cast<const CWinResultRow*>(info->GetItemData()) : nullptr;
}

// Rounds to three decimals and drops the zeros at the end: 3.0 gives "3", 0.45 gives "0.45".
CString Trimmed3(double v) {
  CString s;
  s.Format("%.3f", v);
  return StrTrim0(s);
}

}  // namespace

CString StoreyEditText(int storey, double windowHeight) {
  // Every digit of the height ("%f" kept six decimals: 0.0000004 became 0).
  CString s;
  s.Format("%d|", storey);
  return s + KdFormatFixedExact(windowHeight);
}

void PutStoreyEdit(CStringArray& edits, int storey, double windowHeight) {
  CString key;
  key.Format("%d", storey);
  // Runs from the end because RemoveAt moves the later entries down, and a forward loop would skip
  // one. Texts without exactly two parts are kept.
  for (INT_PTR i = edits.GetSize() - 1; i >= 0; --i) {
    CStringArray parts;
    Str2StrArr(edits[i], parts, '|');
    if (parts.GetSize() == 2 && parts[0].CompareNoCase(key) == 0) edits.RemoveAt(i);
  }
  edits.Add(StoreyEditText(storey, windowHeight));
}

void CWindowAnalysisDlg::SameStoreyModify() {
  CFloorParaDlg dlg(this);
  if (dlg.DoModal() != IDOK) return;
  // The window height has no cell among those edited below, so it waits here until SaveEdits.
  PutStoreyEdit(m_arrStoreyEdits, dlg.m_nFloor, dlg.m_dWindowHeight);
  for (int i = 0; i < m_grid.GetRootCount(); ++i) {
    TreeItem* root = m_grid.GetRootItem(i);
    POSITION pos = m_grid.GetHeadPosition(root);
    while (pos != nullptr) {
      TreeItem* child = m_grid.GetNextChild(root, pos);
      const CWinResultRow* row = RowOf(m_grid, child);
      CItemInfo* info = m_grid.GetData(child);
      if (row == nullptr || row->m_nStorey != dlg.m_nFloor) continue;
      double height = 0;
      // A storey row whose floor height is zero or unreadable keeps its cells. SaveEdits likewise
      // passes over groups without a standard floor height.
      if (!KdReadRealText(info->GetSubItem(0), height) || height < 0.00001) continue;
      // Only the texts change, just as the dialog gives them; m_windows learns the values when
      // CollectGridEdits reads the cells.
      info->SetSubItemText(0, dlg.m_strFloorHeight);
      info->SetSubItemText(1, dlg.m_strSillHeight);
      info->SetSubItemText(2, dlg.m_strWindowWidth);
      m_grid.InvalidateItem(child);
    }
  }
}

void CWindowAnalysisDlg::OnModifyHeightDiff() {
  CWinGroupDiffDlg dlg(this);
  // The dialog gets the array's own storage, not a copy, so m_windows must not grow or shrink
  // while it is open.
  dlg.m_pGroups = m_windows.GetData();
  dlg.m_nGroups = (int)m_windows.GetSize();
  if (dlg.DoModal() != IDOK) return;
  for (int i = 0; i < m_grid.GetRootCount(); ++i) {
    TreeItem* root = m_grid.GetRootItem(i);
    const CWinResultRow* row = RowOf(m_grid, root);
    if (row == nullptr || row->m_nWindow < 0 || row->m_nWindow >= m_windows.GetSize()) continue;
    const CWindowGroup& g = m_windows[row->m_nWindow];
    // Gives for example "3    +0.45". This cell belongs to the group row, which CollectGridEdits
    // does not read back.
    m_grid.GetData(root)->SetSubItemText(0, Trimmed3(g.m_dFloorHeight) + "    +" + Trimmed3(g.m_dHeightDiff));
    m_grid.InvalidateItem(root);
  }
}

// Stops at the first refused cell and answers false. Rows before it are by then already taken into
// m_windows and marked, but no block has been written.
bool CWindowAnalysisDlg::CollectGridEdits() {
  // These arrays, standard, own and v below share the index c, which is also the sub-item number;
  // a change of order must be made in all of them.
  static const char* const kMessages[3] = {"加亮行层高必须为大于等于零的实数!",
                                           "加亮行窗台高高必须为大于等于零的实数!",
                                           "加亮行窗宽必须为大于等于零的实数!"};
  // Columns 1 to 3: floor height, sill, window width.
  static const WindowValue kValues[3] = {WindowValue::kFloorHeight, WindowValue::kSillHeight,
                                         WindowValue::kWindowWidth};
  for (int i = 0; i < m_grid.GetRootCount(); ++i) {
    TreeItem* root = m_grid.GetRootItem(i);
    const CWinResultRow* groupRow = RowOf(m_grid, root);
    if (!m_grid.ItemHasChildren(root) || groupRow == nullptr || groupRow->m_nWindow < 0 ||
        groupRow->m_nWindow >= m_windows.GetSize())
      continue;
    CWindowGroup& r = m_windows[groupRow->m_nWindow];
    POSITION pos = m_grid.GetHeadPosition(root);
    while (pos != nullptr) {
      TreeItem* child = m_grid.GetNextChild(root, pos);
      const CWinResultRow* row = RowOf(m_grid, child);
      CItemInfo* info = m_grid.GetData(child);
      const int k = row != nullptr ? row->m_nStorey : 0;
      // Looked up afresh for each row, since the Add below may move the array's elements; it runs
      // only when this pointer is null.
      CWindowGroupFloor* floor = nullptr;
      for (INT_PTR f = 0; f < r.m_floors.GetSize(); ++f)
        if (r.m_floors[f].m_nFloor == k) {
          floor = &r.m_floors[f];
          break;
        }
      const double standard[3] = {r.m_dFloorHeight, r.m_dSillHeight, r.m_dWindowWidth};
      const double own[3] = {floor ? floor->m_dFloorHeight : standard[0], floor ? floor->m_dSillHeight : standard[1],
                             floor ? floor->m_dWindowWidth : standard[2]};
      double v[3];
      for (int c = 0; c < 3; ++c) {
        const CString text = info->GetSubItem(c);
        // A cell is read as every typed number is; a value the record does
        // not hold already (one 同层修改 gave) is judged by the rule of the
        // floor's value, the record's limits included.
        const bool number = KdReadRealText(text, v[c]) && v[c] >= 0;
        // A value already in the record passes even where the rule would refuse it: floor height 0
        // is accepted in a group whose standard is 0, but refused in one with 2.8.
        const bool recorded = v[c] == standard[c] || v[c] == own[c];
        const char* fault = number && !recorded ? WindowValueFault(kValues[c], v[c]) : nullptr;
        if (!number || fault != nullptr) {
          // The group is opened first so that the refused row is on show when it is selected.
          if (m_grid.IsCollapsed(root)) m_grid.Expand(root);
          m_grid.SelectNode(child);
          TellRefusal(number ? CString("加亮行") + fault : CString(kMessages[c]), {});
          return false;
        }
      }
      // A row counts as changed if it differs from the standard or from its own override. An
      // untouched override with sill 1.2 against a standard of 0.9 therefore marks its group too,
      // and the same values are written again.
      bool changed = v[0] != r.m_dFloorHeight || v[1] != r.m_dSillHeight || v[2] != r.m_dWindowWidth;
      if (floor != nullptr)
        changed = changed || v[0] != floor->m_dFloorHeight || v[1] != floor->m_dSillHeight ||
                  v[2] != floor->m_dWindowWidth;
      if (!changed) continue;
      if (floor != nullptr) {
        floor->m_dFloorHeight = v[0];
        floor->m_dSillHeight = v[1];
        floor->m_dWindowWidth = v[2];
      } else {
        CWindowGroupFloor added;
        added.m_nFloor = k;
        added.m_dFloorHeight = v[0];
        added.m_dSillHeight = v[1];
        added.m_dWindowWidth = v[2];
        added.m_dWindowHeight = 0;
        r.m_floors.Add(added);
      }
      r.m_bModified = true;
    }
  }
  return true;
}

void CWindowAnalysisDlg::SaveEdits() {
  // A refused cell ends the save before any pending height is applied or any block written.
  if (!CollectGridEdits()) return;
  for (INT_PTR e = 0; e < m_arrStoreyEdits.GetSize(); ++e) {
    CStringArray parts;
    Str2StrArr(m_arrStoreyEdits[e], parts, '|');
    if (parts.GetSize() != 2) continue;
    const int s = atoi(parts[0]);
    const double v = atof(parts[1]);
    for (INT_PTR i = 0; i < m_windows.GetSize(); ++i) {
      CWindowGroup& r = m_windows[i];
      // A pending height applies to every group that has the storey: an edit of storey 2 passes
      // over a group with one storey.
      if (r.m_dFloorHeight < 0.00001 || r.m_nFloorCount < s) continue;
      bool found = false;
      for (INT_PTR f = 0; f < r.m_floors.GetSize() && !found; ++f)
        if (r.m_floors[f].m_nFloor == s) {
          r.m_floors[f].m_dWindowHeight = v;
          found = true;
        }
      // Without an override, a new one takes the group's standard values, so that only the window
      // height differs: 3.0, 0.9 and 1.5 with height 2.
      if (!found) {
        CWindowGroupFloor added;
        added.m_nFloor = s;
        added.m_dFloorHeight = r.m_dFloorHeight;
        added.m_dSillHeight = r.m_dSillHeight;
        added.m_dWindowWidth = r.m_dWindowWidth;
        added.m_dWindowHeight = v;
        r.m_floors.Add(added);
      }
      r.m_bModified = true;
    }
  }
  CString failed;
  // A failed group does not hold up the others; it keeps its mark, so the next save tries it
  // again. The pending heights stay in the list as well and are then set in place.
  for (INT_PTR i = 0; i < m_windows.GetSize(); ++i) {
    CWindowGroup& r = m_windows[i];
    if (!r.m_bModified) continue;
    CString why;
    if (!WriteWindowGroupXdata(r, &why)) {
      failed += "\n" + WindowGroupNotSavedText(r, why);  // kept marked: not saved
      continue;
    }
    r.m_bModified = false;
  }
  if (!failed.IsEmpty())
    AfxMessageBox("写入窗户参数出错，修改未保存！" + failed, MB_OK | MB_ICONSTOP);
  else
    MessageBox("修改参数完成!", "Keldar提示", MB_ICONINFORMATION);
}
