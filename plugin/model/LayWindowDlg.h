// The window lay-out dialog CLayWindow ("布置窗户", dialog 246, modeless,
// g_pLayWindowDlg): the parameters of the next window group (number, floors,
// floor height, indoor/outdoor difference, sill, window height and width) and
// the placement mode (0 by the window's middle point with the dialog's width,
// 1 by its two end points). Its buttons type "DEPLOYWINDOW\n" (lay-out by
// distance, WindowByDistance.h) and "LAYWINDOWBTNLAY\n" (free lay-out,
// WindowFreeLayout.h); LAYWINDOWBTNDEF (WindowBySample.h) reads it too.
// The lay-out commands set and clear m_bRunning, read the committed fields
// and write the next number into the number edit.
//
// The parameters are kept in WindowPara.dat in the install folder, 48 bytes,
// no header: mode (int32), floor height (double), floor count (int32), sill,
// width, indoor/outdoor difference, window height (doubles). A missing, short
// or unreadable file gives the defaults (the values are taken only when the
// whole file was read). The file is written when the user closes the dialog
// and when the unload destroys it.
//
// Enter in the dialog does nothing: the key is swallowed before the dialog
// manager would press the default button "任意布置".
// The document reactor shows the dialog on WM_DOC_CREATED and hides it on
// WM_DOC_TO_BE_DESTROYED when one document is left.
#pragma once

#include <afxwin.h>

#include "Codec.h"
#include "WindowDefine.h"
#include "acui.h"
#include "dezad60.h"

// The values of WindowPara.dat: the placement mode and the group's parameters.
struct CLayWindowSettings {
  int mode = 0;
  CWindowDefineParams params;
};
// WindowPara.dat: the 48-byte archive; mode 0 or 1, the parameters InRange.
extern const KdCodec<CLayWindowSettings> kWindowParaCodec;

class CLayWindow : public CAcUiDialog {
  DECLARE_SERIAL(CLayWindow)
 public:
  enum { IDD = 246 };
  enum {
    IDC_LAY_EXACT = 3,
    IDC_FLOOR_COUNT = 212,
    IDC_FLOOR_HEIGHT = 213,
    IDC_SILL_HEIGHT = 214,
    IDC_WINDOW_WIDTH = 215,
    IDC_HEIGHT_DIFF = 216,
    IDC_MODE_MIDDLE = 285,
    IDC_PARAMS_BOX = 286,
    IDC_MODE_ENDS = 287,
    IDC_MODE_BOX = 288,
    IDC_WIDTH_LABEL = 289,
    IDC_SILL_LABEL = 290,
    IDC_FLOOR_HEIGHT_LABEL = 291,
    IDC_FLOOR_COUNT_LABEL = 292,
    IDC_DIFF_LABEL = 293,
    IDC_LAY_FREE = 484,
    IDC_INDEPENDENT = 518,
    IDC_WINDOW_HEIGHT = 519,
    IDC_NUMBER = 635,
  };
  enum { IDI_DIALOG = 246 };
  enum { kModeMiddle = 0, kModeEnds = 1 };

  explicit CLayWindow(CWnd* pParent = NULL);

  int m_bRunning;               // 1 while a lay-out command runs
  CKDNumEdit m_editHeightDiff;  // 216, 0 to 1000
  CStatic m_labelDiff;          // 293
  CKDNumEdit m_editFloorCount;  // 212, 1 to 1000
  CStatic m_labelSill;          // 290, follows the independent-window box
  CStatic m_labelWidth;         // 289
  CStatic m_labelFloorCount;    // 292
  CStatic m_labelFloorHeight;   // 291
  CKDNumEdit m_editSill;        // 214, 0 to 1000
  CKDNumEdit m_editWidth;       // 215, 0 to 1000; enabled in middle-point mode
  CKDNumEdit m_editFloorHeight; // 213, 0 to 1000
  int m_nMode;                  // radio 285 (0) / 287 (1)
  double m_dFloorHeight;        // metres
  int m_nFloorCount;            // range check 1 to 1000
  double m_dSillHeight;
  double m_dWindowWidth;
  double m_dHeightDiff;
  CKDNumEdit m_editWindowHeight;  // 519, 0 to 1000
  double m_dWindowHeight;
  int m_bIndependent;           // box 518, hidden in the template: stays 0
  CString m_strFileName;        // "WindowPara.dat"
  CKDNumEdit m_editNumber;      // 635, 1 to 9999999
  bool m_bMouseInside;
  HICON m_hIcon;

  // Reads WindowPara.dat from the install folder; false (values untouched)
  // when the folder or the file is missing, the file is short, or a value is
  // out of what the edits accept (mode 0 or 1, WindowDefine's InRange).
  bool ReadSettings();
  // Writes the committed values as the whole file through kWindowParaCodec;
  // false (nothing written) when a value is one the file does not take or it
  // cannot be written. Closing the window tells the user then.
  bool WriteSettings();
  // The committed values written now without a word when WindowPara.dat
  // does not hold them (each commit), so that a quit that cannot write them
  // (memory short to its end) finds them stored; a failed write leaves the
  // file for the close to write and tell; memory running short is thrown.
  void StoreSettings();
  CLayWindowSettings GetSettings() const;
  void SetSettings(const CLayWindowSettings& v);
  CString SettingsPath() const;

  // Back to the defaults: mode 0, 3.0 m floors, 2 floors, sill 0.9, width
  // 1.5, difference 0.45, window height 1.8.
  void SetDefaults();
  // The number edit, truncated to an integer / shown.
  int GetWindowNumber() const;
  void SetWindowNumber(int number);
  // Commits the controls (data exchange from the controls, then the floor
  // rule of CheckFloorValues), all or nothing: a refused value is told
  // naming its field, its edit selected, and every member keeps its last
  // good value (FALSE, nothing stored).
  BOOL Commit();
  // Every typed value that can be taken (TakeWindowParamEdits: what Commit
  // would refuse is not); a refused one keeps its last good value, told by
  // notKept (by default nowhere). The edits keep their texts.
  void TakeWhatCanBeTaken(const std::function<void(const char*, const CString&, const CString&)>& notKept = nullptr);
  // The number edit holds a whole number 1 to 9999999; otherwise told naming
  // the field, the edit selected, false.
  bool CheckWindowNumber();
  // The committed lengths by the rule of a window group's floor
  // (StoreyLimits.h; the width in both modes, as WindowPara.dat keeps it);
  // otherwise told once, the edit selected, false.
  bool CheckFloorValues();
  // The keep-focus answer (the mouse flag as it stood); clears the flag and
  // takes what can be taken (TakeWhatCanBeTaken) when the cursor is outside
  // the client area.
  LRESULT GetKeepFocus();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnModeMiddle();
  afx_msg void OnModeEnds();
  afx_msg void OnLayExact();
  afx_msg void OnLayFree();
  afx_msg void OnIndependent();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg LRESULT OnDocCreated(WPARAM, LPARAM);
  afx_msg LRESULT OnDocToBeDestroyed(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ModeChanged(bool widthEnabled);
  void StartLayout(const char* command);
  // What WindowPara.dat holds as read or last written, while m_bFileKnown.
  CLayWindowSettings m_inFile;
  bool m_bFileKnown = false;
};

extern CLayWindow* g_pLayWindowDlg;

// Creates the dialog when none exists and hides the main panel; 1 when the
// dialog exists afterwards. The template id is for tests (a missing template
// is how creation fails here).
int OpenLayWindowDlg(UINT templateId = CLayWindow::IDD);
// The dialog's exit ("退出", the close box): commits; a refused value keeps
// the dialog open with its edit selected (told once, nothing written, 0).
// Otherwise cancels the running command, writes WindowPara.dat, destroys the
// dialog and shows the main panel (only the panel when there is no dialog).
// 1 when no dialog is left.
int CloseLayWindowDlg();
// The unload's way out, which cannot stay open: takes every value it can (a
// refused one keeps its last good value), writes WindowPara.dat, destroys the
// dialog and clears the pointer.
void DestroyLayWindowDlg();

// c:bzch: the guards, then the dialog when none exists. Always RTNORM.
int OpenLayWindowCommand();

// Registers the dialog's document-window slot (done at load).
void RegisterLayWindowDlg();
