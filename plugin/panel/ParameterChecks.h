// Parameter checks: the second guard and the panel's small LISP functions.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// The second guard: commits and validates the panel's parameters.
int checktamberpara();
// c:spbz: single-point labels.
int c_spbz();
// c:yylk: building shadow outline through the outside LISP routine.
int c_yylk();
// c:tk: types the drawing-frame command.
int c_tk();
// c:tmqc: drawing clean-up through the outside LISP routine.
int c_tmqc();
// c:winfx: window analysis through the outside LISP routine.
int c_winfx();
// c:chfx: window analysis.
int c_chfx();
// c:wdg: irregular roof.
int c_wdg();
// The panel's unit scale.
int getunit();
