// Text and dimension tools around the panel's text style.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// Changes text heights.
void CHANGETEXTHIGH();
// Creates once and shows the text-settings window.
void STARTFONT();
// The panel's standard text height.
int getstandtxthight();
// Creates or makes current the panel's text style.
int settextstyle();
// Makes a text with the style of kdfont.dat.
int kdTamberMaketext();
// c:kdDim: horizontal or vertical linear dimension.
int c_kdDim();
