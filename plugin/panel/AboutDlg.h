// The about box: a captionless picture with eight link areas. Pointing at an
// area shows the hand cursor; clicking one opens its certificate dialog or the
// maker's web page; a click anywhere else closes the box.
#pragma once

#include <afxwin.h>

#include "BmpDialog.h"
#include "dezad60.h"

enum {
  IDD_ABOUTBOX = 262,
  IDB_ABOUT = 277,
  IDC_CURSOR_HAND = 244,
  IDD_TORCH_PROGRAM = 293, IDB_TORCH_PROGRAM = 295,
  IDD_HONOUR = 296, IDB_HONOUR = 297,
  IDB_NEW_PRODUCT_CERT = 300,
  IDD_REGISTRATION_CERT = 301, IDB_REGISTRATION_CERT = 302,
  IDD_NEW_PRODUCT_CERT = 601,
  IDC_ABOUT_WEB = 432,
  IDC_ABOUT_EVALUATION = 433,
  IDC_ABOUT_REGISTRATION = 513,
  IDC_ABOUT_TEST_REPORT = 514,
  IDC_ABOUT_HONOUR = 515,
  IDC_ABOUT_NEW_PRODUCT = 516,
  IDC_ABOUT_TORCH = 517,
  IDC_ABOUT_CX_FUND = 652,
  IDC_ABOUT_PICTURE = 653,
};

// The maker's web page opened by the about box.
extern const char kMakerWebAddress[];

class CRegistrationCertDlg : public CDialog {
 public:
  explicit CRegistrationCertDlg(CWnd* pParent = NULL);
};
class CHonourDlg : public CDialog {
 public:
  explicit CHonourDlg(CWnd* pParent = NULL);
};
class CNewProductCertDlg : public CDialog {
 public:
  explicit CNewProductCertDlg(CWnd* pParent = NULL);
};
class CTorchProgramDlg : public CDialog {
 public:
  explicit CTorchProgramDlg(CWnd* pParent = NULL);
};

class CAboutDlg : public CBmpDialog {
 public:
  enum { kAreas = 8 };
  explicit CAboutDlg(CWnd* pParent = NULL);

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Index of the area strictly containing the point, or -1.
  int AreaAt(CPoint point) const;
  // Opens what the area links to (a modal dialog or the web page).
  virtual void OpenArea(int index);

  static const int s_ids[kAreas];   // control of each area, in label order
  CLabel m_labels[kAreas];
  CRect m_rects[kAreas];

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// Opens the about box (modal) over the given window.
void ShowAboutBox(CWnd* pParent);
