// The picture dialogs: modal dialogs showing one bitmap, closing on Escape or
// the close box (the co-developers dialog also on a left click anywhere).
#pragma once

#include "BmpDialog.h"

enum {
  IDD_PARTNERS = 269,
  IDB_PARTNERS = 280,
  IDC_PARTNERS_PICTURE = 485,
  IDD_EVALUATION = 263,
  IDB_EVALUATION = 264,
  IDC_EVALUATION_PICTURE = 434,
  IDD_TEST_REPORT = 303,
  IDB_TEST_REPORT = 304,
  IDD_CX_FUND = 415,
  IDB_CX_FUND = 416,
};

// Registers the four dialog templates and their bitmaps (once).
void RegisterPictureDialogs();

class CPartnersDlg : public CBmpDialog {
 public:
  explicit CPartnersDlg(CWnd* pParent = NULL);
  // The picture is a plain static: clicks on it belong to the dialog.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

class CEvaluationDlg : public CDialog {
 public:
  explicit CEvaluationDlg(CWnd* pParent = NULL);
};

class CTestReportDlg : public CDialog {
 public:
  explicit CTestReportDlg(CWnd* pParent = NULL);
};

class CDlgCxFund : public CDialog {
  DECLARE_DYNAMIC(CDlgCxFund)
 public:
  explicit CDlgCxFund(CWnd* pParent = NULL);
};
