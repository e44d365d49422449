/*
 * Remembers the plug-in's resource handle and pushes or pops it on the host's document manager,
 * doing nothing when there is no manager.
 */
#include "ModuleResources.h"

#include <afxwin.h>

#include "acdocman.h"

namespace {
ModuleResources g_ModuleResources;  // zeroed by static initialisation
}

ModuleResources* g_pModuleResources = &g_ModuleResources;

bool ModuleResources::Attach(HINSTANCE module) {
  if (m_bAttached) return false;
  m_bAttached = 1;
  m_hDefaultResource = AfxGetResourceHandle();
  m_hModuleResource = module;
  return true;
}

// Only the flag is cleared: the handles stay, and a later Attach may set them again.
void ModuleResources::Detach() { m_bAttached = 0; }

void PushModuleResourceHandle() {
  if (acDocManager != nullptr) acDocManager->pushResourceHandle(g_pModuleResources->m_hModuleResource);
}

void PopResourceHandle() {
  if (acDocManager != nullptr) acDocManager->popResourceHandle();
}
