// Layer tools: the layer-manager window (TCGL), the six commands that act on
// picked layers, and setlayeronoff, which switches layers or the result
// layers on and off.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include <initializer_list>

#include "acui.h"

#define IDD_LAYER_MGR 277

// Modeless window of nine buttons over the layer table of the current drawing.
class CLayerMgrDlg : public CAcUiDialog {
  DECLARE_DYNAMIC(CLayerMgrDlg)
 public:
  explicit CLayerMgrDlg(CWnd* pParent = NULL);
  BOOL OnInitDialog() override;

 protected:
  void OnCancel() override;
  void PostNcDestroy() override;
  afx_msg void OnLayOffSel();
  afx_msg void OnLayOffSelOut();
  afx_msg void OnLayLockSel();
  afx_msg void OnLayLockSelOut();
  afx_msg void OnLayFreezeSel();
  afx_msg void OnLayFreezeSelOut();
  afx_msg void OnAllOn();
  afx_msg void OnAllUnlock();
  afx_msg void OnAllThaw();
  afx_msg void OnClose();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// The single layer-manager window, null while none exists.
extern CLayerMgrDlg* g_pLayerDlg;

// True when the window exists afterwards.
bool OpenLayerMgrDlg();
// Destroys the window; true when it was destroyed (or there was none).
bool DestroyLayerMgrDlg();
// Collects layers by picking entities; false (list emptied) when cancelled
// or nothing was taken.
bool PickLayers(CString verb, CStringArray& layers);

// The result layers that setlayeronoff switches as a group (modes 2 and 3).
extern const char* const kResultLayers[20];

// True when the drawing has the layer and it is locked.
bool IsLayerLocked(const char* layer);
// True (after the message naming it) when one of the layers a command puts or
// changes its results on is locked: the command refuses before it starts.
bool RefusedOnLockedLayer(std::initializer_list<const char*> layers);

// Shows or toggles the layer-manager window.
void TCGL();
// Turns the picked layers off.
void LAYOFFSEL();
// Turns every other layer off.
void LAYOFFSELOUT();
// Locks the picked layers.
void LAYLOCKSEL();
// Freezes the picked layers.
void LAYFSEL();
// Freezes every other layer.
void LAYFSELOUT();
// Locks every other layer.
void LAYLOCKSELOUT();
// (setlayeronoff name mode): 0/1 that layer off/on, 2/3 every result layer
// off/on, 4/5 the ";"-separated layers off/on.
int setlayeronoff();
