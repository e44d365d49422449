/*
 * Keeps one modeless window where a building's height and base are typed in metres, and carries
 * those values to and from thickness and elevation in the drawing. The 修改 button writes straight
 * to the held building; picking and defining run as queued commands that work on the window
 * through the shared pointer. Because the window can close during a prompt, those commands look at
 * the pointer again after prompting. In a millimetre drawing values are multiplied by 1000 on
 * writing and stored with a unit mark, which tells the reading side to divide them again.
 */
#include "BuildingHeightDlg.h"

#include "ActVars.h"
#include <cmath>
#include <new>

#include "BuildingDefinition.h"
#include "DocEvents.h"
#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "EntityEditing.h"
#include "HeightLabel.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "OutlineCheck.h"
#include "PanelEntries.h"
#include "AskAgain.h"
#include "Refusal.h"
#include "TypedSizes.h"
#include "TypedValues.h"
#include "UnitsAndPaths.h"
#include "acdocman.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbents.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "Failure.h"
#include "CommandLine.h"

using namespace engine_names;

CJzwHeight* g_pBuildingHeightDlg = nullptr;

namespace {

const AFX_DLGITEM kItems[] = {
    DLG_LTEXT("建筑高度：", IDC_STATIC, 7, 9, 40, 8, 0),
    DLG_EDITTEXT(CJzwHeight::IDC_HEIGHT, 48, 7, 50, 13, ES_AUTOHSCROLL),
    DLG_LTEXT("架空高度：", IDC_STATIC, 7, 27, 40, 8, 0),
    DLG_EDITTEXT(CJzwHeight::IDC_BASE, 48, 25, 50, 13, ES_AUTOHSCROLL),
    DLG_PUSHBUTTON("查询", CJzwHeight::IDC_LOOKUP, 106, 6, 34, 14, 0),
    DLG_PUSHBUTTON("修改", CJzwHeight::IDC_MODIFY, 106, 24, 34, 14, 0),
    DLG_PUSHBUTTON("定义", CJzwHeight::IDC_DEFINE, 7, 45, 34, 14, 0),
    DLG_PUSHBUTTON("标注", CJzwHeight::IDC_LABEL, 56, 45, 34, 14, 0),
    DLG_PUSHBUTTON("退出", IDCANCEL, 106, 45, 34, 14, 0),
};

// The style leaves out WS_VISIBLE; OpenBuildingHeightDlg shows the window once it is registered.
const AFX_DLGTEMPLATE kTemplate = {
    CJzwHeight::IDD, "建筑物高", 0, 0, 147, 66,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, "宋体", 9, 0, DLG_ITEMS(kItems)};

// Called by the constructor, because the template must be registered before a window can be
// created from its id. The flag keeps later windows from adding it twice.
void RegisterTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
}

bool MillimetreDrawing() { return std::fabs(GetUnitScale() - 1000.0) < 1e-5; }

// A stored height or base read in metres (KDENTVER "5.5" in a millimetre drawing).
double ToMetres(AcDbObjectId id, double stored) {
  // Mark and drawing scale must both say millimetres: a marked 18000 reads as 18, an unmarked 9000
  // stays 9000.
  if (ReadUnitMark(id) && MillimetreDrawing()) return stored / 1000.0;
  return stored;
}

// z of the entity's first division point (its start).
double StartZ(AcDbObjectId id) {
  AcGePoint3dArray pts;
  if (!DivideEntZ(id, pts, 2) || pts.length() == 0) return 0;
  return pts[0].z;
}

// Creates the layer when the drawing lacks it; the current layer stays.
void EnsureLayer(const char* name) {
  ActVars current;
  AddNewLayer(name);
}

// A layer that cannot be read counts as another layer, so such an entity is not taken for a
// building.
bool OnBuildingLayer(AcDbObjectId id) {
  CString layer;
  return GetEntData(id, 8, layer) && layer.CompareNoCase(kBuildingLayer) == 0;
}

void ActivateHostFrame() {
  if (CWnd* frame = acedGetAcadFrame()) frame->SetActiveWindow();
}

// Callback for the registries; it drops the bool that CloseBuildingHeightDlg returns.
void DestroyWindowFromRegistry() { CloseBuildingHeightDlg(); }

}  // namespace

IMPLEMENT_DYNAMIC(CJzwHeight, CAcUiDialog)

BEGIN_MESSAGE_MAP(CJzwHeight, CAcUiDialog)
  ON_BN_CLICKED(IDC_LOOKUP, OnLookup)
  ON_BN_CLICKED(IDC_MODIFY, OnModify)
  ON_BN_CLICKED(IDC_DEFINE, OnDefine)
  ON_BN_CLICKED(IDC_LABEL, OnLabel)
  ON_COMMAND(IDCLOSE, OnCloseCommand)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
  ON_MESSAGE(WM_DOC_CREATED, OnDocCreated)
END_MESSAGE_MAP()

CJzwHeight::CJzwHeight(CWnd* pParent)
    : CAcUiDialog(IDD, pParent), m_dBase(0.0), m_dHeight(0.0), m_bMouseInside(true), m_hIcon(NULL) {
  RegisterTemplate();
  if (CWinApp* app = AfxGetApp()) m_hIcon = app->LoadIcon(IDI_DIALOG);
}

// Runs in both directions: UpdateData(FALSE) shows the members, a read stores the edits. The
// controls are attached first because the number exchanges follow on the same edits.
void CJzwHeight::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_HEIGHT, m_editHeight);
  DDX_Control(pDX, IDC_BASE, m_editBase);
  // Any height and base a building definition takes (c:jzg), so that every
  // building looked up can be shown, changed and left.
  DDX_NamedDouble(pDX, IDC_BASE, m_dBase, 0, kMaxBuildingLevel, "架空高度");
  DDX_NamedDouble(pDX, IDC_HEIGHT, m_dHeight, 0, kMaxBuildingLevel, "建筑高度");
}

BOOL CJzwHeight::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  m_docTie.TieToCurrent();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  // Same limits as in DoDataExchange; change them together.
  m_editHeight.SetRange(0, kMaxBuildingLevel);
  m_editBase.SetRange(0, kMaxBuildingLevel);
  // The values it starts with (0 and 0) are shown, never an empty edit
  // taken as 0.
  UpdateData(FALSE);
  return TRUE;
}

// Expects metres and an existing window. The final UpdateData overwrites whatever was typed but
// not yet used.
void CJzwHeight::SetBuilding(AcDbObjectId building, double base, double height) {
  m_docTie.TieToCurrent();
  m_building = building;
  m_dBase = base;
  m_dHeight = height;
  UpdateData(FALSE);
}

bool CJzwHeight::ReadValues() { return CommitTypedValues(*this, std::tie(m_dBase, m_dHeight)); }

bool CJzwHeight::HasValidBuilding() const {
  if (m_building.isNull()) return false;
  AcDbEntity* ent = nullptr;
  // The entity must be closed again before returning, or a later open for write, as in OnModify,
  // would be refused.
  if (acdbOpenAcDbEntity(ent, m_building, AcDb::kForRead) != Acad::eOk) return false;
  bool erased = ent->isErased();
  ent->close();
  return !erased;
}

// Picking needs the command line, so the button queues the command instead of calling
// LookUpBuildingHeight; the newline submits it.
void CJzwHeight::OnLookup() { SendMsgToAutoCAD("xgjzwg\n"); }
// A refused value (told, its edit selected) starts nothing.
void CJzwHeight::OnDefine() {
  // This read only decides whether the command starts. DefineBuildingsFromWindow reads the edits
  // again after the selection.
  if (ReadValues()) SendMsgToAutoCAD("dyjzwg\n");
}
void CJzwHeight::OnLabel() { SendMsgToAutoCAD("bzjzwg\n"); }

void CJzwHeight::OnModify() {
  if (!HasValidBuilding()) return;
  // A refused value (told, its edit selected) changes nothing.
  if (!ReadValues()) return;
  AcApDocument* doc = acDocManager != nullptr ? acDocManager->curDocument() : nullptr;
  // A modeless window's handlers run outside any command, where ObjectARX wants the document
  // locked for writing. A return added below this point would have to unlock first.
  bool locked = doc != nullptr &&
                acDocManager->lockDocument(doc, AcAp::kWrite, "Command:") == Acad::eOk;
  // The look-up accepts anything with a thickness, so the held entity need not be a building yet.
  if (!OnBuildingLayer(m_building)) {
    TellRefusal("\n实体还未定义，请先定义为建筑物！\n");
  } else {
    double scale = MillimetreDrawing() ? 1000.0 : 1.0;
    SetLayer(m_building, kBuildingLayer);
    // Values in drawing units only with the mark that says so.
    if (WriteUnitMarker(m_building)) {
      SetEntThickness(m_building, m_dHeight * scale);
      SetEntityElevation(m_building, m_dBase * scale);
      // Labels come last so that they show the new values: 24 and 3 give "24.000(3.000)".
      UpdateHeightLabels(m_building, true);
    }
  }
  ActivateHostFrame();
  if (locked) acDocManager->unlockDocument(doc);
}

void CJzwHeight::OnOK() {}  // Enter in an edit does nothing

// The window's own ways out read the values first; a refused one keeps the
// window open with its edit selected.
void CJzwHeight::OnCancel() {
  // The base OnCancel is not called: it uses EndDialog, which hides a modeless window without
  // destroying it.
  if (ReadValues()) CloseBuildingHeightDlg();
}

void CJzwHeight::OnCloseCommand() { OnCancel(); }

LRESULT CJzwHeight::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The two listed commands still pass while another drawing is current; the other buttons, typing
  // and Enter are refused then.
  return m_docTie.Dispatch(*this, message, wParam, lParam, {IDCANCEL, IDCLOSE},
                           [&] { return CAcUiDialog::WindowProc(message, wParam, lParam); });
}

void CJzwHeight::PostNcDestroy() {
  // The last message the window gets. The object may be gone after this line, so no member can be
  // used below it.
  if (!ReleaseModelessWindow(this, g_pBuildingHeightDlg)) delete this;
}

LRESULT CJzwHeight::OnKeepFocus(WPARAM, LPARAM) {
  // The answer is the state left by the previous message, one step behind the cursor. Starting
  // inside, the positions outside, outside, inside, inside answer 1, 0, 0, 1.
  LRESULT answer = m_bMouseInside ? 1 : 0;
  POINT cursor;
  CRect window;
  GetWindowRect(&window);
  if (GetCursorPos(&cursor) && window.PtInRect(CPoint(cursor.x, cursor.y))) {
    m_bMouseInside = true;
  } else {
    // Without a word: a refused value is told by the button that uses it.
    TakeTypedValuesQuietly(*this);
    m_bMouseInside = false;
  }
  return answer;
}

// The reactor destroys the window right after this message.
LRESULT CJzwHeight::OnDocCreated(WPARAM, LPARAM) { return 0; }

BOOL CJzwHeight::PreTranslateMessage(MSG* pMsg) {
  // Messages for the child controls come through here too, so moving over an edit already
  // activates the window.
  if (pMsg->message == WM_MOUSEMOVE) SetActiveWindow();
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

bool OpenBuildingHeightDlg(UINT templateId) {
  if (g_pBuildingHeightDlg != nullptr) return true;
  ResourceScope resources;
  const ModelessMade made = MakeModelessWindow(g_pBuildingHeightDlg, templateId, DestroyWindowFromRegistry, [] {
    return new CJzwHeight(acedGetAcadFrame());
  });
  // After a failure the pointer is null and nothing stays registered, so a later call can try
  // again.
  if (made != ModelessMade::kWhole) {
    TellFailure("\n不能创建对话框.\n");  // memory short is std::bad_alloc, told by the guard
    return false;
  }
  CJzwHeight* dlg = g_pBuildingHeightDlg;
  // The lambda reads the global at each call instead of keeping dlg, so it gives null once the
  // window is gone.
  RegisterDocWindow(kDocWndBuildingHeight, [] { return (CWnd*)g_pBuildingHeightDlg; },
                    DestroyWindowFromRegistry);
  dlg->ShowWindow(SW_SHOW);
  return true;
}

bool CloseBuildingHeightDlg() {
  // Nothing to keep: its values go to the drawing when 修改 is clicked.
  return CloseModelessWindow(g_pBuildingHeightDlg, [](CJzwHeight&) {}, [] {});
}

int OpenBuildingHeightCommand() {
  confirmtamberstart();
  if (g_pBuildingHeightDlg != nullptr) {
    ResourceScope resources;
    // A minimised window still counts as visible, so the test below would not restore it.
    if (g_pBuildingHeightDlg->IsIconic()) {
      g_pBuildingHeightDlg->SetForegroundWindow();
      g_pBuildingHeightDlg->ShowWindow(SW_SHOWNORMAL);
    }
    if (!g_pBuildingHeightDlg->IsWindowVisible()) g_pBuildingHeightDlg->ShowWindow(SW_SHOW);
    return RTNORM;
  }
  if (!OpenBuildingHeightDlg()) TellFailure("Failed to create Tamberlux JzwHeight dialog box.\n");
  return RTNORM;
}

void LookUpBuildingHeight() {
  if (g_pBuildingHeightDlg == nullptr) OpenBuildingHeightCommand();
  ActVars vars;
  vars.Quiet();
  ads_name en;
  ads_point pt;
  while (EntSelAskingAgain("\n请选择建筑物:", en, pt) == RTNORM) {
    AcDbObjectId picked;
    double h = 0;
    // What has no height is no building: asked again.
    if (acdbGetObjectId(picked, en) != Acad::eOk || !GetEntData(picked, 39, h)) {
      AskPickAgain();
      continue;
    }
    CJzwHeight* dlg = g_pBuildingHeightDlg;
    // Must come before SetBuilding replaces m_building, or the previous building would stay
    // highlighted.
    if (dlg != nullptr && dlg->HasValidBuilding()) UnHighLight(dlg->m_building);
    double b = StartZ(picked);
    h = ToMetres(picked, h);
    b = ToMetres(picked, b);
    EnsureLayer(kBuildingLayer);
    if (dlg == nullptr) break;
    dlg->SetBuilding(picked, b, h);
    HighLight(picked);
  }
  if (g_pBuildingHeightDlg != nullptr && g_pBuildingHeightDlg->HasValidBuilding())
    UnHighLight(g_pBuildingHeightDlg->m_building);
}

void DefineBuildingsFromWindow() {
  if (g_pBuildingHeightDlg == nullptr) {
    OpenBuildingHeightCommand();
    if (g_pBuildingHeightDlg == nullptr) return;
    // A new window shows 0 and 0, and ReadValues takes both from the edits. Unless the user types
    // something during the selection, the outlines get height 0 and base 0.
    g_pBuildingHeightDlg->m_dHeight = 0;
    g_pBuildingHeightDlg->ReadValues();
  }
  ActVars vars;
  vars.KeepSettings();
  vars.Quiet();
  EnsureLayer(kBuildingLayer);

  ArxDbgSelSet ss;
  // *POLYLINE matches both light and old-style polylines. The NOT group leaves out window
  // outlines, which would otherwise be turned into buildings.
  resbuf* filter = acutBuildList(RTDXF0, "LINE,ARC,*POLYLINE,CIRCLE", -4, "<NOT", 8,
                                 building_def::kWindowGroupLayer, -4, "NOT>", RTNONE);
  ArxDbgSelSet::SelSetStatus st = ss.userSelect("选择要定义的建筑物:", "移去不定义的建筑物:", filter);
  // Freed before the status test so that a cancelled selection does not leak the list.
  acutRelRb(filter);
  if (st != ArxDbgSelSet::kSelected) return;
  AcDbObjectIdArray curves, outlines;
  ss.asArray(curves);
  JoinSs(curves, outlines);

  // All outlines are checked before any height is written, so one bad outline defines nothing. A
  // path through (0,0), (10,0), (5,0), (5,5) runs back over itself and gives -1; a bow tie gives
  // 1.
  for (int i = 0; i < outlines.length(); ++i) {
    int check = MergeOutlineSegments(outlines[i]);
    if (check == -1 || check == 1) {
      TellRefusal(check == -1 ? "定义建筑物出错，可能是图形出现重合线！\n"
                              : "建筑物可能有自交情况，无法定义建筑物！\n");
      return;
    }
  }

  // The window may have been closed while the selection was going on; a
  // value refused meanwhile (told) defines nothing.
  double h = 0, b = 0;
  if (CJzwHeight* dlg = g_pBuildingHeightDlg) {
    if (dlg->m_hWnd != NULL && !dlg->ReadValues()) return;
    h = dlg->m_dHeight;
    b = dlg->m_dBase;
  }
  double u = MillimetreDrawing() ? 1000.0 : 1.0;
  CArray<BOOL, BOOL> wasBuilding;
  int failed = 0;
  for (int i = 0; i < outlines.length(); ++i) {
    AcDbObjectId id = outlines[i];
    // Recorded before SetLayer below moves the outline to the building layer, and also for null
    // ids, so that the indexes match in the label loop.
    wasBuilding.Add(OnBuildingLayer(id) ? TRUE : FALSE);
    if (id.isNull()) {
      ++failed;
      continue;
    }
    // The order matters: when the mark fails, || skips the rest, so 12 m is not stored as an
    // unmarked 12000. An outline counts as failed once, whichever step fails.
    if (!WriteUnitMarker(id) || !SetEntThickness(id, h * u) || !SetLayer(id, kBuildingLayer) ||
        !SetEntityElevation(id, b * u))
      ++failed;
  }

  MakePanelTextStyleCurrent();
  for (int i = 0; i < outlines.length(); ++i) {
    AcDbObjectId id = outlines[i];
    // An outline that was a building already gets its existing labels refreshed but no new one.
    if (wasBuilding[i]) {
      UpdateHeightLabels(id);
    } else {
      double thickness = 0;
      // Read back from the entity, so the label shows what is stored rather than what was typed. A
      // thickness of 0 may not be reported, hence the starting value.
      GetEntData(id, 39, thickness);
      MakeHeightLabel(id, nullptr, ToMetres(id, thickness), ToMetres(id, StartZ(id)));
      AddNewLayer(kBuildingLayer);
    }
    ActivateHostFrame();
  }

  if (failed == 0)
    TellResult("\n已成功定义 %d 个建筑物高度!", outlines.length());
  else
    TellFailure(PrintedText("\n有 %d 个建筑物高度没定义成功!", failed));
}
