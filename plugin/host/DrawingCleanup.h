// Drawing clean-up: the clean-up window and the erase commands.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// Erases the results chosen in the clean-up window.
void CLEARSCR();
// Creates once and shows the clean-up window.
void STARTCLEAR();
// c:kdClear: erases result categories chosen by keyword.
int c_kdClear();
