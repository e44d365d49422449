/*
 * Exercises the file, splitting, INI, registry and archive routines of radove60.h against real
 * files in the test temporary folder. Files are written by the library and read raw with Slurp, or
 * planted raw with Spit and read by the library, so exact bytes are checked as well as round
 * trips. The DataIO cases hand over small CObject types whose Serialize stores fields or throws,
 * then load the old file again to see that it survived. The names holding radove_none stand for
 * absent files, so no test may create them. The last test forks, letting two processes store the
 * same two files at once.
 */
#include "radove60.h"

#include <gtest/gtest.h>

#include "PlantedBesideTesting.h"
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <new>
#include <string>

namespace {

// Tests for an empty folder first, because back() on an empty string is undefined. A slash is
// added just when missing.
std::string TempFile(const char* name) {
  std::string dir = testing::TempDir();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + name;
}

// Binary mode keeps CR LF visible to the comparisons. A file that cannot be opened gives an empty
// string, so a missing file fails a comparison with real text.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The stream is flushed and closed by its destructor on return, so the next statement of a test
// can read the file.
void Spit(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f << data;
}

}  // namespace

TEST(Lines, WritelineGetlineRoundTripGbkCrLf) {
  std::string path = TempFile("radove_lines.txt");
  CStringArray items;
  items.Add("\xCB\xCE\xCC\xE5;12;0;");  // GBK text
  items.Add("");
  items.Add("last");
  ASSERT_EQ(Writeline(path.c_str(), items), 1);
  // The raw bytes are compared because a round trip alone would also pass with other line ends.
  // The empty item shows up as two adjacent CR LF pairs, and the last item has an end too.
  EXPECT_EQ(Slurp(path), "\xCB\xCE\xCC\xE5;12;0;\r\n\r\nlast\r\n");
  CStringArray back;
  ASSERT_EQ(Getline(path.c_str(), back), 1);
  ASSERT_EQ(back.GetSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_STREQ((LPCTSTR)back[i], (LPCTSTR)items[i]);
  // Replaces the old content.
  CStringArray one;
  one.Add("x");
  Writeline(path.c_str(), one);
  // back still holds three items here, so a size of 1 shows both that Getline emptied it and that
  // the old text is gone.
  Getline(path.c_str(), back);
  EXPECT_EQ(back.GetSize(), 1);
}

TEST(Lines, MissingFilesAndLineEnds) {
  CStringArray out;
  // The leftover item makes the size check below prove that a failed read empties the array.
  out.Add("stale");
  EXPECT_EQ(Getline(TempFile("radove_none.txt").c_str(), out), 0);
  EXPECT_EQ(out.GetSize(), 0);
  EXPECT_EQ(ReadData(TempFile("radove_none.txt").c_str(), out), 0);
  EXPECT_EQ(FileExist(TempFile("radove_none.txt").c_str()), 0);

  std::string path = TempFile("radove_data.txt");
  Spit(path, "1\n2\r\n3");  // mixed ends, no final end
  EXPECT_NE(FileExist(path.c_str()), 0);
  // The unterminated "3" counts as a line, giving 3 rather than 2.
  ASSERT_EQ(ReadData(path.c_str(), out), 3);
  EXPECT_STREQ((LPCTSTR)out[2], "3");
  // A reader splitting at LF alone would give "2\r" here.
  EXPECT_STREQ((LPCTSTR)out[1], "2");
}

TEST(Str2StrArr, SplitsAtEverySeparatorLeadByteAware) {
  // An empty parts list means that no part at all is expected, which differs from a list holding
  // one empty string.
  struct Case { const char* text; char sep; std::vector<std::string> parts; } cases[] = {
      {"a;b;c", ';', {"a", "b", "c"}},
      {"a;;b", ';', {"a", "", "b"}},
      {"a;", ';', {"a", ""}},
      {"", ';', {}},
      {"x|y", '|', {"x", "y"}},
      // 0x7C is the trail byte of the GBK character 0x817C: no split there.
      {"\x81\x7C|z", '|', {"\x81\x7C", "z"}},
  };
  for (const Case& c : cases) {
    CStringArray parts;
    // Left in place for each case, so the empty text also proves that the array is emptied before
    // splitting.
    parts.Add("stale");
    Str2StrArr(c.text, parts, c.sep);
    // Fatal on a mismatch, since the loop below indexes parts by the expected count.
    ASSERT_EQ((size_t)parts.GetSize(), c.parts.size()) << c.text;
    for (size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ((LPCTSTR)parts[i], c.parts[i]);
  }
}

TEST(Paths, ConfirmBackslashAndTemp) {
  CString p = "C:\\kd";
  EXPECT_STREQ((LPCTSTR)ConfirmBackslash(p), "C:\\kd\\");
  // The argument itself is changed, not just the answer.
  EXPECT_STREQ((LPCTSTR)p, "C:\\kd\\");
  CString q = "C:\\kd\\";
  // A path that already ends in a backslash must not gain a second one.
  EXPECT_STREQ((LPCTSTR)ConfirmBackslash(q), "C:\\kd\\");
  CString t = GetTempPathA();
  ASSERT_FALSE(t.IsEmpty());
  EXPECT_EQ(t[t.GetLength() - 1], '/');
}

TEST(Ini, ValuesAndSections) {
  std::string path = TempFile("radove.ini");
  // The blanks around "A = 1" test trimming, and the key A stands in two sections so that a lookup
  // ignoring the section would be caught.
  Spit(path, "; menu\r\n[Menu]\r\nA = 1\r\nb=\xB2\xE2\r\n[Empty]\r\n[Other]\r\nA=2\r\n");
  CIniFile ini(path.c_str(), false);
  EXPECT_STREQ((LPCTSTR)ini.GetValue("menu", "a"), "1");
  EXPECT_STREQ((LPCTSTR)ini.GetValue("Other", "A"), "2");
  EXPECT_STREQ((LPCTSTR)ini.GetValue("Menu", "none"), "");
  CStringArray keys, values;
  ASSERT_TRUE(ini.GetValue("Menu", keys, values));
  ASSERT_EQ(keys.GetSize(), 2);
  EXPECT_STREQ((LPCTSTR)keys[1], "b");
  EXPECT_STREQ((LPCTSTR)values[1], "\xB2\xE2");
  // A section without pairs answers the same as one that does not exist, so callers cannot tell
  // the two apart by the result.
  EXPECT_FALSE(ini.GetValue("Empty", keys, values));
  EXPECT_FALSE(ini.GetValue("Nope", keys, values));
  CIniFile missing(TempFile("radove_none.ini").c_str(), false);
  EXPECT_STREQ((LPCTSTR)missing.GetValue("Menu", "A"), "");
}

TEST(Registry, KeyAndRegistryClasses) {
  RegSetStorageFile(TempFile("radove_registry.txt"));
  CKDRegistry reg;
  reg.SetHKey(HKEY_CURRENT_USER);
  // Must fail before CreateKey runs, which shows that Open does not create a key. It relies on the
  // key being absent at the start, a state the DeleteKey at the end restores.
  EXPECT_FALSE(reg.Open("Software\\KdTest\\Menu"));
  ASSERT_TRUE(reg.CreateKey("Software\\KdTest\\Menu"));
  EXPECT_TRUE(reg.Write("MenuFile", "a.mnu"));
  CString v;
  EXPECT_TRUE(reg.Read("MenuFile", v));
  EXPECT_STREQ((LPCTSTR)v, "a.mnu");
  EXPECT_FALSE(reg.Read("None", v));
  reg.Close();

  CKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, "Software\\KdTest"));
  CString sub;
  // Creating the Menu key above also made its parent KdTest, whose one subkey is found at index 0;
  // index 1 is past the end.
  EXPECT_TRUE(key.GetRegEnumKey(sub, 0));
  EXPECT_STREQ((LPCTSTR)sub, "Menu");
  EXPECT_FALSE(key.GetRegEnumKey(sub, 1));
  // The trailing backslash has to come back unchanged, as folder paths are stored in this form.
  EXPECT_TRUE(key.SetStringValue("C:\\kd\\", "Path"));
  EXPECT_TRUE(key.GetStringValue(v, "Path"));
  EXPECT_STREQ((LPCTSTR)v, "C:\\kd\\");
  key.Close();

  EXPECT_TRUE(reg.DeleteKey("Software\\KdTest"));
  EXPECT_FALSE(reg.Open("Software\\KdTest\\Menu"));
}

namespace {
struct Pair : public CObject {
  int a = 0;
  CString s;
  // Fields must be loaded in the order they were stored, because the archive holds plain values
  // without names.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << a << s;
    else
      ar >> a >> s;
  }
};
}  // namespace

TEST(DataIO, StoresLoadsAndRefusesBadFiles) {
  std::string path = TempFile("radove_data.bin");
  Pair out;
  out.a = 42;
  out.s = "\xB3\xC7\xCA\xD0";
  ASSERT_TRUE(DataIO(path.c_str(), true, &out));
  Pair in;
  ASSERT_TRUE(DataIO(path.c_str(), false, &in));
  EXPECT_EQ(in.a, 42);
  EXPECT_STREQ((LPCTSTR)in.s, (LPCTSTR)out.s);
  EXPECT_FALSE(DataIO(TempFile("radove_none.bin").c_str(), false, &in));
  // A store that fails keeps the old file.
  struct Failing : public CObject {
    // Throws after one value has gone into the archive, so the failure comes in the middle of a
    // store rather than at its start.
    void Serialize(CArchive& ar) override {
      ar << 1;
      AfxThrowArchiveException(CArchiveException::genericException);
    }
  } failing;
  EXPECT_FALSE(DataIO(path.c_str(), true, &failing));
  ASSERT_TRUE(DataIO(path.c_str(), false, &in));
  EXPECT_EQ(in.a, 42);
  // One that runs out of memory goes on as memory, keeps the old file and
  // leaves nothing beside it.
  struct Short : public CObject {
    void Serialize(CArchive& ar) override {
      ar << 1;
      throw std::bad_alloc();
    }
  } shortOfMemory;
  // Unlike the archive exception above, which DataIO turns into false, this one must reach the
  // caller.
  EXPECT_THROW(DataIO(path.c_str(), true, &shortOfMemory), std::bad_alloc);
  EXPECT_TRUE(planted::Beside(path).empty());
  ASSERT_TRUE(DataIO(path.c_str(), false, &in));
  EXPECT_EQ(in.a, 42);
  // The std::string made from the literal stops at the zero byte, so one byte is written and
  // loading the int field runs out of data.
  Spit(path, "\x01\x00");  // short file
  EXPECT_FALSE(DataIO(path.c_str(), false, &in));
}

// The system's paths are GBK: a folder named "北京 项目" on the disk (UTF-8)
// is reached by every routine, each converting the path once.
// Both writers write past a name held beside their file.
TEST(Stores, WritePastANameHeldBesideTheirFile) {
  // The first lambda stores to the path it is given and reports success; the second checks what
  // that path holds.
  planted::WritesPastHeldNames(
      "lines.txt",
      [](const std::string& path) {
        CStringArray items;
        items.Add("a");
        items.Add("b");
        return Writeline(path.c_str(), items) == 1;
      },
      [](const std::string& path) { EXPECT_EQ("a\r\nb\r\n", Slurp(path)); });
  planted::WritesPastHeldNames(
      "data.bin",
      [](const std::string& path) {
        Pair out;
        out.a = 7;
        out.s = "x";
        return DataIO(path.c_str(), true, &out);
      },
      [](const std::string& path) {
        Pair in;
        // A fatal assertion returns without a value, so it needs a lambda that returns void.
        ASSERT_TRUE(DataIO(path.c_str(), false, &in));
        EXPECT_EQ(7, in.a);
        EXPECT_STREQ("x", (LPCTSTR)in.s);
      });
}

TEST(DataIO, FilesInAFolderWithAChineseName) {
  // The u8 prefix fixes these bytes as UTF-8 for the direct disk calls, whatever character set
  // plain literals are compiled to.
  const std::string folder = TempFile(u8"radove 北京 项目");
  // Removes what an interrupted run may have left, which would otherwise upset the file count
  // below.
  std::system(("rm -rf '" + folder + "' && mkdir '" + folder + "'").c_str());
  const CString gbk = CString(TempFile("").c_str()) + "radove 北京 项目\\";  // as the system builds it
  Pair out;
  out.a = 7;
  ASSERT_TRUE(DataIO(gbk + "a.sbd", true, &out));
  Pair in;
  ASSERT_TRUE(DataIO(gbk + "a.sbd", false, &in));
  EXPECT_EQ(7, in.a);
  EXPECT_EQ(1, FileExist(gbk + "a.sbd"));
  CStringArray lines, back;
  lines.Add("1");
  ASSERT_EQ(1, Writeline(gbk + "b.dat", lines));
  ASSERT_EQ(1, Getline(gbk + "b.dat", back));
  EXPECT_EQ(1, back.GetSize());
  // Each file under its own name, and nothing else in the folder.
  int files = 0;
  // Names starting with a dot are skipped, which drops "." and ".."; a.sbd and b.dat remain, hence
  // 2.
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) files += e->d_name[0] != '.';
    closedir(d);
  }
  EXPECT_EQ(2, files);
  // Reading through the UTF-8 name shows that the library's file landed in this folder and not in
  // one with a differently converted name.
  EXPECT_EQ("1\r\n", Slurp(folder + "/b.dat"));
  std::system(("rm -rf '" + folder + "'").c_str());
}

namespace {
struct Text : public CObject {
  CString s;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << s;
    else
      ar >> s;
  }
};

// Files of the temporary folder whose names start with prefix.
int FilesStartingWith(const std::string& prefix) {
  // The file itself matches its own prefix, so a result of 1 means that nothing else was left
  // beside it.
  int n = 0;
  if (DIR* d = opendir(testing::TempDir().c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0) ++n;
    closedir(d);
  }
  return n;
}
}  // namespace

// Two processes storing one file (two hosts on one install folder) each write
// a file of their own beside it: every store succeeds and the file is always
// one whole store.
TEST(Stores, TwoProcessesStoringOneFileNeverMixTheirTexts) {
  const std::string lines = TempFile("radove_shared.txt"), data = TempFile("radove_shared.bin");
  // One word is repeated 3000 times, so lines from two stores mixed together would show up as
  // unequal items.
  auto items = [](const char* word) {
    CStringArray a;
    for (int i = 0; i < 3000; ++i) a.Add(word);
    return a;
  };
  auto text = [](const char* word) {
    Text t;
    for (int i = 0; i < 3000; ++i) t.s += word;
    return t;
  };
  // Counts failures instead of asserting, because it also runs in the child, whose test results
  // the parent never sees.
  auto storeMany = [&](const char* word) {
    CStringArray a = items(word);
    Text t = text(word);
    int failures = 0;
    for (int i = 0; i < 150; ++i) {
      if (Writeline(lines.c_str(), a) != 1) ++failures;
      if (!DataIO(data.c_str(), true, &t)) ++failures;
    }
    return failures;
  };
  pid_t child = fork();
  ASSERT_NE(-1, child);
  // The exit status is the child's way to report. _exit skips the exit handlers and stream
  // flushing inherited from the parent, so the child does not go on as a second test run.
  if (child == 0) _exit(storeMany("child") == 0 ? 0 : 1);
  EXPECT_EQ(0, storeMany("parent"));
  int status = 0;
  // Both writers must have finished before the files are read below.
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process's stores failed";

  CStringArray back;
  ASSERT_EQ(1, Getline(lines.c_str(), back));
  ASSERT_EQ(3000, back.GetSize());
  // Which process stored last is left open; the items just have to agree with each other.
  for (int i = 1; i < back.GetSize(); ++i) ASSERT_STREQ((LPCTSTR)back[0], (LPCTSTR)back[i]) << i;
  Text read;
  ASSERT_TRUE(DataIO(data.c_str(), false, &read));
  const Text parent = text("parent"), other = text("child");
  // A whole store is 18000 characters of "parent" or 15000 of "child"; a mixture equals neither.
  EXPECT_TRUE(read.s == parent.s || read.s == other.s);
  EXPECT_EQ(1, FilesStartingWith("radove_shared.txt"));  // nothing left beside it
  EXPECT_EQ(1, FilesStartingWith("radove_shared.bin"));
}
