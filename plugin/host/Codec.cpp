/*
 * Moves bytes between files, framework archives and strings for the codecs. The commit functions
 * need a KdRecordPass, so they are reached through KdWriteChecked after its read-back check.
 */
#include "Codec.h"

#include <cstdio>
#include <cstdlib>

#include "FileBeside.h"
#include "radove60.h"

bool KdReadFileBytes(const CString& path, std::string& bytes) {
  bytes.clear();
  if (path.IsEmpty()) return false;
  FILE* f = std::fopen(KdPath(path).c_str(), "rbe");
  if (!f) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  // fread answers 0 at the end and on an error alike; after an error bytes holds only what was
  // read so far.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

BOOL KdCommitFileWhole(const KdRecordPass&, const CString& path, const std::string& bytes) {
  if (path.IsEmpty()) return FALSE;
  return WriteFileWhole(path, bytes.data(), bytes.size());
}

BOOL KdCommitNewFileWhole(const KdRecordPass&, const CString& path, const std::string& bytes) {
  if (path.IsEmpty()) return FALSE;
  CFileBeside out(path);
  if (out.Open()) out.Write(bytes.data(), (UINT)bytes.size());
  return out.CommitNew() || out.Taken();
}

std::string KdArchiveBytes(const std::function<void(CArchive&)>& store) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store, 4096);
    store(ar);
    // Close flushes the archive's buffer into the file; before it the length below would be short.
    ar.Close();
  }
  const DWORD size = file.GetLength();
  std::string bytes(size, '\0');
  file.SeekToBegin();
  if (size > 0) file.Read(&bytes[0], size);
  return bytes;
}

bool KdArchiveLoad(const std::string& bytes, const std::function<void(CArchive&)>& load) {
  // CMemFile takes a writable buffer, so it is given a copy that outlives it.
  std::string copy = bytes;
  CMemFile file(copy.empty() ? nullptr : reinterpret_cast<BYTE*>(&copy[0]), UINT(copy.size()));
  bool done = true;
  try {
    CArchive ar(&file, CArchive::load, 4096);
    load(ar);
    ar.Close();
  } catch (CException* e) {
    // Framework exceptions are thrown as pointers, and the catcher deletes them.
    e->Delete();
    done = false;
  }
  return done;
}

// With "%.1f", 2.01 and 2.04 both become "2.0" and count as the same.
bool KdSameAsWritten(double a, double b, const char* format) {
  CString ta, tb;
  ta.Format(format, a);
  tb.Format(format, b);
  return ta == tb;
}
