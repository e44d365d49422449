// kdtamber's binding to the host: the exported entry point, the command table
// (61 commands of the group "KDTAMBER") and the LISP function table (110
// functions, defined in every drawing and dispatched by function code =
// 1-based position). Nothing in the plug-in includes this file.
#pragma once

#include "accmd.h"
#include "rxdefs.h"

// One host command: global name (= local name), flags, function.
struct CommandRecord {
  const char* name;
  int flags;
  AcRxFunctionPtr function;
};

// One LISP function: symbol ("c:" for user commands), C function, register
// flag (acedRegFunc when set; 0 everywhere), reserved (0).
struct LispFunctionRecord {
  const char* name;
  int (*function)();
  int registerFlag;
  int reserved;
};

const int kCommandCount = 61;
const int kLispFunctionCount = 110;
extern const char* const kCommandGroup;  // "KDTAMBER"
extern const CommandRecord g_CommandTable[kCommandCount];
extern const LispFunctionRecord g_LispFunctionTable[kLispFunctionCount];

extern "C" {
AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message, void* package);
int acrxGetApiVersion();
}

// Message 1: commands, document reactor (created once), then the panel (RZ).
void RegisterCommands();
void AddCommand(const char* group, const char* globalName, const char* localName, int flags,
                AcRxFunctionPtr function);
// Messages 2 and 8: safe to run twice.
void UnloadApp();
// Message 13.
void OnPreQuit();
// Message 3: RTNORM, or RTERROR at the first definition that fails.
int DefLispFunctions();
// Message 4: RTNORM.
int UndefLispFunctions();
// Message 5: runs the table entry of the host's function code.
void InvokeLispFunction();
