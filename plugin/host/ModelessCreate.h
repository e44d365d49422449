// Creation of a plug-in's modeless window on the host frame. The window's
// global pointer holds it from allocation on, so that its handlers find it
// while it initialises, and is cleared again when creation fails.
#pragma once

#include <afxwin.h>

#include <new>

#include "rxmfcapi.h"

// The window of the template created on the host frame (the caller pushes the
// module's resources). False, after the box and with slot null, when the
// window cannot be allocated or created; a window that failed half-way and
// freed itself (slot cleared by its own destruction) is not freed again.
template <class Dlg>
bool CreateModelessWindow(Dlg*& slot, UINT templateId) {
  Dlg* dlg = new (std::nothrow) Dlg(acedGetAcadFrame());
  slot = dlg;
  if (dlg == nullptr) {
    AfxMessageBox("Unable to allocate a singlepointDia.");
    return false;
  }
  if (!dlg->Create(templateId, acedGetAcadFrame())) {
    AfxMessageBox("Unable to create the dialog.");
    if (slot == dlg) delete dlg;
    slot = nullptr;
    return false;
  }
  return true;
}
