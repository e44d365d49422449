// The host's dialog classes (AdUi layer), headless: the base dialog answers the
// host's keep-focus query and moves and stretches its controls by a resize table.
#pragma once
#include "afxcmn.h"
#include "afxdlgs.h"
#include "afxext.h"
#include "afxwin.h"

#include <vector>

// The host asks a modeless window whether it keeps the focus (answer nonzero)
// or gives it back to the command line.
#define WM_ACAD_KEEPFOCUS (WM_USER + 0x6D01)   // 0x7101

// Resize table rows: the control moves (MOVEX/MOVEY) or stretches
// (ELASTICX/ELASTICY) by percent of the change of the dialog's client size.
#define MOVEX 0x00001
#define MOVEY 0x00002
#define MOVEXY 0x00003
#define ELASTICX 0x00010
#define ELASTICY 0x00020
#define ELASTICXY 0x00030
typedef struct _dlgControlTag {
  DWORD id;
  DWORD flags;
  DWORD pct;
} DLGCTLINFO, *PDLGCTLINFO;

class CAdUiBaseDialog : public CDialog {
  DECLARE_DYNAMIC(CAdUiBaseDialog)
 public:
  CAdUiBaseDialog(UINT idd, CWnd* pParent = NULL, HINSTANCE hDialogResource = NULL);
  // Keep-focus answer of the base class (FALSE at construction).
  void SetKeepFocus(BOOL b) { m_bKeepFocus = b; }
  BOOL GetKeepFocus() const { return m_bKeepFocus; }
  BOOL SetControlProperty(PDLGCTLINFO lp, DWORD elements);
  void SetDialogName(LPCSTR lpszName) { m_strName = lpszName; }
  CString GetDialogName() const { return m_strName; }
  void SetPersistency(BOOL b) { m_bPersistent = b; }
  BOOL GetUseTips() const { return m_bUseTips; }
  void SetUseTips(BOOL b) { m_bUseTips = b; }
  BOOL m_bKeepFocus = FALSE;

 protected:
  afx_msg LRESULT OnAcadKeepFocus(WPARAM, LPARAM);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  CString m_strName;
  BOOL m_bPersistent = FALSE;
  BOOL m_bUseTips = TRUE;
  struct Rule {
    DWORD id;
    DWORD flags;
    DWORD pct;
    CRect start;
  };
  std::vector<Rule> m_rules;
  CSize m_startSize;
  DECLARE_MESSAGE_MAP()
};

class CAdUiDialog : public CAdUiBaseDialog {
  DECLARE_DYNAMIC(CAdUiDialog)
 public:
  CAdUiDialog(UINT idd, CWnd* pParent = NULL, HINSTANCE hDialogResource = NULL)
      : CAdUiBaseDialog(idd, pParent, hDialogResource) {}
};

// A palette window of the host (a modeless container), kept for the classes that derive from it.
class CAdUiPalette : public CWnd {
  DECLARE_DYNAMIC(CAdUiPalette)
 public:
  CString GetName() const { return m_strName; }
  void SetName(LPCSTR s) { m_strName = s; }
 private:
  CString m_strName;
};
