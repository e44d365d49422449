// Whether a path built from what the user typed (a unit's name, an export
// name) can be a file on this system: its last part at most 255 bytes as the
// file system stores it, the whole path at most 4095, each with room left for
// the suffix of the temporary file written beside it (CFileBeside, the
// document writers). Checked before anything is written, so that a name too
// long gives a message and leaves no file behind.
#pragma once

#include <afx.h>

bool FileNameFits(const CString& path);
