/*
 * Defines the shared names; static initialisers in other source files cannot count on them.
 */
#include "TamberNames.h"

const CString TAMBER_MAPLINE("TAMBER_MAPLINE");
const CString KD_RZ_SML("KD_RZ_SML");
const CString TAMBER_VERSION("8.1");
const CString TAMBER_PRODUCT_TITLE("Keldar日照分析8.1");
const CString KD_RZ_WINGRP("KD_RZ_WINGRP");
const CString KD_TAMBERWIN("KD_TAMBERWIN");
