// Checks of the .docx and .xlsx files the servers write, for tests: reading
// one member of the archive, parsing every XML member (Python's parser, when
// /usr/bin/python3 is there), and converting the file with LibreOffice
// headless (when soffice is installed).
#pragma once

#include <unistd.h>

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

inline std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// 1 every member parses, 0 one does not, -1 no Python to tell.
inline int XmlMembersParse(const std::string& archive) {
  if (std::system("test -x /usr/bin/python3") != 0) return -1;
  std::string cmd = "/usr/bin/python3 -c 'import sys,zipfile,xml.dom.minidom as m\n"
                    "z=zipfile.ZipFile(sys.argv[1])\n"
                    "[m.parseString(z.read(n)) for n in z.namelist() if n.endswith(\".xml\") or n.endswith(\".rels\")]' " +
                    Quoted(archive) + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 ? 1 : 0;
}

// 1 converted to the format, 0 failed, -1 no soffice to tell.
inline int ConvertsWithSoffice(const std::string& file, const std::string& format, const std::string& outDir) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) return -1;
  // A profile of this process: programs converting at once would share one
  // otherwise, and all but the first would fail.
  std::string profile = "/tmp/kd_soffice_" + std::to_string(::getpid());
  std::string cmd = "soffice -env:UserInstallation=file://" + profile + " --headless --convert-to " + format +
                    " --outdir " + Quoted(outDir) + " " + Quoted(file) + " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  std::system(("rm -rf " + Quoted(profile)).c_str());
  if (status != 0) return 0;
  std::string base = file.substr(file.find_last_of('/') + 1);
  base = base.substr(0, base.find_last_of('.'));
  FILE* f = std::fopen((outDir + "/" + base + "." + format).c_str(), "rb");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

}  // namespace oleauto
