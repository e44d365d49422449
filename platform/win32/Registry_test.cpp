#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "PlantedBesideTesting.h"
#include "kdregistry.h"
#include "windows.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern std::atomic<long> g_failIn;  // FailingNew_test.cpp
#endif

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dirName = ::testing::TempDir() + "kdregXXXXXX";
  char* dir = &dirName[0];
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_file = m_dir + "/sub/registry.txt";
    RegSetStorageFile(m_file);
  }
  void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
  std::string m_dir, m_file;
};

std::string QueryString(HKEY root, const char* key, const char* name, LONG* err = nullptr) {
  HKEY h;
  LONG r = RegOpenKeyEx(root, key, 0, KEY_READ, &h);
  if (r == ERROR_SUCCESS) {
    char buf[256];
    DWORD size = sizeof buf, type = 0;
    r = RegQueryValueEx(h, name, NULL, &type, (LPBYTE)buf, &size);
    RegCloseKey(h);
    if (err) *err = r;
    return r == ERROR_SUCCESS ? std::string(buf) : std::string();
  }
  if (err) *err = r;
  return std::string();
}

TEST_F(RegistryTest, StringValuesRoundTripThroughTheFile) {
  const char path[] = "/opt/\xB0\xB2\xD7\xB0/";   // GBK text in the value
  HKEY h;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                           &h, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
  ASSERT_EQ(RegSetValueEx(h, "Path", 0, REG_SZ, (const BYTE*)path, sizeof path), ERROR_SUCCESS);
  DWORD one = 1;
  ASSERT_EQ(RegSetValueEx(h, "IsConfigOK", 0, REG_DWORD, (const BYTE*)&one, 4), ERROR_SUCCESS);
  RegCloseKey(h);

  // Another process (here: a fresh load) sees the same, names in any case.
  RegSetStorageFile(m_file);
  EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "software\\keldarix\\tamberlux", "PATH"), path);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", 0, KEY_READ, &h), ERROR_SUCCESS);
  DWORD v = 0, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueEx(h, "isconfigok", NULL, &type, (LPBYTE)&v, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(v, 1u);
  // Asking for the size, then a buffer too small.
  size = 0;
  EXPECT_EQ(RegQueryValueEx(h, "Path", NULL, &type, NULL, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof path);
  char small[4];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueEx(h, "Path", NULL, &type, (LPBYTE)small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof path);
  EXPECT_EQ(RegQueryValueEx(h, "Missing", NULL, &type, (LPBYTE)small, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(h);

  // The file is UTF-8 text.
  std::ifstream in(m_file);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]"), std::string::npos);
  EXPECT_NE(ss.str().find("\"Path\"=\"/opt/\xE5\xAE\x89\xE8\xA3\x85/\""), std::string::npos);
  EXPECT_NE(ss.str().find("\"IsConfigOK\"=dword:00000001"), std::string::npos);
  // A GBK key name whose trail byte is a backslash stays one key.
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\\xD5\x5C", &h), ERROR_SUCCESS);
  RegCloseKey(h);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &h), ERROR_SUCCESS);
  char name[16];
  DWORD cch = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(h, 0, name, &cch, NULL, NULL, NULL, NULL), ERROR_SUCCESS);
  EXPECT_STREQ(name, "\xD5\x5C");
  RegCloseKey(h);
  // The current user's keys are apart.
  LONG err;
  QueryString(HKEY_CURRENT_USER, "Software\\KELDARIX\\TamberLux", "Path", &err);
  EXPECT_EQ(err, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AChangeIsWrittenPastANameHeldBesideTheFile) {
  planted::WritesPastHeldNames(
      "registry.txt",
      [](const std::string& file) {
        RegSetStorageFile(file);
        HKEY h;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\KdTest", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL) !=
            ERROR_SUCCESS)
          return false;
        const LONG r = RegSetValueEx(h, "Held", 0, REG_SZ, (const BYTE*)"past", 5);
        RegCloseKey(h);
        return r == ERROR_SUCCESS;
      },
      [](const std::string& file) {
        EXPECT_NE(std::string::npos, planted::Slurp(file).find("\"Held\"=\"past\"")) << planted::Slurp(file);
      });
}

TEST_F(RegistryTest, EnumerationDeletionAndErrorCodes) {
  HKEY h, sub;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\Autodesk\\AutoCAD", &h), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKey(h, "R16.0", &sub), ERROR_SUCCESS);
  RegCloseKey(sub);
  ASSERT_EQ(RegCreateKey(h, "R15.0\\ACAD-1:804", &sub), ERROR_SUCCESS);
  const char loc[] = "C:\\ACAD";
  EXPECT_EQ(RegSetValueEx(sub, "AcadLocation", 0, REG_SZ, (const BYTE*)loc, sizeof loc), ERROR_SUCCESS);
  RegCloseKey(sub);
  char name[64];
  DWORD n = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(h, 0, name, &n, NULL, NULL, NULL, NULL), ERROR_SUCCESS);
  EXPECT_STREQ(name, "R15.0");
  EXPECT_EQ(n, 5u);
  n = 3;
  EXPECT_EQ(RegEnumKeyEx(h, 1, name, &n, NULL, NULL, NULL, NULL), ERROR_MORE_DATA);
  n = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(h, 1, name, &n, NULL, NULL, NULL, NULL), ERROR_SUCCESS);
  EXPECT_STREQ(name, "R16.0");
  n = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(h, 2, name, &n, NULL, NULL, NULL, NULL), ERROR_NO_MORE_ITEMS);

  EXPECT_EQ(RegDeleteKey(h, "R15.0"), ERROR_ACCESS_DENIED);   // has a subkey
  ASSERT_EQ(RegOpenKeyEx(h, "R15.0\\ACAD-1:804", 0, KEY_READ, &sub), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(sub, "acadlocation"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(sub, "acadlocation"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(h, "R15.0\\ACAD-1:804"), ERROR_SUCCESS);
  DWORD v = 0;
  EXPECT_EQ(RegSetValueEx(sub, "x", 0, REG_DWORD, (const BYTE*)&v, 4), ERROR_KEY_DELETED);
  RegCloseKey(sub);
  EXPECT_EQ(RegDeleteKey(h, "R15.0"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(h, "R15.0"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(h);
  HKEY none = (HKEY)1;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Nothing", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(none, (HKEY)NULL);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Any text a value holds reads back byte for byte: line breaks, quotes,
// backslashes (a backslash before "r" or "n" too), bytes that are not GBK
// text; value names alike. Each value is read back from the file alone.
TEST_F(RegistryTest, ValuesHoldingLineBreaksQuotesOrAnyBytesReadBack) {
  const std::string texts[] = {
      "/opt/a\r\nb/",  "\"quoted\"\r",  "\n",   "C:\\new\\rate\\",   "\\r\\n\\\\\\\"",
      "\xB1\xB1\n\xBE\xA9", "lone lead \xB1", "\xFF\x80", "", "end\\",
  };
  HKEY h;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", &h));
  int n = 0;
  for (const std::string& t : texts) {
    const std::string name = "v" + std::to_string(n++) + "\r\n\"";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(h, name.c_str(), 0, REG_SZ, (const BYTE*)t.c_str(), DWORD(t.size() + 1)));
  }
  RegCloseKey(h);
  const std::string text = ReadFile(m_file);
  RegSetStorageFile(m_file);   // read again from the file
  n = 0;
  for (const std::string& t : texts) {
    const std::string name = "v" + std::to_string(n++) + "\r\n\"";
    LONG err = 0;
    EXPECT_EQ(t, QueryString(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", name.c_str(), &err)) << text;
    EXPECT_EQ(ERROR_SUCCESS, err) << n;
  }
  // One line per value: no line break inside a string.
  EXPECT_NE(std::string::npos, text.find("\"v0\\r\\n\\\"\"=\"/opt/a\\r\\nb/\"\n")) << text;
  // A file written before line breaks were escaped: "\\r" there is a
  // backslash and an "r".
  std::ofstream(m_file, std::ios::binary) << "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n"
                                             "\"Path\"=\"C:\\\\rate\\\\new\\\\\\\"x\\\"\"\n";
  RegSetStorageFile(m_file);
  EXPECT_EQ("C:\\rate\\new\\\"x\"", QueryString(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", "Path"));
}

// A change the file cannot hold (a key name with a line break) is refused
// before the file is touched, and is not kept in memory; later changes work.
TEST_F(RegistryTest, AChangeThatWouldNotReadBackIsRefusedWhole) {
  HKEY h;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\KELDARIX", &h));
  const std::string before = ReadFile(m_file);
  HKEY bad = (HKEY)1;
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKey(h, "Tamber\nLux", &bad));
  EXPECT_EQ((HKEY)NULL, bad);
  EXPECT_EQ(before, ReadFile(m_file));
  char name[64];
  DWORD cch = sizeof name;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyEx(h, 0, name, &cch, NULL, NULL, NULL, NULL));
  const char path[] = "/opt/x/";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(h, "Path", 0, REG_SZ, (const BYTE*)path, sizeof path));
  RegCloseKey(h);
  RegSetStorageFile(m_file);
  EXPECT_EQ(path, QueryString(HKEY_LOCAL_MACHINE, "Software\\KELDARIX", "Path"));
}

TEST_F(RegistryTest, HandWrittenFileIsRead) {
  {
    std::ofstream out(m_dir + "/hand.txt");
    out << "; written by the install step\n"
           "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n"
           "\"Path\"=\"C:\\\\Program Files\\\\\\\"q\\\"\"\n"
           "@=\"default\"\n";
  }
  RegSetStorageFile(m_dir + "/hand.txt");
  EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", "Path"), "C:\\Program Files\\\"q\"");
  EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", ""), "default");
  EXPECT_EQ(RegGetStorageFile(), m_dir + "/hand.txt");
}

// The file is UTF-8 (a byte-order mark allowed); a file that is not valid
// UTF-8 is the system's GBK (a registry file written on a Chinese system). All
// give the GBK value, and the next change writes the file in UTF-8.
TEST_F(RegistryTest, TheFileIsUtf8OrElseGbk) {
  const std::string gbk = "/opt/北京 项目/", utf8 = u8"/opt/北京 项目/";  // the first literal becomes GBK
  const std::string key = "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n\"Path\"=\"";
  const struct {
    const char* name;
    std::string start, value;
  } files[] = {{"utf8", "", utf8}, {"gbk", "", gbk}, {"bom", "\xEF\xBB\xBF", utf8}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string file = m_dir + "/" + f.name + ".txt";
    std::ofstream(file, std::ios::binary) << f.start << key << f.value << "\"\n";
    RegSetStorageFile(file);
    EXPECT_EQ(gbk, QueryString(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", "Path"));
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", 0, KEY_ALL_ACCESS, &h));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(h, "IsConfigOK", 0, REG_SZ, (const BYTE*)"yes", 4));
    RegCloseKey(h);
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find(key + utf8 + "\"\n")) << text.str();
  }
}

TEST_F(RegistryTest, AKeyPathIsTakenFromItsFirstPartOnly) {
  {
    std::ofstream out(m_dir + "/roots.txt");
    out << "[HKEY_USERS]\n\"a\"=\"1\"\n"                      // a root alone
           "[HKEY_CLASSES_ROOT\\HKEY_CURRENT_USER\\x]\n\"b\"=\"2\"\n";  // a root's name further on
  }
  RegSetStorageFile(m_dir + "/roots.txt");
  EXPECT_EQ(QueryString(HKEY_USERS, "", "a"), "1");
  EXPECT_EQ(QueryString(HKEY_CLASSES_ROOT, "HKEY_CURRENT_USER\\x", "b"), "2");
  LONG err = 0;
  QueryString(HKEY_CURRENT_USER, "x", "b", &err);
  EXPECT_EQ(err, ERROR_FILE_NOT_FOUND);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A change that finds no memory, at any of its allocations, throws; the file
// keeps every value it held (its text is never written short), read back
// whole.
TEST_F(RegistryTest, AChangeThatFindsNoMemoryKeepsEveryValueOfTheFile) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h,
                           NULL),
            ERROR_SUCCESS);
  const int kValues = 40;
  for (int i = 0; i < kValues; ++i) {
    const std::string name = "v" + std::to_string(i), value(60, char('a' + i % 26));
    ASSERT_EQ(RegSetValueEx(h, name.c_str(), 0, REG_SZ, (const BYTE*)value.c_str(), value.size() + 1), ERROR_SUCCESS);
  }
  RegCloseKey(h);
  for (long n = 1;; ++n) {
    bool threw = false;
    g_failIn = n;
    try {
      if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", 0, KEY_ALL_ACCESS, &h) == ERROR_SUCCESS) {
        RegSetValueEx(h, "added", 0, REG_SZ, (const BYTE*)"x", 2);
        RegCloseKey(h);
      }
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    g_failIn = 0;
    RegSetStorageFile(m_file);   // read again from the file
    for (int i = 0; i < kValues; ++i)
      ASSERT_EQ(std::string(60, char('a' + i % 26)),
                QueryString(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", ("v" + std::to_string(i)).c_str()))
          << "allocation " << n << " failed";
    if (!threw) break;
  }
  EXPECT_EQ("x", QueryString(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", "added"));
}
// Several values written together, at every allocation failing in turn: all
// stored or none, in memory and in the file, and no key left created.
TEST_F(RegistryTest, ValuesWrittenTogetherAreStoredAllOrNone) {
  const char* const kKey = "Software\\KELDARIX\\TamberLux\\setting";
  for (bool existing : {false, true}) {
    RegSetStorageFile(m_file);
    ASSERT_EQ(KdRegSetStrings(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", {{"Path", "/p/"}}),
              ERROR_SUCCESS);
    if (existing) {
      ASSERT_EQ(KdRegSetStrings(HKEY_LOCAL_MACHINE, kKey, {{"xpos", "1"}, {"ypos", "2"}}), ERROR_SUCCESS);
    }
    for (long n = 1;; ++n) {
      g_failIn = n;
      LONG err = ERROR_NOT_ENOUGH_MEMORY;
      try {
        err = KdRegSetStrings(HKEY_LOCAL_MACHINE, kKey, {{"xpos", "-120"}, {"ypos", "34"}});
      } catch (const std::bad_alloc&) {
      }
      g_failIn = 0;
      for (bool reread : {false, true}) {
        if (reread) RegSetStorageFile(m_file);
        LONG openErr = ERROR_SUCCESS;
        const std::string x = QueryString(HKEY_LOCAL_MACHINE, kKey, "xpos", &openErr);
        const std::string y = QueryString(HKEY_LOCAL_MACHINE, kKey, "ypos");
        const std::string at = "existing " + std::to_string(existing) + ", allocation " + std::to_string(n) +
                               (reread ? ", file" : ", memory");
        if (err == ERROR_SUCCESS) {
          EXPECT_EQ("-120 34", x + " " + y) << at;
        } else if (existing) {
          EXPECT_EQ("1 2", x + " " + y) << at;
        } else {
          HKEY h;
          EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &h)) << at;
        }
        EXPECT_EQ("/p/", QueryString(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", "Path")) << at;
      }
      if (err == ERROR_SUCCESS) break;
      if (HasFailure()) return;
      // The next round starts from the state before.
      RegSetStorageFile(m_file);
    }
    std::remove(m_file.c_str());
  }
}
#endif

}  // namespace
