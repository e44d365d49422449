// Drawing frame: title-block size and frame insertion.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// Reads or writes the title-block size of tkset.dat.
int taketk();
// c:insert_tk: inserts the drawing frame.
int c_insert_tk();
