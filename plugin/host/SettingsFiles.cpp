#include "SettingsFiles.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include <windows.h>

#include "FileBeside.h"
#include "UnitsAndPaths.h"
#include "aced.h"
#include "radove60.h"

namespace {

// Install folder + name; empty when the install folder is not recorded.
CString InstallFile(const char* name) {
  CString folder = GetInstallPath();
  if (folder.IsEmpty()) return CString();
  ConfirmBackslash(folder);
  return folder + name;
}

}  // namespace

int ArchiveIntArray(CString path, CKdIntArray* values, int load) {
  if (!values || path.IsEmpty()) return 0;
  if (load != 1)
    return StoreArchiveWhole(path, [&](CArchive& ar) {
      ar << int(values->GetSize());
      for (INT_PTR i = 0; i < values->GetSize(); ++i) ar << values->GetAt(i);
    });
  CFile file;
  if (!file.Open(path, CFile::modeRead)) return 0;
  int ok = 1;
  try {
    CArchive ar(&file, CArchive::load, 4096);
    values->RemoveAll();
    int count = 0;
    ar >> count;
    for (int i = 0; i < count; ++i) {
      int v = 0;
      ar >> v;
      values->Add(v);
    }
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    ok = 0;
    values->RemoveAll();
  }
  file.Close();
  return ok;
}

CString IsochroneHoursFile() { return InstallFile("lsthn.sbd"); }

int LoadDefaultIsochroneHours(int* out) {
  if (out) *out = 0;
  const CString path = IsochroneHoursFile();
  if (path.IsEmpty() || !FileExist(path)) return 0;
  CKdIntArray values;
  if (!ArchiveIntArray(path, &values, 1) || values.GetSize() < 1 || values[0] < 0 ||
      values[0] > kMaxIsochroneMinutes) {
    ReportSettingsDefaults(path);
    return 0;
  }
  if (out) *out = values[0];
  return 1;
}

int SaveDefaultIsochroneHours(int value) {
  const CString path = IsochroneHoursFile();
  if (path.IsEmpty() || value < 0 || value > kMaxIsochroneMinutes) return 0;  // the reader's limits
  CKdIntArray values;
  values.Add(value);
  if (ArchiveIntArray(path, &values, 0)) return 1;
  ReportFileNotSaved(path);
  return 0;
}

void LoadHourColours(CUIntArray& out) {
  out.RemoveAll();
  CString path = InstallFile("clrchg.dat");
  CStringArray lines;
  if (!path.IsEmpty() && ReadData(path, lines) == 24) {
    for (int i = 0; i < 24; ++i) {
      int colour = 0;
      if (!ParseIntField(lines[i], 0, 256, colour)) break;
      out.Add(UINT(colour));
    }
    if (out.GetSize() == 24) return;
    out.RemoveAll();
  }
  if (!path.IsEmpty() && FileExist(path)) ReportSettingsDefaults(path);
  out.Add(254);
  for (UINT h = 1; h < 24; ++h) out.Add(h);
}

namespace {

// Nothing but blanks from p on.
bool OnlyBlanksFrom(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
  return *p == '\0';
}

}  // namespace

bool FirstReportOfSettingsFile(const CString& path) {
  // Keyed by the file's bytes, so that a file damaged anew is told again.
  std::string bytes;
  if (FILE* f = std::fopen(KdPath(path).c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  const size_t key = std::hash<std::string>()(bytes);
  static std::mutex guard;
  static std::map<std::string, size_t> told;
  std::lock_guard<std::mutex> lock(guard);
  auto at = told.find((LPCSTR)path);
  if (at != told.end() && at->second == key) return false;
  told[(LPCSTR)path] = key;
  return true;
}

void ReportSettingsDefaults(const CString& path) {
  if (FirstReportOfSettingsFile(path)) acutPrintf("\n文件%s不能使用，将使用默认值\n", (LPCSTR)path);
}

bool ParseIntField(const char* text, long lo, long hi, int& out) {
  if (!text) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || !OnlyBlanksFrom(end) || v < lo || v > hi) return false;
  out = int(v);
  return true;
}

bool ParseRealField(const char* text, double lo, double hi, double& out) {
  if (!text) return false;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || !OnlyBlanksFrom(end) || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool DefaultHeightColorBands(double maxHeight, double bandHeight, std::vector<DefaultHeightColorBand>& out) {
  out.clear();
  // A band height of zero or less would give no end of bands.
  if (!(bandHeight > 0) || !(maxHeight >= 0) || !(maxHeight / bandHeight < kMaxHeightColorBands + 1)) return false;
  int n = int(maxHeight / bandHeight);
  double used = 0;
  for (int i = 1; i <= n; ++i) {
    out.push_back({i, i < n ? bandHeight : maxHeight - used, 1 + 5 * (i - 1)});
    used += bandHeight;
  }
  return true;
}

bool WriteDefaultHeightColorTable(double maxHeight, double bandHeight) {
  CString path = InstallFile("colorDef.dat");
  std::vector<DefaultHeightColorBand> bands;
  if (path.IsEmpty() || !DefaultHeightColorBands(maxHeight, bandHeight, bands)) {
    acutPrintf("默认文件创建失败！");
    return false;
  }
  std::string text;
  for (const DefaultHeightColorBand& b : bands) {
    char line[512];  // "%f" of any double fits
    std::snprintf(line, sizeof line, "COLORBEGIN|%d|%f|%d\r\n", b.number, b.height, b.colour);
    text += line;
  }
  // Written beside the old file and moved over it, so a failed write keeps it.
  if (!WriteFileWhole(path, text.data(), text.size())) {
    ReportFileFailure("默认文件创建失败！", path);
    return false;
  }
  return true;
}

bool SerializeSettingsFile(CObject& object, const CString& path, bool load) {
  if (!load) return StoreArchiveWhole(path, [&](CArchive& ar) { object.Serialize(ar); }) != FALSE;
  CFile file;
  if (!file.Open(path, CFile::modeRead)) return false;
  bool done = true;
  try {
    CArchive ar(&file, CArchive::load, 4096);
    object.Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    done = false;
  }
  file.Close();
  return done;
}

double RealAsWritten(double value, const char* format) {
  if (!std::isfinite(value)) return value;
  CString text;
  text.Format(format, value);
  return std::atof(text);
}
