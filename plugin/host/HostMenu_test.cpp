/*
 * Runs the menu restore against a file-backed registry and a private temporary folder. The fixture
 * directs both TMPDIR and the registry storage to that folder, so the ini file made by WriteIni is
 * the one RestoreHostMenuConfig finds, and Value reads back what was stored. The first three tests
 * cover accepted and refused keys, a full restore and a foreign key. The last one lets the restore
 * fail at one allocation after another and then repeats it undisturbed.
 */
#include "HostMenu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <fstream>
#include <string>

#include "radove60.h"

namespace {

const char* const kProfile = "Software\\Autodesk\\AutoCAD\\R16.0\\ACAD-201:804\\Profiles\\<<Unnamed Profile>>";

// Each test starts with one existing profile, whose Menus key holds the value "Other". TMPDIR is
// process-wide, so TearDown has to give it back.
class HostMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "kdtamber_hostmenu/";
    // Emptying the folder keeps an ini or registry file of an earlier test from being picked up.
    std::string cmd = "rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    const char* old = getenv("TMPDIR");
    // The text is copied before setenv, which may invalidate the pointer from getenv. hadTmp_
    // tells an unset variable from an empty one, so TearDown can restore either.
    oldTmp_ = old ? old : "";
    hadTmp_ = old != nullptr;
    setenv("TMPDIR", dir_.c_str(), 1);
    RegSetStorageFile(dir_ + "registry.txt");
    CKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, CString(kProfile) + "\\Menus"));
    // The value comes first and the name second: this stores "keep" under "Other".
    key.SetStringValue("keep", "Other");
  }
  void TearDown() override {
    if (hadTmp_)
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // restore reads it.
  void WriteIni(const std::string& text) { std::ofstream(dir_ + "kdsavemenutmp.ini") << text; }
  bool IniExists() { return std::ifstream(dir_ + "kdsavemenutmp.ini").good(); }
  bool KeyExistsForTest(const CString& key) {
    CKDRegistry reg;
    reg.SetHKey(HKEY_CURRENT_USER);
    return reg.Open(key) != FALSE;
  }
  CString Value(const CString& key, const char* name) {
    CString v;
    CKDRegistry reg;
    reg.SetHKey(HKEY_CURRENT_USER);
    if (reg.Open(key) && !reg.Read(name, v)) v = "<none>";
    return v;
  }
  std::string dir_, oldTmp_;
  bool hadTmp_ = false;
};

}  // namespace

TEST_F(HostMenuTest, MenuKeyChecks) {
  CString profile;
  EXPECT_TRUE(CheckHostMenuKey(CString(kProfile) + "\\Menus", profile));
  EXPECT_STREQ(kProfile, (const char*)profile);
  // Covers wrong part counts (4, 7 and 9 in place of 8), a profile that does not exist, and ".."
  // or nothing as the profile name.
  const char* refused[] = {
      "",
      "Software\\KELDARIX\\TamberLux\\Menus",
      "Software\\Autodesk\\AutoCAD\\R16.0\\ACAD-201:804\\Profiles\\Missing\\Menus",
      "Software\\Autodesk\\AutoCAD\\R16.0\\ACAD-201:804\\Profiles\\<<Unnamed Profile>>",
      "Software\\Autodesk\\AutoCAD\\R16.0\\ACAD-201:804\\Profiles\\..\\Menus",
      "Software\\Autodesk\\AutoCAD\\R16.0\\ACAD-201:804\\Profiles\\\\Menus",
      "Software\\Autodesk\\AutoCAD\\R16.0\\ACAD-201:804\\Profiles\\<<Unnamed Profile>>\\Menus\\x",
  };
  for (const char* key : refused) EXPECT_FALSE(CheckHostMenuKey(key, profile)) << key;

  // With a recorded host installation only its profiles are accepted.
  CKey product;
  ASSERT_TRUE(product.Open(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux"));
  // The key accepted above is now refused, because another release is recorded.
  product.SetStringValue("Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-1:804", "cadkeypath");
  EXPECT_FALSE(CheckHostMenuKey(CString(kProfile) + "\\Menus", profile));
  // Registry names ignore case, so a record in lower case still matches.
  product.SetStringValue("software\\autodesk\\autocad\\r16.0\\acad-201:804", "cadkeypath");
  EXPECT_TRUE(CheckHostMenuKey(CString(kProfile) + "\\Menus", profile));
}

TEST_F(HostMenuTest, RestoresPairsAndMenuFileThenRemovesTheFile) {
  RestoreHostMenuConfig();  // no file: nothing happens
  WriteIni(std::string("[pop]\nmenukey=") + kProfile + "\\Menus\nGroup1=ACAD\nPop1=kdtamber\n" +
           "[menufile]\nmenu=C:\\Tamber\\kdtamber\n");
  RestoreHostMenuConfig();
  CString menus = CString(kProfile) + "\\Menus";
  EXPECT_STREQ("ACAD", (const char*)Value(menus, "Group1"));
  EXPECT_STREQ("kdtamber", (const char*)Value(menus, "Pop1"));
  EXPECT_STREQ("keep", (const char*)Value(menus, "Other"));  // the key was not deleted
  EXPECT_STREQ("C:\\Tamber\\kdtamber",
               (const char*)Value(CString(kProfile) + "\\General Configuration", "MenuFile"));
  EXPECT_FALSE(IniExists());
}

TEST_F(HostMenuTest, FileNamingAnotherKeyChangesNothing) {
  CKey product;
  ASSERT_TRUE(product.Open(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux"));
  product.SetStringValue("C:\\Tamber\\", "Path");
  product.Close();
  struct { const char* name; std::string ini; } cases[] = {
      {"product key", "[pop]\nmenukey=Software\\KELDARIX\\TamberLux\nPath=x\n[menufile]\nmenu=m\n"},
      {"no pop section", "[menufile]\nmenu=m\n"},
  };
  for (const auto& c : cases) {
    // A refused file stays in place, so each case overwrites the one before.
    WriteIni(c.ini);
    RestoreHostMenuConfig();
    CString path;
    CKDRegistry reg;
    reg.SetHKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.Open("Software\\KELDARIX\\TamberLux")) << c.name;
    EXPECT_TRUE(reg.Read("Path", path)) << c.name;
    EXPECT_STREQ("C:\\Tamber\\", (const char*)path) << c.name;
    // "Path=x" must neither replace the product's value nor turn up in the profile's Menus key.
    EXPECT_STREQ("<none>", (const char*)Value(CString(kProfile) + "\\Menus", "Path")) << c.name;
    EXPECT_TRUE(IniExists()) << c.name;
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern std::atomic<long> g_failIn;  // FailingNew_test.cpp

// One allocation failing at each point of the restore: each key gets all its
// values or none (no key made empty), and the file stays until both are
// stored, so the next start finishes the restore.
TEST_F(HostMenuTest, ARestoreThatFailsKeepsTheFileAndLeavesNoHalfKey) {
  const std::string ini = std::string("[pop]\nmenukey=") + kProfile + "\\Menus\nGroup1=ACAD\nPop1=kdtamber\n" +
                          "[menufile]\nmenu=C:\\Tamber\\kdtamber\n";
  const CString menus = CString(kProfile) + "\\Menus";
  const CString config = CString(kProfile) + "\\General Configuration";
  int failures = 0;
  // The upper bound only stops a runaway loop; the normal way out is the break after the first
  // undisturbed restore.
  for (long k = 1; k < 10000; ++k) {
    SCOPED_TRACE(k);
    {
      // Both keys are reset in every round, otherwise values stored in an earlier round would pass
      // for this one's.
      CKDRegistry reg;
      reg.SetHKey(HKEY_CURRENT_USER);
      reg.DeleteKey(menus);
      reg.DeleteKey(config);
      ASSERT_FALSE(KeyExistsForTest(menus) || KeyExistsForTest(config));
      CKey key;
      ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, menus));
      key.SetStringValue("keep", "Other");
    }
    WriteIni(ini);
    g_failIn = k;
    // The failure may come out as an exception or be handled inside; both are accepted, and only
    // the stored state is judged.
    try {
      RestoreHostMenuConfig();
    } catch (const std::bad_alloc&) {
    }
    // Zero means the k-th allocation was reached and failed. A count still above zero means the
    // restore needed fewer allocations.
    const bool failed = g_failIn.load() == 0;
    // Disarmed before the checks, whose own allocations must not fail.
    g_failIn = 0;
    const CString group = Value(menus, "Group1"), pop = Value(menus, "Pop1");
    // Both values or neither: the two comparisons must agree.
    EXPECT_EQ(group == "ACAD", pop == "kdtamber") << (const char*)group << " " << (const char*)pop;
    const bool configKey = KeyExistsForTest(config);
    // A key that exists without its value would be a half-finished write.
    if (configKey) {
      EXPECT_STREQ("C:\\Tamber\\kdtamber", (const char*)Value(config, "MenuFile"));
    }
    const bool whole = group == "ACAD" && configKey;
    // Stored whole, the file may stay (its removal failed): the next start
    // stores the same again.
    if (!whole) {
      EXPECT_TRUE(IniExists());
    }
    if (!failed) {
      EXPECT_TRUE(whole);
      EXPECT_FALSE(IniExists());
      break;
    }
    ++failures;
    if (!whole) {
      RestoreHostMenuConfig();   // the next start
      EXPECT_STREQ("kdtamber", (const char*)Value(menus, "Pop1"));
      EXPECT_STREQ("C:\\Tamber\\kdtamber", (const char*)Value(config, "MenuFile"));
      EXPECT_FALSE(IniExists());
    }
  }
  // Guards against a failure hook that does nothing: the first round would then succeed and the
  // loop would prove nothing.
  EXPECT_GT(failures, 5);
}
#endif
