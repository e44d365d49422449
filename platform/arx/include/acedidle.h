// The host's idle calls, declared apart from the main frame's services so
// that only their users include them.
#pragma once

// Called each time the host is idle: at the idle prompt, with nothing typed
// waiting to be read, so that every entry typed before has ended (whole,
// refused, failed or cancelled). A function may remove itself while called.
typedef void (*AcedOnIdleMsgFn)();
// False when the function is registered already or no room is left.
bool acedRegisterOnIdleWinMsg(const AcedOnIdleMsgFn pfn);
// False when the function was not registered.
bool acedRemoveOnIdleWinMsg(const AcedOnIdleMsgFn pfn);
