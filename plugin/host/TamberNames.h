// Name constants shared by the subsystems: layers, extended-data
// applications, version and product title. Created by static initialisation.
#pragma once

#include <afx.h>

extern const CString TAMBER_MAPLINE;        // xdata application of isochrone lines
extern const CString KD_RZ_SML;             // isochrone layer
extern const CString TAMBER_VERSION;        // "8.1"
extern const CString TAMBER_PRODUCT_TITLE;  // title in log records and notes
extern const CString KD_RZ_WINGRP;          // layer of window-group inserts
extern const CString KD_TAMBERWIN;          // xdata application of window groups
