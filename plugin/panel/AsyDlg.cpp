#include "AsyDlg.h"

#include "FileBeside.h"
#include "SettingsFiles.h"
#include "UnitsAndPaths.h"
#include "dezad60.h"
#include "radove60.h"

namespace {

const AFX_DLGITEM kAsyItems[] = {
    DLG_GROUPBOX("分析说明：", -1, 6, 4, 248, 196, 0),
    DLG_LTEXT("计算依据：", -1, 14, 18, 70, 10, 0),
    DLG_EDITTEXT(CAnaDescDlg::IDC_CALC_BASIS, 86, 16, 160, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("基础资料：", -1, 14, 34, 70, 10, 0),
    DLG_EDITTEXT(CAnaDescDlg::IDC_BASIC_DATA, 86, 32, 160, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("分析日照标准日：", -1, 14, 50, 70, 10, 0),
    DLG_EDITTEXT(CAnaDescDlg::IDC_STANDARD_DAY, 86, 48, 160, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("现状情况：", -1, 14, 66, 70, 10, 0),
    DLG_EDITTEXT(CAnaDescDlg::IDC_SITUATION, 86, 64, 160, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("所处位置：", -1, 14, 82, 70, 10, 0),
    DLG_EDITTEXT(CAnaDescDlg::IDC_LOCATION, 86, 80, 160, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("分析结果：", -1, 14, 98, 70, 10, 0),
    DLG_EDITTEXT(CAnaDescDlg::IDC_RESULT, 14, 110, 232, 84,
                 ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL),
    DLG_DEFPUSHBUTTON("插 入", IDOK, 60, 206, 50, 14, 0),
    DLG_PUSHBUTTON("取 消", IDCANCEL, 150, 206, 50, 14, 0),
};

const AFX_DLGTEMPLATE kAsyTemplate = {
    CAnaDescDlg::IDD, "分析说明：", 0, 0, 260, 226,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kAsyItems)};

void RegisterTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kAsyTemplate);
}

}  // namespace

IMPLEMENT_DYNAMIC(CAnaDescDlg, CDialog)

CAnaDescDlg::CAnaDescDlg(CWnd* pParent) : CDialog(IDD, pParent), m_strFileName("zTamberAsy.dat") {
  RegisterTemplates();
}

void CAnaDescDlg::Serialize(CArchive& ar) {
  CString* texts[] = {&m_strCalcBasis, &m_strSituation, &m_strResult,
                      &m_strBasicData, &m_strLocation,  &m_strStandardDay};
  for (CString* text : texts) {
    if (ar.IsStoring())
      ar << *text;
    else
      ar >> *text;
  }
}

void CAnaDescDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_CALC_BASIS, m_strCalcBasis);
  DDX_Text(pDX, IDC_SITUATION, m_strSituation);
  DDX_Text(pDX, IDC_RESULT, m_strResult);
  DDX_Text(pDX, IDC_BASIC_DATA, m_strBasicData);
  DDX_Text(pDX, IDC_LOCATION, m_strLocation);
  DDX_Text(pDX, IDC_STANDARD_DAY, m_strStandardDay);
}

bool CAnaDescDlg::LoadTexts() {
  const CString path = GetInstallPath() + m_strFileName;
  if (DataIO(path, false, this)) return true;
  // Missing or cut short: all six texts empty (cut short told).
  if (FileExist(path)) ReportSettingsDefaults(path);
  for (CString* text : {&m_strCalcBasis, &m_strSituation, &m_strResult, &m_strBasicData, &m_strLocation,
                        &m_strStandardDay})
    text->Empty();
  return false;
}

BOOL CAnaDescDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetKeldarwareIcon(this);
  LoadTexts();
  UpdateData(FALSE);
  return TRUE;
}

void CAnaDescDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // The notes take the texts all the same; only their memory is lost.
  const CString path = GetInstallPath() + m_strFileName;
  if (!DataIO(path, true, this)) ReportFileNotSaved(path);
  EndDialog(IDOK);
}
