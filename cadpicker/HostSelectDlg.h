// The start-up configuration program: CHostSelectApp runs the dialog
// CHostSelectDlg (dialog 102), which lists the host installations of
// releases R15 and R16 found in the registry and writes the chosen one under
// the product's key.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

class CHostSelectDlg : public CDialog {
 public:
  enum { IDD = 102, IDC_NOSHOW = 1001, IDC_LIST = 1002, IDB_BANNER = 133, IDR_MAINFRAME = 128,
         IDM_ABOUTBOX = 0x10, IDS_ABOUTBOX = 101 };
  explicit CHostSelectDlg(CWnd* pParent = NULL);

  HICON m_hIcon;
  CListCtrl m_list;
  int m_nSelected;
  int m_bNoShow;
  CString m_strExePath;
  CStringArray m_arrLocations, m_arrProducts, m_arrVersions, m_arrLanguages;
  CString m_strVersion;
  CStringArray m_arrKeyPaths;
  bool m_bQuit = false;  // a registry failure at start ends the program

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void SetupList();
  // Message box, then the program ends (exit code 0).
  void QuitWith(const char* message);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};

class CAboutDlg : public CDialog {
 public:
  enum { IDD = 100 };
  CAboutDlg();
};

class CHostSelectApp : public CWinApp {
 public:
  CHostSelectApp();
  BOOL InitInstance() override;
};

// Registers the program's dialog templates and strings (once).
void RegisterHostSelectResources();
