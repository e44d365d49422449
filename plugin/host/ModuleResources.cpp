#include "ModuleResources.h"

#include "acdocman.h"
#include "rxmfcapi.h"

namespace {
ModuleResources g_ModuleResources;  // zeroed by static initialisation
}

ModuleResources* g_pModuleResources = &g_ModuleResources;

bool ModuleResources::Attach(HINSTANCE module) {
  if (m_bAttached) return false;
  m_bAttached = 1;
  m_hDefaultResource = acedGetAcadResourceInstance();
  m_hModuleResource = module;
  return true;
}

void ModuleResources::Detach() { m_bAttached = 0; }

void PushModuleResourceHandle() {
  if (acDocManager != nullptr) acDocManager->pushResourceHandle(g_pModuleResources->m_hModuleResource);
}

void PopResourceHandle() {
  if (acDocManager != nullptr) acDocManager->popResourceHandle();
}
