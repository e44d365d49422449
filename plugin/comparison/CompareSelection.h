// How the multi-floor comparison windows get their inputs from the drawing:
// the openers, the selection call-backs typed by their pick buttons, the
// storey tables of analysis lines and the comparison points (an insert of
// the install folder's SCMPtamber block on KD_RZ_DCDDCMP with its record in
// KD_TAMBERWINPT extended data and a number text beside it).
#pragma once

#include "CompareDialogs.h"

// Bodies of TAMBERCMDLINECOMPARE and TAMBERCMDPTCOMPARE.
void OpenLineCompareCommand();
void OpenPointCompareCommand();
// Bodies of setmlayparasel and setmptparasel: RTERROR, nothing touched,
// when the window is closed; otherwise RTNORM.
int SetLineCompareSelection();
int SetPointCompareSelection();
// The selection itself, for a valid argument 1..6.
void SelectIntoLineWindow(CSetMLayParaDlg& dlg, int n);
void SelectIntoPointWindow(CSetMLayParaPTDlg& dlg, int n);
// Body of DEFINEMLAYPARABUILD.
void DefineLineStoreyTables();
// Body of INSERTCMPPT.
void InsertComparisonPoints();

// The largest number of the comparison points in the drawing (records that
// read), 0 when there is none.
int LargestComparisonPointNumber();
