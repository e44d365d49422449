// The building-height window "建筑物高" (dialog 240): modeless, one at a time
// through g_pBuildingHeightDlg. It shows the height and base (metres) of the
// building last picked with XGJZWG, writes edited values back to that
// building under a document lock ("修改"), and types "xgjzwg", "dyjzwg" and
// "bzjzwg" for its other buttons. It does not hide the main panel.
//
// Heights and bases from 0 to kMaxBuildingLevel (what c:jzg takes), shown
// with the digits that read back the same. Closing ("退出", the close command
// 8 or the system menu) reads the values first: a refused one (told naming
// the field) keeps the window open with its edit selected. The reactor and
// the unload destroy it without reading (the window keeps nothing). While a
// value is refused "修改" changes nothing and "定义" and DYJZWG define nothing.
// The document reactor destroys the window when a document is created; the
// unload destroys it too.
#pragma once

#include <afxwin.h>

#include "DocumentTie.h"
#include "acui.h"
#include "dbid.h"
#include "dezad60.h"

bool CloseBuildingHeightDlg();

class CJzwHeight : public CAcUiDialog {
  DECLARE_DYNAMIC(CJzwHeight)
 public:
  enum { IDD = 240 };
  enum {
    IDC_BASE = 212,
    IDC_LOOKUP = 243,
    IDC_MODIFY = 244,
    IDC_HEIGHT = 245,
    IDC_DEFINE = 246,
    IDC_LABEL = 247,
  };
  enum { IDI_DIALOG = 258 };

  explicit CJzwHeight(CWnd* pParent = NULL);

  CKDNumEdit m_editHeight;  // 245, 0 to kMaxBuildingLevel
  CKDNumEdit m_editBase;    // 212, 0 to kMaxBuildingLevel
  double m_dBase;           // metres
  double m_dHeight;         // metres
  AcDbObjectId m_building;  // last picked by XGJZWG
  bool m_bMouseInside;
  HICON m_hIcon;
  // The drawing of the building held (of the opening until one is picked):
  // the window closes with it, and "修改" refuses while another drawing is
  // current.
  CDocumentTie m_docTie{[] { CloseBuildingHeightDlg(); }};

  // The window takes the building of the current drawing and its values
  // (metres) and shows them.
  void SetBuilding(AcDbObjectId building, double base, double height);
  // Reads and checks the controls; a refused value leaves both values as
  // they were. False when refused.
  bool ReadValues();
  // The held building when it can be opened and is not erased.
  bool HasValidBuilding() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnLookup();
  afx_msg void OnModify();
  afx_msg void OnDefine();
  afx_msg void OnLabel();
  afx_msg void OnCloseCommand();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg LRESULT OnDocCreated(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

extern CJzwHeight* g_pBuildingHeightDlg;

// Creates the window when none exists; true when it exists afterwards. The
// template id is for tests (a missing template is how creation fails here).
bool OpenBuildingHeightDlg(UINT templateId = CJzwHeight::IDD);
// Closes the window (CloseModelessWindow): the pointer is cleared and
// unregistered when it was destroyed; true then, or when there was none.
bool CloseBuildingHeightDlg();

// c:gjzg: opens the window, or restores and shows the one there is. RTNORM.
int OpenBuildingHeightCommand();
// XGJZWG: picks buildings one after the other into the window.
void LookUpBuildingHeight();
// DYJZWG: defines the selected outlines with the window's values.
void DefineBuildingsFromWindow();
