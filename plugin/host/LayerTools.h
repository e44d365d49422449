// Layer tools: layer-manager window, picked-layer commands, setlayeronoff.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// Shows or toggles the layer-manager window.
void TCGL();
// Turns the picked layers off.
void LAYOFFSEL();
// Turns every other layer off.
void LAYOFFSELOUT();
// Locks the picked layers.
void LAYLOCKSEL();
// Freezes the picked layers.
void LAYFSEL();
// Freezes every other layer.
void LAYFSELOUT();
// Locks every other layer.
void LAYLOCKSELOUT();
// Turns layers or all result layers on or off.
int setlayeronoff();
