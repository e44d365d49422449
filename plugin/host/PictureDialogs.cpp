/*
 * Holds the templates of four picture dialogs as constant tables and registers them, with their
 * images, when the first of these dialogs is constructed. Each dialog is filled by one picture of
 * its own size. The partners dialog also closes on a left click, for which it passes clicks on the
 * picture on to itself.
 */
#include "PictureDialogs.h"

#include <afxres.h>

namespace {
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
const DWORD kPicture = WS_VISIBLE | SS_BITMAP;

const AFX_DLGITEM kPartnersItems[] = {
    {WC_STATIC, "#280", IDC_PARTNERS_PICTURE, 0, 0, 259, 189, kPicture, 0},
};
const AFX_DLGITEM kEvaluationItems[] = {
    {WC_STATIC, "#264", IDC_EVALUATION_PICTURE, 0, 0, 230, 347, kPicture, 0},
};
const AFX_DLGITEM kTestReportItems[] = {
    {WC_STATIC, "#304", IDC_STATIC, 0, 0, 180, 250, kPicture, 0},
};
const AFX_DLGITEM kCxFundItems[] = {
    {WC_STATIC, "#416", IDC_STATIC, 0, 0, 523, 350, kPicture, 0},
};
// The partners dialog alone lacks WS_SYSMENU, so its caption has no close box.
const AFX_DLGTEMPLATE kTemplates[] = {
    {IDD_PARTNERS, "合作开发单位", 0, 0, 259, 189, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, "宋体", 9, 0,
     DLG_ITEMS(kPartnersItems)},
    {IDD_EVALUATION, "TAMBER日照分析软件评估结论", 0, 0, 230, 347, kModal, 0, "宋体", 9, 0,
     DLG_ITEMS(kEvaluationItems)},
    {IDD_TEST_REPORT, "软件产品登记测试报告", 0, 0, 180, 250, kModal, 0, "宋体", 9, 0, DLG_ITEMS(kTestReportItems)},
    {IDD_CX_FUND, "科技部创新基金", 0, 0, 523, 350, kModal, 0, "宋体", 9, 0, DLG_ITEMS(kCxFundItems)},
};
}  // namespace

void RegisterPictureDialogs() {
  // The static's initialiser runs on the first call only, so every constructor can call this
  // without registering anything twice.
  static const bool once = [] {
    for (const AFX_DLGTEMPLATE& t : kTemplates) AfxRegisterDialogTemplate(&t);
    for (UINT id : {IDB_PARTNERS, IDB_EVALUATION, IDB_TEST_REPORT, IDB_CX_FUND}) AfxRegisterImageResource(id);
    return true;
  }();
  (void)once;
}

BEGIN_MESSAGE_MAP(CPartnersDlg, CBmpDialog)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CPartnersDlg::CPartnersDlg(CWnd* pParent) : CBmpDialog(IDD_PARTNERS, pParent) {
  // The base constructor is given only the template's id, so registering here is early enough as
  // long as it precedes the creation of the window.
  RegisterPictureDialogs();
}

BOOL CPartnersDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_LBUTTONDOWN && pMsg->hwnd != m_hWnd && ::IsChild(m_hWnd, pMsg->hwnd)) {
    char cls[16] = {0};
    ::GetClassName(pMsg->hwnd, cls, sizeof cls);
    // A static control without SS_NOTIFY does not report clicks to its parent, so the click is
    // passed on by hand. One with the style is left to normal handling.
    if (CString(cls).CompareNoCase(WC_STATIC) == 0 && !(::GetWindowLong(pMsg->hwnd, GWL_STYLE) & SS_NOTIFY)) {
      // The message holds screen coordinates, while WM_LBUTTONDOWN expects client ones: with the
      // client area's corner at (100, 50), a click at (130, 70) is sent as (30, 20).
      CPoint pt(pMsg->pt);
      ScreenToClient(&pt);
      SendMessage(WM_LBUTTONDOWN, pMsg->wParam, MAKELPARAM(pt.x, pt.y));
      // TRUE marks the message as handled, so the picture does not receive the click as well.
      return TRUE;
    }
  }
  return CBmpDialog::PreTranslateMessage(pMsg);
}

void CPartnersDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  CBmpDialog::OnLButtonDown(nFlags, point);
  EndDialog(IDOK);
}

CEvaluationDlg::CEvaluationDlg(CWnd* pParent) : CDialog(IDD_EVALUATION, pParent) {
  RegisterPictureDialogs();
}

CTestReportDlg::CTestReportDlg(CWnd* pParent) : CDialog(IDD_TEST_REPORT, pParent) {
  RegisterPictureDialogs();
}

IMPLEMENT_DYNAMIC(CDlgCxFund, CDialog)

CDlgCxFund::CDlgCxFund(CWnd* pParent) : CDialog(IDD_CX_FUND, pParent) {
  RegisterPictureDialogs();
}
