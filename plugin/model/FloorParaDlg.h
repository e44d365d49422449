// Small modal dialogs that edit per-floor values of window groups and
// storeys (numbers in metres):
// - CFloorParaDlg "修改某层参数" (280): one floor number and, per tick box,
//   floor height, sill height, window width and window height;
// - CWinGroupDiffDlg "修改室内外高差" (279): the indoor/outdoor difference of
//   every group of the caller's array;
// - CMlayPara "修改参数" (340): the storey table of a multi-floor comparison
//   window, reached through CMlayParaOwner;
// - CSameFloorModifyDlg "同层修改" (313): floor number, floor height, start
//   height and difference (nothing opens it).
#pragma once

#include <afxcmn.h>
#include <afxtempl.h>
#include <afxwin.h>

#include "EditListCtrl.h"
#include "TamberPropList.h"
#include "WindowGroup.h"
#include "acui.h"
#include "dezad60.h"

class CFloorParaDlg : public CDialog {
  DECLARE_DYNAMIC(CFloorParaDlg)
 public:
  enum { IDD = 280 };
  enum {
    IDC_FLOOR_HEIGHT = 212,
    IDC_SILL_HEIGHT = 213,
    IDC_WINDOW_WIDTH = 214,
    IDC_FLOOR_NUMBER = 486,
    IDC_WINDOW_HEIGHT = 519,
    IDC_TICK_FLOOR_HEIGHT = 532,
    IDC_TICK_SILL_HEIGHT = 636,
    IDC_TICK_WINDOW_WIDTH = 637,
    IDC_TICK_WINDOW_HEIGHT = 638,
  };

  explicit CFloorParaDlg(CWnd* pParent = NULL);

  CEdit m_editFloorHeight;
  CEdit m_editWindowWidth;
  CEdit m_editSillHeight;
  CEdit m_editFloorNumber;
  int m_bFloorHeight;    // tick boxes
  int m_bSillHeight;
  int m_bWindowWidth;
  int m_bWindowHeight;
  CKDNumEdit m_editWindowHeight;
  double m_dWindowHeight;
  int m_nFloor;
  double m_dFloorHeight;
  double m_dSillHeight;
  double m_dWindowWidth;
  CString m_strFloorHeight;  // the texts as entered
  CString m_strSillHeight;
  CString m_strWindowWidth;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnTick();
  DECLARE_MESSAGE_MAP()

 private:
  void EnableEdits();
  // Box, then focus and full selection in the edit; always false.
  bool Refuse(int editId, const char* message);
};

class CWinGroupDiffDlg : public CDialog {
  DECLARE_DYNAMIC(CWinGroupDiffDlg)
 public:
  enum { IDD = 279 };
  enum { IDC_PROPLIST = 487 };

  explicit CWinGroupDiffDlg(CWnd* pParent = NULL);

  CTamberPropList m_propList;
  CWindowGroup* m_pGroups;  // the caller's array, set before the dialog runs
  int m_nGroups;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// One storey of a multi-floor comparison window's storey table.
struct CStoreyRow {
  int m_nFloor = 0;
  double m_dFloorHeight = 0;
  double m_dSillHeight = 0;
  double m_dAbsHeight = 0;  // metres
};
typedef CArray<CStoreyRow, const CStoreyRow&> CStoreyRowArray;

// What CMlayPara needs of the comparison window that owns it: its storey
// table and the re-check of its storey fields after the table changed.
class CMlayParaOwner {
 public:
  virtual ~CMlayParaOwner() {}
  virtual CStoreyRowArray& StoreyTable() = 0;
  virtual void RecheckStoreys() = 0;
};

class CMlayPara;

// The floor list; its edits go to the dialog.
class CMlayParaList : public CEditListCtrl {
 public:
  CMlayPara* m_pDialog = nullptr;

 protected:
  void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) override;
};

class CMlayPara : public CAcUiDialog {
  DECLARE_DYNAMIC(CMlayPara)
 public:
  enum { IDD = 340 };
  enum { IDC_FLOOR_LIST = 607 };

  explicit CMlayPara(CWnd* pParent = NULL);

  CMlayParaList m_list;
  int m_nMode;                // 1 along-line comparison, 2 point comparison
  CMlayParaOwner* m_pOwner;   // set by the owner
  CStoreyRowArray m_rows;

  // An edited cell of the list (row, column, text); refills the list.
  void OnCellEdited(int row, int column, const CString& text);
  void FillList();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};

class CSameFloorModifyDlg : public CAcUiDialog {
  DECLARE_DYNAMIC(CSameFloorModifyDlg)
 public:
  enum { IDD = 313 };
  enum {
    IDC_FLOOR_NUMBER = 518,
    IDC_FLOOR_HEIGHT = 519,
    IDC_HEIGHT_DIFF = 520,
    IDC_START_HEIGHT = 524,
    IDC_TICK_FLOOR_HEIGHT = 532,
    IDC_TICK_START_HEIGHT = 533,
    IDC_TICK_HEIGHT_DIFF = 534,
  };

  explicit CSameFloorModifyDlg(CWnd* pParent = NULL);

  int m_bStartHeight;  // tick boxes
  int m_bHeightDiff;
  int m_bFloorHeight;
  CKDNumEdit m_editFloorNumber;
  CKDNumEdit m_editFloorHeight;
  CKDNumEdit m_editHeightDiff;
  CKDNumEdit m_editStartHeight;
  int m_nFloor;
  double m_dFloorHeight;
  double m_dHeightDiff;
  double m_dStartHeight;
  int m_nMaxFloor;  // set by the opener

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnTick();
  DECLARE_MESSAGE_MAP()

 private:
  void EnableEdits();
};

// "%.3f" of the value with trailing "0" and then a trailing "." removed.
CString FormatTrimmed3(double value);
