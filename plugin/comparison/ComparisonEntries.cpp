/*
 * Forwards host commands and LISP functions to the routines that do the work. Only the two window
 * openers and c_Zdfx check for locked layers first, and c_InsertMlPt does nothing but answer
 * RTERROR.
 */
#include "ComparisonEntries.h"

#include "CompareRuns.h"
#include "CompareSelection.h"
#include "CompareTable.h"
#include "LayerTools.h"
#include "ObstructionDlg.h"
#include "acedads.h"

void TAMBERCMDLINECOMPARE() {
  if (!RefusedOnLockedLayer({"KD_RZ_DIMLINECMP", "KD_RZ_DCDDCMP"})) OpenLineCompareCommand();
}

void DEFINEMLAYPARABUILD() { DefineLineStoreyTables(); }

void TAMBERCMDLINECOMPAREANALYZE() { RunLineComparison(); }

void MLSPDLGDRAWTABLE() { DrawLineCompareTable(); }

void INSERTCMPPT() { InsertComparisonPoints(); }

void TAMBERCMDPTCOMPAREANALYZE() { RunPointComparison(); }

void TAMBERCMDPTCOMPARE() {
  if (!RefusedOnLockedLayer({"KD_RZ_DIMLINECMP", "KD_RZ_DCDDCMP"})) OpenPointCompareCommand();
}

void MPTDLGDRAWTABLE() { DrawPointCompareTable(); }

int setmlayparasel() {
  return SetLineCompareSelection();
}

int setmptparasel() {
  return SetPointCompareSelection();
}

int c_InsertMlPt() {
  return RTERROR;
}

int c_Zdfx() {
  // A refusal ends the call with RTNORM, so the host does not see it as an error.
  if (RefusedOnLockedLayer({"KD_RZ_ZDFX"})) return RTNORM;
  return ZdfxCommand();
}

int c_ZdfxSelBldg() {
  return ZdfxSelBldgCommand();
}

int c_ZdfxDynamicAnaSel() {
  return ZdfxDynamicAnaSelCommand();
}

int c_ZdfxDrawtable() {
  return ZdfxDrawtableCommand();
}
