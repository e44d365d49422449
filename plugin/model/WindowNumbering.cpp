/*
 * Renumbers picked window groups and draws their number labels. RenumberWindowGroups repeats
 * RenumberOnce, which reads the picked records, asks for a start number, orders the groups in
 * plan, assigns numbers around those held elsewhere and writes the records back.
 * LabelWindowNumbers draws a leader with a text. Label and record are linked only by the text "C"
 * plus number on the window layer, so both commands must build it through WindowLabel.
 */
#include "WindowNumbering.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AskAgain.h"
#include "Heap.h"
#include "LayerTools.h"
#include "ShowAtEnd.h"
#include "TamberNames.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "WindowDefine.h"
#include "WindowEditor.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "ActVars.h"
#include "razod60.h"
#include "Failure.h"

namespace {

const double kPi = 3.14159265358979323846;

// Builds a new list on each call, and the caller must release it. RenumberOnce uses one list for
// both of its selections, so every way out of it frees the list.
resbuf* WindowFilter() {
  return acutBuildList(RTDXF0, "INSERT", 8, (const char*)KD_RZ_WINGRP, -3, 1001,
                       (const char*)KD_TAMBERWIN, 0);
}

CString WindowLabel(int number) {
  CString s;
  s.Format("C%d", number);
  return s;
}

void ShowEditor() {
  if (g_pEditWinDlg != nullptr && g_pEditWinDlg->m_hWnd != NULL) g_pEditWinDlg->ShowWindow(SW_SHOW);
}

// A label's text as it was before the round. When 1 and 2 swap, comparing with live texts would
// turn C1 into C2 and then back to C1 with the second group.
struct TextItem {
  AcDbObjectId id;
  CString text;
};

// One renumbering round; false when the command ends.
bool RenumberOnce() {
  ActVars vars;
  vars.Set("CMDECHO", 0);
  resbuf* filter = WindowFilter();
  ArxDbgSelSet set;
  ArxDbgSelSet::SelSetStatus status =
      set.userSelect("\n将选择的窗户按从左到右，从下到上的顺序重新排号，选择窗户:", NULL, filter);
  AcDbObjectIdArray ids;
  if (status == ArxDbgSelSet::kSelected) set.asArray(ids);
  if (ids.length() == 0) {
    acutRelRb(filter);
    ShowEditor();
    return false;
  }

  // Groups whose record is refused keep theirs (the reader names them).
  std::vector<CWindowGroup> groups;
  for (int i = 0; i < ids.length(); ++i) {
    CWindowGroup g;
    if (ReadWindowGroupXdata(ids[i], g)) groups.push_back(g);
  }
  if (groups.empty()) {
    acutRelRb(filter);
    return g_pEditWinDlg != nullptr;
  }

  int smallest = groups[0].m_nNumber;
  for (const CWindowGroup& g : groups) smallest = g.m_nNumber < smallest ? g.m_nNumber : smallest;
  int maxNumber = GetMaxWindowNumber();
  // Picked numbers 4, 6 and 9 in a drawing whose highest is 12 offer 4.
  int start = maxNumber < smallest ? maxNumber : smallest;
  CString prompt;
  prompt.Format("\n输入窗户的起始编号：<%d>", start);
  acedInitGet(RSG_NOZERO | RSG_NONEG, NULL);
  int entered = 0;
  int rc = acedGetInt(prompt, &entered);
  // Plain Enter returns RTNONE and keeps the offered number; any other result, such as a cancel,
  // ends the command.
  if (rc == RTNORM) {
    start = entered;
  } else if (rc != RTNONE) {
    acutRelRb(filter);
    ShowEditor();
    return false;
  }

  // Opened only after the last question, so no early return can leave the undo group open.
  KdUndoBegin();
  // A group whose record cannot be written again keeps its number (named on
  // the command line) and counts with the groups kept.
  for (size_t i = groups.size(); i-- > 0;) {
    CString why;
    if (WriteWindowGroupXdata(groups[i], &why)) continue;
    TellFailure("\n" + WindowGroupNotSavedText(groups[i], why));
    groups.erase(groups.begin() + i);
  }
  CArray<CWindowGroup*, CWindowGroup*> selected, ordered;
  // These pointers lead into the vector, so groups must not grow or shrink from here on.
  for (CWindowGroup& g : groups) selected.Add(&g);
  OrderGroupsInPlan(selected, ordered);

  // Labels as they read before any change.
  std::vector<TextItem> texts;
  AcDbObjectIdArray textIds;
  GetObjIdArrOnLayer(KD_RZ_WINGRP, textIds, "TEXT");
  for (int i = 0; i < textIds.length(); ++i) {
    TextItem item;
    item.id = textIds[i];
    GetEntData(item.id, 1, item.text);  // shown only
    texts.push_back(item);
  }

  // Numbers of the groups that keep theirs.
  CArray<int, int> others;
  ArxDbgSelSet all;
  if (all.allSelect(filter) == ArxDbgSelSet::kSelected) {
    AcDbObjectIdArray allIds;
    all.asArray(allIds);
    for (int i = 0; i < allIds.length(); ++i) {
      CWindowGroup g;
      if (!ReadWindowGroupXdata(allIds[i], g)) continue;
      bool taken = false;
      // Numbers of the picked groups are left out, so they can be given out again.
      for (const CWindowGroup& s : groups) taken = taken || s.m_nNumber == g.m_nNumber;
      if (!taken) others.Add(g.m_nNumber);
    }
  }
  acutRelRb(filter);
  int n = (int)others.GetSize();
  // AssignWindowNumbers scans the whole array, so its result does not depend on this ordering.
  CHeap<int> heap(others.GetData(), n, true);
  heap.Build();
  for (int k = n - 1; k >= 0; --k) {
    int top = heap.Pop();
    others[k] = top;
  }

  CArray<int, int> numbers;
  AssignWindowNumbers(start, others, numbers, (int)ordered.GetSize());
  for (INT_PTR i = 0; i < ordered.GetSize(); ++i) {
    CWindowGroup& g = *ordered[i];
    // The new number goes into a copy, so that g still has the old one for the failure message and
    // the label search.
    CWindowGroup renumbered(g);
    renumbered.m_nNumber = numbers[i];
    // A refused record keeps the old number and its label.
    CString why;
    if (!WriteWindowGroupXdata(renumbered, &why)) {
      TellFailure("\n" + WindowGroupNotSavedText(g, why));
      continue;
    }
    CString old = WindowLabel(g.m_nNumber);
    g.m_nNumber = numbers[i];
    for (const TextItem& t : texts)
      if (t.text == old) SetEntData(t.id, 1, (const char*)WindowLabel(g.m_nNumber));  // shown only
  }
  KdUndoEnd();
  return g_pEditWinDlg != nullptr;
}

}  // namespace

// Sorts by exact X, with Y deciding only between equal X: (0,5), (2,0), (0,1) become (0,1), (0,5),
// (2,0). Groups at the same point keep their picking order. The pointers remain the caller's.
void OrderGroupsInPlan(const CArray<CWindowGroup*, CWindowGroup*>& selected,
                       CArray<CWindowGroup*, CWindowGroup*>& ordered) {
  std::vector<CWindowGroup*> list(selected.GetData(), selected.GetData() + selected.GetSize());
  std::stable_sort(list.begin(), list.end(), [](const CWindowGroup* a, const CWindowGroup* b) {
    const AcGePoint3d &p = a->m_ptInsert, &q = b->m_ptInsert;
    return p.x < q.x || (p.x == q.x && p.y < q.y);
  });
  ordered.RemoveAll();
  for (CWindowGroup* g : list) ordered.Add(g);
}

// Counts up from start and, on meeting a held number, jumps past the largest one instead of
// filling gaps. Start 3 with 4 and 9 held gives 3, 10, 11, 12.
void AssignWindowNumbers(int start, const CArray<int, int>& others, CArray<int, int>& numbers,
                         int count) {
  numbers.RemoveAll();
  int largest = 0;
  for (INT_PTR i = 0; i < others.GetSize(); ++i) largest = others[i] > largest ? others[i] : largest;
  int r = start;
  for (int k = 0; k < count; ++k) {
    bool held = false;
    for (INT_PTR i = 0; i < others.GetSize() && !held; ++i) held = others[i] == r;
    if (held) {
      numbers.Add(largest + 1);
      r = largest + 1;
    } else {
      numbers.Add(r);
    }
    ++r;
  }
}

// Needs the editor on the current drawing. Rounds go on until nothing is picked, the number prompt
// is cancelled or the editor is gone.
int RenumberWindowGroups() {
  if (WindowOnCurrentDrawing(g_pEditWinDlg) == nullptr) return RTNORM;
  ShowWindowAtEnd<CDlgEditWin> shown(g_pEditWinDlg);
  KdUndoInit();
  while (RenumberOnce()) {
  }
  return RTNORM;
}

void LabelWindowNumbers() {
  // The labels are moved to the windows' layer once made: refused while it
  // is locked, before the first question.
  if (RefusedOnLockedLayer({(const char*)KD_RZ_WINGRP})) return;
  double u = GetUnitScale();
  double h = 1.8 * u;
  for (;;) {
    CKDEntsel pick;
    pick.SetPrompt("\n空选结束 / 选择要分析的窗户:");
    pick.SetType("INSERT");
    pick.SetLayer(KD_RZ_WINGRP);
    pick.SetApp(KD_TAMBERWIN);
    if (PickAskingAgain(pick, true) != 1) break;
    CWindowGroup group;
    if (!ReadWindowGroupXdata(pick.m_id, group)) {
      AskAgain();
      continue;
    }
    AcGePoint3d b = group.m_ptInsert;
    ads_point base = {b.x, b.y, b.z}, picked;
    // Cancelling the point goes back to picking a window; only the pick itself ends the command.
    if (acedGetPoint(base, "\n点取标注位置:", picked) != RTNORM) continue;
    AcGePoint3d p(picked[0], picked[1], picked[2]);

    AcDbObjectId id;
    if (MakeLine(b, p, id)) SetEntData(id, 8, (const char*)KD_RZ_WINGRP);
    double angle = std::atan2(p.y - b.y, p.x - b.x);
    // Brings the angle into 0..2π, so that "left of the window" is a single interval: -3π/4
    // becomes 5π/4.
    if (angle < 0) angle += 2 * kPi;
    // The shoulder points away from the window; straight up or down it goes right.
    double d = angle > kPi / 2 && angle < 3 * kPi / 2 ? kPi : 0.0;
    AcGePoint3d e = Polar(p, d, 3 * u);
    if (MakeLine(p, e, id)) SetEntData(id, 8, (const char*)KD_RZ_WINGRP);

    // With u = 1 and p at (10,5), a shoulder to the right ends at (13,5) and the text goes to
    // (11.5,6.2).
    AcGePoint3d at = Polar(GetMidPt(p, e), kPi / 2, 1.2 * u);
    CTextSpec text(at, WindowLabel(group.m_nNumber), h, 0.0, 0.7, 7);
    // RenumberOnce looks for labels on this layer only.
    if (text.MakeText(&id)) SetEntData(id, 8, (const char*)KD_RZ_WINGRP);
  }
}
