#include "CompareSelection.h"

#include "EntityHelpers.h"
#include "MainDialog.h"
#include "Refusal.h"
#include "ShowAtEnd.h"
#include "StoreyTableFiles.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "acdocman.h"
#include "PickKeyword.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"
#include "radove60.h"
#include "ActVars.h"
#include "razod60.h"
#include "Failure.h"
#include "CommandLine.h"

namespace {

const char* const kPointLayer = "KD_RZ_DCDDCMP";

resbuf* BuildingFilter() {
  return acutBuildList(-4, "<OR", -4, "<AND", RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", 8, "KD_RZ_LK", -4, "AND>", -4,
                       "<AND", RTDXF0, "LINE,REGION", 8, "KD_RZ_WD", -3, 1001, "KD_RZ_WDDG", -4, "AND>", -4,
                       "OR>", RTNONE);
}

resbuf* LineFilter() { return acutBuildList(RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", RTNONE); }

resbuf* ComparisonPointFilter() {
  return acutBuildList(RTDXF0, "INSERT", 8, "KD_RZ_DCDDCMP,KD_RZ_SPML", -3, 1001, kCmpPtApp, RTNONE);
}

// The argument of a selection call-back: 1..6, else 0.
int SelectionArgument() {
  const resbuf* args = acedGetArgs();
  if (args == nullptr) return 0;
  long n = 0;
  if (args->restype == RTSHORT)
    n = args->resval.rint;
  else if (args->restype == RTLONG)
    n = args->resval.rlong;
  else
    return 0;
  return n >= 1 && n <= 6 ? (int)n : 0;
}

// Building selection 1..4 into the window's two lists.
void SelectBuildings(CCompareDlgBase& dlg, int n) {
  const bool append = n == 1 || n == 3;
  AcDbObjectIdArray picked;
  if (!PickIds(append ? "\n回车返回 / 选择要追加的建筑物:" : "\n回车返回 / 选择建筑物:", BuildingFilter(), picked)) return;
  AcDbObjectIdArray& mine = n <= 2 ? dlg.m_existingIds : dlg.m_proposedIds;
  const AcDbObjectIdArray& other = n <= 2 ? dlg.m_proposedIds : dlg.m_existingIds;
  const int selected = picked.length();
  if (selected > 0) {
    AcDbObjectIdArray held = other;
    if (append) held.append(mine);
    const int removed = selected - RemoveIds(picked, held);
    if (removed > 0) TellResult("\n选中<%d>个，其中<%d>个重复!", selected, removed);
  }
  if (!append) mine.setLogicalLength(0);
  mine.append(picked);
  (n <= 2 ? dlg.m_nExistingCount : dlg.m_nProposedCount) = mine.length();
  dlg.UpdateData(FALSE);
}

void AfterBuildingSelection(CCompareDlgBase& dlg) {
  dlg.UpdateData(TRUE);
  if (dlg.m_nExistingCount > 0 && dlg.m_nProposedCount > 0)
    dlg.m_comboFilter.EnableWindow(TRUE);
  else
    dlg.ResetFilter();
}

}  // namespace

void SelectIntoLineWindow(CSetMLayParaDlg& dlg, int n) {
  if (n <= 4) {
    SelectBuildings(dlg, n);
  } else {
    AcDbObjectIdArray picked;
    if (PickIds(n == 5 ? "\n回车返回 / 选择要追加的分析沿线:" : "\n回车返回 / 选择分析沿线:", LineFilter(), picked)) {
      if (n == 6) dlg.m_lineIds.setLogicalLength(0);
      dlg.m_lineIds.append(picked);
      dlg.m_nLineCount = dlg.m_lineIds.length();
      dlg.UpdateData(FALSE);
      // Esc at the pick keeps the lines' storey tables too.
      dlg.m_lineStoreyParas.RemoveAll();
      for (int i = 0; i < dlg.m_lineIds.length(); ++i) {
        CStoreyParaRecord table;
        table.objectId = dlg.m_lineIds[i];
        table.storeyCount = dlg.m_nStoreyCount;
        for (int k = 0; k < dlg.m_nStoreyCount; ++k)
          table.heights.Add(k * dlg.m_dStoreyHeight + dlg.m_dSillHeight + dlg.m_dIndoorOutdoorDiff);
        RemoveStoreyPara(dlg.m_lineStoreyParas, table.objectId);
        dlg.m_lineStoreyParas.Add(table);
      }
    }
  }
  dlg.ShowWindow(SW_SHOW);
  if (n <= 4) AfterBuildingSelection(dlg);
  dlg.RecheckStoreys();
}

void SelectIntoPointWindow(CSetMLayParaPTDlg& dlg, int n) {
  if (n <= 4) SelectBuildings(dlg, n);
  dlg.ShowWindow(SW_SHOW);
  if (n <= 4) AfterBuildingSelection(dlg);
}

namespace {

// A selection call-back on the open window, RTERROR when it is closed. The
// window hid itself for it and is shown again however it ends.
template <class Dlg>
int SelectionCallBack(Dlg*& window, void (*select)(Dlg&, int)) {
  Dlg* dlg = WindowOnCurrentDrawing(window);
  if (dlg == nullptr) return RTERROR;
  ShowWindowAtEnd<Dlg> shown(window);
  const int n = SelectionArgument();
  if (n == 0) {
    AfxMessageBox("\n内部调用错误!", MB_OK | MB_ICONSTOP);
  } else {
    select(*dlg, n);
  }
  acedRetVoid();
  return RTNORM;
}

}  // namespace

int SetLineCompareSelection() { return SelectionCallBack(g_pLineCompareDlg, SelectIntoLineWindow); }

int SetPointCompareSelection() { return SelectionCallBack(g_pPointCompareDlg, SelectIntoPointWindow); }

void DefineLineStoreyTables() {
  CSetMLayParaDlg* dlg = WindowOnCurrentDrawing(g_pLineCompareDlg);
  if (dlg == nullptr) return;
  dlg->ShowWindow(SW_HIDE);
  ShowWindowAtEnd<CSetMLayParaDlg> shown(g_pLineCompareDlg);
  AcDbObjectIdArray picked;
  if (PickIds("\n回车退出 / 请选择要定义层参数的分析沿线:", LineFilter(), picked) && picked.length() > 0) {
    // The window keeps no per-storey list: the tables start without heights
    // and take the window's at its next storey check.
    for (int i = 0; i < picked.length(); ++i) {
      CStoreyParaRecord table;
      table.objectId = picked[i];
      RemoveStoreyPara(dlg->m_lineStoreyParas, table.objectId);
      dlg->m_lineStoreyParas.Add(table);
    }
  }
}

void OpenLineCompareCommand() {
  PanelBackAtEnd back;
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL) g_pMainDlg->ShowWindow(SW_HIDE);
  OpenLineCompareDlg();
}

void OpenPointCompareCommand() {
  PanelBackAtEnd back;
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL) g_pMainDlg->ShowWindow(SW_HIDE);
  OpenPointCompareDlg();
}

// ---- Comparison points ----

int LargestComparisonPointNumber() {
  ArxDbgSelSet set;
  resbuf* filter = ComparisonPointFilter();
  set.allSelect(filter);
  acutRelRb(filter);
  AcDbObjectIdArray ids;
  set.asArray(ids);
  int largest = 0;
  for (int i = 0; i < ids.length(); ++i) {
    CCmpPt pt;
    if (ReadCmpPtXdata(ids[i], pt) && pt.number > largest) largest = pt.number;
  }
  return largest;
}

namespace {

AcDbObjectId LastEntity() {
  ads_name last;
  AcDbObjectId id;
  if (acdbEntLast(last) != RTNORM || acdbGetObjectId(id, last) != Acad::eOk) return AcDbObjectId();
  return id;
}

// The block reference the insert made: the last entity, changed by the
// insert and an insert of the comparison block; null otherwise.
AcDbObjectId InsertedBlock(AcDbObjectId before) {
  const AcDbObjectId id = LastEntity();
  if (id.isNull() || id == before) return AcDbObjectId();
  AcDbBlockReference* ref = nullptr;
  if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk || ref == nullptr) return AcDbObjectId();
  bool ours = false;
  AcDbBlockTableRecord* block = nullptr;
  if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk && block != nullptr) {
    const char* name = nullptr;
    block->getName(name);
    ours = name != nullptr && CString(name).CompareNoCase("SCMPtamber") == 0;
    block->close();
  }
  ref->close();
  return ours ? id : AcDbObjectId();
}

void Erase(AcDbObjectId id) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenObject(ent, id, AcDb::kForWrite) == Acad::eOk && ent != nullptr) {
    ent->erase();
    ent->close();
  }
}

// The picked existing points handed to the window; a point whose record is
// damaged is skipped with a message. False when the selection was cancelled.
bool AddExistingPoints(CSetMLayParaPTDlg& dlg) {
  AcDbObjectIdArray picked;
  if (!PickIds("\n选择要分析的多层点:", ComparisonPointFilter(), picked)) return false;
  CCmpPtArray points;
  for (int i = 0; i < picked.length(); ++i) {
    CCmpPt pt;
    const CmpPtRecord read = ReadCmpPtRecord(picked[i], pt);
    if (read == kCmpPtDamaged) {
      AcGePoint3d at;
      GetEntData(picked[i], 10, at);
      TellNote("\n位于(%.3f,%.3f)的多层点数据无效,已跳过!", at.x, at.y);
    }
    if (read != kCmpPtRead) continue;
    pt.RebuildStoreys();
    points.Add(pt);
  }
  if (points.GetSize() > 0) dlg.AddComparisonPoints(points);
  return true;
}

// One new point at p.
void PlacePoint(CSetMLayParaPTDlg& dlg, const AcGePoint3d& p, const CString& insertName) {
  const double scale = GetUnitScale();
  const AcDbObjectId before = LastEntity();
  {
    ActVars inserting;
    inserting.Set("OSMODE", 0);
    inserting.Set("INSUNITS", 6);
    ads_point at = {p.x, p.y, p.z};
    acedCommand(RTSTR, ".insert", RTSTR, (const char*)insertName, RT3DPOINT, at, RTREAL, 2 * scale, RTREAL,
                2 * scale, RTREAL, 0.0, RTNONE);
  }
  const AcDbObjectId block = InsertedBlock(before);
  if (block.isNull()) {
    TellFailure("\n插入比较点失败!");
    return;
  }
  const int largest = LargestComparisonPointNumber();
  if (largest >= kMaxPointNumber) {
    CString text;
    text.Format("多层点编号已达%d,不能再增加!", (int)kMaxPointNumber);
    TellRefusal(text);
    Erase(block);
    return;
  }
  CCmpPt pt;
  pt.number = largest;
  pt.entityId = block;
  pt.storeyCount = dlg.m_nStoreyCount;
  pt.storeyHeight = dlg.m_dStoreyHeight;
  pt.indoorOutdoorDiff = dlg.m_dIndoorOutdoorDiff;
  pt.sillHeight = dlg.m_dSillHeight;
  pt.insertionPoint = p;
  pt.xdataApp = kCmpPtApp;
  if (!WriteCmpPtXdata(pt, 1)) {
    TellFailure("\n比较点数据写入失败!");
    Erase(block);
    return;
  }
  const int number = largest + 1;
  CString text;
  text.Format("%d", number);
  AcDbObjectId label;
  MakeCenteredTextOnLayer(AcGePoint3d(p.x, p.y, 0), text, 1.5 * scale, 0, 255, &label);
  dlg.SetPoint(number, block, p.x, p.y);
}

}  // namespace

void InsertComparisonPoints() {
  PanelBackAtEnd back;
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL) g_pMainDlg->ShowWindow(SW_HIDE);
  if (WindowOnCurrentDrawing(g_pPointCompareDlg) == nullptr) return;
  g_pPointCompareDlg->ShowPointList(true);
  g_pPointCompareDlg->ShowWindow(SW_HIDE);
  ShowWindowAtEnd<CSetMLayParaPTDlg> shown(g_pPointCompareDlg);
  ActVars vars;
  vars.Quiet();
  CString folder = GetInstallPath();
  ConfirmBackslash(folder);
  const CString insertName = "SCMPtamber=" + folder + "SCMPtamber.dwg";
  vars.UseLayer(kPointLayer);
  AcApDocument* doc = acDocManager != nullptr ? acDocManager->curDocument() : nullptr;
  const bool locked = doc != nullptr && acDocManager->lockDocument(doc, AcAp::kWrite, NULL, NULL, true) == Acad::eOk;
  for (;;) {
    CSetMLayParaPTDlg* dlg = g_pPointCompareDlg;
    if (dlg == nullptr) break;
    acedInitGet(0, "S");
    dlg->UpdateData(TRUE);
    ads_point picked;
    const int rc = acedGetPoint(nullptr, "\n回车退出 / 选择已存在点 S/ 点取测试点:", picked);
    if (rc == RTKWORD) {
      if (!AddExistingPoints(*dlg)) break;  // Esc ends the command
      continue;
    }
    if (rc != RTNORM) break;
    PlacePoint(*dlg, AcGePoint3d(picked[X], picked[Y], picked[Z]), insertName);
  }
  if (locked) acDocManager->unlockDocument(doc);
}
