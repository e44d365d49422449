// Creation and destruction of a plug-in's modeless window on the host frame. The window's
// global pointer holds it from allocation on, so that its handlers find it
// while it initialises, and is cleared again when creation fails.
#pragma once

#include <afxwin.h>

#include <functional>
#include <new>
#include <utility>

#include "ModelessRegistry.h"
#include "kdactscope.h"
#include "kdfirstfailure.h"
#include "rxmfcapi.h"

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

// How MakeModelessWindow ended.
enum class ModelessMade { kWhole, kNotAllocated, kNotCreated };

// A window that did not come whole taken back: freed unless its own
// destruction freed it (and cleared the slot), the slot cleared and
// unregistered. Allocates and throws nothing.
template <class Dlg>
void DiscardModelessWindow(Dlg*& slot, Dlg* dlg) noexcept {
  if (dlg != nullptr && slot == dlg) {
    slot = nullptr;
    delete dlg;
  }
  slot = nullptr;
  UnregisterModelessWindow(&slot);
}

// The one way a modeless window is made: whole, registered with destroy (the
// routine the unload runs, after which the window is destroyed if it is still
// there), or not at all. make() allocates the object (null
// or a throw when it cannot); the window of the template is created on the
// host frame (the caller pushes the module's resources). The slot holds the
// object while it is created, so that its handlers find it. The registration
// is made first, so that a window that is made is never left unregistered;
// when the allocation or the creation fails, or throws (the platform takes a
// half-made dialog back), nothing is left: the slot is null and unregistered,
// and what was thrown passes on.
template <class Dlg, class Make>
ModelessMade MakeModelessWindow(Dlg*& slot, UINT templateId, std::function<void()> destroy, Make make) {
  // What the routine leaves undone (it ran short of memory), the window
  // still goes: nothing of the plug-in outlives its unload.
  RegisterModelessWindow(&slot, [&slot, destroy = std::move(destroy)] {
    KdFirstFailure steps;
    steps.Run(destroy);
    steps.Run([&slot] { DestroyModelessWindow(slot); });
    steps.Rethrow();
  });
  Dlg* dlg = nullptr;
  try {
    dlg = make();
    if (dlg == nullptr) {
      DiscardModelessWindow(slot, dlg);
      return ModelessMade::kNotAllocated;
    }
    slot = dlg;
    if (dlg->Create(templateId, acedGetAcadFrame())) return ModelessMade::kWhole;
  } catch (...) {
    DiscardModelessWindow(slot, dlg);
    throw;
  }
  DiscardModelessWindow(slot, dlg);
  return ModelessMade::kNotCreated;
}

// MakeModelessWindow for a window constructed on the host frame, with boxes:
// false, after the box, when the window cannot be created. Its allocation
// failing is std::bad_alloc, passed on for the guard to tell as memory (the
// allocation box is left for a window whose make answers null). The
// boxes show the window's own texts; a failure text, when given, is shown
// after either of them.
template <class Dlg>
bool CreateModelessWindow(Dlg*& slot, UINT templateId, std::function<void()> destroy,
                          const char* allocText = "Unable to allocate a singlepointDia.",
                          const char* createText = "Unable to create the dialog.",
                          const char* failText = nullptr) {
  const ModelessMade made = MakeModelessWindow(slot, templateId, std::move(destroy),
                                               [] { return new Dlg(acedGetAcadFrame()); });
  if (made == ModelessMade::kWhole) return true;
  AfxMessageBox(made == ModelessMade::kNotAllocated ? allocText : createText, MB_OK | MB_ICONSTOP);
  if (failText != nullptr) AfxMessageBox(failText, MB_OK | MB_ICONSTOP);
  return false;
}

// A modeless window's close: keep(window) first (what the close keeps: the
// typed values, the settings file, written beside and moved over), then
// after() (the main panel shown), then the window destroyed, the change that
// cannot be taken back, last. Inside a person's act (kdactscope.h: a click,
// a key, a close of theirs) a step that fails stops the close: the window
// stays, and the act puts back what the steps before did. Outside one (a
// drawing closing, the quit) the close always ends: each step runs even when
// one before it threw, and the first failure is thrown on at the end, told
// while the window is gone whole. A keep that fails writes nothing more: its
// file is as it was or whole. False when the window refused to be destroyed.
template <class Dlg, class Keep, class After>
bool CloseModelessWindow(Dlg*& slot, Keep keep, After after) {
  bool done = false;
  if (KdActScope::Person()) {
    if (slot != nullptr) keep(*slot);
    after();
    return DestroyModelessWindow(slot);
  }
  KdFirstFailure steps;
  if (slot != nullptr) steps.Run([&] { keep(*slot); });
  steps.Run(after);
  steps.Run([&] { done = DestroyModelessWindow(slot); });
  steps.Rethrow();
  return done;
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
