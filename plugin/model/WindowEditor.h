// The window editor "编辑窗户" (dialog 384): a modeless window, one at a time
// through g_pEditWinDlg, that edits the per-floor values of picked window
// groups in a tree grid (a group row and its floor rows). Edits stay in the
// editor until "保存修改", which rewrites the changed groups' extended data
// under a write lock of the current document. The main panel is hidden
// while the editor is open.
//
// Picking goes through c:kdEditWinDlg_SelWin (LoadSelection), renumbering
// through c:kdEditWinDlg_ReNameWin (WindowNumbering.h); the editor types
// both itself. The grid is a CStoreyGrid whose rows can be deleted (the
// "删除当前层" item of the floor-row menu).
#pragma once

#include <afxtempl.h>
#include <afxwin.h>

#include <functional>

#include "DocumentTie.h"
#include "StoreyGrid.h"
#include "WindowGroup.h"
#include "acui.h"
#include "dbid.h"

// Window groups live in the drawing's extended data, never in archives.
inline void SerializeElements(CArchive&, CWindowGroup*, INT_PTR) { AfxThrowNotSupportedException(); }

typedef CArray<CWindowGroup, const CWindowGroup&> CWindowGroupArray;

// The editor's grid: a storey grid that lets the editor delete floor rows
// and judges its floor cells by the rule of their value (StoreyLimits.h).
class CEditWinGrid : public CStoreyGrid {
 public:
  BOOL OnDeleteItem(CTreeItem* pItem, int nIndex) override;
  CString CellFault(int column, const CString& text) override;
};

bool CloseEditWinDlg();

class CDlgEditWin : public CAcUiDialog {
  DECLARE_DYNAMIC(CDlgEditWin)
 public:
  enum { IDD = 384 };
  enum {
    IDC_PLACEHOLDER = 299,
    IDC_GRID = 103,
    IDC_SAVE = 567,
    IDC_SELECT = 631,
    IDC_RENUMBER = 632,
    IDC_SAME_FLOOR = 633,
    IDC_HEIGHT_DIFF = 634,
  };
  enum { IDM_FLOOR_MENU = 387, ID_DELETE_FLOOR = 32920, ID_ADD_FLOOR = 32922 };

  explicit CDlgEditWin(CWnd* pParent = NULL);

  CStatic m_placeholder;
  CString m_strUnit;
  CEditWinGrid m_grid;
  bool m_bMouseInside;
  CWindowGroupArray m_groups;       // as edited
  CWindowGroupArray m_savedGroups;  // as last read or saved
  // Closes the editor (edits not saved are dropped with the drawing) when
  // its drawing closes; refuses its buttons while another drawing is current.
  CDocumentTie m_docTie{[] { CloseEditWinDlg(); }};

  // Reads the groups of the block references, sorts them by window number
  // and refills the grid.
  void LoadSelection(const AcDbObjectIdArray& blocks);
  void FillGrid();
  // Grid floor rows into the working groups; false (row selected, box shown)
  // at the first cell that is no number or below 0.
  bool CommitGrid();
  // Commits and writes the changed groups under the document lock; false,
  // nothing written, while another drawing is current (the tie's box shown).
  // Groups whose record is refused keep their old records and stay unsaved,
  // each named in the error box.
  bool SaveChanges(bool withMessage);
  // Commits and offers to save unsaved changes; false when the commit failed
  // or the save was refused.
  bool AskToSaveChanges();
  // Empties both group arrays and the grid.
  void ClearGroups();

  afx_msg void OnSelectWindows();
  afx_msg void OnHeightDiff();
  afx_msg void OnSameFloor();
  afx_msg void OnRenumber();
  afx_msg void OnSave();
  afx_msg void OnDeleteFloor();
  afx_msg void OnAddFloor();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnGridRClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnCloseCommand();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg LRESULT OnDocCreated(WPARAM, LPARAM);
  afx_msg LRESULT OnDocToBeDestroyed(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void PlaceGrid();
  void SetGroupRowText(int index);
  void RenumberFloorRows(CTreeItem* root);
};

extern CDlgEditWin* g_pEditWinDlg;

// True at once when an editor exists; else creates and shows it, hiding the
// main panel. The template id is for tests (a missing template fails).
bool OpenEditWinDlg(UINT templateId = CDlgEditWin::IDD);
// Destroys the editor, clears g_pEditWinDlg and shows the main panel.
bool CloseEditWinDlg();

// c:kdEditWin. RTNORM.
int OpenEditWinCommand();
// c:kdEditWinDlg_SelWin: selects window groups into the open editor. RTNORM.
int SelectWindowsIntoEditor();

// The window analysis dialog registers its "save edits" while it is open
// (and clears it with nullptr); winmodi_modiwin runs it.
void SetWindowAnalysisSaveEdits(std::function<void()> saveEdits);
// winmodi_modiwin. RTNORM.
int RunWindowAnalysisSaveEdits();
