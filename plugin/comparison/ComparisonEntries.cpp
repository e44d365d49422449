#include "ComparisonEntries.h"

#include "CompareRuns.h"
#include "CompareSelection.h"
#include "CompareTable.h"
#include "ObstructionDlg.h"
#include "acedads.h"

void TAMBERCMDLINECOMPARE() { OpenLineCompareCommand(); }

void DEFINEMLAYPARABUILD() { DefineLineStoreyTables(); }

void TAMBERCMDLINECOMPAREANALYZE() { RunLineComparison(); }

void MLSPDLGDRAWTABLE() { DrawLineCompareTable(); }

void INSERTCMPPT() { InsertComparisonPoints(); }

void TAMBERCMDPTCOMPAREANALYZE() { RunPointComparison(); }

void TAMBERCMDPTCOMPARE() { OpenPointCompareCommand(); }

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
