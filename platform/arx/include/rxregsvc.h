// Registration services: the dynamic linker that loads applications and
// tracks their lock and multiple-document states.
#pragma once
#include "acarray.h"
#include "rxdefs.h"
#include "rxobject.h"

class AcRxDynamicLinker : public AcRxObject {
 public:
  virtual bool loadModule(const char* fileName, bool printIt, bool asCmd = false) = 0;
  virtual bool unloadModule(const char* fileName, bool printIt) = 0;
  virtual bool loadApp(const char* appName, int loadReason, bool printIt, bool asCmd = false) = 0;
  virtual bool unlockApplication(void* appId) const = 0;
  virtual bool lockApplication(void* appId) const = 0;
  virtual bool isApplicationLocked(const char* appName) const = 0;
  virtual bool registerAppMDIAware(void* appId) const = 0;
  virtual bool registerAppNotMDIAware(void* appId) const = 0;
};

AcRxDynamicLinker* acrxDynamicLinkerPtr();
#define acrxDynamicLinker (acrxDynamicLinkerPtr())

// Names of the loaded applications; the caller deletes every name (delete[])
// and the array.
AcArray<char*>* acrxLoadedApps();

// Entry points an application exports.
typedef AcRx::AppRetCode (*AcRxEntryPointFunc)(AcRx::AppMsgCode msg, void* appId);
typedef int (*AcRxGetApiVersionFunc)();
