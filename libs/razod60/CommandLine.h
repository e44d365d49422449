// Every text the plug-in prints on the command line goes through a function
// that names its kind. The kinds here count in nothing; a refusal and a
// failure, which count in a script's status, are told by TellRefusal and
// TellFailure (plugin/host/Refusal.h, Failure.h). Each takes a printf format
// and its arguments and prints the bytes acutPrintf would print. Nothing else
// prints on the command line (tests/RefusalTexts_test.cpp holds it).
#pragma once

#include <afx.h>

// A note: the act goes on without what it names (a damaged record passed
// over, a value kept as it was), a warning, the cause told before a failure
// box, a line end.
void TellNote(const char* format, ...);
// What the act is doing now ("正在分析，请等候......").
void TellProgress(const char* format, ...);
// What the act did: its counts and values.
void TellResult(const char* format, ...);
// What the next input asks for, printed before the host's own prompt.
void TellPrompt(const char* format, ...);

// The text a format and its arguments make as acutPrintf formats them, for a
// refusal or a failure told with its numbers and names.
CString PrintedText(const char* format, ...);
