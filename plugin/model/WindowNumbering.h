// Window numbers ("C%d") of window groups: renumbering selected groups in
// plan order, and drawing number labels.
#pragma once

#include <afxtempl.h>

#include "WindowGroup.h"

// The selected groups in plan order: by x, then by y (bottom to top); groups
// at the same point keep their selection order.
void OrderGroupsInPlan(const CArray<CWindowGroup*, CWindowGroup*>& selected,
                       CArray<CWindowGroup*, CWindowGroup*>& ordered);

// New numbers for the ordered groups from start; a number held by a group
// outside the selection (others, ascending) makes the group jump past the
// largest of them.
void AssignWindowNumbers(int start, const CArray<int, int>& others, CArray<int, int>& numbers,
                         int count);

// c:kdEditWinDlg_ReNameWin: renumbers selected groups again and again until
// the selection is empty or cancelled; only while the window editor is open.
// A group whose record is refused keeps its number and label, named on the
// command line. RTNORM.
int RenumberWindowGroups();

// WINDIM: number labels of picked window groups (leader, short line, text on
// KD_RZ_WINGRP).
void LabelWindowNumbers();
