/*
 * Builds the about box and its certificate dialogs from templates held in memory, and turns
 * pointer positions over the picture into links. Each dialog constructor here registers the
 * templates and images, so the dialog can be created straight afterwards. OnInitDialog reads the
 * rectangles of the hidden area controls into m_rects, and both hovering and clicking are decided
 * against them. One index runs through s_ids, m_labels and m_rects, and OpenArea turns it into a
 * dialog or the web page.
 */
#include "AboutDlg.h"

#include <afxres.h>

#include "PictureDialogs.h"

// The maker's web page: a placeholder until the product has one.
const char kMakerWebAddress[] = "http://www.example.com/";

namespace {
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
const DWORD kPicture = WS_VISIBLE | SS_BITMAP;
const DWORD kArea = SS_LEFT;   // hidden: only its rectangle is used

// The text "#277" selects the bitmap by resource number, so it has to change together with
// IDB_ABOUT. The same holds for the numbers in the four certificate item lists below.
const AFX_DLGITEM kAboutItems[] = {
    {WC_STATIC, "#277", IDC_ABOUT_PICTURE, 0, 0, 320, 220, kPicture, 0},
    {WC_STATIC, "", IDC_ABOUT_NEW_PRODUCT, 12, 120, 90, 12, kArea, 0},
    {WC_STATIC, "", IDC_ABOUT_HONOUR, 12, 134, 90, 12, kArea, 0},
    {WC_STATIC, "", IDC_ABOUT_TORCH, 12, 148, 90, 12, kArea, 0},
    {WC_STATIC, "", IDC_ABOUT_TEST_REPORT, 112, 120, 90, 12, kArea, 0},
    {WC_STATIC, "", IDC_ABOUT_REGISTRATION, 112, 134, 90, 12, kArea, 0},
    {WC_STATIC, "", IDC_ABOUT_EVALUATION, 112, 148, 90, 12, kArea, 0},
    {WC_STATIC, "", IDC_ABOUT_WEB, 12, 196, 150, 12, kArea, 0},
    {WC_STATIC, "", IDC_ABOUT_CX_FUND, 212, 120, 90, 12, kArea, 0},
};
const AFX_DLGITEM kTorchItems[] = {{WC_STATIC, "#295", IDC_STATIC, 0, 0, 300, 210, kPicture, 0}};
const AFX_DLGITEM kHonourItems[] = {{WC_STATIC, "#297", IDC_STATIC, 0, 0, 300, 210, kPicture, 0}};
const AFX_DLGITEM kNewProductItems[] = {{WC_STATIC, "#300", IDC_STATIC, 0, 0, 300, 210, kPicture, 0}};
const AFX_DLGITEM kRegistrationItems[] = {{WC_STATIC, "#302", IDC_STATIC, 0, 0, 300, 210, kPicture, 0}};

// The about box has neither caption nor system menu, unlike the four dialogs using kModal, so
// clicks on its surface have to close it.
const AFX_DLGTEMPLATE kTemplates[] = {
    {IDD_ABOUTBOX, "", 0, 0, 320, 220, WS_POPUP | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kAboutItems)},
    {IDD_TORCH_PROGRAM, "国家级火炬计划项目证书", 0, 0, 300, 210, kModal, 0, "宋体", 9, 0, DLG_ITEMS(kTorchItems)},
    {IDD_HONOUR, "建设部科技成果推广项目", 0, 0, 300, 210, kModal, 0, "宋体", 9, 0, DLG_ITEMS(kHonourItems)},
    {IDD_NEW_PRODUCT_CERT, "国家重点新产品证书", 0, 0, 300, 210, kModal, 0, "宋体", 9, 0,
     DLG_ITEMS(kNewProductItems)},
    {IDD_REGISTRATION_CERT, "计算机软件著作权登记证书", 0, 0, 300, 210, kModal, 0, "宋体", 9, 0,
     DLG_ITEMS(kRegistrationItems)},
};

void RegisterAboutDialogs() {
  // The initialiser of a local static runs once, so later dialogs skip the registration. The
  // template pointers handed over stay valid because kTemplates has static storage.
  static const bool once = [] {
    for (const AFX_DLGTEMPLATE& t : kTemplates) AfxRegisterDialogTemplate(&t);
    for (UINT id : {IDB_ABOUT, IDB_TORCH_PROGRAM, IDB_HONOUR, IDB_NEW_PRODUCT_CERT, IDB_REGISTRATION_CERT})
      AfxRegisterImageResource(id);
    RegisterPictureDialogs();
    return true;
  }();
  (void)once;
}
}  // namespace

CRegistrationCertDlg::CRegistrationCertDlg(CWnd* pParent) : CDialog(IDD_REGISTRATION_CERT, pParent) {
  RegisterAboutDialogs();
}
CHonourDlg::CHonourDlg(CWnd* pParent) : CDialog(IDD_HONOUR, pParent) { RegisterAboutDialogs(); }
CNewProductCertDlg::CNewProductCertDlg(CWnd* pParent) : CDialog(IDD_NEW_PRODUCT_CERT, pParent) {
  RegisterAboutDialogs();
}
CTorchProgramDlg::CTorchProgramDlg(CWnd* pParent) : CDialog(IDD_TORCH_PROGRAM, pParent) { RegisterAboutDialogs(); }

// The order is tied to literal indexes elsewhere: OnInitDialog treats label 6 as the web link, so
// moving IDC_ABOUT_WEB means changing that index too.
const int CAboutDlg::s_ids[kAreas] = {IDC_ABOUT_NEW_PRODUCT, IDC_ABOUT_HONOUR,      IDC_ABOUT_TORCH,
                                      IDC_ABOUT_TEST_REPORT, IDC_ABOUT_REGISTRATION, IDC_ABOUT_EVALUATION,
                                      IDC_ABOUT_WEB,         IDC_ABOUT_CX_FUND};

BEGIN_MESSAGE_MAP(CAboutDlg, CBmpDialog)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd* pParent) : CBmpDialog(IDD_ABOUTBOX, pParent) { RegisterAboutDialogs(); }

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CBmpDialog::DoDataExchange(pDX);
  for (int i = 0; i < kAreas; ++i) DDX_Control(pDX, s_ids[i], m_labels[i]);
}

BOOL CAboutDlg::OnInitDialog() {
  // The base call has to come first: the labels are attached to their controls through
  // DoDataExchange, and colours and text can only be set on attached labels.
  CBmpDialog::OnInitDialog();
  m_labels[0].SetTextColor(RGB(0, 0, 0));
  m_labels[6].SetTextColor(RGB(0, 0, 255));
  m_labels[6].SetText(kMakerWebAddress);
  for (int i = 0; i < kAreas; ++i) {
    // GetWindowRect gives screen coordinates, while the mouse handlers receive client coordinates,
    // so each rectangle is converted once here. Until this has run AreaAt has no usable
    // rectangles.
    GetDlgItem(s_ids[i])->GetWindowRect(&m_rects[i]);
    ScreenToClient(&m_rects[i]);
  }
  return TRUE;
}

// The picture is a plain static: the pointer over it belongs to the dialog.
BOOL CAboutDlg::PreTranslateMessage(MSG* pMsg) {
  if ((pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_MOUSEMOVE) && pMsg->hwnd != m_hWnd &&
      ::IsChild(m_hWnd, pMsg->hwnd) && ::GetDlgCtrlID(pMsg->hwnd) == IDC_ABOUT_PICTURE) {
    // The message's lParam is relative to the picture control, so the point is taken from pt,
    // which is in screen coordinates, and converted for the dialog. Returning TRUE keeps the
    // message from also being dispatched to the picture.
    CPoint pt(pMsg->pt);
    ScreenToClient(&pt);
    SendMessage(pMsg->message, pMsg->wParam, MAKELPARAM(pt.x, pt.y));
    return TRUE;
  }
  return CBmpDialog::PreTranslateMessage(pMsg);
}

// The edges are excluded: with left 10 and right 50, x = 10 and x = 50 miss while 11 and 49 hit.
// If rectangles overlapped, the lowest index would win.
int CAboutDlg::AreaAt(CPoint p) const {
  for (int i = 0; i < kAreas; ++i) {
    const CRect& r = m_rects[i];
    if (p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom) return i;
  }
  return -1;
}

void CAboutDlg::OnMouseMove(UINT nFlags, CPoint point) {
  // All labels are set on each move, not just the one hit, so the area the pointer has left loses
  // its highlight without any record of the previous one. The web label keeps its blue and only
  // gains or loses the underline.
  for (int i = 0; i < kAreas; ++i) {
    const CRect& r = m_rects[i];
    bool inside = point.x > r.left && point.x < r.right && point.y > r.top && point.y < r.bottom;
    if (inside) {
      ::SetCursor(::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(IDC_CURSOR_HAND)));
      if (s_ids[i] != IDC_ABOUT_WEB) m_labels[i].SetTextColor(RGB(0, 0, 255));
      m_labels[i].SetFontUnderline(TRUE);
    } else {
      if (s_ids[i] != IDC_ABOUT_WEB) m_labels[i].SetTextColor(RGB(0, 0, 0));
      m_labels[i].SetFontUnderline(FALSE);
    }
  }
  CBmpDialog::OnMouseMove(nFlags, point);
}

// The index must lie in 0 to kAreas - 1, since it is not checked here; OnLButtonDown filters out
// the -1 of AreaAt. The certificate dialogs are modal, so the call returns only after they close.
void CAboutDlg::OpenArea(int index) {
  switch (s_ids[index]) {
    case IDC_ABOUT_WEB:
      ShellExecute(m_hWnd, "open", kMakerWebAddress, NULL, NULL, SW_SHOWNORMAL);
      break;
    case IDC_ABOUT_EVALUATION: { CEvaluationDlg dlg(this); dlg.DoModal(); break; }
    case IDC_ABOUT_REGISTRATION: { CRegistrationCertDlg dlg(this); dlg.DoModal(); break; }
    case IDC_ABOUT_TEST_REPORT: { CTestReportDlg dlg(this); dlg.DoModal(); break; }
    case IDC_ABOUT_HONOUR: { CHonourDlg dlg(this); dlg.DoModal(); break; }
    case IDC_ABOUT_NEW_PRODUCT: { CNewProductCertDlg dlg(this); dlg.DoModal(); break; }
    case IDC_ABOUT_TORCH: { CTorchProgramDlg dlg(this); dlg.DoModal(); break; }
    case IDC_ABOUT_CX_FUND: { CDlgCxFund dlg(this); dlg.DoModal(); break; }
  }
}

void CAboutDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  // A click outside the areas closes the box whatever keys are held. Inside an area the flags must
  // equal MK_LBUTTON exactly, so Shift + click (MK_LBUTTON | MK_SHIFT) neither opens nor closes
  // anything.
  int area = AreaAt(point);
  if (area < 0)
    OnCancel();
  else if (nFlags == MK_LBUTTON)
    OpenArea(area);
  CBmpDialog::OnLButtonDown(nFlags, point);
}

void ShowAboutBox(CWnd* pParent) {
  CAboutDlg dlg(pParent);
  dlg.DoModal();
}
