// The point comparison window's point list and its single-scheme grid.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "CompareDialogs.h"
#include "ModuleResources.h"
#include "TimeText.h"

namespace {

// Plain decimal text with no padding. Rows are written and looked up in this one form, and
// OnDeletePoints turns it back with atoi, so a changed form must suit all three.
CString NumberText(int number) {
  CString s;
  s.Format("%d", number);
  return s;
}

}  // namespace

int CSetMLayParaPTDlg::FindPointRow(int number) {
  const CString wanted = NumberText(number);
  for (int row = 0; row < m_listPoints.GetItemCount(); ++row) {
    CString text = m_listPoints.GetItemText(row, 0);
    text.TrimLeft();
    text.TrimRight();
    if (text == wanted) return row;
  }
  return -1;
}

// The number is the key: a known number has its position and source replaced, a new one is
// appended. The list row is then updated to match, so array and list stay in step. Height is
// dropped, z is stored as 0.
void CSetMLayParaPTDlg::SetPoint(int number, AcDbObjectId block, double x, double y) {
  bool found = false;
  for (INT_PTR i = 0; i < m_points.GetSize(); ++i) {
    if (m_points[i].m_nIndex != number) continue;
    m_points[i].m_pt = AcGePoint3d(x, y, 0);
    m_points[i].m_idSource = block;
    found = true;
    break;
  }
  if (!found) {
    CSamplePoint p;
    p.m_pt = AcGePoint3d(x, y, 0);
    p.m_nIndex = number;
    p.m_idSource = block;
    m_points.Add(p);
  }
  int row = FindPointRow(number);
  if (row < 0) row = m_listPoints.InsertItem(0, NumberText(number));
  CString xy;
  xy.Format("(%6.3f,%6.3f)", x, y);
  m_listPoints.SetItemText(row, 1, xy);
}

// Merges both ways: the window's samples join the caller's array, then both are rebuilt from the
// sorted union. The caller's point wins on an equal number. With 3 and 1 in points and 1 and 2 in
// the window, both end as 1, 2, 3, and point 1 is the caller's.
void CSetMLayParaPTDlg::AddComparisonPoints(CCmpPtArray& points) {
  for (INT_PTR i = 0; i < m_points.GetSize(); ++i) {
    const CSamplePoint& p = m_points[i];
    bool held = false;
    for (INT_PTR k = 0; k < points.GetSize() && !held; ++k) held = points[k].number == p.m_nIndex;
    if (held) continue;
    CCmpPt pt;
    pt.number = p.m_nIndex;
    pt.entityId = p.m_idSource;
    pt.insertionPoint = AcGePoint3d(p.m_pt.x, p.m_pt.y, 0);
    points.Add(pt);
  }
  m_points.RemoveAll();
  m_listPoints.DeleteAllItems();
  // The copy holds the points while the caller's array is emptied and refilled in order.
  std::vector<CCmpPt> sorted(points.GetData(), points.GetData() + points.GetSize());
  std::sort(sorted.begin(), sorted.end(), IdLess);
  points.RemoveAll();
  for (const CCmpPt& q : sorted) {
    points.Add(q);
    SetPoint(q.number, q.entityId, q.insertionPoint.x, q.insertionPoint.y);
  }
}

void CSetMLayParaPTDlg::OnPointListRightClick(NMHDR*, LRESULT* pResult) {
  if (pResult != nullptr) *pResult = 0;
  ResourceScope resources;
  CMenu menu;
  if (!menu.LoadMenu(IDM_POINT_MENU)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (popup == nullptr) return;
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  // Without a return-command flag the choice reaches this window as a command message, not as the
  // call's result.
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, this);
}

// Selected rows are matched to samples by the number in column 0, not by row index, because rows
// are inserted at the top and so run against the array order.
void CSetMLayParaPTDlg::OnDeletePoints() {
  std::set<int> chosen;
  POSITION pos = m_listPoints.GetFirstSelectedItemPosition();
  while (pos != nullptr) chosen.insert(atoi(m_listPoints.GetItemText(m_listPoints.GetNextSelectedItem(pos), 0)));
  if (chosen.empty()) return;
  CSamplePointArray kept;
  for (INT_PTR i = 0; i < m_points.GetSize(); ++i)
    if (chosen.count(m_points[i].m_nIndex) == 0) kept.Add(m_points[i]);
  m_points.Copy(kept);
  m_listPoints.DeleteAllItems();
  for (INT_PTR i = 0; i < m_points.GetSize(); ++i) {
    const CSamplePoint& p = m_points[i];
    m_listPoints.InsertItem(0, NumberText(p.m_nIndex));
    CString xyz;
    xyz.Format("(%6.3f,%6.3f,%6.3f)", p.m_pt.x, p.m_pt.y, 0.0);
    m_listPoints.SetItemText(0, 1, xyz);
  }
}

void CSetMLayParaPTDlg::SetSingleSchemeColumns() {
  ClearColumns();
  const int unit = GridUnit();
  m_grid.InsertColumn(0, "层 (绝对高)● 编号", LVCFMT_CENTER, 4 * unit);
  m_grid.InsertColumn(1, "日照", LVCFMT_CENTER, 6 * unit);
}

void CSetMLayParaPTDlg::FillSingleSchemeGrid(const CCompareRecordArray& results, int scheme) {
  // Brings the controls' state into the members, so it has to run before m_bShowPeriods is read
  // below.
  UpdateData(TRUE);
  m_grid.DeleteAll();
  m_nSingleScheme = scheme;
  const bool periods = m_bShowPeriods != 0;
  // Scheme 2 selects the "before" arrays, any other value the "after" ones; texts below makes the
  // same choice, so minutes and periods come from one scheme.
  auto values = [scheme](const CCompareRecord& r) -> const CArray<int, int>& {
    return scheme == 2 ? r.beforeValues : r.afterValues;
  };
  auto texts = [scheme](const CCompareRecord& r) -> const CStringArray& {
    return scheme == 2 ? r.beforeTexts : r.afterTexts;
  };
  // The largest count among the records decides the roots. With records of 3 and 5 values and a
  // table of 4 rows there are 4 roots, and the first record has an empty cell under F4.
  int storeys = 0;
  for (INT_PTR i = 0; i < results.GetSize(); ++i) storeys = std::max(storeys, (int)values(results[i]).GetSize());
  // Storeys beyond the table (its count lowered since the run) get no row.
  for (int c = 1; c <= storeys && c <= m_storeyRows.GetSize(); ++c) {
    CString label;
    label.Format("F%d:(%.2f) ", c, m_storeyRows[c - 1].m_dAbsHeight);
    CItemInfo* rootInfo = new CItemInfo;
    rootInfo->SetItemText(label);
    CSuperGridCtrl::CTreeItem* root = m_grid.InsertRootItem(rootInfo);
    for (INT_PTR i = 0; i < results.GetSize(); ++i) {
      const CCompareRecord& r = results[i];
      CString cell;  // empty for a record without this storey
      if (c <= values(r).GetSize()) {
        FormatMinutesClock(cell, values(r)[c - 1]);
        // The period texts have a length of their own, so it is checked apart from the values'
        // length.
        if (periods && c <= texts(r).GetSize()) cell += texts(r)[c - 1];
        cell.Replace("  ", " ");
      }
      CItemInfo* info = new CItemInfo;
      info->SetItemText(NumberText(r.number));
      info->AddSubItemText(cell);
      m_grid.InsertItem(root, info);
    }
  }
}
