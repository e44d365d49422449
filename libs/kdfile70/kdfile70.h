// File library of the configuration program: registry keys (CKey) and file
// existence (FileExist). The same routines as the plug-in's file library.
#pragma once
#include "radove60.h"
