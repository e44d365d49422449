// Small settings files of the install folder: the remembered single-hour
// isochrone duration (lsthn.sbd), the 24 hour colours (clrchg.dat) and the
// default height colour table (colorDef.dat; its reader is the panel's colour
// table).
//
// lsthn.sbd is an archive: int32 count, then count int32 values, little-endian.
// A missing, short or corrupt file gives the defaults silently and leaves no
// half-read array. Without an install folder nothing is read or written.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

typedef CArray<int, int> CKdIntArray;

// load 1: reads the count and the values into *values (emptied first; emptied
// again when the file is short or corrupt). load 0: creates the file anew and
// writes the count and the values. 1 on success.
int ArchiveIntArray(CString path, CKdIntArray* values, int load);

// *out = the first value of lsthn.sbd; 0 and answer 0 when there is none.
int LoadDefaultIsochroneHours(int* out);
int SaveDefaultIsochroneHours(int value);

// 24 colour indices by hour from clrchg.dat (exactly 24 lines, atoi each);
// otherwise 254 for hour 0 and the hour's number for hours 1..23.
void LoadHourColours(CUIntArray& out);

// Writes colorDef.dat anew: n = whole part of maxHeight / bandHeight lines
// "COLORBEGIN|i|height|colour" (the last band takes what is left of
// maxHeight, colours 1 + 5 (i - 1)), CR LF line ends. Prints
// "默认文件创建失败！" and answers false when the file cannot be created.
bool WriteDefaultHeightColorTable(double maxHeight, double bandHeight);

// A window's settings archive (its Serialize) read from or written to the
// file, with a 4096-byte buffer. False when the file cannot be opened or the
// archive fails part-way (a short file); the object may then hold part of it.
bool SerializeSettingsFile(CObject& object, const CString& path, bool load);
