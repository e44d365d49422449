// Drawing clean-up: the clean-up window (STARTCLEAR), the erase command it
// types (CLEARSCR) and c:kdClear, which erases result categories chosen by
// keyword among the entities the user selects. Layers are switched by typing
// (SETLAYERONOFF "names" mode) calls.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "acui.h"
#include "adsdef.h"

#define IDD_CLEAR_SCR 292
#define IDC_CLEAR_LIST 509
#define IDC_CLEAR_ERASE 510
#define IDC_CLEAR_TOGGLE 223

const int kClearCategoryCount = 17;

// Row texts of the categories, in list order.
extern const char* const kClearCategoryTexts[kClearCategoryCount];
// The layer text of a row for showing and hiding (";"-separated for 2, 4, 6).
const char* ClearCategoryLayers(int row);
// The filter chain of one category: "<AND" ... "AND>" per alternative.
// The caller releases it with acutRelRb; null for a row outside 0..16.
resbuf* ClearCategoryFilter(int row);
// The typed switching call: (SETLAYERONOFF "text" mode) and a line feed.
CString LayerSwitchCall(const CString& text, int mode);

class CClearScr : public CAdUiDialog {
  DECLARE_DYNAMIC(CClearScr)
 public:
  explicit CClearScr(CWnd* pParent = NULL);
  ~CClearScr() override;
  BOOL OnInitDialog() override;

  // Releases every stored chain and empties the list.
  void ReleaseFilters();
  bool HasFilter() const { return m_filters.GetSize() > 0; }
  // Links the stored chains into one (in list order) and empties the list;
  // the caller owns the chain.
  resbuf* TakeJoinedFilter();

  CArray<resbuf*, resbuf*> m_filters;
  CCheckListBox m_list;
  int m_nToggleAll;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnCancel() override;
  void PostNcDestroy() override;
  afx_msg void OnSelChange();
  afx_msg void OnDblClk();
  afx_msg void OnErase();
  afx_msg void OnClose();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// The single clean-up window, null while none exists.
extern CClearScr* g_pClearScrDlg;

// Destroys the window, clears g_pClearScrDlg and shows the main panel.
void DestroyClearScr();

// Erases the results chosen in the clean-up window.
void CLEARSCR();
// Creates once and shows the clean-up window.
void STARTCLEAR();
// c:kdClear: erases result categories chosen by keyword.
int c_kdClear();
