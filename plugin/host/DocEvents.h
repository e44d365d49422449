// What the document reactor does on each document event: creates the
// document's tooltip monitor, sends the document messages to the main panel
// and the eleven other windows in their fixed order, re-reads the north angle
// and closes the windows that must not outlive the event.
//
// The windows live in higher modules: each registers a routine answering its
// global window pointer (and may give the routine that destroys the window
// and clears the pointer); a slot whose window is null is skipped. CDocReactor's handlers call the four OnDocument... routines.
#pragma once

#include <afxwin.h>

#include "acdocman.h"

#define WM_DOC_CREATED 1003
#define WM_DOC_TO_BE_DESTROYED 1004
#define WM_DOC_ACTIVATED 1005

enum DocWindowSlot {
  kDocWndMainPanel = 1,
  kDocWndBuildingHeight,
  kDocWndSinglePoint,
  kDocWndLayWindow,
  kDocWndWindowAnalysis,
  kDocWndAnalysisLog,
  kDocWndSinglePointStorey,
  kDocWndEnvelope,
  kDocWndPlotRatio,
  kDocWndWindowCompare,
  kDocWndPositionInference,
  kDocWndSimulation,
  kDocWndTextSettings,
  kDocWndSysSettings,
  kDocWndSlotCount
};

// window: answers the window's global pointer (read at every event).
// destroy: destroys the window and clears the pointer when the destruction
// succeeds; without it only DestroyWindow is called.
typedef CWnd* (*DocWindowGetter)();
typedef void (*DocWindowDestroyer)();
void RegisterDocWindow(DocWindowSlot slot, DocWindowGetter window, DocWindowDestroyer destroy = nullptr);
void UnregisterDocWindow(DocWindowSlot slot);
CWnd* DocWindow(DocWindowSlot slot);

// Creates a tooltip monitor attached to a document; set by the module that
// defines the monitor (without it no monitor is created).
class CTipPointMonitor;
typedef CTipPointMonitor* (*TipMonitorFactory)(AcApDocument* doc);
void SetTipMonitorFactory(TipMonitorFactory factory);
// At load: every drawing already open gets its monitor (those opened later
// get theirs from the events below). At unload: every monitor is removed
// from its drawing and deleted.
void GiveOpenDocumentsTheirMonitors();
void RemoveTipMonitors();

void OnDocumentCreated(AcApDocument* doc);
void OnDocumentToBeDestroyed(AcApDocument* doc);
void OnDocumentBecameCurrent(AcApDocument* doc);
void OnDocumentActivated(AcApDocument* doc);
