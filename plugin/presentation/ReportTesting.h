// For tests and the fuzz target: the bytes of a report parameter file as
// CReportData::Store writes them.
#pragma once

#include <cstdlib>
#include <string>

#include "ReportDlg.h"

inline std::string StoredReportBytes(const CReportData& d) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    d.Store(ar);
    ar.Close();
  }
  ULONGLONG n = file.GetLength();
  BYTE* raw = file.Detach();
  std::string s((const char*)raw, (size_t)n);
  free(raw);
  return s;
}
