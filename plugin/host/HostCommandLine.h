// The state of the host's command line as its window shows it.
#pragma once

// False when the command line shows the host's idle prompt (its text ends at
// its first ":"), true otherwise, also when the window cannot be found.
bool IsHostCommandActive();
