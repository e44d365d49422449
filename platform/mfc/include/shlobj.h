// The shell's folder picker, as afxdlgs.h declares it.
#pragma once
#include "afxdlgs.h"
