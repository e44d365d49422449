/*
 * Records small synthetic videos through the AVI calls and checks what reaches the disk. Recording
 * makes the calls in the order they depend on: file, source stream, uncompressed stream over it,
 * format, then frames; releasing everything in Close is what puts the finished file at its path.
 * Frame supplies predictable pixels, and ReadFile, Tag and U32 pick the result apart at fixed
 * offsets. One test also has ffprobe and ffmpeg decode the file, another writes while names beside
 * the target are held, and the last checks that failures leave nothing behind.
 */
#include "vfw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "OutsideProgram.h"
#include "PlantedBesideTesting.h"

namespace {

std::string TempName(const char* name) { return std::string(testing::TempDir()) + name; }

bool Exists(const std::string& p) { return std::ifstream(p).good(); }

// A file that cannot be opened reads as empty, so callers check the size before they index into
// the result.
std::vector<unsigned char> ReadFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

// Little-endian, with no bounds check: at + 3 must lie inside b. The top byte is widened to DWORD
// first because shifting an int by 24 could reach its sign bit.
DWORD U32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((DWORD)b[at + 3] << 24);
}

std::string Tag(const std::vector<unsigned char>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// Collects standard output only; the exit status is dropped, and a pipe that cannot be opened
// gives an empty string.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// The recorder's sequence of calls: open, stream, uncompressed stream, format.
struct Recording {
  PAVIFILE file = nullptr;
  // Frames are written to dib, which passes them on through plain.
  PAVISTREAM plain = nullptr, dib = nullptr;
  BITMAPINFOHEADER bi{};
  HRESULT Open(const std::string& path, int w, int h, int fps) {
    AVIFileInit();
    HRESULT hr = AVIFileOpen(&file, path.c_str(), OF_CREATE | OF_WRITE, NULL);
    if (hr != AVIERR_OK) return hr;
    bi.biSize = 40;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    // Rows are padded to a multiple of four bytes. For w = 8, (192 + 31) / 32 * 4 is 24 bytes, and
    // four rows make 96.
    bi.biSizeImage = ((w * 24 + 31) / 32) * 4 * h;
    AVISTREAMINFO si{};
    si.fccType = streamtypeVIDEO;
    si.dwScale = 1;
    si.dwRate = fps;
    si.dwSuggestedBufferSize = bi.biSizeImage;
    si.dwQuality = (DWORD)-1;
    si.rcFrame.right = w;
    si.rcFrame.bottom = h;
    if ((hr = AVIFileCreateStream(file, &plain, &si)) != AVIERR_OK) return hr;
    AVICOMPRESSOPTIONS opts{};
    opts.fccType = streamtypeVIDEO;
    opts.fccHandler = mmioFOURCC('D', 'I', 'B', ' ');
    if ((hr = AVIMakeCompressedStream(&dib, plain, &opts, NULL)) != AVIERR_OK) return hr;
    return AVIStreamSetFormat(dib, 0, &bi, sizeof bi);
  }
  // Also serves a recording whose Open stopped halfway: handles still null are skipped, and
  // released ones are nulled.
  void Close() {
    if (plain) AVIStreamRelease(plain);
    if (dib) AVIStreamRelease(dib);
    if (file) AVIFileRelease(file);
    plain = dib = nullptr;
    file = nullptr;
    AVIFileExit();
  }
};

// Rows are packed without padding, which fits the format only when w * 3 is a multiple of four, as
// with the width 8 used here. Each step of k shifts every byte by 31 modulo 256, so the 49 frames
// of the first test all differ.
std::vector<unsigned char> Frame(int w, int h, int k) {
  std::vector<unsigned char> px((size_t)w * h * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = (unsigned char)(i * 7 + k * 31);
  return px;
}

TEST(AviWriter, UncompressedRiffThatOutsideReadersDecode) {
  const int w = 8, h = 4, frames = 49;
  std::string path = TempName("vfw_frames.avi");
  // A file left by an earlier run would defeat the check below that nothing is at the path before
  // Close.
  std::remove(path.c_str());
  // Another process's temporary file beside the same file is not ours.
  std::ofstream(path + ".tmp") << "another process";
  Recording r;
  ASSERT_EQ(AVIERR_OK, r.Open(path, w, h, 20));
  for (int k = 0; k < frames; ++k) {
    std::vector<unsigned char> px = Frame(w, h, k);
    ASSERT_EQ(AVIERR_OK, AVIStreamWrite(r.dib, k, 1, px.data(), (LONG)px.size(), AVIIF_KEYFRAME, NULL, NULL));
  }
  EXPECT_FALSE(Exists(path));  // written through the temporary file
  r.Close();
  ASSERT_TRUE(Exists(path));
  EXPECT_EQ(std::set<std::string>{"vfw_frames.avi.tmp"}, planted::Beside(path));
  const std::vector<unsigned char> other = ReadFile(path + ".tmp");
  EXPECT_EQ("another process", std::string(other.begin(), other.end()));
  std::remove((path + ".tmp").c_str());

  std::vector<unsigned char> b = ReadFile(path);
  ASSERT_GT(b.size(), 224u);
  EXPECT_EQ("RIFF", Tag(b, 0));
  // A RIFF size leaves out the eight bytes of the tag and of the size itself.
  EXPECT_EQ(b.size() - 8, U32(b, 4));
  EXPECT_EQ("AVI ", Tag(b, 8));
  EXPECT_EQ("hdrl", Tag(b, 20));
  EXPECT_EQ("avih", Tag(b, 24));
  // 1,000,000 / 20 frames a second.
  EXPECT_EQ(50000u, U32(b, 32));              // microseconds a frame
  EXPECT_EQ((DWORD)frames, U32(b, 32 + 16));  // total frames
  EXPECT_EQ("strh", Tag(b, 100));
  EXPECT_EQ("vids", Tag(b, 108));
  EXPECT_EQ("DIB ", Tag(b, 112));
  EXPECT_EQ("strf", Tag(b, 164));
  EXPECT_EQ("movi", Tag(b, 220));
  EXPECT_EQ("00db", Tag(b, 224));
  EXPECT_EQ(96u, U32(b, 228));
  // The index: one key frame per chunk, offsets from "movi".
  size_t idx = b.size() - 16 * frames - 8;
  // The index ends the file: an 8-byte chunk header and 49 entries of 16 bytes, so it starts 792
  // bytes before the end.
  EXPECT_EQ("idx1", Tag(b, idx));
  EXPECT_EQ("00db", Tag(b, idx + 8 + 16));
  EXPECT_EQ(0x10u, U32(b, idx + 8 + 16 + 4));
  // The second entry. The first chunk starts 4 bytes after the start of "movi" and takes 8 header
  // bytes and 96 of pixels, so the second is at 108.
  EXPECT_EQ(4u + 104, U32(b, idx + 8 + 16 + 8));

  const KdOutsideRun run = KdRunOutside("ffprobe -v error -show_entries stream=codec_name,pix_fmt,r_frame_rate,"
                                        "nb_frames,duration -of default=nw=1 '" + path + "'");
  const std::string& probe = run.out;
  EXPECT_NE(std::string::npos, probe.find("codec_name=rawvideo")) << run.Report();
  EXPECT_NE(std::string::npos, probe.find("pix_fmt=bgr24")) << run.Report();
  EXPECT_NE(std::string::npos, probe.find("r_frame_rate=20/1")) << run.Report();
  EXPECT_NE(std::string::npos, probe.find("nb_frames=49")) << run.Report();
  // 49 frames / 20 a second.
  EXPECT_NE(std::string::npos, probe.find("duration=2.45")) << run.Report();
  // Frame 5 decoded is the bytes written (rows bottom-up in both).
  std::string raw = TempName("vfw_frame5.bgr");
  // The comma is escaped because ffmpeg separates filters with commas. Its n counts from 0, like k
  // above.
  Shell("ffmpeg -nostdin -v error -y -i '" + path + "' -vf 'select=eq(n\\,5)' -frames:v 1 -f rawvideo -pix_fmt bgr24 '" + raw + "'");
  std::vector<unsigned char> got = ReadFile(raw), want = Frame(w, h, 5);
  ASSERT_EQ(want.size(), got.size());
  // The written rows run bottom-up, so decoded row 0 is compared with bytes 72 to 95 of want, its
  // last row.
  for (int row = 0; row < h; ++row)  // top row first in the decoded frame
    EXPECT_TRUE(std::equal(want.begin() + (h - 1 - row) * w * 3, want.begin() + (h - row) * w * 3,
                           got.begin() + row * w * 3))
        << row;
}

TEST(AviWriter, WritesPastANameHeldBesideItsFile) {
  planted::WritesPastHeldNames(
      "v.avi",
      [](const std::string& path) {
        Recording r;
        std::vector<unsigned char> px = Frame(8, 4, 3);
        const bool ok = r.Open(path, 8, 4, 20) == AVIERR_OK &&
                        AVIStreamWrite(r.dib, 0, 1, px.data(), (LONG)px.size(), AVIIF_KEYFRAME, NULL, NULL) == AVIERR_OK;
        // Runs after a failed write too, so that the file and streams are released either way.
        r.Close();
        return ok;
      },
      [](const std::string& path) {
        const std::vector<unsigned char> b = ReadFile(path);
        ASSERT_GT(b.size(), 224u);
        EXPECT_EQ("RIFF", Tag(b, 0));
        EXPECT_EQ(b.size() - 8, U32(b, 4));
      });
}

TEST(AviWriter, FailuresLeaveNoFile) {
  // A folder that does not exist.
  Recording bad;
  EXPECT_EQ(AVIERR_FILEOPEN, bad.Open(TempName("no_such_folder/x.avi"), 8, 4, 20));
  EXPECT_EQ(nullptr, bad.file);
  // A compressor other than the uncompressed one.
  std::string path = TempName("vfw_fail.avi");
  std::remove(path.c_str());
  PAVIFILE f = nullptr;
  PAVISTREAM s = nullptr, c = nullptr;
  ASSERT_EQ(AVIERR_OK, AVIFileOpen(&f, path.c_str(), OF_CREATE | OF_WRITE, NULL));
  AVISTREAMINFO si{};
  si.fccType = streamtypeVIDEO;
  ASSERT_EQ(AVIERR_OK, AVIFileCreateStream(f, &s, &si));
  AVICOMPRESSOPTIONS opts{};
  opts.fccType = streamtypeVIDEO;
  opts.fccHandler = mmioFOURCC('M', 'J', 'P', 'G');
  EXPECT_EQ(AVIERR_NOCOMPRESSOR, AVIMakeCompressedStream(&c, s, &opts, NULL));
  AVIStreamRelease(s);
  AVIFileRelease(f);
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(planted::Beside(path).empty());
  // A frame that cannot be written: the file is removed when released.
  Recording r;
  ASSERT_EQ(AVIERR_OK, r.Open(path, 8, 4, 20));
  std::vector<unsigned char> px = Frame(8, 4, 0);
  // One byte short of the 96 of a frame. The refusal uses up no position: the loop below still
  // starts at 0.
  EXPECT_EQ(AVIERR_BADSIZE, AVIStreamWrite(r.dib, 0, 1, px.data(), 95, AVIIF_KEYFRAME, NULL, NULL));
  // Lets two frames through, so that the third fails with a file already partly written.
  KdAviFailWritesAfter(2);
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(AVIERR_OK, AVIStreamWrite(r.dib, k, 1, px.data(), 96, AVIIF_KEYFRAME, NULL, NULL));
  EXPECT_EQ(AVIERR_FILEWRITE, AVIStreamWrite(r.dib, 2, 1, px.data(), 96, AVIIF_KEYFRAME, NULL, NULL));
  // Ends the forced failure before the file is released, so the removal checked below comes from
  // the failed frame alone.
  KdAviFailWritesAfter(-1);
  r.Close();
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(planted::Beside(path).empty());
  EXPECT_GE(VideoForWindowsVersion() >> 16, 0x010Au);
}

}  // namespace
