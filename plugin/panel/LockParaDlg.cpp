/*
 * Keeps nine lock flags in lockpara.dat and applies them to the panel's controls. The window shows
 * them as eight rows, because the two time flags share one. The constructor loads defaults,
 * OnInitDialog lets the file replace them and ticks the rows, and OnOK gathers the rows back,
 * writes the file and only then calls ApplyToPanel. Reading and writing both go through
 * kLockParaCodec, so one rule decides which bytes are acceptable.
 */
#include "LockParaDlg.h"

#include <unistd.h>

#include <cstdio>

#include "FileBeside.h"
#include "MainDialog.h"
#include "SettingsFiles.h"
#include "UnitsAndPaths.h"
#include "dezad60.h"

namespace {

// CCheckListBox draws its own boxes, so the list needs the owner-drawn style together with
// LBS_HASSTRINGS.
const AFX_DLGITEM kLockItems[] = {
    DLG_LISTBOX(CLockParaDlg::IDC_LIST, 8, 8, 140, 110, WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS),
    {WC_BUTTON, "全部选中", CLockParaDlg::IDC_SELECT_ALL, 8, 122, 80, 10, WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    DLG_DEFPUSHBUTTON("确定", IDOK, 20, 138, 50, 14, 0),
    DLG_PUSHBUTTON("退出", IDCANCEL, 86, 138, 50, 14, 0),
};

const AFX_DLGTEMPLATE kLockTemplate = {
    CLockParaDlg::IDD, "锁定/解锁参数", 0, 0, 156, 160,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kLockItems)};

// Runs from each constructor; the static flag lets only the first call register the template.
void RegisterTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kLockTemplate);
}

// In LOCK_ order: units, statistics and interval start locked, the other six free.
const int kDefaults[LOCK_FLAG_COUNT] = {0, 0, 0, 0, 0, 0, 1, 1, 1};

}  // namespace

namespace {

// Fills a local value and copies it to out after the ninth flag passes, so a refused file leaves
// out as it was.
bool ParseLockPara(const std::string& bytes, LockParaFile& out, CString& why) {
  // Empty or too short to hold nine flags, or a flag that is neither free nor locked.
  why = "格式错误";
  if (bytes.size() < 4 * LOCK_FLAG_COUNT) return false;
  LockParaFile v;
  for (int i = 0; i < LOCK_FLAG_COUNT; ++i) {
    const unsigned char* b = (const unsigned char*)bytes.data() + 4 * i;
    // Low byte first, through unsigned char so that high bytes do not sign-extend: 01 00 00 00
    // gives 1, 00 01 00 00 gives 256 and is refused.
    v.flags[i] = (int)((unsigned)b[0] | (unsigned)b[1] << 8 | (unsigned)b[2] << 16 | (unsigned)b[3] << 24);
    if (!LockFlagValid(v.flags[i])) return false;
  }
  // For a file of exactly 36 bytes the position equals the size, which substr answers with an
  // empty string.
  v.tail = bytes.substr(4 * LOCK_FLAG_COUNT);
  out = v;
  return true;
}

// The inverse of ParseLockPara. It does not check the flags; the unsigned cast makes -1 come out
// as four FF bytes.
std::string FormatLockPara(const LockParaFile& v) {
  std::string bytes(4 * LOCK_FLAG_COUNT, '\0');
  for (int i = 0; i < LOCK_FLAG_COUNT; ++i)
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = (char)((unsigned)v.flags[i] >> (8 * b));
  return bytes + v.tail;
}

bool SameLockPara(const LockParaFile& a, const LockParaFile& b) {
  for (int i = 0; i < LOCK_FLAG_COUNT; ++i)
    if (a.flags[i] != b.flags[i]) return false;
  return a.tail == b.tail;
}

}  // namespace

// The header's extern declaration gives this const external linkage; without it the name would
// stay local to this source.
const KdCodec<LockParaFile> kLockParaCodec = {"lockpara.dat", ParseLockPara, FormatLockPara, SameLockPara};

LockFileRead ReadLockParaFile(const CString& path, int flags[LOCK_FLAG_COUNT]) {
  // Tested before the read, so that a file not yet created is told apart from a damaged one and
  // brings up no box.
  if (access(KdPath(path).c_str(), F_OK) != 0) return LockFileRead::Missing;
  LockParaFile v;
  if (KdReadSettingsFile(kLockParaCodec, path, v) != KdFileRead::Read) {
    // Told once a run, by a box that names the file.
    if (FirstReportOfSettingsFile(path)) ReportFileFailure("运行时偶然错误，将使用默认值", path);
    return LockFileRead::Damaged;
  }
  // Reached only after a full read. Callers may therefore preload their defaults and keep them on
  // Missing or Damaged.
  for (int i = 0; i < LOCK_FLAG_COUNT; ++i) flags[i] = v.flags[i];
  return LockFileRead::Read;
}

bool WriteLockParaFile(const CString& path, const int flags[LOCK_FLAG_COUNT]) {
  // The nine flags over the start of the old bytes (a longer file keeps its
  // tail); only what the reader takes.
  LockParaFile v;
  for (int i = 0; i < LOCK_FLAG_COUNT; ++i) v.flags[i] = flags[i];
  std::string old;
  // An existing file that cannot be read stops the write, since its tail would otherwise be lost.
  if (access(KdPath(path).c_str(), F_OK) == 0 && !KdReadFileBytes(path, old)) return false;
  // An old file of 36 bytes or fewer has no tail; one of 3 bytes is simply replaced by nine whole
  // flags.
  if (old.size() > 4 * LOCK_FLAG_COUNT) v.tail = old.substr(4 * LOCK_FLAG_COUNT);
  return KdWriteSettingsFile(kLockParaCodec, v, path);
}

void AddLockParaCodec(std::vector<KdCodecEntry>& out) {
  // The window's nine check boxes, over a file that may carry a tail.
  out.push_back(KdMakeCodecEntry<LockParaFile>(kLockParaCodec, [](std::mt19937_64& random) {
    LockParaFile v;
    for (int& f : v.flags) f = std::uniform_int_distribution<int>(0, 1)(random);
    v.tail.assign(size_t(std::uniform_int_distribution<int>(0, 3)(random)), '\x7f');
    return v;
  }));
}

INT_PTR OpenLockParaDlg() {
  CLockParaDlg dlg;
  return dlg.DoModal();
}

IMPLEMENT_DYNAMIC(CLockParaDlg, CAcUiDialog)

BEGIN_MESSAGE_MAP(CLockParaDlg, CAcUiDialog)
  ON_BN_CLICKED(IDC_SELECT_ALL, OnSelectAll)
  ON_LBN_DBLCLK(IDC_LIST, OnListDblClk)
END_MESSAGE_MAP()

CLockParaDlg::CLockParaDlg(CWnd* pParent) : CAcUiDialog(IDD, pParent), m_nToggle(1) {
  // The defaults must be in place before OnInitDialog, whose read leaves m_nFlags alone when it
  // fails.
  RegisterTemplates();
  ResetDefaults();
}

void CLockParaDlg::ResetDefaults() {
  for (int i = 0; i < LOCK_FLAG_COUNT; ++i) m_nFlags[i] = kDefaults[i];
}

// Passes the nine flags in index order, without the file's tail and without LockFlagValid.
void CLockParaDlg::Serialize(CArchive& ar) {
  for (int& flag : m_nFlags) {
    if (ar.IsStoring())
      ar << flag;
    else
      ar >> flag;
  }
}

void CLockParaDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SELECT_ALL, m_chkSelectAll);
  DDX_Control(pDX, IDC_LIST, m_list);
}

BOOL CLockParaDlg::OnInitDialog() {
  // Comes first because it runs DoDataExchange, which attaches m_list; the AddString and SetCheck
  // calls below need that.
  CAcUiDialog::OnInitDialog();
  SetKeldarwareIcon(this);
  bool solarTime = false;
  if (g_pMainDlg != nullptr) {
    CString label;
    g_pMainDlg->GetDlgItemText(IDC_LBL_START, label);
    // The panel's start label decides the wording of the time row; with no panel it is Beijing
    // time.
    solarTime = label == "开始太阳时:";
  }
  const char* rows[] = {"城市[纬度、经度]", "阳历日期", "阴历节气",
                        solarTime ? "开始/结束太阳时" : "开始/结束北京时",
                        "有效太阳高度角", "图形单位", "日照时间图面表示", "分析采样间隔"};
  for (const char* row : rows) m_list.AddString(row);
  m_strPath = InstallFilePath("lockpara.dat");
  ReadLockParaFile(m_strPath, m_nFlags);
  // Row to flag index. Flag 4, the end time, has no row, so from row 4 on the index is one higher:
  // row 4 is flag 5. OnOK must use the same table, and the strings above the same order.
  const int byRow[8] = {0, 1, 2, 3, 5, 6, 7, 8};
  for (int r = 0; r < 8; ++r) m_list.SetCheck(r, m_nFlags[byRow[r]] != 0);
  return TRUE;
}

void CLockParaDlg::OnSelectAll() {
  int state = m_chkSelectAll.GetCheck();
  for (int r = 0; r < m_list.GetCount(); ++r) m_list.SetCheck(r, state);
}

// The first double click ticks every row, the second clears them, whatever the rows or the
// select-all box show, because only m_nToggle (1, 0, 1...) is consulted.
void CLockParaDlg::OnListDblClk() {
  UpdateData(TRUE);
  for (int r = 0; r < m_list.GetCount(); ++r) m_list.SetCheck(r, m_nToggle);
  m_nToggle = !m_nToggle;
  UpdateData(FALSE);
}

void CLockParaDlg::OnOK() {
  const int byRow[8] = {0, 1, 2, 3, 5, 6, 7, 8};
  for (int r = 0; r < 8; ++r) m_nFlags[byRow[r]] = m_list.GetCheck(r) ? 1 : 0;
  // The time row sets only the start flag; this copy replaces whatever end flag the file held.
  m_nFlags[LOCK_END_TIME] = m_nFlags[LOCK_START_TIME];

  // An empty path skips the write but still applies the rows. A failed write is told, and the
  // defaults, not the ticked rows, then go to the panel.
  if (!m_strPath.IsEmpty() && !WriteLockParaFile(m_strPath, m_nFlags)) {
    ReportFileFailure("运行时偶然错误", m_strPath);
    ResetDefaults();
  }
  ApplyToPanel();
  CAcUiDialog::OnOK();
}

// A flag of 0 enables its controls, 1 disables them. Without a panel nothing happens.
void CLockParaDlg::ApplyToPanel() {
  Ctamberdlg* p = g_pMainDlg;
  if (p == nullptr) return;
  const int* f = m_nFlags;
  p->m_editLatitude.EnableWindow(f[LOCK_LOCATION] == 0);
  p->m_editLongitude.EnableWindow(f[LOCK_LOCATION] == 0);
  p->m_btnCity.EnableWindow(f[LOCK_LOCATION] == 0);
  p->m_dtpDate.EnableWindow(f[LOCK_DATE] == 0);
  p->m_comboSolarTerm.EnableWindow(f[LOCK_SOLAR_TERM] == 0);
  // Only the start flag is looked at, which is enough once OnOK has made the two equal.
  bool timesFree = f[LOCK_START_TIME] == 0;
  p->m_dtpStart.EnableWindow(timesFree);
  p->m_dtpEnd.EnableWindow(timesFree);
  p->m_lblStart.EnableWindow(timesFree);
  p->m_lblEnd.EnableWindow(timesFree);
  p->m_bStartPickerUnlocked = timesFree ? 1 : 0;
  p->m_bEndPickerUnlocked = timesFree ? 1 : 0;
  p->m_chkMinAltitude.EnableWindow(f[LOCK_MIN_ALTITUDE] == 0);
  // With the altitude box clear the edit keeps its present state, so freeing the lock does not
  // enable an edit whose option is off.
  if (p->m_chkMinAltitude.GetCheck()) p->m_editMinAltitude.EnableWindow(f[LOCK_MIN_ALTITUDE] == 0);
  p->m_btnUnitMetre.EnableWindow(f[LOCK_UNITS] == 0);
  p->m_btnUnitMillimetre.EnableWindow(f[LOCK_UNITS] == 0);
  p->m_btnContinuous.EnableWindow(f[LOCK_STATISTICS] == 0);
  p->m_btnCumulative.EnableWindow(f[LOCK_STATISTICS] == 0);
  p->m_editInterval.EnableWindow(f[LOCK_INTERVAL] == 0);
}
