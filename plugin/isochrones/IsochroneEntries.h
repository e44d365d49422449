// Entry points of the isochrones.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// Facade isochrones.
void LMDSX();
// Shadow-method isochrones over the whole selection, sample points.
void CMDMAPLINE();
// Labels isochrones.
void DIMMAPLINE();
// Shadow-method isochrones inside a region, sample points.
void DIVMAPLINE();
// Isochrones from point entities.
int mapline();
// c:lmzk: unfolds facade isochrones or points into the plan.
int c_lmzk();

// Registers the isochrone bodies behind the panel's entries (at load).
void RegisterIsochroneBodies();
