/*
 * Pins the archive's stored bytes and its failure behaviour by running it against memory files and
 * one real file. Storing tests compare a hex dump with literal bytes, while loading tests feed
 * hand-made bytes and check the values or the exception's cause. Since the archive's destructor
 * writes nothing, storing code has to call Close before the file is looked at, and a memory file
 * has to be rewound before it is read back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "afx.h"
#include "afxcoll.h"
#include "afxdisp.h"
#include "afxtempl.h"

namespace {

// The bytes of a memory file as hex, space separated.
std::string Dump(CMemFile& f) {
  // Leaves the file position at the end, so callers rewind before loading from the same file.
  std::vector<BYTE> bytes(f.GetLength());
  f.SeekToBegin();
  f.Read(bytes.data(), (UINT)bytes.size());
  std::string r;
  // Room for a space, two hex digits and the terminating zero.
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    snprintf(buf, sizeof buf, "%s%02X", i ? " " : "", bytes[i]);
    r += buf;
  }
  return r;
}

template <typename Fn>
std::string Stored(Fn fn) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    fn(ar);
    // Without this the dump would miss whatever is still in the archive's buffer.
    ar.Close();
  }
  return Dump(f);
}

// The caller owns the returned file; the tests put it in a unique_ptr.
CMemFile* FromBytes(const std::vector<BYTE>& bytes) {
  CMemFile* f = new CMemFile;
  if (!bytes.empty()) f->Write(bytes.data(), (UINT)bytes.size());
  f->SeekToBegin();
  return f;
}

// Returns the cause of the archive exception that read provokes, or -1 if it throws none. Being a
// plain function pointer, read accepts only lambdas without captures.
int ArchiveCause(const std::vector<BYTE>& bytes, void (*read)(CArchive&)) {
  // Declared before the archive so that the file is destroyed after it.
  std::unique_ptr<CMemFile> f(FromBytes(bytes));
  CArchive ar(f.get(), CArchive::load);
  try {
    read(ar);
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    // Framework exceptions are thrown as pointers, so the handler has to release them.
    e->Delete();
    return cause;
  }
  return -1;
}

// Widths are the point here: bool takes four bytes (01 00 00 00), and long takes four even where
// the host's long has eight.
TEST(Archive, NumbersAreLittleEndianAtWindowsWidths) {
  std::string hex = Stored([](CArchive& ar) {
    ar << (BYTE)1 << (WORD)0x0203 << (LONG)-2 << (DWORD)0x04050607 << (int)8 << (UINT)9 << (short)-3
       << 1.5f << 2.25 << true << (long)-1 << (char)'A' << (long long)0x0102030405060708LL;
  });
  EXPECT_EQ(hex,
            "01 03 02 FE FF FF FF 07 06 05 04 08 00 00 00 09 00 00 00 FD FF 00 00 C0 3F "
            "00 00 00 00 00 00 02 40 01 00 00 00 FF FF FF FF 41 08 07 06 05 04 03 02 01");
}

TEST(Archive, EveryTypeReadsBack) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    // Values are picked to expose lost bits: 60000 and 4000000000 exceed the signed ranges of
    // their widths, the negative ones need sign extension, and 0.1f has no exact binary form, so
    // it compares equal only if its bits survive.
    ar << (BYTE)200 << (WORD)60000 << (LONG)-123456 << (DWORD)4000000000u << (int)-7 << (UINT)7 << (short)-300
       << 0.1f << -1e300 << false << (long)-5 << CString("x") << (unsigned long)9 << (long long)-1;
    ar.Close();
  }
  f.SeekToBegin();
  CArchive ar(&f, CArchive::load);
  BYTE b; WORD w; LONG l; DWORD d; int i; UINT u; short s; float fl; double db; bool bo; long lo;
  CString str; unsigned long ul; long long ll;
  ar >> b >> w >> l >> d >> i >> u >> s >> fl >> db >> bo >> lo >> str >> ul >> ll;
  EXPECT_EQ(b, 200); EXPECT_EQ(w, 60000); EXPECT_EQ(l, -123456); EXPECT_EQ(d, 4000000000u);
  EXPECT_EQ(i, -7); EXPECT_EQ(u, 7u); EXPECT_EQ(s, -300); EXPECT_EQ(fl, 0.1f); EXPECT_EQ(db, -1e300);
  EXPECT_FALSE(bo); EXPECT_EQ(lo, -5); EXPECT_EQ(std::string(str), "x"); EXPECT_EQ(ul, 9u);
  EXPECT_EQ(ll, -1);
  EXPECT_TRUE(ar.IsLoading());
}

// Lengths sit on both sides of each change of form: 254 and 255 for the single byte, 65533 and
// 65534 for the WORD. 70000 is 0x11170, hence 70 11 01 00.
TEST(Archive, StringLengthPrefixes) {
  struct Case {
    int length;
    std::string prefix;
  } cases[] = {
      {0, "00"},
      {1, "01"},
      {254, "FE"},
      {255, "FF FF 00"},
      {65533, "FF FD FF"},
      {65534, "FF FF FF FE FF 00 00"},
      {65535, "FF FF FF FF FF 00 00"},
      {70000, "FF FF FF 70 11 01 00"},
  };
  for (const Case& c : cases) {
    CString s('a', c.length);
    CMemFile f;
    {
      CArchive ar(&f, CArchive::store);
      ar << s;
      ar.Close();
    }
    std::string hex = Dump(f);
    EXPECT_EQ(hex.substr(0, c.prefix.size()), c.prefix) << c.length;
    // A prefix of k bytes is written as 3k - 1 characters, so size / 3 + 1 gives k back: "FF FF
    // 00" has 8 characters, and 8 / 3 + 1 = 3.
    EXPECT_EQ(f.GetLength(), c.prefix.size() / 3 + 1 + (DWORD)c.length) << c.length;
    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    CString back;
    ar >> back;
    EXPECT_EQ(back, s) << c.length;
  }
  // GBK bytes are written as they are.
  EXPECT_EQ(Stored([](CArchive& ar) { ar << CString("\xD6\xD0" "a"); }), "03 D6 D0 61");
  // A literal must be stored as a string; converted to bool it would give 01 00 00 00.
  EXPECT_EQ(Stored([](CArchive& ar) { ar << "ab"; }), "02 61 62");
}

TEST(Archive, WideStringsReadAsGbk) {
  // 0xFF 0xFFFE marks a wide string: then the length in characters, UTF-16LE.
  std::unique_ptr<CMemFile> f(FromBytes({0xFF, 0xFE, 0xFF, 0x02, 0x2D, 0x4E, 0x41, 0x00}));
  CArchive ar(f.get(), CArchive::load);
  CString s;
  ar >> s;
  // 2D 4E is U+4E2D, which is D6 D0 in GBK; 41 00 is the letter A.
  EXPECT_EQ(std::string(s), "\xD6\xD0" "A");
}

// Each input stops short of what is asked for. In the 35-byte case eight ints use 32 bytes, and
// the ninth finds only three.
TEST(Archive, ShortOrCorruptInputThrowsEndOfFile) {
  EXPECT_EQ(ArchiveCause({1, 2, 3}, [](CArchive& ar) { LONG v; ar >> v; }), CArchiveException::endOfFile);
  EXPECT_EQ(ArchiveCause({}, [](CArchive& ar) { BYTE v; ar >> v; }), CArchiveException::endOfFile);
  EXPECT_EQ(ArchiveCause({1, 2, 3, 4, 5, 6, 7}, [](CArchive& ar) { double v; ar >> v; }),
            CArchiveException::endOfFile);
  // A string claiming 4 GB with three bytes behind it.
  EXPECT_EQ(ArchiveCause({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'},
                         [](CArchive& ar) { CString s; ar >> s; }),
            CArchiveException::endOfFile);
  EXPECT_EQ(ArchiveCause({5, 'a', 'b'}, [](CArchive& ar) { CString s; ar >> s; }), CArchiveException::endOfFile);
  // An array count far beyond the data.
  EXPECT_EQ(ArchiveCause({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0},
                         [](CArchive& ar) { CArray<int, int> a; a.Serialize(ar); }),
            CArchiveException::endOfFile);
  // Nine ints from a 35-byte file (a short settings file).
  EXPECT_EQ(ArchiveCause(std::vector<BYTE>(35, 0),
                         [](CArchive& ar) { for (int i = 0; i < 9; ++i) { int v; ar >> v; } }),
            CArchiveException::endOfFile);
  // Raw Read answers what is there.
  std::unique_ptr<CMemFile> f(FromBytes({1, 2, 3}));
  CArchive ar(f.get(), CArchive::load);
  BYTE buf[8];
  // Read reports the end by its count, 3 and then 0, where the operators throw.
  EXPECT_EQ(ar.Read(buf, 8), 3u);
  EXPECT_EQ(ar.Read(buf, 8), 0u);
}

// The cause names what the archive is, not what was tried: loading from a storing archive gives
// writeOnly.
TEST(Archive, WrongDirectionThrows) {
  CMemFile f;
  CArchive store(&f, CArchive::store);
  int v = 0;
  try {
    store >> v;
    FAIL();
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
    e->Delete();
  }
  // Lets go of the file before a second archive is attached to it.
  store.Abort();
  CArchive load(&f, CArchive::load);
  try {
    load << v;
    FAIL();
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::readOnly);
    e->Delete();
  }
}

TEST(Archive, CountsArraysAndLists) {
  // 0xFFFF is the first count that needs the long form.
  EXPECT_EQ(Stored([](CArchive& ar) { ar.WriteCount(3); ar.WriteCount(0xFFFF); }), "03 00 FF FF FF FF 00 00");
  CStringArray sa;
  sa.Add("a");
  sa.Add("");
  // A WORD count of 2, then each string with its own length byte: 01 61 for "a" and 00 for the
  // empty one.
  EXPECT_EQ(Stored([&](CArchive& ar) { sa.Serialize(ar); }), "02 00 01 61 00");
  CArray<int, int> ia;
  ia.Add(1);
  ia.Add(-1);
  EXPECT_EQ(Stored([&](CArchive& ar) { ia.Serialize(ar); }), "02 00 01 00 00 00 FF FF FF FF");
  CDWordArray da;
  da.Add(0x01020304);
  EXPECT_EQ(Stored([&](CArchive& ar) { da.Serialize(ar); }), "01 00 04 03 02 01");
  CUIntArray ua;   // not serialisable in the framework: writes nothing
  ua.Add(5);
  EXPECT_EQ(Stored([&](CArchive& ar) { ua.Serialize(ar); }), "");

  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    sa.Serialize(ar);
    ia.Serialize(ar);
    ar.Close();
  }
  f.SeekToBegin();
  CArchive ar(&f, CArchive::load);
  CStringArray sb;
  // Must be gone afterwards: loading replaces the contents and does not append.
  sb.Add("old");
  CArray<int, int> ib;
  sb.Serialize(ar);
  ib.Serialize(ar);
  ASSERT_EQ(sb.GetSize(), 2);
  EXPECT_EQ(std::string(sb[0]), "a");
  ASSERT_EQ(ib.GetSize(), 2);
  EXPECT_EQ(ib[1], -1);
}

TEST(Archive, DateTimeAndStructures) {
  COleDateTime d;
  d.SetDate(2000, 1, 1);
  // Four bytes of status, 0 for a valid date, then the day number as a double: 1 January 2000 is
  // day 36526, or 0x40E1D5C000000000.
  EXPECT_EQ(Stored([&](CArchive& ar) { ar << d; }), "00 00 00 00 00 00 00 00 C0 D5 E1 40");
  POINT p = {1, -1};
  EXPECT_EQ(Stored([&](CArchive& ar) { ar << p; }), "01 00 00 00 FF FF FF FF");
}

// Holds a plain pointer to another sample so that objects can form a cycle. It does not own that
// object, so the test deletes loaded ones itself.
class CSerialSample : public CObject {
  DECLARE_SERIAL(CSerialSample)
 public:
  int m_value = 0;
  CSerialSample* m_other = nullptr;
  // Both branches must handle the fields in the same order, since the stream carries no field
  // names.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_value;
      ar << m_other;
    } else {
      ar >> m_value;
      CObject* o;
      ar >> o;
      m_other = (CSerialSample*)o;
    }
  }
};
IMPLEMENT_SERIAL(CSerialSample, CObject, 1)

TEST(Archive, ObjectsWithClassTags) {
  // Loading finds a class by its stored name, so the class has to be registered under exactly this
  // one.
  EXPECT_EQ(CRuntimeClass::FromName("CSerialSample"), RUNTIME_CLASS(CSerialSample));
  // Two objects pointing at each other: storing a reaches b, which reaches a again, and that
  // second visit must become an index.
  CSerialSample a, b;
  a.m_value = 5;
  a.m_other = &b;
  b.m_value = 6;
  b.m_other = &a;
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    ar << &a;
    ar.Close();
  }
  // New class (FFFF, schema 1, name), a's value, class tag 0x8001 for b, b's value, a again (index 2).
  EXPECT_EQ(Dump(f),
            "FF FF 01 00 0D 00 43 53 65 72 69 61 6C 53 61 6D 70 6C 65 05 00 00 00 01 80 06 00 00 00 02 00");
  f.SeekToBegin();
  CArchive ar(&f, CArchive::load);
  CSerialSample* back = nullptr;
  ar >> back;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_value, 5);
  ASSERT_NE(back->m_other, nullptr);
  EXPECT_EQ(back->m_other->m_value, 6);
  // The cycle has to close on the very same object, not on a copy.
  EXPECT_EQ(back->m_other->m_other, back);
  // Goes first because the pointer is read through back, which must still exist.
  delete back->m_other;
  delete back;
  // An index that names nothing.
  EXPECT_EQ(ArchiveCause({0x09, 0x00}, [](CArchive& ar) { CObject* o; ar >> o; }), CArchiveException::badIndex);
  // A well-formed new-class record, schema 1 and a three-letter name, but no class is registered
  // as ZZZ.
  EXPECT_EQ(ArchiveCause({0xFF, 0xFF, 0x01, 0x00, 0x03, 0x00, 'Z', 'Z', 'Z'},
                         [](CArchive& ar) { CObject* o; ar >> o; }),
            CArchiveException::badClass);
}

// Covers "\r\n", "\n" and a lone "\r" as line ends, and a last line with none. The d after the
// lone "\r" has to be put back, and the tab is kept as text.
TEST(Archive, TextLines) {
  std::unique_ptr<CMemFile> f(FromBytes({'a', '\r', '\n', '\t', 'b', '\n', 'c', '\r', 'd'}));
  CArchive ar(f.get(), CArchive::load);
  CString line;
  std::vector<std::string> lines;
  while (ar.ReadString(line)) lines.push_back((LPCTSTR)line);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "\tb", "c", "d"}));
}

TEST(Archive, FileWithSmallBufferAndLoadFlushPosition) {
  std::string dirName = ::testing::TempDir() + "kdarchXXXXXX";
  // mkdtemp replaces the X's in place, so it needs the string's own writable memory.
  char* dir = &dirName[0];
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "\\data.dat";   // backslash as the system writes it
  {
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    // 128 is the smallest buffer the archive accepts, so the 4000 bytes of ints force many
    // refills.
    CArchive ar(&file, CArchive::store, 128);
    for (int i = 0; i < 1000; ++i) ar << i;
    // Longer than the buffer, so one Write has to be split. It adds 3 prefix bytes (FF 2C 01) and
    // 300 characters to the 4000, as checked below.
    ar << CString('z', 300);
    ar.Close();
    file.Close();
  }
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
  EXPECT_EQ(file.GetLength(), 4000u + 3 + 300);
  {
    CArchive ar(&file, CArchive::load, 128);
    for (int i = 0; i < 1000; ++i) {
      int v;
      ar >> v;
      ASSERT_EQ(v, i);
    }
    ar.Close();
  }
  // Closing a loading archive gives the unread bytes back to the file.
  EXPECT_EQ(file.GetPosition(), 4000u);
  file.Close();
  // rmdir removes only an empty directory, so the file has to go first.
  CFile::Remove(path.c_str());
  rmdir(dir);
}

}  // namespace

// A storing archive's destructor only releases: it writes nothing, so a
// failure that unwinds it (no memory, with a file whose writes then fail by
// no memory too) goes on to the caller whole, and an archive left without
// Close leaves its file as it was.
TEST(Archive, TheDestructorWritesNothing) {
  // Counts attempts to write and fails each one, so a flush from the destructor would show up in
  // writes.
  struct ShortFile : CMemFile {
    int writes = 0;
    void Write(const void*, UINT) override {
      ++writes;
      throw std::bad_alloc();
    }
  };
  for (const bool failing : {true, false}) {
    SCOPED_TRACE(failing ? "unwound by a failure" : "left without Close");
    ShortFile f;
    bool caught = false;
    try {
      CArchive ar(&f, CArchive::store);
      // Nine bytes for the string and four for the int stay well inside the buffer, so nothing
      // reaches the file before the archive is destroyed.
      ar << CString("buffered") << 42;
      if (failing) throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
      caught = true;
    }
    // In the run without a failure a caught exception would have to come from the archive itself,
    // so none may appear.
    EXPECT_EQ(failing, caught);
    EXPECT_EQ(0, f.writes);
    EXPECT_EQ(0u, f.GetLength());
  }
}
