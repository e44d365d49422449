/*
 * Shows a dialog with six explanatory texts and remembers them between uses in a settings file.
 * OnInitDialog loads the file into the members and then fills the edits; OnOK takes the edits back
 * and writes the file. The file is a plain sequence of six strings without names, so Texts and
 * LoadTexts must list the members in the same order. The codec bundles parsing, formatting and
 * comparison, and AddAsyCodec adds a generator of random texts to it.
 */
#include "AsyDlg.h"

#include "FileBeside.h"
#include "SettingsFiles.h"
#include "UnitsAndPaths.h"
#include "dezad60.h"
#include "radove60.h"

namespace {

// The result edit has ES_WANTRETURN, so Enter starts a new line there instead of pressing the
// default button.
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

namespace {

bool ParseAsy(const std::string& bytes, AnaDescTexts& out, CString& why) {
  // Reading goes into a local copy, so out keeps its old content when the data ends early.
  AnaDescTexts v;
  if (!KdArchiveLoad(bytes, [&](CArchive& ar) {
        for (CString& text : v.texts) ar >> text;
      })) {
    why = "文件不完整";
    return false;
  }
  out = v;
  return true;
}

std::string FormatAsy(const AnaDescTexts& v) {
  return KdArchiveBytes([&](CArchive& ar) {
    for (const CString& text : v.texts) ar << text;
  });
}

// Lengths and then bytes are compared, so texts with embedded zero characters are told apart:
// "A\0B" and "A\0C" differ, though a comparison stopping at the first zero would find them equal.
bool SameAsy(const AnaDescTexts& a, const AnaDescTexts& b) {
  for (int i = 0; i < 6; ++i)
    if (a.texts[i].GetLength() != b.texts[i].GetLength() ||
        std::string((LPCSTR)a.texts[i], a.texts[i].GetLength()) != std::string((LPCSTR)b.texts[i], b.texts[i].GetLength()))
      return false;
  return true;
}

}  // namespace

const KdCodec<AnaDescTexts> kAsyCodec = {"zTamberAsy.dat", ParseAsy, FormatAsy, SameAsy};

void AddAsyCodec(std::vector<KdCodecEntry>& out) {
  // Six texts typed in the window's edits (any GBK text, lines included).
  out.push_back(KdMakeCodecEntry<AnaDescTexts>(kAsyCodec, [](std::mt19937_64& random) {
    // The upper bound 6 in the loop below is the last index of these seven words and must follow
    // the list. Each text joins 0 to 8 of them, so empty texts occur as well.
    const char* const words[] = {"日照分析", "依据《城市居住区规划设计标准》", "\r\n", "大寒日", "8:00-16:00", "A", ""};
    AnaDescTexts v;
    for (CString& text : v.texts)
      for (int k = std::uniform_int_distribution<int>(0, 8)(random); k > 0; --k)
        text += words[std::uniform_int_distribution<int>(0, 6)(random)];
    return v;
  }));
}

AnaDescTexts CAnaDescDlg::Texts() const {
  AnaDescTexts v;
  // This is the order in the file, not the order on screen. Changing it, here or in LoadTexts,
  // would put the texts of existing files into the wrong edits.
  const CString* texts[] = {&m_strCalcBasis, &m_strSituation, &m_strResult,
                            &m_strBasicData, &m_strLocation,  &m_strStandardDay};
  for (int i = 0; i < 6; ++i) v.texts[i] = *texts[i];
  return v;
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
  const CString path = InstallFilePath(m_strFileName);
  CString* texts[] = {&m_strCalcBasis, &m_strSituation, &m_strResult,
                      &m_strBasicData, &m_strLocation,  &m_strStandardDay};
  AnaDescTexts v;
  const KdFileRead read = KdReadSettingsFile(kAsyCodec, path, v);
  // Missing or cut short: all six texts empty (cut short told).
  if (read != KdFileRead::Read && FileExist(path)) ReportSettingsDefaults(path);
  // All six members are overwritten in either case, so a failed load leaves no text from before.
  for (int i = 0; i < 6; ++i) *texts[i] = read == KdFileRead::Read ? v.texts[i] : CString();
  return read == KdFileRead::Read;
}

BOOL CAnaDescDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetKeldarwareIcon(this);
  // The members must be loaded before UpdateData(FALSE) copies them into the edits.
  LoadTexts();
  UpdateData(FALSE);
  return TRUE;
}

void CAnaDescDlg::OnOK() {
  // Texts reads the members, not the edits, so the exchange has to come before saving. If it
  // fails, the dialog stays open and nothing is written.
  if (!UpdateData(TRUE)) return;
  // The notes take the texts all the same; only their memory is lost.
  const CString path = InstallFilePath(m_strFileName);
  // An empty path skips the save without a report, and a failed save is reported but still lets
  // the dialog close with IDOK.
  if (!path.IsEmpty() && !KdWriteSettingsFile(kAsyCodec, Texts(), path)) ReportFileNotSaved(path);
  // EndDialog is called directly because CDialog::OnOK would run the data exchange a second time.
  EndDialog(IDOK);
}
