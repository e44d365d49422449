// The panel's command table: what each menu item, toolbar button and
// drop-down item of the main panel does and which command it types.
#pragma once

#include <afxwin.h>

// How a command is carried out.
enum PanelAction {
  kTypeOnly = 'T',       // types the command, the panel stays
  kHideAndType = 'H',    // resource handle pushed, panel hidden, types
  kMinimiseAndType = 'M',  // as H, minimising the panel
  kPushedType = 'P',     // resource handle pushed, types, the panel stays
  kCheckAndType = 'C',   // CheckAndSend
  kSunriseCheck = 'S',   // StartBeforeSunrise first, then CheckAndSend
  kSimulation = 'E',     // cancels twice, sunrise check, types
  kUnitThenType = 'U',   // sets DWGUNIT, then types
};

struct PanelCommand {
  UINT id;
  char action;
  const char* command;  // GBK, without the newline
};

// The entry of a command id; null for ids the panel does not type for.
const PanelCommand* FindPanelCommand(UINT id);
// Every entry, in table order (count in *count).
const PanelCommand* PanelCommands(int* count);
