// The one place where the plug-in tells a failure on the command line: an act
// that could not be done though no input was refused (a shipped file missing,
// a layer, block or window not made, data that could not be built).
#pragma once

// Tells the failure once on the command line, the text as given, and counts it
// with the host (kdhostFailureTold) as a failure box is counted: a script ends
// with status 7.
void TellFailure(const char* text);
