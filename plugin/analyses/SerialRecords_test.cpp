/*
 * Checks the records' archive bytes and their creation by class name. Store and Load call
 * Serialize directly on an in-memory file, so those bytes hold only the fields, while PutInt and
 * PutReal build the expected bytes without CArchive. Hex turns both sides into text, so that a
 * failed comparison shows the bytes. The last test goes through the archive's object operators
 * instead, which add the class information and create the object on loading.
 */
#include "SerialRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::vector<BYTE>& bytes) {
  std::string r;
  // Room for a space, two hex digits and the terminating null.
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    snprintf(buf, sizeof buf, "%s%02X", i ? " " : "", bytes[i]);
    r += buf;
  }
  return r;
}

std::vector<BYTE> Store(CObject& record) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    record.Serialize(ar);
    // The archive buffers its output, so it is closed before the file's length is taken.
    ar.Close();
  }
  std::vector<BYTE> bytes(f.GetLength());
  f.SeekToBegin();
  f.Read(bytes.data(), (UINT)bytes.size());
  return bytes;
}

// Loads the bytes into the record; the cause of an archive exception, or -1.
int Load(CObject& record, const std::vector<BYTE>& bytes) {
  CMemFile f;
  if (!bytes.empty()) f.Write(bytes.data(), (UINT)bytes.size());
  // Writing left the position at the end; loading must start at the first byte.
  f.SeekToBegin();
  CArchive ar(&f, CArchive::load);
  try {
    record.Serialize(ar);
  } catch (CArchiveException* e) {
    // The cause is copied out before Delete frees the exception.
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}

// Lowest byte first: 1500 is 0x5DC and gives DC 05 00 00. The unsigned cast makes negative values
// shift as their bit pattern, so -2 gives FE FF FF FF.
void PutInt(std::vector<BYTE>& b, int v) {
  for (int i = 0; i < 4; ++i) b.push_back((BYTE)((unsigned)v >> (8 * i)));
}

void PutReal(std::vector<BYTE>& b, double v) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&v);
  b.insert(b.end(), p, p + 8);
}

TEST(SerialRecords, DefaultsStoreByteForByte) {
  ZCWindowSuface window;
  // 28 bytes: three integers (1, 1500, 1800) and two reals.
  EXPECT_EQ(Hex(Store(window)),
            "01 00 00 00 DC 05 00 00 08 07 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  ZCShadowBan shadow;
  EXPECT_EQ(Hex(Store(shadow)),
            "01 00 00 00 00 00 00 00 "                          // version, leading
            "88 13 00 00 F4 01 00 00 00 00 00 00 00 00 00 00 "  // seven integers
            "00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 "              // first real, integer
            "00 00 00 00 00 00 00 00 07 00 00 00");             // second real, final
}

TEST(SerialRecords, WindowSurfaceLayoutLeavesOutThirdValueAndReals) {
  ZCWindowSuface a;
  a.m_nVersion = 5;  // always written as 1
  a.m_nFirstValue = -2;
  a.m_nSecondValue = 70000;
  a.m_nThirdValue = 9;
  a.m_dFirstReal = 1.5;
  a.m_dSecondReal = -0.25;
  a.m_dReals[0] = 3;
  std::vector<BYTE> expected;
  PutInt(expected, 1);
  PutInt(expected, -2);
  PutInt(expected, 70000);
  PutReal(expected, 1.5);
  PutReal(expected, -0.25);
  EXPECT_EQ(Hex(Store(a)), Hex(expected));

  ZCWindowSuface b;
  EXPECT_EQ(Load(b, expected), -1);
  EXPECT_EQ(b.m_nFirstValue, -2);
  EXPECT_EQ(b.m_nSecondValue, 70000);
  EXPECT_EQ(b.m_dFirstReal, 1.5);
  EXPECT_EQ(b.m_dSecondReal, -0.25);
  // The source held 9; the default 1 shows that loading leaves this field alone.
  EXPECT_EQ(b.m_nThirdValue, 1);
  EXPECT_EQ(b.m_dReals[0], 0);
}

TEST(SerialRecords, ShadowBandRoundTripsInArchiveOrder) {
  ZCShadowBan a;
  // Nearly every field gets a value of its own, so two swapped fields would change the bytes.
  for (int i = 0; i < 7; ++i) a.m_nValues[i] = 10 + i;
  a.m_nLeading = -1;
  a.m_dFirstReal = 2.5;
  a.m_nValue = 42;
  a.m_dSecondReal = 1e10;
  a.m_nFinal = 8;
  a.m_block[0] = 0xAB;
  std::vector<BYTE> expected;
  PutInt(expected, 1);
  PutInt(expected, -1);
  for (int i = 0; i < 7; ++i) PutInt(expected, 10 + i);
  PutReal(expected, 2.5);
  PutInt(expected, 42);
  PutReal(expected, 1e10);
  PutInt(expected, 8);
  std::vector<BYTE> bytes = Store(a);
  EXPECT_EQ(Hex(bytes), Hex(expected));

  ZCShadowBan b;
  EXPECT_EQ(Load(b, bytes), -1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(b.m_nValues[i], 10 + i);
  EXPECT_EQ(b.m_nLeading, -1);
  EXPECT_EQ(b.m_dFirstReal, 2.5);
  EXPECT_EQ(b.m_nValue, 42);
  EXPECT_EQ(b.m_dSecondReal, 1e10);
  EXPECT_EQ(b.m_nFinal, 8);
  EXPECT_EQ(b.m_block[0], 0);
}

TEST(SerialRecords, OtherVersionStopsAndShortArchiveThrows) {
  std::vector<BYTE> other;
  PutInt(other, 2);
  // Had loading gone past the version word, 77 would land in m_nFirstValue or m_nLeading.
  PutInt(other, 77);
  ZCWindowSuface w;
  EXPECT_EQ(Load(w, other), -1);
  EXPECT_EQ(w.m_nFirstValue, 1500);
  ZCShadowBan s;
  EXPECT_EQ(Load(s, other), -1);
  EXPECT_EQ(s.m_nLeading, 0);
  EXPECT_EQ(s.m_nValues[0], 5000);

  std::vector<BYTE> shortWindow;
  PutInt(shortWindow, 1);
  PutInt(shortWindow, 3);
  // One byte of the second value's four, so the archive ends inside that integer.
  shortWindow.push_back(0);
  EXPECT_EQ(Load(w, shortWindow), CArchiveException::endOfFile);
  EXPECT_EQ(Load(s, {}), CArchiveException::endOfFile);
}

TEST(SerialRecords, CreatedByClassNameThroughAnArchive) {
  RegisterSerialRecords();
  for (const char* name : {"ZCWindowSuface", "ZCShadowBan"}) {
    CRuntimeClass* cls = CRuntimeClass::FromName(name);
    ASSERT_NE(cls, nullptr) << name;
    EXPECT_EQ(cls->m_wSchema, 1u);
    std::unique_ptr<CObject> made(cls->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsSerializable());
  }

  ZCShadowBan original;
  original.m_nFinal = 11;
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    // As a CObject pointer the record goes out with its class information ahead of its fields.
    ar << static_cast<const CObject*>(&original);
    ar.Close();
  }
  f.SeekToBegin();
  CArchive ar(&f, CArchive::load);
  CObject* read = nullptr;
  ar >> read;
  // Loading allocated the object; it is owned before the assertion below can leave the test.
  std::unique_ptr<CObject> owned(read);
  ZCShadowBan* back = DYNAMIC_DOWNCAST(ZCShadowBan, read);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_nFinal, 11);
}

}  // namespace
