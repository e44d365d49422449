// Window definition from drawn objects: the define-window dialog
// CWinDefineDlg ("定义窗户", dialog 290, modeless, g_pWinDefineDlg) holds the
// parameters every new window group receives; DEFINEWIN turns one picked
// object, or every object of one kind and layer in a selection, into a window
// group (block kdwinm/kdwinmm on KD_RZ_WINGRP, KD_TAMBERWIN data, "C<n>"
// label). The dialog's "定义" types WINDEFINE (WindowOnWall.h).
//
// The parameters are kept in defwindow.dat in the install folder (44 bytes,
// no header): floor height (double), floor count (int32), sill height,
// window width, indoor/outdoor difference, window height (doubles).
//
// The block rotation of every window made here is WindowBlockRotation of its
// facing (WindowGroup.h), so that the group reads back with the facing it
// was written with.
#pragma once

#include <afxwin.h>

#include <functional>

#include "Codec.h"
#include "WindowGroup.h"
#include "acui.h"
#include "dbid.h"
#include "dezad60.h"
#include "gearrays.h"
#include "gepnt3d.h"

// The six parameters that a new window group receives (metres).
struct CWindowDefineParams {
  CWindowDefineParams();  // 7 floors, 3.0, 0.45, 0.9, 1.5, window height 1.8
  int m_nFloorCount;
  double m_dFloorHeight;
  double m_dHeightDiff;
  double m_dSillHeight;
  double m_dWindowWidth;
  double m_dWindowHeight;
  // Copies the six values into the group.
  void ApplyTo(CWindowGroup& group) const;
  // Every value inside what the lay-out window's edits accept (1 to 1000
  // floors, lengths (finite) from 0 to 1000 metres) and what its buttons
  // take (a window group's floor rule, WindowValueFault): what is stored is
  // what can be used.
  bool InRange() const;
  // Why the value of one edit (IDC_FLOOR_COUNT ... of the lay-out and
  // definition windows) is not InRange, or empty.
  CString FieldFault(int edit) const;
  // The edit of the first value out of range, with the reason; 0 when all
  // are in range.
  int FirstOutOfRange(CString* why = nullptr) const;
  bool operator==(const CWindowDefineParams& o) const;
};

// defwindow.dat: the 44-byte archive (floor height, floors, sill, width,
// difference, window height), every value InRange.
extern const KdCodec<CWindowDefineParams> kDefWindowCodec;
// The model's codecs (WindowPara.dat, defwindow.dat) for the round-trip
// property test.
void AddModelCodecs(std::vector<KdCodecEntry>& out);

// defwindow.dat: the 44-byte archive. The reader answers false (values
// untouched) when the file is missing, short or unreadable, or holds a value
// out of range (the defaults are then used whole). The writer writes the
// whole file or nothing (false, the previous file kept); closing the window
// tells the user when it fails.
bool ReadDefWindowFile(const CString& path, CWindowDefineParams& params);
bool WriteDefWindowFile(const CString& path, const CWindowDefineParams& params);

// The lengths of p by the floor rule (StoreyLimits.h' CheckWindowEdits) in
// the edits of a lay-out or definition window: on the first refusal told
// once (floorMessage for a floor height below the rule's), its edit
// selected, false.
bool CheckWindowParamEdits(CWnd& window, const CWindowDefineParams& p, const char* floorMessage);

// The six edits of a lay-out or definition window, each read alone: a value
// InRange is taken, another keeps its value in `saved` and is told by
// `notKept` (label, text shown, reason).
CWindowDefineParams TakeWindowParamEdits(
    CWnd& window, const CWindowDefineParams& saved,
    const std::function<void(const char*, const CString&, const CString&)>& notKept);

class CWinDefineDlg : public CAcUiDialog {
  DECLARE_DYNAMIC(CWinDefineDlg)
 public:
  enum { IDD = 290 };
  enum {
    IDC_FLOOR_COUNT = 212,
    IDC_FLOOR_HEIGHT = 213,
    IDC_SILL_HEIGHT = 214,
    IDC_WINDOW_WIDTH = 215,
    IDC_HEIGHT_DIFF = 216,
    IDC_PARAMS_BOX = 286,
    IDC_WINDOW_HEIGHT = 519,
    IDC_NUMBER = 635,
  };
  enum { IDI_DIALOG = 290 };

  explicit CWinDefineDlg(CWnd* pParent = NULL);

  CString m_strFileName;  // "defwindow.dat"
  int m_nFloorCount;
  double m_dFloorHeight;
  double m_dHeightDiff;
  double m_dSillHeight;
  double m_dWindowWidth;
  CKDNumEdit m_editWindowHeight;  // 0 to 1000
  double m_dWindowHeight;
  CKDNumEdit m_editNumber;        // 1 to 9999999
  bool m_bMouseInside;
  HICON m_hIcon;
  // Set once the window shows the values read: only then are its values
  // defwindow.dat's to write (a window that failed while opening keeps the
  // file as it was).
  bool m_bValuesShown = false;

  // The committed parameters.
  CWindowDefineParams GetParams() const;
  void SetParams(const CWindowDefineParams& p);
  // The values last accepted: read at the opening, committed by a route
  // (定义, 退出, the close box, DEFINEWIN, WINDEFINE) or taken by keep-focus.
  CWindowDefineParams m_accepted;
  // The typed values taken (UpdateData); false, with the last good ones kept,
  // when the range check or the floor rule (CheckFloorValues) refused one
  // (told once naming the field, its edit selected).
  bool CommitTyped();
  // Every typed value that can be taken (TakeWindowParamEdits); a refused
  // one keeps its last good value, told by notKept (by default nowhere).
  // The edits keep their texts.
  void TakeWhatCanBeTaken(const std::function<void(const char*, const CString&, const CString&)>& notKept = nullptr);
  // Every typed value that can be taken, a refused one keeping the value last
  // accepted (not one the width's typing took on the way); what it takes is
  // accepted (keep-focus, the unload).
  void TakeFromAccepted(const std::function<void(const char*, const CString&, const CString&)>& notKept = nullptr);
  // The values defwindow.dat holds (the defaults without it).
  void ShowSavedMembers();
  // The number edit holds a whole number 1 to 9999999; otherwise told naming
  // the field, the edit selected, false.
  bool CheckWindowNumber();
  // The committed floor height and window width by the rule of a window
  // group's floor (StoreyLimits.h); otherwise told, the edit selected, false.
  bool CheckFloorValues();
  // The number edit, truncated to an integer / shown.
  int GetWindowNumber() const;
  void SetWindowNumber(int number);
  // defwindow.dat in the install folder.
  CString SettingsPath() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnDefine();
  afx_msg void OnWidthChange();  // takes the values, never shows them again
  afx_msg void OnCloseCommand();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

extern CWinDefineDlg* g_pWinDefineDlg;

// Creates and shows the dialog, or shows the one there is; hides the main
// panel. True when the dialog exists afterwards. The template id is for
// tests (a missing template is how creation fails here).
bool OpenWinDefineDlg(UINT templateId = CWinDefineDlg::IDD);
// "退出" and the close box: commits the controls; a refused value keeps the
// dialog open with its edit selected (told once, nothing written, false).
// Otherwise cancels the host's running command, writes defwindow.dat,
// destroys the dialog and shows the main panel (only the panel when there is
// no dialog). True when no dialog is left.
bool CloseWinDefineDlg();
// The unload's way out, which cannot stay open: takes every value it can (a
// refused one keeps its last good value), writes defwindow.dat and destroys
// the dialog.
void DestroyWinDefineDlg();

// DEFINEWIN.
void DefineWindowsCommand();
// One object to one window group (asks the window's angle). False for an
// object that cannot be converted (after printing why) or opened; refused
// (when given) tells an object or a typed value refused from a window that
// could not be made.
bool DefineWindowFromEntity(AcDbObjectId entity, bool* refused = nullptr);
// Every object in order; stops at the first false with "\n程序出错退出", a
// refusal after a refused object, a failure otherwise. Answers RTNORM.
int DefineWindowsFromSelection(const AcDbObjectIdArray& entities);
// Centre of the plan bounding box of the points (z 0).
AcGePoint3d GetPointsBoxCentre(const AcGePoint3dArray& points);

// Shared with the lay-out commands.
// The window block by the panel's drawing unit (its metre radio and its unit
// scale go together; no panel counts as metres): "kdwinm=" + install path +
// "kdwinm.dwg" with factor 1, else "kdwinmm=..." with factor 1000.
void GetWindowBlockSpec(CString& spec, double& factor);
// INSUNITS 6 around "_.INSERT" of the block at the point with X scale
// xScale, Y scale 1 and the rotation (radians); the new block reference is
// put on KD_RZ_WINGRP. False when the host inserted nothing.
bool InsertWindowBlock(const CString& spec, const AcGePoint3d& at, double xScale,
                       double rotation, AcDbObjectId& block);
// A label angle turned by pi when it lies strictly between 120 and 300
// degrees, the turned angle brought into [0, 2 pi); others as given.
double UprightLabelAngle(double angle);
// Creates the layer KD_RZ_WINGRP when missing; the current layer stays.
void EnsureWindowGroupLayer();
// "窗户C<n>的窗户组数据未保存：<why>": how a command or a window names a group
// whose record the writer refused.
CString WindowGroupNotSavedText(const CWindowGroup& group, const CString& why);
// Writes the group of the block reference a command has just inserted. When
// the record is refused, the command line names the window and the reason and
// the block is erased, so no window block is left without its record.
bool WriteNewWindowGroup(const CWindowGroup& group);
