// Entry points of the report and the 3D simulation.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// The report dialog.
void TAMBERREPORT();
// Solar data of every time step written as text.
void TAMBERBASEDATA();
// c:kdEmluator: the 3D simulation.
int c_kdEmluator();
// c:kdInputRenderModel: simulation scene from all buildings.
int c_kdInputRenderModel();
// c:kdSelectRenderModel: simulation scene from selected entities.
int c_kdSelectRenderModel();
