// The keyword question that opens a pick into a window's list (重选 / 追加 and
// the like).
#pragma once

#include "dbid.h"

struct resbuf;

// Asks prompt with the keywords (for example "R A"); answers the keyword's
// first letter in upper case, 'A' for Enter, and 0 for Esc or any other
// answer: the pick ends there, nothing is typed after it and no list changes.
char AskPickKeyword(const char* keywords, const char* prompt);

// The user's selection under filter (freed here) into ids; false at Esc or a
// refused selection, with ids emptied.
bool PickIds(const char* prompt, resbuf* filter, AcDbObjectIdArray& ids);
