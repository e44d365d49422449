// The work folder "TamberTemp/" of the install folder, where the Word report
// and the solar base data table are written. A fresh install has none.
#pragma once

#include <afx.h>

CString WorkFolderPath(const CString& installPath);
// Makes the folder when it is missing; false, after a message naming it, when
// it cannot be made.
bool EnsureWorkFolder(const CString& folder);
