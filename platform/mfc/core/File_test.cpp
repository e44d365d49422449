/*
 * Runs the file classes against real files in a temporary folder and CMemFile in memory. The file
 * tests open paths written with backslashes, then look at the raw bytes through plain C++ streams,
 * so line-end translation cannot hide itself. The last test replaces fdopen for the whole program
 * and switches its failure on by a global flag, which has to be off again before other code needs
 * a stream.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <fstream>
#include <sstream>
#include <string>

#include "afx.h"

namespace {

// Gives every test a fresh folder of its own, so file names may repeat between tests.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dirName = ::testing::TempDir() + "kdfileXXXXXX";
  // mkdtemp overwrites the X characters in place, so it needs a writable buffer; m_dir takes the
  // finished name.
  char* dir = &dirName[0];
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
  // The path as the system writes it, with backslashes.
  std::string WinPath(const std::string& name) const { return m_dir + "\\" + name; }
  // A file that is missing reads as "", the same as an empty one, so existence has to be checked
  // separately.
  std::string Bytes(const std::string& name) const {
    std::ifstream in(m_dir + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void Put(const std::string& name, const std::string& bytes) const {
    // The temporary stream is destroyed at the end of the statement, so the bytes are written out
    // before the test goes on.
    std::ofstream(m_dir + "/" + name, std::ios::binary) << bytes;
  }
  std::string m_dir;
};

TEST_F(FileTest, OpenFailureFillsTheException) {
  CFile f;
  CFileException e;
  EXPECT_FALSE(f.Open(WinPath("missing.dat").c_str(), CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
  // The file could be created, but its folder "nodir" does not exist, which has to be told as a
  // bad path.
  EXPECT_FALSE(f.Open(WinPath("nodir\\x.dat").c_str(), CFile::modeCreate | CFile::modeWrite, &e));
  EXPECT_EQ(e.m_cause, CFileException::badPath);
  EXPECT_EQ(e.m_lOsError, ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(f.Open(m_dir.c_str(), CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::accessDenied);
  try {
    CFile thrown(WinPath("missing.dat").c_str(), CFile::modeRead);
    FAIL();
  } catch (CFileException* ex) {
    EXPECT_EQ(ex->m_cause, CFileException::fileNotFound);
    // The framework throws exceptions by pointer, so the handler that ends one has to call Delete.
    ex->Delete();
  }
  try {
    CFile::Remove(WinPath("missing.dat").c_str());
    FAIL();
  } catch (CFileException* ex) {
    ex->Delete();
  }
}

TEST_F(FileTest, ReadWriteSeekAndTruncation) {
  CFile f;
  ASSERT_TRUE(f.Open(WinPath("a.bin").c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
  f.Write("hello world", 11);
  EXPECT_EQ(f.GetLength(), 11u);
  // 5 back from the end of 11 bytes is 6, where "world" starts.
  EXPECT_EQ(f.Seek(-5, CFile::end), 6);
  char buf[16] = {};
  // Asking for 16 with 5 left gives 5 and no error; the next read at the end gives 0.
  EXPECT_EQ(f.Read(buf, 16), 5u);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(f.Read(buf, 16), 0u);
  EXPECT_EQ(std::string(f.GetFileName()), "a.bin");
  EXPECT_EQ(std::string(f.GetFileTitle()), "a");
  f.Close();
  // modeNoTruncate keeps the content; modeCreate alone empties the file.
  ASSERT_TRUE(f.Open(WinPath("a.bin").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
  EXPECT_EQ(f.GetLength(), 11u);
  f.Close();
  ASSERT_TRUE(f.Open(WinPath("a.bin").c_str(), CFile::modeCreate | CFile::modeWrite));
  EXPECT_EQ(f.GetLength(), 0u);
  f.Close();
  CFileStatus st;
  EXPECT_TRUE(CFile::GetStatus(WinPath("a.bin").c_str(), st));
  EXPECT_EQ(st.m_size, 0);
  EXPECT_FALSE(CFile::GetStatus(WinPath("none").c_str(), st));
  CFile::Rename(WinPath("a.bin").c_str(), WinPath("b.bin").c_str());
  EXPECT_TRUE(CFile::GetStatus(WinPath("b.bin").c_str(), st));
}

TEST_F(FileTest, StdioTextModeWritesCrLfAndReadsBothEnds) {
  {
    CStdioFile f;
    ASSERT_TRUE(f.Open(WinPath("t.txt").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    // Bytes above 0x7F have to pass unchanged; just the '\n' is expanded.
    f.WriteString("\xD6\xD0|a\n");
    f.WriteString("b\n");
    f.WriteString("c");
    f.Close();
  }
  EXPECT_EQ(Bytes("t.txt"), "\xD6\xD0|a\r\nb\r\nc");
  // Mixes both kinds of line end and leaves the last line without one.
  Put("u.txt", "x\r\ny\nlast");
  CStdioFile f;
  ASSERT_TRUE(f.Open(WinPath("u.txt").c_str(), CFile::modeRead));
  CString line;
  std::vector<std::string> lines;
  while (f.ReadString(line)) lines.push_back((LPCTSTR)line);
  EXPECT_EQ(lines, (std::vector<std::string>{"x", "y", "last"}));
  // The loop above ran into the end of the file; seeking clears that state so reading can start
  // over.
  f.SeekToBegin();
  char buf[8];
  EXPECT_NE(f.ReadString(buf, sizeof buf), nullptr);
  // This form keeps the '\n', while the '\r' before it is gone through the text translation.
  EXPECT_STREQ(buf, "x\n");
  // Writing without create appends, as the framework's stream mode "a".
  f.Close();
  // The binary type keeps the added '\n' from becoming "\r\n".
  ASSERT_TRUE(f.Open(WinPath("u.txt").c_str(), CFile::modeWrite | CFile::typeBinary));
  f.WriteString("!\n");
  f.Close();
  EXPECT_EQ(Bytes("u.txt"), "x\r\ny\nlast!\n");
}

TEST(MemFile, GrowsAndSeeks) {
  // Steps of 4: 8 bytes make the capacity 8, and the write at position 10 takes it to 12 with
  // bytes 8 and 9 zeroed.
  CMemFile m(4);
  m.Write("abcdefgh", 8);
  EXPECT_EQ(m.GetLength(), 8u);
  m.Seek(10, CFile::begin);
  m.Write("z", 1);
  EXPECT_EQ(m.GetLength(), 11u);
  m.SeekToBegin();
  char buf[12] = {};
  EXPECT_EQ(m.Read(buf, 12), 11u);
  EXPECT_EQ(buf[8], '\0');
  EXPECT_EQ(buf[10], 'z');
  try {
    m.Seek(-1, CFile::begin);
    FAIL();
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();
  }
}

}  // namespace

// The C library's stream that cannot be allocated, on demand: this program's
// fdopen stands before the library's.
namespace {
// While true, the fdopen below fails; it affects the whole process, not one test.
bool g_noStream = false;
}  // namespace

// A definition in the program is found before the one in the shared C library, so the call inside
// CStdioFile::Open lands here as well.
extern "C" FILE* fdopen(int fd, const char* mode) {
  using Fdopen = FILE* (*)(int, const char*);
  // RTLD_NEXT finds the library's own function behind this one; a plain call to fdopen would
  // recurse.
  static const Fdopen real = reinterpret_cast<Fdopen>(dlsym(RTLD_NEXT, "fdopen"));
  if (g_noStream) {
    // Open decides by errno between std::bad_alloc and an ordinary failure, so the value has to be
    // set as the library would.
    errno = ENOMEM;
    return nullptr;
  }
  return real(fd, mode);
}

// A stream that cannot be allocated is memory, not a file that cannot be
// made: the open throws std::bad_alloc, and the file is as it was (a new one
// not there, an old one not truncated).
TEST_F(FileTest, AStreamWithoutMemoryThrowsAndLeavesTheFileAsItWas) {
  Put("old.txt", "old");
  struct Case {
    const char* name;
    UINT flags;
    bool existed;
  } cases[] = {
      {"new.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText, false},
      {"old.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText, true},
      {"old.txt", CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary, true},
      {"old.txt", CFile::modeRead, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStdioFile f;
    // On just for the one call. EXPECT_THROW does not leave the test when it fails, so the reset
    // is reached in that case too.
    g_noStream = true;
    EXPECT_THROW(f.Open(WinPath(c.name).c_str(), c.flags), std::bad_alloc);
    g_noStream = false;
    // A file the failed call created must be gone, and one that was there must remain.
    EXPECT_EQ(c.existed, access((m_dir + "/" + c.name).c_str(), F_OK) == 0);
    if (c.existed) {
      EXPECT_EQ("old", Bytes(c.name));
    }
  }
  CStdioFile f;  // and with a stream, truncated as asked
  ASSERT_TRUE(f.Open(WinPath("old.txt").c_str(), CFile::modeCreate | CFile::modeWrite));
  f.Close();
  EXPECT_EQ("", Bytes("old.txt"));
}
