// Checks of the .docx and .xlsx files the servers write, for tests: reading
// one member of the archive, reading the whole file with outside readers
// (scripts/officecheck: python3-docx, python3-openpyxl), and converting it
// with LibreOffice headless when soffice is installed.
#pragma once

#include <stdlib.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OutsideProgram.h"

namespace oleauto {

inline bool ReadZipEntry(const std::string& archive, const std::string& name, std::string& out) {
  int err = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &err);
  if (!z) return false;
  bool ok = false;
  zip_stat_t st;
  if (zip_stat(z, name.c_str(), 0, &st) == 0) {
    if (zip_file_t* f = zip_fopen(z, name.c_str(), 0)) {
      out.assign((size_t)st.size, '\0');
      ok = st.size == 0 || zip_fread(f, &out[0], st.size) == (zip_int64_t)st.size;
      zip_fclose(f);
    }
  }
  zip_close(z);
  return ok;
}

// The names of an archive's members, in its order.
inline std::vector<std::string> ZipMembers(const std::string& archive) {
  std::vector<std::string> names;
  int err = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &err);
  if (!z) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) names.push_back(zip_get_name(z, (zip_uint64_t)i, 0));
  zip_close(z);
  return names;
}

// The archive's bytes with the CRC of one member made wrong in its central
// and local headers, as a damaged copy has it: its data no longer checks.
// The bytes unchanged when the member is not found.
inline std::string WithBadCrc(std::string zip, const std::string& member) {
  auto u16 = [&](size_t at) { return (size_t)(unsigned char)zip[at] | (size_t)(unsigned char)zip[at + 1] << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  const size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 > zip.size()) return zip;
  size_t at = u32(end + 16);
  for (size_t n = u16(end + 10); n > 0 && at + 46 <= zip.size(); --n) {
    const size_t nameLength = u16(at + 28), next = at + 46 + nameLength + u16(at + 30) + u16(at + 32);
    if (zip.compare(at + 46, nameLength, member) == 0) {
      const size_t local = u32(at + 42);
      zip[at + 16] = (char)~zip[at + 16];
      if (local + 30 <= zip.size()) zip[local + 14] = (char)~zip[local + 14];
      return zip;
    }
    at = next;
  }
  return zip;
}

// What scripts/officecheck reads in the file, one item a line (see the
// script for the lines). ok is false when a reader failed on the file or is
// missing; text then holds the reason. The readers read alike whatever the
// machine's settings and packages (scripts/outsidereaders.py).
struct OfficeContent {
  bool ok = false;
  std::string text;
  std::vector<std::string> lines;
  bool Has(const std::string& line) const {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  // The lines that start with prefix, in file order.
  std::vector<std::string> Starting(const std::string& prefix) const {
    std::vector<std::string> r;
    for (const std::string& l : lines)
      if (l.compare(0, prefix.size(), prefix) == 0) r.push_back(l);
    return r;
  }
};

// before (e.g. "VAR=x ") stands before the command.
inline OfficeContent ReadOfficeFile(const std::string& path, const std::string& before = "") {
  const char* src = std::getenv("KD_SOURCE_DIR");
#ifdef KD_SOURCE_DIR_VALUE
  if (src == nullptr) src = KD_SOURCE_DIR_VALUE;
#endif
  OfficeContent c;
  if (src == nullptr) {
    c.text = "KD_SOURCE_DIR is not set";
    return c;
  }
  // The lines from the readers' standard output alone; their error output
  // (warnings of the machine's libraries among it) only tells why they failed.
  const KdOutsideRun run =
      KdRunOutside(before + KdPython() + " " + KdShellQuoted(std::string(src) + "/scripts/officecheck") + " " +
                   KdShellQuoted(path));
  c.ok = run.status == 0;
  c.text = c.ok ? run.out : run.Report();
  size_t at = 0;
  while (c.ok && at < c.text.size()) {
    size_t end = c.text.find('\n', at);
    if (end == std::string::npos) end = c.text.size();
    c.lines.push_back(c.text.substr(at, end - at));
    at = end + 1;
  }
  return c;
}

// 1 converted to the format, 0 failed, -1 no soffice to tell. Each run has a
// profile and an output folder of its own (runs side by side would lock a
// shared profile) and waits for soffice to end.
inline int ConvertsWithSoffice(const std::string& file, const std::string& format) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) return -1;
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "kdsoffice-XXXXXX").string();
  if (mkdtemp(&pattern[0]) == nullptr) return 0;
  fs::path dir = pattern;
  std::string cmd = "soffice -env:UserInstallation=file://" + KdShellQuoted((dir / "profile").string()) +
                    " --headless --norestore --convert-to " + format + " --outdir " +
                    KdShellQuoted((dir / "out").string()) + " " + KdShellQuoted(file) + " >/dev/null 2>&1 </dev/null";
  int converted = 0;
  if (std::system(cmd.c_str()) == 0) {
    std::string base = fs::path(file).stem().string();
    std::error_code ec;
    fs::path out = dir / "out" / (base + "." + format);
    converted = fs::exists(out, ec) && fs::file_size(out, ec) > 0 ? 1 : 0;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return converted;
}

}  // namespace oleauto
