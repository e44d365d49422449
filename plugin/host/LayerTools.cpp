/*
 * Switches, locks and freezes layers of the current drawing, from a modeless window, from commands
 * and from LISP. Six of the window's buttons only type a command; that command lets the user pick
 * entities, collects their layers and applies one action to those layers or to all others. The
 * remaining three buttons change every layer directly and therefore take a document lock
 * themselves. g_pLayerDlg holds the single window and decides whether TCGL creates or toggles it.
 * setlayeronoff walks the layer table on its own, and the lock check lets other commands refuse
 * before they start.
 */
#include "LayerTools.h"

#include "ActVars.h"
#include "Refusal.h"

#include "ShowAtEnd.h"
#include "ModelessCreate.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "acdocman.h"
#include "acedads.h"
#include "dbsymtb.h"
#include "dezad60.h"
#include "radove60.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "vuruve60.h"
#include "Failure.h"

// Null means no window exists: TCGL and OpenLayerMgrDlg create one only then, so it must be reset
// when the window goes, which PostNcDestroy takes part in.
CLayerMgrDlg* g_pLayerDlg = nullptr;

// The size 20 is repeated in the header's declaration, so both change together when a layer is
// added. A name the drawing lacks does no harm, because setlayeronoff walks the drawing's layers
// and looks each one up here.
const char* const kResultLayers[20] = {
    "KD_RZ_SHADLINE", "KD_RZ_CONE",    "KD_RZ_SHADE",     "KD_RZ_SFX",       "KD_RZ_WINFX",
    "KD_RZ_MFX",      "KD_RZ_SML",     "KD_RZ_SML_NETWORK", "KD_RZ_BLT",     "KD_RZ_TSFX",
    "KD_RZ_DCDDCMP",  "KD_RZ_DIMLINECMP", "KD_RZ_JZBG",   "KD_RZ_TL",        "KD_RZ_TMSM",
    "KD_RZ_FXSM",     "KD_RZ_WINGRP",  "KD_RZ_DIMSML",    "KD_RZ_RZSJBZ",    "KD_RZ_ZDFX"};

namespace {

// The ids 268 to 276 are repeated in the message map and have to match it. Buttons stand 15 units
// apart, so the ninth starts at 3 + 8 * 15 = 123 and ends at 136, which leaves the 3-unit margin
// in the template's height of 139.
const AFX_DLGITEM kLayerMgrItems[] = {
    DLG_PUSHBUTTON("关闭选中层", 268, 3, 3, 102, 13, 0),
    DLG_PUSHBUTTON("关闭选中层之外的所有层", 269, 3, 18, 102, 13, 0),
    DLG_PUSHBUTTON("锁定选中层", 270, 3, 33, 102, 13, 0),
    DLG_PUSHBUTTON("锁定选中层之外的所有层", 271, 3, 48, 102, 13, 0),
    DLG_PUSHBUTTON(" 冻结选中层", 272, 3, 63, 102, 13, 0),
    DLG_PUSHBUTTON(" 冻结选中层之外的所有层", 273, 3, 78, 102, 13, 0),
    DLG_PUSHBUTTON("打开所有层", 274, 3, 93, 102, 13, 0),
    DLG_PUSHBUTTON("解锁所有层", 275, 3, 108, 102, 13, 0),
    DLG_PUSHBUTTON("解冻所有层", 276, 3, 123, 102, 13, 0),
};

const AFX_DLGTEMPLATE kLayerMgrTemplate = {
    IDD_LAYER_MGR, "图层管理", 0, 0, 108, 139,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 0, "宋体", 9, 0,
    DLG_ITEMS(kLayerMgrItems)};

void RegisterLayerMgrTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kLayerMgrTemplate);
}

// Runs the change under a write lock of the current document.
template <typename F>
void UnderWriteLock(F change) {
  AcApDocument* doc = acDocManager->curDocument();
  // Remembers whether this call took the lock, so that the unlock below is issued only for a lock
  // that was really obtained.
  bool locked = doc != nullptr && acDocManager->lockDocument(doc, AcAp::kWrite) == Acad::eOk;
  change();
  if (locked) acDocManager->unlockDocument(doc);
}

enum LayerAction { kTurnOff, kLock, kFreeze };

void ApplyToLayer(LayerAction action, const CString& layer) {
  switch (action) {
    case kTurnOff:
      // True means off here; OnAllOn passes false to switch layers on.
      SetLayerOnOff(layer, true);
      break;
    case kLock:
      CKDLayer::SetIsLocked(layer, true);
      break;
    case kFreeze:
      CKDLayer::SetIsFrozen(layer, true);
      break;
  }
}

// The picked layers, or every layer outside them.
void ActOnPicked(const char* verb, LayerAction action, bool others) {
  CStringArray all;
  // The layer list is needed only to act on the others. It is read before the picking, so a
  // failure ends the command before the user is asked for anything.
  if (others && !KdUtils::GetSymTable(all, KdUtils::kLayerTable)) return;
  CStringArray picked;
  // Stops on a cancelled or empty pick. Without this, the "others" commands would find no layer
  // spared and act on the whole drawing.
  if (!PickLayers(verb, picked)) return;
  if (!others) {
    for (int i = 0; i < picked.GetSize(); ++i) ApplyToLayer(action, picked[i]);
    return;
  }
  for (int i = 0; i < all.GetSize(); ++i) {
    // With layers 0, A, B and C and only A picked, the action goes to 0, B and C.
    if (StrArrFindStr(picked, all[i], 0) < 0) ApplyToLayer(action, all[i]);
  }
}

// Splits at ";" (lead-byte aware) and drops empty names.
void SplitNames(const CString& text, CStringArray& names) {
  CStringArray parts;
  Str2StrArr(text, parts, ';');
  names.RemoveAll();
  for (int i = 0; i < parts.GetSize(); ++i) {
    if (!parts[i].IsEmpty()) names.Add(parts[i]);
  }
}

bool NameInList(const char* name, const CStringArray& names) {
  for (int i = 0; i < names.GetSize(); ++i) {
    if (names[i].CompareNoCase(name) == 0) return true;
  }
  return false;
}

bool IsResultLayer(const char* name) {
  for (const char* layer : kResultLayers) {
    if (CString(layer).CompareNoCase(name) == 0) return true;
  }
  return false;
}

}  // namespace

// False also covers a null or empty name, no working database and a layer the drawing lacks, so
// RefusedOnLockedLayer does not hold a command back for a layer still to be created.
bool IsLayerLocked(const char* layer) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db || !layer || !*layer) return false;
  AcDbLayerTable* table = nullptr;
  if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk || !table) return false;
  AcDbLayerTableRecord* rec = nullptr;
  const bool found = table->getAt(layer, rec, AcDb::kForRead) == Acad::eOk && rec;
  // Closed before the early return, so the table is released whether or not the layer was found.
  table->close();
  if (!found) return false;
  // Read while the record is open; the pointer must not be used after close().
  const bool locked = rec->isLocked();
  rec->close();
  return locked;
}

// Stops at the first locked layer, so the message names one layer even if several are locked.
bool RefusedOnLockedLayer(std::initializer_list<const char*> layers) {
  for (const char* layer : layers)
    if (IsLayerLocked(layer)) {
      CString text;
      text.Format("图层%s已锁定，命令未执行！", layer);
      TellRefusal(text);
      return true;
    }
  return false;
}

IMPLEMENT_DYNAMIC(CLayerMgrDlg, CAcUiDialog)

BEGIN_MESSAGE_MAP(CLayerMgrDlg, CAcUiDialog)
  ON_BN_CLICKED(268, OnLayOffSel)
  ON_BN_CLICKED(269, OnLayOffSelOut)
  ON_BN_CLICKED(270, OnLayLockSel)
  ON_BN_CLICKED(271, OnLayLockSelOut)
  ON_BN_CLICKED(272, OnLayFreezeSel)
  ON_BN_CLICKED(273, OnLayFreezeSelOut)
  ON_BN_CLICKED(274, OnAllOn)
  ON_BN_CLICKED(275, OnAllUnlock)
  ON_BN_CLICKED(276, OnAllThaw)
  ON_WM_CLOSE()
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, OnKeepFocus)
END_MESSAGE_MAP()

CLayerMgrDlg::CLayerMgrDlg(CWnd* pParent) : CAcUiDialog(IDD_LAYER_MGR, pParent) {}

BOOL CLayerMgrDlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  SetKeldarwareIcon(this);
  return TRUE;
}

// These six buttons type a command instead of calling its function, so the picking runs as an
// ordinary command at the prompt. The "\n" acts as Enter, and command names ignore case.
void CLayerMgrDlg::OnLayOffSel() { SendMsgToAutoCAD("LayOffSel\n"); }
void CLayerMgrDlg::OnLayOffSelOut() { SendMsgToAutoCAD("LayOffSelout\n"); }
void CLayerMgrDlg::OnLayLockSel() { SendMsgToAutoCAD("LayLockSel\n"); }
void CLayerMgrDlg::OnLayLockSelOut() { SendMsgToAutoCAD("LayLockSelOut\n"); }
void CLayerMgrDlg::OnLayFreezeSel() { SendMsgToAutoCAD("LayfSel\n"); }
void CLayerMgrDlg::OnLayFreezeSelOut() { SendMsgToAutoCAD("LayfSelOut\n"); }

void CLayerMgrDlg::OnAllOn() {
  UnderWriteLock([] { SetLayerOnOff("*", false); });
}

void CLayerMgrDlg::OnAllUnlock() {
  UnderWriteLock([] { CKDLayer::SetIsLocked("*", false); });
}

void CLayerMgrDlg::OnAllThaw() {
  // The regen sent below has to arrive at a free prompt, not as an answer to a command still
  // running.
  CancelCommandLine();
  UnderWriteLock([] { CKDLayer::SetIsFrozen("*", false); });
  AcApDocument* doc = acDocManager->curDocument();
  // Entities on frozen layers are left out of regeneration, so thawed ones need a regen to show;
  // switching on or unlocking does not. The string is queued and runs after this handler.
  if (doc != nullptr) acDocManager->sendStringToExecute(doc, "regen\n", true, false, false);
}

LRESULT CLayerMgrDlg::OnKeepFocus(WPARAM, LPARAM) {
  // Read before the change below, so this message is answered with the old state and a cursor
  // outside the window takes effect from the next one.
  BOOL keep = GetKeepFocus();
  POINT pt;
  ::GetCursorPos(&pt);
  CRect rc;
  GetClientRect(&rc);
  // GetCursorPos gives screen coordinates, so the client rectangle is converted before the two are
  // compared.
  ClientToScreen(&rc);
  if (!rc.PtInRect(pt)) SetKeepFocus(FALSE);
  return keep;
}

// Does not call the base class, whose OnCancel ends a modal dialog and would merely hide this
// modeless one.
void CLayerMgrDlg::OnCancel() { DestroyLayerMgrDlg(); }

void CLayerMgrDlg::OnClose() { DestroyLayerMgrDlg(); }

void CLayerMgrDlg::PostNcDestroy() {
  // The object was made with new, so when ReleaseModelessWindow returns false it deletes itself
  // here. Nothing may touch a member afterwards.
  if (!ReleaseModelessWindow(this, g_pLayerDlg)) delete this;
}

bool OpenLayerMgrDlg() {
  if (g_pLayerDlg != nullptr) return true;
  // Must precede the creation, which finds the template by its id.
  RegisterLayerMgrTemplate();
  ResourceScope resources;
  if (MakeModelessWindow(g_pLayerDlg, IDD_LAYER_MGR, [] { DestroyLayerMgrDlg(); },
                         [] { return new CLayerMgrDlg(acedGetAcadFrame()); }) == ModelessMade::kWhole)
    return true;
  AfxMessageBox("Unable to create the dialog.", MB_OK | MB_ICONSTOP);
  return false;
}

bool DestroyLayerMgrDlg() {
  return DestroyModelessWindow(g_pLayerDlg);
}

// The list is not emptied at the start: names already in it count as picked and are not asked
// about, so callers pass an empty one.
bool PickLayers(CString verb, CStringArray& layers) {
  CString prompt = "\n 回车或空选退出 / 请选择" + verb + "层上的图形:";
  ads_name ent;
  ads_point pt;
  int rc;
  while ((rc = acedEntSel(prompt, ent, pt)) == RTNORM) {
    CString layer;
    if (!GetEntData(ent, 8, layer)) continue;
    // Only accepted layers are remembered. A second pick on an accepted layer is passed over
    // silently, while a layer answered with "N" is asked about again.
    if (StrArrFindStr(layers, layer, 0) >= 0) continue;
    // Keywords set by acedInitGet hold for the next input call only, so they are set again in each
    // round. The 0 lets a bare Enter through, which arrives as RTNONE and means the default Y.
    acedInitGet(0, "Y N");
    char answer[134] = "";
    int ask = acedGetKword("\n选中" + layer + "层,是否选择该层(Y or N):<Y>", answer);
    if (ask == RTNONE || (ask == RTNORM && CString(answer).CompareNoCase("N") != 0)) {
      layers.Add(layer);
    }
  }
  // Escape at a pick also discards the layers accepted before it; Enter or an empty pick keeps
  // them.
  if (rc == RTCAN || layers.GetSize() == 0) {
    layers.RemoveAll();
    return false;
  }
  return true;
}

void TCGL() {
  if (g_pLayerDlg == nullptr) {
    if (!OpenLayerMgrDlg()) {
      TellFailure("Failed to create dialog box.\n");
      return;
    }
    if (g_pLayerDlg->IsIconic()) {
      g_pLayerDlg->SetForegroundWindow();
      g_pLayerDlg->ShowWindow(SW_RESTORE);
    }
    return;
  }
  // A minimised window still counts as visible, so without this test first the toggle below would
  // hide it instead of restoring it.
  if (g_pLayerDlg->IsIconic()) {
    g_pLayerDlg->SetForegroundWindow();
    g_pLayerDlg->ShowWindow(SW_RESTORE);
  } else {
    g_pLayerDlg->ShowWindow(g_pLayerDlg->IsWindowVisible() ? SW_HIDE : SW_SHOW);
  }
}

void LAYOFFSEL() { ActOnPicked("要关闭", kTurnOff, false); }
// The "不要" verbs tell the user that the picked layers are the ones left alone, since the action
// goes to the rest.
void LAYOFFSELOUT() { ActOnPicked("不要关闭", kTurnOff, true); }
void LAYLOCKSEL() { ActOnPicked("要锁定", kLock, false); }
void LAYLOCKSELOUT() { ActOnPicked("不要锁定", kLock, true); }
void LAYFSEL() { ActOnPicked("要冻结", kFreeze, false); }
void LAYFSELOUT() { ActOnPicked("不要冻结", kFreeze, true); }

int setlayeronoff() {
  ActVars vars;
  vars.Quiet();

  const resbuf* args = acedGetArgs();
  if (args == nullptr) return RTNORM;
  CString name = args->restype == RTSTR && args->resval.rstring != nullptr ? args->resval.rstring : "";
  const resbuf* modeArg = args->rbnext;
  if (modeArg == nullptr) return 0;
  // LISP may deliver the number as a short, a long or a real; a real is cut to its whole part, so
  // 2.9 acts as 2. Any other type gives -1, which matches no case and leaves the layers unchanged.
  int mode = modeArg->restype == RTSHORT ? modeArg->resval.rint
             : modeArg->restype == RTLONG ? (int)modeArg->resval.rlong
             : modeArg->restype == RTREAL ? (int)modeArg->resval.rreal
                                          : -1;

  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbLayerTable* table = nullptr;
  if (db == nullptr || db->getLayerTable(table, AcDb::kForWrite) != Acad::eOk) return 0;
  CStringArray names;
  if (mode == 4 || mode == 5) SplitNames(name, names);
  AcDbLayerTableIterator* it = nullptr;
  if (table->newIterator(it) == Acad::eOk) {
    for (; !it->done(); it->step()) {
      AcDbLayerTableRecord* record = nullptr;
      // A record that cannot be opened for writing is skipped; continue still runs it->step(), so
      // the walk goes on.
      if (it->getRecord(record, AcDb::kForWrite) != Acad::eOk) continue;
      const char* recordName = nullptr;
      record->getName(recordName);
      CString own = recordName != nullptr ? recordName : "";
      switch (mode) {
        case 0:
        case 1:
          // Even modes switch off and odd ones on: mode 0 passes true to setIsOff, mode 1 false.
          // The pairs 2/3 and 4/5 follow the same pattern.
          if (own.CompareNoCase(name) == 0) record->setIsOff(mode == 0);
          break;
        case 2:
        case 3:
          if (IsResultLayer(own)) record->setIsOff(mode == 2);
          break;
        case 4:
        case 5:
          if (NameInList(own, names)) record->setIsOff(mode == 4);
          break;
        default:
          break;
      }
      record->close();
    }
    // The iterator belongs to the caller of newIterator and has to be deleted here.
    delete it;
  }
  table->close();
  return RTNORM;
}
