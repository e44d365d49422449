#include "SettingsFiles.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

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
  CFile file;
  UINT mode = load == 1 ? CFile::modeRead : (CFile::modeCreate | CFile::modeWrite);
  if (!file.Open(path, mode)) return 0;
  int ok = 1;
  try {
    CArchive ar(&file, load == 1 ? CArchive::load : CArchive::store, 4096);
    if (load == 1) {
      values->RemoveAll();
      int count = 0;
      ar >> count;
      for (int i = 0; i < count; ++i) {
        int v = 0;
        ar >> v;
        values->Add(v);
      }
    } else {
      ar << int(values->GetSize());
      for (INT_PTR i = 0; i < values->GetSize(); ++i) ar << values->GetAt(i);
    }
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    ok = 0;
    if (load == 1) values->RemoveAll();
  }
  file.Close();
  return ok;
}

int LoadDefaultIsochroneHours(int* out) {
  if (out) *out = 0;
  CKdIntArray values;
  if (!ArchiveIntArray(InstallFile("lsthn.sbd"), &values, 1) || values.GetSize() < 1) return 0;
  if (out) *out = values[0];
  return 1;
}

int SaveDefaultIsochroneHours(int value) {
  CKdIntArray values;
  values.Add(value);
  return ArchiveIntArray(InstallFile("lsthn.sbd"), &values, 0);
}

void LoadHourColours(CUIntArray& out) {
  out.RemoveAll();
  CString path = InstallFile("clrchg.dat");
  CStringArray lines;
  if (!path.IsEmpty() && ReadData(path, lines) == 24) {
    for (int i = 0; i < 24; ++i) out.Add(UINT(atoi(lines[i])));
    return;
  }
  out.Add(254);
  for (UINT h = 1; h < 24; ++h) out.Add(h);
}

bool WriteDefaultHeightColorTable(double maxHeight, double bandHeight) {
  CString path = InstallFile("colorDef.dat");
  // A band height of zero or less would give no end of lines.
  FILE* f = nullptr;
  if (!path.IsEmpty() && bandHeight > 0 && maxHeight >= 0) {
    std::string fs = KdPath(path);
    if (FileExist(path)) std::remove(fs.c_str());
    f = std::fopen(fs.c_str(), "wb");
  }
  if (!f) {
    acutPrintf("默认文件创建失败！");
    return false;
  }
  int n = int(maxHeight / bandHeight);
  double used = 0;
  bool ok = true;
  for (int i = 1; i <= n; ++i) {
    double h = i < n ? bandHeight : maxHeight - used;
    used += bandHeight;
    ok = std::fprintf(f, "COLORBEGIN|%d|%f|%d\r\n", i, h, 1 + 5 * (i - 1)) > 0 && ok;
  }
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool SerializeSettingsFile(CObject& object, const CString& path, bool load) {
  CFile file;
  if (!file.Open(path, load ? CFile::modeRead : CFile::modeCreate | CFile::modeWrite)) return false;
  bool done = true;
  try {
    CArchive ar(&file, load ? CArchive::load : CArchive::store, 4096);
    object.Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    done = false;
  }
  file.Close();
  return done;
}
