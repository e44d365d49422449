/*
 * Tests CDib through real files in a temporary folder. MakeBmp builds the bytes of a valid
 * picture, a test overwrites single header fields with Put16 and Put32, and WriteFile stores the
 * result and returns the path for Load. The cases cover the palette, refused headers, a save and
 * reload of the accepted depths, the exact bytes written, and a save that runs out of room.
 * Expected numbers rest on MakeBmp's layout: 54 header bytes, then the colour table, then padded
 * rows.
 */
#include "Dib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FileSizeLimitTesting.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Low byte first, as .bmp fields are stored; bits above the 16th are dropped.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
// Negative values arrive as their two's complement, so a height of -3 is stored as 0xFFFFFFFD.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}
uint32_t Get32(const Bytes& b, size_t at) {
  // The top byte is widened to unsigned first, because a shift into the sign bit of an int would
  // not give a plain value.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}

// A .bmp with `tableEntries` colours (entry i = red i, green 2i, blue 3i) and
// padded rows of the value 0x5A.
Bytes MakeBmp(int width, int height, int bits, uint32_t clrUsed, uint32_t tableEntries) {
  // The same rounding as in CDib: 3 pixels of 24 bits give 12 bytes, 5 pixels of 1 bit give 4.
  const uint32_t row = ((width * bits + 31) / 32) * 4;
  const uint32_t offset = 54 + tableEntries * 4;
  // The filler covers the headers too, so each header field has to be set below, even those that
  // are 0.
  Bytes b(offset + row * height, 0x5A);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, (uint32_t)b.size());
  Put32(b, 6, 0);
  Put32(b, 10, offset);
  // The info header starts at 14. The tests patch its width at 18, height at 22, depth at 28,
  // compression at 30 and colours used at 46.
  Put32(b, 14, 40);
  Put32(b, 18, width);
  Put32(b, 22, height);
  Put16(b, 26, 1);
  Put16(b, 28, bits);
  Put32(b, 30, 0);
  Put32(b, 34, 0);
  Put32(b, 38, 0);
  Put32(b, 42, 0);
  Put32(b, 46, clrUsed);
  Put32(b, 50, 0);
  for (uint32_t i = 0; i < tableEntries; ++i) {
    // The cast keeps the low 8 bits: entry 100 gets blue 300 - 256 = 44.
    b[54 + 4 * i] = (uint8_t)(3 * i);      // blue
    b[54 + 4 * i + 1] = (uint8_t)(2 * i);  // green
    b[54 + 4 * i + 2] = (uint8_t)i;        // red
    b[54 + 4 * i + 3] = 0;
  }
  return b;
}

// The tests' files, in a folder of the temporary folder removed at the end.
struct TempFolder {
  // The process id keeps test processes that run at the same time out of each other's folder.
  std::string path = ::testing::TempDir() + "dib_test_" + std::to_string(getpid()) + "/";
  TempFolder() { std::filesystem::create_directories(path); }
  ~TempFolder() {
    std::error_code ec;
    // The error_code form does not throw on a file system error, which matters in a destructor.
    std::filesystem::remove_all(path, ec);
  }
};
std::string TempPath(const char* name) {
  // Made at the first call and removed when the process ends, so files written by one test are
  // still there for the next.
  static TempFolder folder;
  return folder.path + name;
}
std::string WriteFile(const char* name, const Bytes& b) {
  std::string p = TempPath(name);
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the path is used.
  std::ofstream(p, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
  return p;
}
Bytes ReadFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(Dib, PaletteFollowsBitCountAndColoursUsed) {
  CDib dib;
  ASSERT_TRUE(dib.Load(WriteFile("8bit256.bmp", MakeBmp(3, 2, 8, 0, 256)).c_str()));
  EXPECT_EQ(dib.GetWidth(), 3);
  EXPECT_EQ(dib.GetHeight(), 2);
  ASSERT_NE(dib.GetPalette(), nullptr);
  ASSERT_EQ(dib.GetPaletteEntries().size(), 256u);
  EXPECT_EQ(dib.GetPaletteEntries()[7].peRed, 7);
  EXPECT_EQ(dib.GetPaletteEntries()[7].peGreen, 14);
  EXPECT_EQ(dib.GetPaletteEntries()[7].peBlue, 21);
  EXPECT_EQ(dib.GetBitsSize(), 8u);   // two rows of 4 bytes

  // The same object is loaded again: 3 entries after 256, then none for 24 bits, shows that Read
  // clears the old palette.
  ASSERT_TRUE(dib.Load(WriteFile("8bit3.bmp", MakeBmp(3, 2, 8, 3, 3)).c_str()));
  EXPECT_EQ(dib.GetPaletteEntries().size(), 3u);
  EXPECT_EQ(dib.GetPaletteEntries()[2].peBlue, 6);

  ASSERT_TRUE(dib.Load(WriteFile("24bit.bmp", MakeBmp(3, 2, 24, 0, 0)).c_str()));
  EXPECT_EQ(dib.GetPalette(), nullptr);
  EXPECT_TRUE(dib.GetPaletteEntries().empty());
  EXPECT_FALSE(dib.IsEmpty());
}

TEST(Dib, BadOrLyingFilesFailAndLeaveNoPicture) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  Bytes b = MakeBmp(3, 2, 24, 0, 0);
  b[0] = 'M';
  b[1] = 'B';
  cases.push_back({"not BM", b});
  b = MakeBmp(3, 2, 24, 0, 0);
  Put32(b, 14, 12);   // older OS/2 header
  cases.push_back({"header 12", b});
  b = MakeBmp(3, 2, 24, 0, 0);
  // The size field still says 78 while 73 bytes are there.
  b.resize(b.size() - 5);   // truncated: the file size field now lies
  cases.push_back({"truncated", b});
  b = MakeBmp(3, 2, 24, 0, 0);
  Put32(b, 2, 1u << 30);   // claims a gigabyte
  cases.push_back({"file size beyond end", b});
  b = MakeBmp(3, 2, 24, 0, 0);
  Put32(b, 10, 100000);
  cases.push_back({"bits offset beyond end", b});
  b = MakeBmp(3, 2, 8, 3, 3);
  Put32(b, 46, 100000);
  cases.push_back({"colour count above 256", b});
  // The bits start at 54 + 64 = 118, but a full table would end at 1078.
  b = MakeBmp(3, 2, 8, 0, 16);   // 256 colours needed, 16 in the file
  cases.push_back({"colour table beyond bits offset", b});
  b = MakeBmp(3, 2, 24, 0, 0);
  // A row would take 15000 bytes; the file has 24 for both rows.
  Put32(b, 18, 5000);   // rows wider than the bits
  cases.push_back({"rows beyond bits", b});
  b = MakeBmp(3, 2, 24, 0, 0);
  b.resize(20);
  cases.push_back({"header only", b});
  for (uint32_t compression : {1u, 2u, 3u, 4u, 5u, 77u}) {
    b = MakeBmp(4, 2, 8, 0, 256);
    Put32(b, 30, compression);   // compressed rows: the bits are shorter than they say
    b.resize(b.size() - 6);
    // The size field is set right again, so the file size check passes and the later checks are
    // reached.
    Put32(b, 2, (uint32_t)b.size());
    cases.push_back({"compressed or unknown", b});
  }
  b = MakeBmp(3, 2, 24, 0, 0);
  // 2^30 pixels of 4 bytes each; a 32-bit product would be 0 and seem to fit.
  Put32(b, 18, 0x40000000);   // rows of 2^32 bytes wrap to 0 in 32 bits
  Put16(b, 28, 32);
  cases.push_back({"row size wraps", b});
  b = MakeBmp(3, 2, 24, 0, 0);
  Put32(b, 22, 0x80000000u);   // height INT_MIN
  cases.push_back({"height INT_MIN", b});
  b = MakeBmp(8, 2, 3, 0, 8);
  cases.push_back({"3 bits per pixel", b});
  b = MakeBmp(8, 2, 1, 200, 200);   // 200 colours for 1 bit: a save writes 2
  cases.push_back({"colours above the depth", b});

  for (const Case& c : cases) {
    CDib dib;
    // A good picture goes in first, so an empty object afterwards proves that the failed load
    // cleared it.
    ASSERT_TRUE(dib.Load(WriteFile("good.bmp", MakeBmp(2, 2, 8, 2, 2)).c_str()));
    EXPECT_FALSE(dib.Load(WriteFile("bad.bmp", c.bytes).c_str())) << c.name;
    EXPECT_TRUE(dib.IsEmpty()) << c.name;
    EXPECT_EQ(dib.GetPalette(), nullptr) << c.name;
    EXPECT_EQ(dib.GetHeader(), nullptr) << c.name;
  }
  CDib missing;
  EXPECT_FALSE(missing.Load(TempPath("missing.bmp").c_str()));
}

TEST(Dib, WhatIsSavedLoadsAgain) {
  const struct {
    int width, height, bits;
    uint32_t clrUsed, table;
  } pictures[] = {{5, 3, 1, 0, 2}, {5, 3, 4, 3, 16}, {5, 3, 8, 0, 256}, {5, -3, 8, 7, 7},
                  {5, 3, 16, 0, 0}, {5, 3, 24, 0, 0}, {5, -3, 32, 0, 0}};
  for (const auto& p : pictures) {
    // MakeBmp computes the buffer size from the height and needs it positive; the signed one is
    // patched in afterwards.
    Bytes in = MakeBmp(p.width, p.height < 0 ? -p.height : p.height, p.bits, p.clrUsed, p.table);
    Put32(in, 22, (uint32_t)p.height);
    CDib dib, back;
    ASSERT_TRUE(dib.Load(WriteFile("round.bmp", in).c_str())) << p.bits;
    const std::string out = TempPath("round_out.bmp");
    ASSERT_TRUE(dib.Save(out.c_str())) << p.bits;
    ASSERT_TRUE(back.Load(out.c_str())) << p.bits;
    EXPECT_EQ(dib.GetHeight(), back.GetHeight());
    // Only the bits and the entry count are compared: a save writes the full table for the depth,
    // so 7 stored colours become 256 and the files differ.
    ASSERT_EQ(dib.GetBitsSize(), back.GetBitsSize()) << p.bits;
    EXPECT_EQ(0, std::memcmp(dib.GetBits(), back.GetBits(), dib.GetBitsSize())) << p.bits;
    EXPECT_EQ(dib.GetPaletteEntries().size(), back.GetPaletteEntries().size()) << p.bits;
  }
}

TEST(Dib, WriteGivesTheFileLayout) {
  CDib dib;
  const Bytes in = MakeBmp(3, 2, 24, 0, 0);   // rows of 9 bytes padded to 12
  ASSERT_TRUE(dib.Load(WriteFile("in24.bmp", in).c_str()));
  const std::string out = TempPath("out24.bmp");
  ASSERT_TRUE(dib.Save(out.c_str()));
  Bytes b = ReadFile(out);
  // 14 + 40 + 2 rows of 12 bytes.
  ASSERT_EQ(b.size(), 78u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Get32(b, 2), 12u * 2 + 40 + 14);
  EXPECT_EQ(Get32(b, 6), 0u);
  EXPECT_EQ(Get32(b, 10), 54u);
  EXPECT_EQ(Get32(b, 34), 0u);   // image size written as 0
  EXPECT_TRUE(std::equal(b.begin() + 54, b.end(), in.begin() + 54));

  // 4 bits per pixel: a 16-entry colour table whatever the colours used.
  ASSERT_TRUE(dib.Load(WriteFile("in4.bmp", MakeBmp(5, 1, 4, 2, 2)).c_str()));
  ASSERT_TRUE(dib.Save(out.c_str()));
  b = ReadFile(out);
  EXPECT_EQ(Get32(b, 10), 54u + 64);
  // 5 pixels of 4 bits are 20 bits, padded to one row of 4 bytes.
  EXPECT_EQ(Get32(b, 2), 4u + 64 + 54);
  CDib back;
  EXPECT_TRUE(back.Load(out.c_str()));

  CDib empty;
  EXPECT_FALSE(empty.Save(out.c_str()));
}

TEST(Dib, AFailedSaveKeepsThePreviousFile) {
  CDib dib;
  ASSERT_TRUE(dib.Load(WriteFile("big24.bmp", MakeBmp(30, 20, 24, 0, 0)).c_str()));
  const std::string out = WriteFile("kept.bmp", MakeBmp(3, 2, 24, 0, 0));
  const Bytes before = ReadFile(out);
  {
    // Rows of 92 bytes times 20 are 1840 bytes, far above the limit, while the 54 header bytes
    // pass. The limit is in force for this block only.
    FileSizeLimit full(100);  // the headers fit, the rows do not
    EXPECT_FALSE(dib.Save(out.c_str()));
  }
  EXPECT_EQ(before, ReadFile(out));
  EXPECT_FALSE(std::ifstream(out + "." + std::to_string(getpid()) + ".tmp").good());  // nothing left beside it
  EXPECT_FALSE(dib.Save(TempPath("no_folder/x.bmp").c_str()));
}
