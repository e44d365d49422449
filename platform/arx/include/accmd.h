// The host's command stack: groups of registered commands, looked up by name
// without regard to case.
#pragma once
#include "acadstrc.h"
#include "adesk.h"
#include "rxobject.h"
#include <windows.h>

// Declares the abstract interface through which an application registers commands and finds them
// again. Code reaches the stack through acedRegCmds and passes addCommand a group, a global and a
// local name, flags and a plain function pointer. Lookups then give back AcEdCommand objects,
// whose accessors report such data, while an iterator walks the commands. The flags are separate
// bits joined with OR, so TRANSPARENT with USEPICKSET is 0x3; MODAL is zero, so masking with it
// cannot detect a modal command.
#define ACRX_CMD_MODAL 0x00000000
#define ACRX_CMD_TRANSPARENT 0x00000001
#define ACRX_CMD_USEPICKSET 0x00000002
#define ACRX_CMD_REDRAW 0x00000004
#define ACRX_CMD_NOPERSPECTIVE 0x00000008
#define ACRX_CMD_NOMULTIPLE 0x00000010
#define ACRX_CMD_NOTILEMODE 0x00000020
#define ACRX_CMD_NOPAPERSPACE 0x00000040
#define ACRX_CMD_PLOTONLY 0x00000080
#define ACRX_CMD_NOOEM 0x00000100
#define ACRX_CMD_UNDEFINED 0x00000200
#define ACRX_CMD_INPROGRESS 0x00000400
#define ACRX_CMD_DEFUN 0x00000800
#define ACRX_CMD_NONEWSTACK 0x00010000
#define ACRX_CMD_NOINTERNALLOCK 0x00020000
#define ACRX_CMD_DOCREADLOCK 0x00080000
#define ACRX_CMD_DOCEXCLUSIVELOCK 0x00100000
#define ACRX_CMD_SESSION 0x00200000

// Takes no arguments and returns nothing, so a command has to obtain its input and report its
// outcome by other means.
typedef void (*AcRxFunctionPtr)();
class AcEdUIContext;


class AcEdCommand : public AcRxObject {
 public:
  virtual void commandUndefined(bool) {}
  virtual AcRxFunctionPtr functionAddr() const = 0;
  virtual int functionCode() const = 0;
  virtual Adesk::Int32 commandFlags() const = 0;
  virtual const char* globalName() const = 0;
  virtual const char* localName() const = 0;
  virtual const char* groupName() const = 0;
};

class AcEdCommandIterator {
 public:
  // Virtual, so that an iterator obtained as a base pointer can be deleted through it.
  virtual ~AcEdCommandIterator() {}
  virtual bool done() const = 0;
  virtual bool next() = 0;
  virtual const AcEdCommand* command() const = 0;
  virtual const char* commandGroup() const = 0;
};

class AcEdCommandStack : public AcRxObject {
 public:
  // Unless overridden, stores nothing and returns false, leaving previous as the caller set it;
  // initialise that pointer before the call.
  virtual bool atPut(const char* groupName, void* group, void*& previous) { (void)groupName; (void)group; (void)previous; return false; }
  virtual Acad::ErrorStatus addCommand(const char* groupName, const char* globalName,
                                       const char* localName, Adesk::Int32 flags,
                                       AcRxFunctionPtr function, AcEdUIContext* context = nullptr,
                                       int funcCode = -1, HINSTANCE resourceHandle = nullptr,
                                       AcEdCommand** commandOut = nullptr) = 0;
  virtual AcEdCommandIterator* iterator() = 0;
  virtual AcEdCommand* lookupGlobalCmd(const char* name) = 0;
  virtual AcEdCommand* lookupLocalCmd(const char* name) = 0;
  virtual AcEdCommand* lookupCmd(const char* name, bool globalFlag, bool allGroupsFlag = false,
                                 bool skipUndefed = false) = 0;
  virtual Acad::ErrorStatus popGroupToTop(const char* groupName) = 0;
  virtual Acad::ErrorStatus removeCmd(const char* groupName, const char* globalName) = 0;
  virtual Acad::ErrorStatus removeGroup(const char* groupName) = 0;
};

AcEdCommandStack* acedRegCmdsPtr();
// Expands to a function call at each use, so it reads like a global pointer but cannot be assigned
// to.
#define acedRegCmds (acedRegCmdsPtr())
