// File library: text line files, string splitting, file existence, INI files,
// registry keys and archive files.
//
// Paths may use the system's backslashes; they are mapped when a file is
// opened. Text files are GBK. Writeline writes one item a line, each ended by
// CR LF, and Getline gives the items back unchanged (an item must not itself
// hold a line break). Splitting is lead-byte aware: a GBK trail byte is never
// taken for the separator.
#pragma once
#include <afx.h>
#include <afxcoll.h>
#include <windows.h>
#include <string>
#include <utility>
#include <vector>

// Nonzero when the path names an existing file (or folder).
int FileExist(CString path);

// Items of a text file, in order: 1 when the file was read, 0 otherwise
// (items emptied either way).
int Getline(CString path, CStringArray& items);
// Replaces the file's text by the items, one a line (CR LF); 1 on success.
// Written whole or not at all: the text goes to "<path>.<process id>.tmp",
// which is moved over the file only when every write and the close
// succeeded; on failure the previous file stays and 0 is answered.
int Writeline(CString path, const CStringArray& items);
// Text lines of a file; answers their number, 0 when the file cannot be read.
int ReadData(const char* path, CStringArray& lines);

// Splits text at every separator into parts (emptied first): "a;;b" gives
// "a", "", "b"; "a;" gives "a", ""; an empty text gives no part.
void Str2StrArr(CString text, CStringArray& parts, char separator);

// Opens the file for loading (store false) or storing (store true) and runs
// the object's Serialize with an archive in that direction. False when the file
// cannot be opened or the archive fails (a short or corrupt file). A store
// writes "<path>.<process id>.tmp" and moves it over the file when the
// archive, the flush and the close succeeded; a failed store leaves the
// previous file as it was.
bool DataIO(CString path, bool store, CObject* object);

// The path with a trailing backslash (added in place when missing).
CString ConfirmBackslash(CString& path);
// The user's temporary folder, ending with a separator.
CString GetTempPathA();

// String values of one registry key.
class CKey {
public:
  CKey();
  ~CKey();
  // Opens the key, creating it when missing; nonzero on success.
  int Open(HKEY root, LPCTSTR path);
  void Close();
  // Nonzero when the value exists (out receives it).
  int GetStringValue(CString& out, LPCTSTR name);
  int SetStringValue(LPCTSTR value, LPCTSTR name);
  // Name of the subkey at index; zero when there is none.
  int GetRegEnumKey(CString& name, int index);
  HKEY GetKey() const { return m_hKey; }

private:
  HKEY m_hKey;
};

// Registry keys and string values under a chosen root (default HKEY_CURRENT_USER).
class CKDRegistry {
public:
  CKDRegistry();
  ~CKDRegistry();
  void SetHKey(HKEY root);
  BOOL Open(LPCTSTR path);        // existing key only
  BOOL CreateKey(LPCTSTR path);   // opens it, created when missing
  BOOL DeleteKey(LPCTSTR path);   // with its subkeys
  BOOL Read(LPCTSTR name, CString& out);
  BOOL Write(LPCTSTR name, LPCTSTR value);
  void Close();

private:
  HKEY m_hRoot;
  HKEY m_hKey;
};

// Read access to an INI file (GBK). Section and key names compare without
// regard to case; values are trimmed of blanks; ';' starts a comment line.
class CIniFile {
public:
  // The file is read at once; bCreate is kept for compatibility (a missing
  // file reads as empty).
  CIniFile(CString path, bool bCreate = false);
  BOOL ReadFile();
  // The value, empty when the section or key is missing.
  CString GetValue(CString section, CString key);
  // All pairs of a section in file order; false when the section is missing or empty.
  bool GetValue(CString section, CStringArray& keys, CStringArray& values);

private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  CString m_path;
  std::vector<Section> m_sections;
  const Section* Find(const CString& section) const;
};
