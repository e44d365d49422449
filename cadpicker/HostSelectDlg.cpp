/*
 * Gathers the installed host releases from the registry, shows those whose executable exists and
 * stores the user's pick under kProductKey. OnInitDialog fills the list and five parallel arrays,
 * where one index stands for the same installation as the list row. The stored "cadname" or a
 * click sets m_nSelected and m_strVersion, and OnOK writes from these. The dialog constructors
 * register the templates, which has to happen before DoModal looks one up by its id.
 */
#include "HostSelectDlg.h"

#include "HostKeyPath.h"
#include "kdfile70.h"

namespace {

const char kHostKey[] = "Software\\Autodesk\\AutoCAD";
const char kProductKey[] = "Software\\KELDARIX\\TamberLux";
const char kExe[] = "\\acad.exe";

// Opens a key that is there; CKey::Open alone would create a missing one, and
// the program writes nothing unless the user confirms.
int OpenExisting(CKey& key, const char* path) {
  // A key that is missing or not readable returns 0 here, before CKey::Open is reached.
  HKEY probe = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &probe) != ERROR_SUCCESS) return 0;
  RegCloseKey(probe);
  return key.Open(HKEY_LOCAL_MACHINE, path);
}

const AFX_DLGITEM kSelectItems[] = {
    DLG_CONTROL("", CHostSelectDlg::IDB_BANNER, WC_STATIC, SS_BITMAP, 0, 0, 266, 41),
    DLG_CONTROL("", CHostSelectDlg::IDC_LIST, WC_LISTVIEW, WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL |
                    LVS_SHOWSELALWAYS, 7, 45, 252, 78),
    DLG_CHECKBOX("下次启动日照分析系统时不显示启动配置", CHostSelectDlg::IDC_NOSHOW, 7, 127, 200, 10, 0),
    DLG_CONTROL("", IDC_STATIC, WC_STATIC, SS_ETCHEDHORZ, 7, 140, 252, 1),
    DLG_DEFPUSHBUTTON("确定", IDOK, 150, 148, 50, 14, 0),
    DLG_PUSHBUTTON("取消", IDCANCEL, 209, 148, 50, 14, 0),
};
const AFX_DLGTEMPLATE kSelectTemplate = {
    CHostSelectDlg::IDD, "日照分析启动配置", 0, 0, 266, 169,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kSelectItems)};

const AFX_DLGITEM kAboutItems[] = {
    DLG_CONTROL("", CHostSelectDlg::IDR_MAINFRAME, WC_STATIC, SS_ICON, 11, 17, 20, 20),
    DLG_LTEXT("cadpicker 1.0 版", IDC_STATIC, 40, 10, 119, 8, SS_NOPREFIX),
    DLG_DEFPUSHBUTTON("确定", IDOK, 178, 7, 50, 14, WS_GROUP),
};
const AFX_DLGTEMPLATE kAboutTemplate = {
    CAboutDlg::IDD, "关于 cadpicker", 0, 0, 235, 55,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kAboutItems)};

}  // namespace

// Both dialog constructors call this, so the flag keeps a second dialog from registering
// everything again.
void RegisterHostSelectResources() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kSelectTemplate);
  AfxRegisterDialogTemplate(&kAboutTemplate);
  AfxSetResourceString(CHostSelectDlg::IDS_ABOUTBOX, "关于 cadpicker(&A)...");
}

CAboutDlg::CAboutDlg() : CDialog(IDD) { RegisterHostSelectResources(); }

BEGIN_MESSAGE_MAP(CHostSelectDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_NOTIFY(NM_CLICK, IDC_LIST, OnClickList)
END_MESSAGE_MAP()

CHostSelectDlg::CHostSelectDlg(CWnd* pParent) : CDialog(IDD, pParent), m_nSelected(-1), m_bNoShow(FALSE) {
  RegisterHostSelectResources();
  // Without an application object the icon stays NULL.
  m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : NULL;
}

// CDialog::OnInitDialog runs this first and so attaches m_list to its control; SetupList can use
// the list only after that. UpdateData(TRUE) in OnOK brings the check box into m_bNoShow.
void CHostSelectDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LIST, m_list);
  DDX_Check(pDX, IDC_NOSHOW, m_bNoShow);
}

void CHostSelectDlg::SetupList() {
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
  CRect rc;
  GetWindowRect(&rc);
  // The widths are shares of the whole window in integer arithmetic: at 266 the columns get 118 -
  // 3 = 115 and 155 - 5 = 150.
  int w = rc.Width();
  m_list.InsertColumn(0, "CAD平台", LVCFMT_LEFT, w * 4 / 9 - 3);
  m_list.InsertColumn(1, "路径", LVCFMT_LEFT, w * 21 / 36 - 5);
}

// EndDialog only marks the dialog to end, so a caller in OnInitDialog must return right after this
// call.
void CHostSelectDlg::QuitWith(const char* message) {
  AfxMessageBox(message, MB_OK | MB_ICONSTOP);
  m_bQuit = true;
  EndDialog(IDABORT);
}

BOOL CHostSelectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CString about;
  if (about.LoadString(IDS_ABOUTBOX) && !about.IsEmpty()) {
    if (CMenu* sys = GetSystemMenu(FALSE)) {  // none on the headless session
      sys->AppendMenu(MF_SEPARATOR);
      sys->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  SetupList();

  CKey root;
  if (!OpenExisting(root, kHostKey)) {
    QuitWith("读取注册表失败！");
    return TRUE;
  }
  CString name;
  for (int i = 0; root.GetRegEnumKey(name, i); ++i) {
    // Find minds letter case, hence both spellings.
    if (name.Find("R15") < 0 && name.Find("R16") < 0 && name.Find("r15") < 0 && name.Find("r16") < 0) continue;
    CString version;
    // A name such as "R16.15" passes both tests: it gets R15 here and R16 on the next line.
    if (name.Find("15") >= 0) version = "R15";
    if (name.Find("16") >= 0) version = "R16";  // the later test wins
    // The path is kept relative to HKEY_LOCAL_MACHINE, the form that OpenExisting takes and OnOK
    // records.
    CString releasePath = CString(kHostKey) + "\\" + name;
    CKey release;
    if (!OpenExisting(release, releasePath)) continue;
    CString sub;
    for (int j = 0; release.GetRegEnumKey(sub, j); ++j) {
      m_arrKeyPaths.Add(releasePath + "\\" + sub);
      m_arrVersions.Add(version);
    }
    release.Close();
  }
  root.Close();

  for (int i = 0; i < m_arrKeyPaths.GetSize(); ++i) {
    CKey key;
    CString location, language, product;
    // If the key does not open, the three strings stay empty but are still added, so that the
    // arrays and the list keep the same indexes.
    if (OpenExisting(key, m_arrKeyPaths[i])) {
      key.GetStringValue(location, "AcadLocation");  // input: written by other programs
      key.GetStringValue(language, "Language");  // input: written by other programs
      key.GetStringValue(product, "ProductName");  // input: written by other programs
    }
    m_arrLocations.Add(location);
    m_arrLanguages.Add(language);
    m_arrProducts.Add(product);
    m_list.InsertItem(i, product + "(" + language + ")");
    m_list.SetItemText(i, 1, location);
    key.Close();
  }
  // With no candidate at all the dialog opens empty and the product key is not looked up; OnOK
  // then asks for a choice.
  if (m_list.GetItemCount() == 0) return TRUE;

  CUIntArray drop;
  // Rows are collected first and deleted afterwards, so the indexes hold during the scan. Column 0
  // holds product and language, and "Unknown" in either drops the row.
  for (int i = 0; i < m_list.GetItemCount(); ++i)
    if (m_list.GetItemText(i, 0).Find("Unknown") >= 0 || !FileExist(m_arrLocations[i] + kExe)) drop.Add(i);
  for (int k = 0; k < drop.GetSize(); ++k) {
    // drop is ascending and k rows are already gone. For drops 1 and 3 the rows deleted are 1 - 0
    // = 1 and 3 - 1 = 2.
    int row = (int)drop[k] - k;
    m_list.DeleteItem(row);
    for (CStringArray* a : {&m_arrLocations, &m_arrProducts, &m_arrVersions, &m_arrLanguages, &m_arrKeyPaths})
      a->RemoveAt(row);
  }

  CKey product;
  if (!OpenExisting(product, kProductKey)) {
    QuitWith("请重新安装日照分析！");
    return TRUE;
  }
  CString cadname;
  if (product.GetStringValue(cadname, "cadname")) {
    // The comparison is exact and the first match wins. A stored name that is no longer listed
    // leaves m_nSelected at -1.
    for (int i = 0; i < m_arrProducts.GetSize(); ++i)
      if (strcmp(m_arrProducts[i], cadname) == 0) {
        m_list.SetSelectionMark(i);
        m_list.SetHotItem(i);
        m_nSelected = i;
        // OnOK writes m_strVersion, so it must be set here for a user who confirms without
        // clicking a row.
        m_strVersion = m_arrVersions[i];
        break;
      }
  }
  product.Close();
  return TRUE;
}

void CHostSelectDlg::OnClickList(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  int row = m_list.GetSelectionMark();
  // A mark outside the rows leaves the earlier choice as it was.
  if (row < 0 || row >= m_arrLocations.GetSize()) return;
  m_strExePath = m_arrLocations[row] + kExe;
  m_strVersion = m_arrVersions[row];
  m_nSelected = row;
  m_list.SetHotItem(row);
  // The executable is checked again, as it may have gone since the list was filled.
  GetDlgItem(IDOK)->EnableWindow(FileExist(m_strExePath) != 0);
}

void CHostSelectDlg::OnOK() {
  UpdateData(TRUE);
  if (m_nSelected < 0) {  // the dialog stays open for the choice
    AfxMessageBox("请先选择一个CAD平台！", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The key path as the plug-in reads it back; one it would refuse is not
  // recorded (nothing is).
  const CString& keyPath = m_arrKeyPaths[m_nSelected];
  CString back, why;
  // The comparison catches what the parse alone accepts: a path ending in a backslash would parse
  // but come back shorter.
  const bool readsBack =
      ParseHostKeyPath(FormatHostKeyPath(keyPath), back, why) && SameHostKeyPath(keyPath, back);
  CKey key;
  // The product key may have vanished since the dialog opened. On failure the dialog still closes,
  // with none of the values written.
  if (!readsBack || !OpenExisting(key, kProductKey)) {
    AfxMessageBox("注册表操作失败，请重试！", MB_OK | MB_ICONSTOP);
    CDialog::OnOK();
    return;
  }
  key.SetStringValue(m_bNoShow ? "ok" : "no", "IsConfigOK");
  key.SetStringValue(m_arrLocations[m_nSelected], "cadpath");
  key.SetStringValue(m_arrProducts[m_nSelected], "cadname");
  key.SetStringValue(m_strVersion, "cadversion");
  key.SetStringValue(FormatHostKeyPath(keyPath).c_str(), "cadkeypath");
  key.Close();
  CDialog::OnOK();
}

void CHostSelectDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  // Windows uses the low four bits of a system command itself, so they are masked off: 0x13 also
  // counts as 0x10.
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
  } else {
    CDialog::OnSysCommand(nID, lParam);
  }
}

void CHostSelectDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    SendMessage(WM_ERASEBKGND, (WPARAM)dc.GetSafeHdc(), 0);
    CRect rect;
    GetClientRect(&rect);
    // Centres the icon, with the + 1 rounding the half up: a width of 37 and an icon of 32 give 6
    // / 2 = 3.
    int x = (rect.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (rect.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
  } else {
    CDialog::OnPaint();
  }
}

HCURSOR CHostSelectDlg::OnQueryDragIcon() { return (HCURSOR)m_hIcon; }

CHostSelectApp::CHostSelectApp() : CWinApp("cadpicker") {}

BOOL CHostSelectApp::InitInstance() {
  // The list view class has to be registered before the dialog creates its controls.
  InitCommonControls();
  CWinApp::InitInstance();
  CHostSelectDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  // dlg is a local object, so the pointer is cleared before it goes out of scope.
  m_pMainWnd = NULL;
  return FALSE;  // the program ends with the dialog
}
