/*
 * Runs the modeless window that edits the text font, the two heights and the style name. Opening
 * loads the stored values into the controls. OK validates them through the data exchange, then
 * Store passes them to the panel, the file and the host, in that order, before the window is
 * destroyed; Cancel and the close box destroy it without storing. g_pTextSettingsDlg marks the one
 * open window, and opening, closing and the document events all work through it.
 */
#include "TextSetDlg.h"

#include "Refusal.h"

#include "DocEvents.h"
#include "DrawingToolHooks.h"
#include "FileBeside.h"
#include "HostCommandLine.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "TextTools.h"
#include "UnitsAndPaths.h"
#include "dezad60.h"
#include "radove60.h"
#include "razod60.h"
#include "rxmfcapi.h"

CSetFontDlg* g_pTextSettingsDlg = nullptr;

namespace {

// CBS_HASSTRINGS makes the owner-drawn combo keep its entries as text, which SelectString and
// GetLBText rely on.
const AFX_DLGITEM kFontItems[] = {
    DLG_LTEXT("字体", -1, 8, 10, 40, 10, 0),
    DLG_COMBOBOX(CSetFontDlg::IDC_FONT, 50, 8, 120, 120,
                 CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL),
    DLG_LTEXT("标准字高", -1, 8, 28, 40, 10, 0),
    DLG_EDITTEXT(CSetFontDlg::IDC_HEIGHT, 50, 26, 60, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("标题字高", -1, 8, 46, 40, 10, 0),
    DLG_EDITTEXT(CSetFontDlg::IDC_TITLE_HEIGHT, 50, 44, 60, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("字型", -1, 8, 64, 40, 10, 0),
    DLG_EDITTEXT(CSetFontDlg::IDC_STYLE, 50, 62, 120, 12, ES_AUTOHSCROLL),
    DLG_DEFPUSHBUTTON("确定", IDOK, 30, 84, 50, 14, 0),
    DLG_PUSHBUTTON("退出", IDCANCEL, 100, 84, 50, 14, 0),
};

const AFX_DLGTEMPLATE kFontTemplate = {
    CSetFontDlg::IDD, "文字设置", 0, 0, 180, 106,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kFontItems)};

// The constructor calls this, so the template is registered once, before the first window is
// created from it.
void RegisterTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kFontTemplate);
}

// The height edits take what the file keeps: above 0, one decimal at most.
void DDV_FontHeight(CDataExchange* pDX, double height, double max, const char* field) {
  // Checks only when saving, so loading values into the window raises no message. A height of 2.56
  // is refused, not rounded.
  if (!pDX->m_bSaveAndValidate || FontHeightKept(height, max)) return;
  CString text;
  text.Format("%s: 请输入一个在 0.1 和 %.0f 之间、最多一位小数的数字。", field, max);
  TellRefusal(text, {MB_ICONEXCLAMATION});
  // Fail throws, which ends the exchange, and puts the focus on the control of the latest DDX
  // call. Each check must therefore directly follow the DDX_Text of its own field.
  pDX->Fail();
}

const char kStyleRefused[] = "字型名不能为空，首尾不能有空格，也不能含有 < > / \\ \" : ; ? * , = ` | 等字符!";

void DDV_StyleName(CDataExchange* pDX, const CString& style) {
  if (!pDX->m_bSaveAndValidate || FontStyleNameUsable(style)) return;
  TellRefusal(kStyleRefused, {MB_ICONEXCLAMATION});
  pDX->Fail();
}

}  // namespace

CString TextSettingsPath() { return InstallFilePath("kdfont.dat"); }

IMPLEMENT_DYNAMIC(CSetFontDlg, CAdUiDialog)

BEGIN_MESSAGE_MAP(CSetFontDlg, CAdUiDialog)
  ON_WM_CLOSE()
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
END_MESSAGE_MAP()

CSetFontDlg::CSetFontDlg(CWnd* pParent, HINSTANCE hInstance)
    : CAdUiDialog(IDD, pParent, hInstance), m_dHeight(0), m_dTitleHeight(0) {
  RegisterTemplates();
}

void CSetFontDlg::DoDataExchange(CDataExchange* pDX) {
  CAdUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FONT, m_comboFont);
  DDX_Text(pDX, IDC_HEIGHT, m_dHeight);
  DDV_FontHeight(pDX, m_dHeight, kMaxFontStandardHeight, "标准字高");
  DDX_Text(pDX, IDC_TITLE_HEIGHT, m_dTitleHeight);
  DDV_FontHeight(pDX, m_dTitleHeight, kMaxFontTitleHeight, "标题字高");
  DDX_Text(pDX, IDC_STYLE, m_strStyle);
  // On loading this limits how much can be typed into the edit; on saving it catches longer text
  // that a program put there.
  DDV_MaxChars(pDX, m_strStyle, kMaxFontStyleLength);
  DDV_StyleName(pDX, m_strStyle);
}

BOOL CSetFontDlg::OnInitDialog() {
  // The base call runs the first exchange, which attaches m_comboFont to its control. Init and
  // Load need that, so it comes first.
  CAdUiDialog::OnInitDialog();
  SetKeldarwareIcon(this);
  m_comboFont.Init();
  Load();
  return TRUE;
}

// When no entry matches, the combo keeps the selection it had.
void CSetFontDlg::SelectFont(const CString& face) { m_comboFont.SelectString(0, face); }

void CSetFontDlg::Load() {
  // Without a file the window proposes a title height of 3.5 (the panel 5.0).
  FontFile font;
  font.titleHeight = 3.5;
  // Runs after the preset, so a title height in the file, such as 6.0, replaces 3.5.
  ReadFontFile(font);
  SelectFont(font.face);
  m_strFace = font.face;
  m_dHeight = font.standardHeight;
  m_dTitleHeight = font.titleHeight;
  m_strStyle = font.style;
  // Carries only the heights and the style to the controls. DDX_Control moves no value, which is
  // why the font was selected separately above.
  UpdateData(FALSE);
}

CString CSetFontDlg::SelectedFace() {
  // Without a choice in the list the face the window opened with is kept.
  CString face = m_strFace;
  int sel = m_comboFont.GetCurSel();
  if (sel != CB_ERR) m_comboFont.GetLBText(sel, face);
  return face;
}

bool CSetFontDlg::Commit(FontFile& font) {
  // A refused value keeps the window open with its field selected (told by
  // the exchange).
  if (!UpdateData(TRUE)) return false;
  font.face = SelectedFace();
  font.standardHeight = m_dHeight;
  font.titleHeight = m_dTitleHeight;
  font.style = m_strStyle;
  return FontFileWithinLimits(font);
}

void CSetFontDlg::Store(const FontFile& font) {
  if (g_pMainDlg != nullptr) {
    g_pMainDlg->m_strFontName = font.face;
    g_pMainDlg->m_strTextStyle = font.style;
    g_pMainDlg->m_dTextHeight = font.standardHeight;
    g_pMainDlg->m_dTitleTextHeight = font.titleHeight;
  }
  // The panel has the new values all the same; the file keeps the old ones.
  const CString path = TextSettingsPath();
  if (!path.IsEmpty() && !KdWriteSettingsFile(kKdFontCodec, font, path)) ReportFileNotSaved(path);
  // A command still running would take the text sent below as its own input, so it is cancelled
  // first.
  if (IsHostCommandActive()) CancelCommandLine();
  // SETTEXTSTYLE runs its style command quietly and puts the variables back.
  SendMsgToAutoCAD("(SETTEXTSTYLE 0)\n");
}

// The base OnOK is not called, because its EndDialog would only hide a modeless window.
void CSetFontDlg::OnOK() {
  FontFile font;
  if (!Commit(font)) return;
  Store(font);
  // Must stay last: no member may be used once the object is gone.
  DestroyTextSettingsDlg();  // deletes this window
}

// 退出 and the close box write nothing.
void CSetFontDlg::OnCancel() { DestroyTextSettingsDlg(); }

void CSetFontDlg::OnClose() { DestroyTextSettingsDlg(); }

// Answering 1 asks the host to leave the keyboard focus in this window.
LRESULT CSetFontDlg::OnKeepFocus(WPARAM, LPARAM) { return 1; }

// The object was made with new and deletes itself here, after its last window message, unless
// ReleaseModelessWindow returns true.
void CSetFontDlg::PostNcDestroy() {
  if (!ReleaseModelessWindow(this, g_pTextSettingsDlg)) delete this;
}

void DestroyTextSettingsDlg() {
  CloseModelessWindow(g_pTextSettingsDlg, [](CSetFontDlg&) {}, [] {
    if (g_pMainDlg != nullptr) ShowMainPanel();
  });
}

void OpenTextSettingsDlg() {
  if (g_pTextSettingsDlg != nullptr) return;
  // Lives to the end of the function, so both creating and showing the window happen within it.
  ResourceScope resources;
  // Any result but kWhole ends here, so the pointer is used below only after a complete creation.
  if (MakeModelessWindow(g_pTextSettingsDlg, CSetFontDlg::IDD, [] { DestroyTextSettingsDlg(); },
                         [] { return new CSetFontDlg(); }) != ModelessMade::kWhole)
    return;
  g_pTextSettingsDlg->ShowWindow(SW_SHOW);
}

void RegisterTextSettingsWindow() {
  SetTextSettingsOpener(OpenTextSettingsDlg);
  // The first lambda reads the global pointer at each call, so one registration serves every later
  // opening and closing of the window.
  RegisterDocWindow(kDocWndTextSettings, [] { return (CWnd*)g_pTextSettingsDlg; }, [] {
    // A closing document only destroys the window (the panel stays as it is).
    DestroyModelessWindow(g_pTextSettingsDlg);
  });
}
