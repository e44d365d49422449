/*
 * Puts saved menu settings back into the registry from an ini file that names its own target key.
 * RestoreHostMenuConfig reads everything first, lets CheckHostMenuKey compare the key with the
 * fixed path shape, the recorded installation and the existing profiles, and only then writes.
 * Deleting the ini file comes last and depends on the writes, so an interrupted restore can be
 * repeated.
 */
#include "HostMenu.h"

#include <afxcoll.h>
#include <windows.h>

#include "HostKeyPath.h"
#include "kdregistry.h"
#include "radove60.h"

namespace {

const char* const kProductKey = "Software\\KELDARIX\\TamberLux";

// Parts of a registry path; false when a part is empty, "." or "..", or the
// text holds a control character or '/'.
bool SplitKey(const CString& key, CStringArray& parts) {
  for (int i = 0; i < key.GetLength(); ++i) {
    // The cast keeps GBK bytes from 0x80 up from turning negative and passing for control
    // characters.
    unsigned char c = (unsigned char)key[i];
    if (c < 0x20 || c == 0x7F || c == '/') return false;
  }
  Str2StrArr(key, parts, '\\');
  for (INT_PTR i = 0; i < parts.GetSize(); ++i)
    if (parts[i].IsEmpty() || parts[i] == "." || parts[i] == "..") return false;
  return parts.GetSize() > 0;
}

bool KeyExists(HKEY root, const CString& path) {
  HKEY key = nullptr;
  // Opening does not create the key, so the check leaves nothing behind; a key that cannot be read
  // counts as absent.
  if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool IsPlainValue(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    unsigned char c = (unsigned char)text[i];
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

const KdCodec<CString> kHostKeyPathCodec = {"cadkeypath", ParseHostKeyPath, FormatHostKeyPath, SameHostKeyPath};

KdRecordRead ReadRecordedHostKey(CString& path, CString* why) {
  CKDRegistry product;
  product.SetHKey(HKEY_LOCAL_MACHINE);
  CString bytes;
  bool present = false;
  if (product.Open(kProductKey)) {
    present = product.Read("cadkeypath", bytes) != FALSE;
    product.Close();
  }
  if (!present || bytes.IsEmpty()) return KdRecordRead::Missing;
  CString reason;
  if (!kHostKeyPathCodec.parse(std::string((const char*)bytes), path, reason)) {
    if (why) *why = reason;
    return KdRecordRead::Damaged;
  }
  return KdRecordRead::Read;
}

bool CheckHostMenuKey(const CString& menuKey, CString& profileKey) {
  profileKey.Empty();
  CStringArray parts;
  // The count must be checked before the loop below, which indexes up to part 7. Parts 3, 4 and 6
  // (release, product, profile) may vary.
  if (!SplitKey(menuKey, parts) || parts.GetSize() != 8) return false;
  const struct { int part; const char* name; } fixed[] = {
      {0, "Software"}, {1, "Autodesk"}, {2, "AutoCAD"}, {5, "Profiles"}, {7, "Menus"}};
  for (const auto& f : fixed)
    if (parts[f.part].CompareNoCase(f.name) != 0) return false;
  CString install = parts[0] + "\\" + parts[1] + "\\" + parts[2] + "\\" + parts[3] + "\\" + parts[4];
  // A recorded installation that cannot be read accepts none.
  CString recorded;
  switch (ReadRecordedHostKey(recorded)) {
    case KdRecordRead::Missing: break;
    case KdRecordRead::Damaged: return false;
    case KdRecordRead::Read:
      if (!SameHostKeyPath(recorded, install)) return false;
      break;
  }
  CString profile = install + "\\" + parts[5] + "\\" + parts[6];
  // The profile is looked up rather than its Menus key, so a profile that has no Menus key yet is
  // accepted.
  if (!KeyExists(HKEY_CURRENT_USER, profile)) return false;
  profileKey = profile;
  return true;
}

void RestoreHostMenuConfig() {
  CString path = GetTempPathA() + "kdsavemenutmp.ini";
  if (!FileExist(path)) return;
  CIniFile ini(path);  // input: written by other programs
  CStringArray keys, values;
  bool havePairs = ini.GetValue("pop", keys, values);
  CString menuKey = ini.GetValue("pop", "menukey");
  CString menuFile = ini.GetValue("menufile", "menu");
  CString profileKey;
  // Nothing has been written up to here, so a refused key leaves the registry and the file as they
  // were.
  if (!CheckHostMenuKey(menuKey, profileKey)) return;

  // Each key's values are stored together or not at all; the file stays
  // for the next start when either key was not stored.
  bool stored = true;
  if (havePairs) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (INT_PTR i = 0; i < keys.GetSize() && i < values.GetSize(); ++i)
      if (!keys[i].IsEmpty() && IsPlainValue(values[i]))
        pairs.emplace_back((const char*)keys[i], (const char*)values[i]);
    // output: read by other programs
    stored = KdRegSetStrings(HKEY_CURRENT_USER, menuKey, pairs) == ERROR_SUCCESS;
  }
  // A failed first write skips this one. An empty or unusable menu file name leaves stored as it
  // is, so the ini file is still removed.
  if (stored && !menuFile.IsEmpty() && IsPlainValue(menuFile))
    stored = KdRegSetStrings(HKEY_CURRENT_USER, profileKey + "\\General Configuration",
                             {{"MenuFile", (const char*)menuFile}}) == ERROR_SUCCESS;
  if (stored) DeleteFile(path);
}
