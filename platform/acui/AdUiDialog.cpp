// The host's dialog base: keep-focus answer and the resize table.
#include "acui.h"

IMPLEMENT_DYNAMIC(CAdUiBaseDialog, CDialog)
IMPLEMENT_DYNAMIC(CAdUiDialog, CAdUiBaseDialog)
IMPLEMENT_DYNAMIC(CAdUiPalette, CWnd)
IMPLEMENT_DYNAMIC(CAcUiDialog, CAdUiDialog)
IMPLEMENT_DYNAMIC(CAcUiSelectButton, CButton)
IMPLEMENT_DYNAMIC(CAcUiPickButton, CButton)

BEGIN_MESSAGE_MAP(CAdUiBaseDialog, CDialog)
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, OnAcadKeepFocus)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CAdUiBaseDialog::CAdUiBaseDialog(UINT idd, CWnd* pParent, HINSTANCE) : CDialog(idd, pParent) {}

LRESULT CAdUiBaseDialog::OnAcadKeepFocus(WPARAM, LPARAM) { return m_bKeepFocus ? TRUE : FALSE; }

// Adds rows to the resize table. The window and its controls must exist already, so OnInitDialog
// is a fitting place to call it.
BOOL CAdUiBaseDialog::SetControlProperty(PDLGCTLINFO lp, DWORD elements) {
  if (!m_hWnd || !lp) return FALSE;
  CRect client;
  GetClientRect(&client);
  // Only the first rows fix the reference size; later calls append to the same table.
  if (m_rules.empty()) m_startSize = client.Size();
  for (DWORD i = 0; i < elements; ++i) {
    CWnd* c = GetDlgItem((int)lp[i].id);
    if (!c) continue;
    Rule r{lp[i].id, lp[i].flags, lp[i].pct, CRect()};
    c->GetWindowRect(&r.start);
    // MoveWindow takes a child's place in client coordinates, so the screen rectangle is converted
    // before it is stored.
    ScreenToClient(&r.start);
    // A control listed again keeps its first rectangle.
    for (const Rule& o : m_rules)
      if (o.id == r.id) r.start = o.start;
    m_rules.push_back(r);
  }
  return TRUE;
}

void CAdUiBaseDialog::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  if (nType == SIZE_MINIMIZED || m_rules.empty()) return;
  int dx = cx - m_startSize.cx, dy = cy - m_startSize.cy;
  std::vector<DWORD> done;
  // The outer loop takes each control once; the inner loop gathers all its rows, so the control is
  // moved a single time with the combined result.
  for (const Rule& first : m_rules) {
    bool seen = false;
    for (DWORD d : done) seen = seen || d == first.id;
    if (seen) continue;
    done.push_back(first.id);
    CRect r = first.start;
    for (const Rule& o : m_rules) {
      if (o.id != first.id) continue;
      // The cast keeps the product signed, as a shrinking dialog gives negative changes. With dx =
      // 60 and pct = 50 the shift is 30.
      int mx = dx * (int)o.pct / 100, my = dy * (int)o.pct / 100;
      if (o.flags & MOVEX) r.OffsetRect(mx, 0);
      if (o.flags & MOVEY) r.OffsetRect(0, my);
      if (o.flags & ELASTICX) r.right += mx;
      if (o.flags & ELASTICY) r.bottom += my;
    }
    if (CWnd* c = GetDlgItem((int)first.id)) c->MoveWindow(&r);
  }
}
