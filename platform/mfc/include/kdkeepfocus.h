// The keep-focus question of the CAD host (message 0x7101).
#pragma once

struct HWND__;

constexpr unsigned kKeepFocusMessage = 0x7101;   // WM_USER + 0x6D01

// Puts the question to every visible, enabled top-level window, as the host
// does while a modeless window is open: at each idle turn, before a command
// line is taken and whenever the cursor comes onto the drawing; answers the
// number of windows asked. Asking allocates nothing of its own.
int KdAskKeepFocus();

// The cursor was moved onto `target` (the window under it, NULL for none):
// over the drawing (the host's frame itself, or no window on the screen) the
// question is put.
void KdCursorCameTo(HWND__* target);
