// The keep-focus question of the CAD host (message 0x7101).
#pragma once

// Puts the question to every visible, enabled top-level window, as the host
// does at each idle turn while a modeless window is open; answers the number
// of windows asked.
int KdAskKeepFocus();
