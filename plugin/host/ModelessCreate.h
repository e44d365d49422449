// Creation and destruction of a plug-in's modeless window on the host frame. The window's
// global pointer holds it from allocation on, so that its handlers find it
// while it initialises, and is cleared again when creation fails.
#pragma once

#include <afxwin.h>

#include <new>

#include "ModelessRegistry.h"
#include "rxmfcapi.h"

// The window of the template created on the host frame (the caller pushes the
// module's resources). False, after the box and with slot null, when the
// window cannot be allocated or created; a window that failed half-way and
// freed itself (slot cleared by its own destruction) is not freed again.
// The boxes show the window's own texts; a failure text, when given, is
// shown after either of them.
template <class Dlg>
bool CreateModelessWindow(Dlg*& slot, UINT templateId,
                          const char* allocText = "Unable to allocate a singlepointDia.",
                          const char* createText = "Unable to create the dialog.",
                          const char* failText = nullptr) {
  Dlg* dlg = new (std::nothrow) Dlg(acedGetAcadFrame());
  slot = dlg;
  if (dlg == nullptr) {
    AfxMessageBox(allocText, MB_OK | MB_ICONSTOP);
    if (failText != nullptr) AfxMessageBox(failText, MB_OK | MB_ICONSTOP);
    return false;
  }
  if (!dlg->Create(templateId, acedGetAcadFrame())) {
    AfxMessageBox(createText, MB_OK | MB_ICONSTOP);
    if (slot == dlg) delete dlg;
    slot = nullptr;
    if (failText != nullptr) AfxMessageBox(failText, MB_OK | MB_ICONSTOP);
    return false;
  }
  return true;
}

// The window of the slot destroyed (its PostNcDestroy frees it) or, never
// created, freed; when that succeeds the slot is cleared and unregistered.
// False when the window refused to be destroyed; true for an empty slot.
template <class Dlg>
bool DestroyModelessWindow(Dlg*& slot) {
  Dlg* dlg = slot;
  if (dlg == nullptr) return true;
  BOOL done = TRUE;
  if (dlg->m_hWnd != NULL)
    done = dlg->DestroyWindow();
  else
    delete dlg;
  if (!done) return false;
  slot = nullptr;
  UnregisterModelessWindow(&slot);
  return true;
}

// For PostNcDestroy: true when the window is the slot's, which is then
// cleared and unregistered, and the window freed (the caller returns at once).
template <class Dlg>
bool ReleaseModelessWindow(Dlg* self, Dlg*& slot) {
  if (slot != self) return false;
  slot = nullptr;
  UnregisterModelessWindow(&slot);
  delete self;
  return true;
}
