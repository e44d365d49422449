// The system settings window "参数设置" (dialog 306): the nine options of
// sysset.dat. Modeless, one at a time through g_pSysSettingsDlg; opened by
// SETMPOINTDIS, closed by OK, Cancel, a document closing or unload; only OK
// writes.
#pragma once

#include <afxext.h>
#include <afxwin.h>

#include "SysSettings.h"
#include "acui.h"

class CSelDis : public CAcUiDialog {
  DECLARE_DYNAMIC(CSelDis)
 public:
  enum { IDD = 306 };
  enum {
    IDC_DISPLAY_SIMPLE = 230,
    IDC_DISPLAY_EXACT = 237,
    IDC_WINDOW_CENTRE = 239,
    IDC_INCIDENCE = 486,
    IDC_INCIDENCE_ON = 487,
    IDC_PICTURE = 518,
    IDC_WINDOW_ENDS = 519,
    IDC_ROOF_SIMPLE = 520,
    IDC_MIN_RUN = 521,
    IDC_ROOF_3D = 522,
    IDC_MAX_RUNS = 539,
    IDC_MAX_RUNS_ON = 650,
    IDC_MIN_RUN_ON = 651,
  };
  enum { IDB_DISPLAY_SIMPLE = 660, IDB_DISPLAY_EXACT = 770 };

  // Opens with the options the next analysis would use.
  CSelDis(CWnd* pParent = NULL, HINSTANCE hInstance = NULL);

  CBitmapButton m_btnPicture;
  UINT m_nPictureBitmap;  // bitmap last loaded into the picture button
  int m_nMinRunMinutes;
  int m_nMaxRuns;
  double m_dMinIncidence;
  int m_nWindowRule;  // 1 centre point
  int m_nRoofMode;    // 1 simplified
  int m_nRoofRadio;   // accepted radio: 1 simplified, 2 3D
  int m_bMinRunCheck, m_bMaxRunsCheck, m_bIncidenceCheck;
  int m_nDisplayMode;  // 1 simplified
  bool m_bDiscarding = false;  // Cancel: the exchange without OK's checks

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void PostNcDestroy() override;
  afx_msg void OnDisplaySimple();
  afx_msg void OnDisplayExact();
  afx_msg void OnWindowEnds();
  afx_msg void OnWindowCentre();
  afx_msg void OnRoofSimple();
  afx_msg void OnRoof3d();
  afx_msg void OnSwitches();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowPicture(UINT bitmap);
  void EnableEdits();
  void AcceptRoof(int mode);
  // The members and radios as the file's value.
  CSysSettings Shown();
  // Writes s; false (nothing written, told) when it cannot be.
  bool Store(const CSysSettings& s);
  void Close();
};

// "注意" (dialog 308): the two roof forms do not mix.
class CRoofModeNoteDlg : public CDialog {
 public:
  enum { IDD = 308 };
  explicit CRoofModeNoteDlg(CWnd* pParent = NULL);
};

extern CSelDis* g_pSysSettingsDlg;

// Destroys the open window and clears the pointer.
void DestroySysSettingsDlg();
// The body of SETMPOINTDIS: creates and shows the window when none is open.
int OpenSysSettingsDlg();
// Hooks the window to SETMPOINTDIS and to the document events.
void RegisterSysSettingsWindow();
