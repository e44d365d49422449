// The small files of the host binding and the panel, each through the routine
// that reads it: zTamberAsy.dat (the analysis description), tkset.dat and
// tksize.txt (the drawing frame), kdsavemenutmp.ini (the host's menu restore)
// and the registry file itself.
#include "FuzzTarget.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <windows.h>

#include "AsyDlg.h"
#include "DrawingFrame.h"
#include "HostMenu.h"
#include "radove60.h"

namespace {

const char* const kProfile = "Software\\Autodesk\\AutoCAD\\R16.0\\ACAD-201:804\\Profiles\\fuzz";

// Every key and value of the registry under a root, as text.
void Dump(HKEY key, const std::string& path, std::string& out) {
  char name[1024];
  BYTE data[65536];
  for (DWORD i = 0;; ++i) {
    DWORD n = sizeof name, type = 0, size = sizeof data;
    LONG r = RegEnumValue(key, i, name, &n, nullptr, &type, data, &size);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) {
      out += path + " value " + std::to_string(i) + " too long\n";
      continue;
    }
    out += path + " \"" + std::string(name, n) + "\" " + std::to_string(type) + " " +
           std::string(reinterpret_cast<const char*>(data), size) + "\n";
  }
  for (DWORD i = 0;; ++i) {
    DWORD n = sizeof name;
    LONG r = RegEnumKeyEx(key, i, name, &n, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) {
      out += path + " key " + std::to_string(i) + " too long\n";
      continue;
    }
    HKEY sub = nullptr;
    KD_FUZZ_REQUIRE(RegOpenKeyEx(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS);
    Dump(sub, path + "\\" + std::string(name, n), out);
    RegCloseKey(sub);
  }
}

std::string DumpAll() {
  std::string out;
  const std::pair<HKEY, const char*> roots[] = {{HKEY_CLASSES_ROOT, "HKCR"},
                                                {HKEY_CURRENT_USER, "HKCU"},
                                                {HKEY_LOCAL_MACHINE, "HKLM"},
                                                {HKEY_USERS, "HKU"}};
  for (const auto& root : roots) Dump(root.first, root.second, out);
  return out;
}

// Points the registry at another file for the time of one target, then back.
class OtherRegistry {
 public:
  explicit OtherRegistry(const std::string& file) : m_old(RegGetStorageFile()) { RegSetStorageFile(file); }
  ~OtherRegistry() { RegSetStorageFile(m_old); }

 private:
  std::string m_old;
};

}  // namespace

KD_FUZZ_TARGET(ztamberasy) {
  kdfuzz::WriteInstallFile("zTamberAsy.dat", data, size);
  CAnaDescDlg dlg;
  if (!dlg.LoadTexts()) {
    KD_FUZZ_REQUIRE(dlg.m_strCalcBasis.IsEmpty() && dlg.m_strStandardDay.IsEmpty());
    return 0;
  }
  // What is read stores and reads back the same.
  KD_FUZZ_REQUIRE(KdWriteSettingsFile(kAsyCodec, dlg.Texts(), (kdfuzz::InstallFolder() + "zTamberAsy.dat").c_str()));
  CAnaDescDlg back;
  KD_FUZZ_REQUIRE(back.LoadTexts());
  KD_FUZZ_REQUIRE(back.m_strCalcBasis == dlg.m_strCalcBasis && back.m_strSituation == dlg.m_strSituation &&
                  back.m_strResult == dlg.m_strResult && back.m_strBasicData == dlg.m_strBasicData &&
                  back.m_strLocation == dlg.m_strLocation && back.m_strStandardDay == dlg.m_strStandardDay);
  return 0;
}

KD_FUZZ_TARGET(tkset) {
  CString path = kdfuzz::WriteInstallFile("tkset.dat", data, size).c_str();
  CString sheet;
  // The first field of the first line: no separator (a GBK trail byte is no
  // separator) and no line end in it.
  if (ReadSheetSetting(path, sheet)) {
    KD_FUZZ_REQUIRE(sheet.Find(';') < 0 && sheet.Find('\n') < 0);
    KD_FUZZ_REQUIRE(IsSheetSettingText(sheet));  // a size taketk would write
  }
  return 0;
}

KD_FUZZ_TARGET(tksize) {
  int code = ReadLastSheet(kdfuzz::WriteInstallFile("tksize.txt", data, size).c_str());
  KD_FUZZ_REQUIRE(code == -1 || (code >= 0 && code <= 4) || code == 'Z');
  // Taken only as the writer writes it: the one byte of the code.
  if (code != -1) KD_FUZZ_REQUIRE(size == 1 && IsLastSheetCode((char)data[0]));
  return 0;
}

// The menu restore writes only below the one profile's key, whatever the file.
KD_FUZZ_TARGET(kdsavemenutmp) {
  const std::string dir = kdfuzz::InstallFolder() + "menu/";
  mkdir(dir.c_str(), 0700);
  std::ofstream(dir + "registry.txt", std::ios::trunc)
      << "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n\"Path\"=\"" << kdfuzz::InstallFolder() << "\"\n"
      << "[HKEY_CURRENT_USER\\" << kProfile << "\\Menus]\n\"keep\"=\"x\"\n"
      << "[HKEY_CURRENT_USER\\" << kProfile << "\\General Configuration]\n";
  OtherRegistry registry(dir + "registry.txt");
  const std::string before = DumpAll();
  std::ofstream(dir + "kdsavemenutmp.ini", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  const char* old = std::getenv("TMPDIR");
  const std::string oldTmp = old ? old : "";
  setenv("TMPDIR", dir.c_str(), 1);
  RestoreHostMenuConfig();
  if (old)
    setenv("TMPDIR", oldTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
  // Lines of the dump outside the profile are those it had.
  auto outside = [](const std::string& dump) {
    std::string keep, line;
    std::istringstream in(dump);
    const std::string profile = std::string("HKCU\\") + kProfile;
    while (std::getline(in, line))
      if (line.compare(0, profile.size(), profile) != 0 || line.size() == profile.size()) keep += line + "\n";
    return keep;
  };
  KD_FUZZ_REQUIRE(outside(DumpAll()) == outside(before));
  return 0;
}

// The registry file: what is read writes and reads back the same.
KD_FUZZ_TARGET(registry) {
  const std::string file = kdfuzz::WriteInstallFile("fuzz_registry.txt", data, size);
  OtherRegistry registry(file);
  HKEY key = nullptr;
  KD_FUZZ_REQUIRE(RegCreateKeyEx(HKEY_CURRENT_USER, "kdfuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                 nullptr) == ERROR_SUCCESS);
  KD_FUZZ_REQUIRE(RegSetValueEx(key, "written", 0, REG_SZ, (const BYTE*)"1", 2) == ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string read = DumpAll();
  RegSetStorageFile(file);  // read again from what was written
  KD_FUZZ_REQUIRE(DumpAll() == read);
  return 0;
}
