// The module's resource record. Dialog creations and resource loads push the
// module's resource handle on the host document manager and pop it with
// PopResourceHandle afterwards (ResourceScope does both, also when the code in
// between throws).
//
// Here the record keeps the attached flag and the two handles; the framework's
// extension-module record has no counterpart on this platform (dialogs are
// tables compiled into the module, found without a resource search).
#pragma once

#include <windows.h>

struct ModuleResources {
  int m_bAttached;               // 0 until attached
  HINSTANCE m_hDefaultResource;  // the host's resource handle at attach time
  HINSTANCE m_hModuleResource;   // the plug-in's own instance

  // False and nothing done when already attached.
  bool Attach(HINSTANCE module);
  void Detach();
};

extern ModuleResources* g_pModuleResources;

// Pushes the module's resource handle on the host document manager.
void PushModuleResourceHandle();
// Pops the resource handle from the host document manager.
void PopResourceHandle();

// Push for the life of the object.
class ResourceScope {
 public:
  ResourceScope() { PushModuleResourceHandle(); }
  ~ResourceScope() { PopResourceHandle(); }
  ResourceScope(const ResourceScope&) = delete;
  ResourceScope& operator=(const ResourceScope&) = delete;
};
