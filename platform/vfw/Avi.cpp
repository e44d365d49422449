// An uncompressed AVI writer: RIFF "AVI " with hdrl (avih, strl with strh and
// strf), movi with one "00db" chunk a frame, and idx1 with key-frame flags.
#include "vfw.h"

#include <unistd.h>

#include <kdfiles.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

struct KdAviFile {
  ULONG refs = 1;
  std::string path, temp;
  FILE* f = nullptr;
  bool failed = false;
  KdAviStream* stream = nullptr;
};

struct KdAviStream {
  ULONG refs = 1;
  KdAviFile* file = nullptr;
  KdAviStream* source = nullptr;  // a compressed stream writes through its source
  AVISTREAMINFO info{};
  std::vector<BYTE> format;
  std::vector<DWORD> sizes;  // of the frames written, in order
  bool started = false;
};

namespace {

int g_failAfter = -1;

void Put32(std::vector<BYTE>& b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back((BYTE)(v >> (8 * i)));
}
void Put16(std::vector<BYTE>& b, WORD v) {
  b.push_back((BYTE)v);
  b.push_back((BYTE)(v >> 8));
}
void PutFourcc(std::vector<BYTE>& b, const char* s) { b.insert(b.end(), s, s + 4); }

// Everything before the first frame: RIFF, hdrl, and the movi list's header.
std::vector<BYTE> Headers(const KdAviStream& s, DWORD riffSize, DWORD moviSize) {
  const BITMAPINFOHEADER* bi = (const BITMAPINFOHEADER*)s.format.data();
  DWORD frames = (DWORD)s.sizes.size();
  DWORD rate = s.info.dwRate ? s.info.dwRate : 1, scale = s.info.dwScale ? s.info.dwScale : 1;
  std::vector<BYTE> strl;
  PutFourcc(strl, "strl");
  PutFourcc(strl, "strh");
  Put32(strl, 56);
  Put32(strl, streamtypeVIDEO);
  Put32(strl, mmioFOURCC('D', 'I', 'B', ' '));
  Put32(strl, s.info.dwFlags);
  Put16(strl, s.info.wPriority);
  Put16(strl, s.info.wLanguage);
  Put32(strl, s.info.dwInitialFrames);
  Put32(strl, scale);
  Put32(strl, rate);
  Put32(strl, s.info.dwStart);
  Put32(strl, frames);
  Put32(strl, s.info.dwSuggestedBufferSize ? s.info.dwSuggestedBufferSize : bi->biSizeImage);
  Put32(strl, s.info.dwQuality);
  Put32(strl, s.info.dwSampleSize);
  Put16(strl, (WORD)s.info.rcFrame.left);
  Put16(strl, (WORD)s.info.rcFrame.top);
  Put16(strl, (WORD)s.info.rcFrame.right);
  Put16(strl, (WORD)s.info.rcFrame.bottom);
  PutFourcc(strl, "strf");
  Put32(strl, (DWORD)s.format.size());
  strl.insert(strl.end(), s.format.begin(), s.format.end());
  if (s.format.size() % 2) strl.push_back(0);

  std::vector<BYTE> hdrl;
  PutFourcc(hdrl, "hdrl");
  PutFourcc(hdrl, "avih");
  Put32(hdrl, 56);
  Put32(hdrl, (DWORD)(1000000.0 * scale / rate + 0.5));
  Put32(hdrl, (DWORD)((double)bi->biSizeImage * rate / scale));
  Put32(hdrl, 0);
  Put32(hdrl, 0x10);  // AVIF_HASINDEX
  Put32(hdrl, frames);
  Put32(hdrl, 0);
  Put32(hdrl, 1);
  Put32(hdrl, bi->biSizeImage);
  Put32(hdrl, (DWORD)bi->biWidth);
  Put32(hdrl, (DWORD)std::abs(bi->biHeight));
  for (int i = 0; i < 4; ++i) Put32(hdrl, 0);
  PutFourcc(hdrl, "LIST");
  Put32(hdrl, (DWORD)strl.size());
  hdrl.insert(hdrl.end(), strl.begin(), strl.end());

  std::vector<BYTE> out;
  PutFourcc(out, "RIFF");
  Put32(out, riffSize);
  PutFourcc(out, "AVI ");
  PutFourcc(out, "LIST");
  Put32(out, (DWORD)hdrl.size());
  out.insert(out.end(), hdrl.begin(), hdrl.end());
  PutFourcc(out, "LIST");
  Put32(out, moviSize);
  PutFourcc(out, "movi");
  return out;
}

bool WriteAll(FILE* f, const void* p, size_t n) { return n == 0 || fwrite(p, 1, n, f) == n; }

// Headers with the final sizes, the index, then the rename. Never throws (it
// runs as a file is released): a video that cannot be finished is removed.
void Finish(KdAviFile* af) noexcept {
  KdAviStream* s = af->stream;
  bool ok = !af->failed && af->f && s && s->started;
  if (ok) try {
    std::vector<BYTE> idx;
    PutFourcc(idx, "idx1");
    Put32(idx, (DWORD)(16 * s->sizes.size()));
    DWORD offset = 4;  // from the "movi" fourcc
    DWORD movi = 4;
    for (DWORD size : s->sizes) {
      PutFourcc(idx, "00db");
      Put32(idx, AVIIF_KEYFRAME);
      Put32(idx, offset);
      Put32(idx, size);
      DWORD chunk = 8 + size + (size & 1);
      offset += chunk;
      movi += chunk;
    }
    std::vector<BYTE> head = Headers(*s, 0, movi);
    DWORD riff = (DWORD)(head.size() - 8 + (movi - 4) + idx.size());
    head = Headers(*s, riff, movi);
    ok = fseek(af->f, 0, SEEK_END) == 0 && WriteAll(af->f, idx.data(), idx.size()) && fseek(af->f, 0, SEEK_SET) == 0 &&
         WriteAll(af->f, head.data(), head.size());
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (af->f && fclose(af->f) != 0) ok = false;
  af->f = nullptr;
  if (ok)
    ok = KdMoveBeside(af->temp, af->path) == 0;
  if (!ok) KdRemoveBeside(af->temp);
}

void ReleaseFile(KdAviFile* af) {
  if (--af->refs > 0) return;
  Finish(af);
  delete af->stream;
  delete af;
}

}  // namespace

DWORD VideoForWindowsVersion() { return 0x010A0000; }
void AVIFileInit() {}
void AVIFileExit() {}

HRESULT AVIFileOpen(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode, LPCLSID) {
  if (!ppfile) return AVIERR_BADPARAM;
  *ppfile = nullptr;
  if (!szFile || !*szFile) return AVIERR_BADPARAM;
  if (!(uMode & OF_CREATE) || !(uMode & OF_WRITE)) return AVIERR_UNSUPPORTED;
  KdAviFile* af = new KdAviFile;
  af->path = KdPath(szFile);
  const int fd = KdCreateBeside(af->path, &af->temp);
  af->f = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!af->f) {
    if (fd >= 0) {
      close(fd);
      KdRemoveBeside(af->temp);
    }
    delete af;
    return AVIERR_FILEOPEN;
  }
  *ppfile = af;
  return AVIERR_OK;
}

ULONG AVIFileRelease(PAVIFILE pfile) {
  if (!pfile) return 0;
  ULONG left = pfile->refs - 1;
  ReleaseFile(pfile);
  return left;
}

HRESULT AVIFileCreateStream(PAVIFILE pfile, PAVISTREAM* ppavi, AVISTREAMINFO* psi) {
  if (!ppavi) return AVIERR_BADPARAM;
  *ppavi = nullptr;
  if (!pfile || !psi) return AVIERR_BADPARAM;
  if (!pfile->f) return AVIERR_READONLY;
  if (pfile->stream || psi->fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
  KdAviStream* s = new KdAviStream;
  s->file = pfile;
  s->info = *psi;
  pfile->stream = s;
  ++pfile->refs;  // the stream keeps its file
  *ppavi = s;
  return AVIERR_OK;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM ppsSource, AVICOMPRESSOPTIONS* lpOptions,
                                CLSID*) {
  if (!ppsCompressed) return AVIERR_BADPARAM;
  *ppsCompressed = nullptr;
  if (!ppsSource || !lpOptions) return AVIERR_BADPARAM;
  if (lpOptions->fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
  if (lpOptions->fccHandler != 0 && lpOptions->fccHandler != mmioFOURCC('D', 'I', 'B', ' '))
    return AVIERR_NOCOMPRESSOR;
  KdAviStream* c = new KdAviStream;
  c->source = ppsSource;
  ++ppsSource->refs;
  *ppsCompressed = c;
  return AVIERR_OK;
}

LONG AVISaveOptionsFree(int, LPAVICOMPRESSOPTIONS*) { return AVIERR_OK; }

namespace {
KdAviStream* Target(PAVISTREAM s) {
  while (s && s->source) s = s->source;
  return s;
}
}  // namespace

HRESULT AVIStreamSetFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG cbFormat) {
  KdAviStream* s = Target(pavi);
  if (!s || !s->file || !lpFormat) return AVIERR_BADPARAM;
  if (lPos != 0 || s->started) return AVIERR_UNSUPPORTED;
  if (cbFormat < (LONG)sizeof(BITMAPINFOHEADER)) return AVIERR_BADSIZE;
  const BITMAPINFOHEADER* bi = (const BITMAPINFOHEADER*)lpFormat;
  if (bi->biSize != sizeof(BITMAPINFOHEADER) || bi->biBitCount != 24 || bi->biCompression != BI_RGB ||
      bi->biWidth <= 0 || bi->biHeight == 0 || bi->biPlanes != 1)
    return AVIERR_BADFORMAT;
  s->format.assign((const BYTE*)lpFormat, (const BYTE*)lpFormat + cbFormat);
  BITMAPINFOHEADER* own = (BITMAPINFOHEADER*)s->format.data();
  DWORD image = (DWORD)(((bi->biWidth * 24 + 31) / 32) * 4 * std::abs(bi->biHeight));
  if (own->biSizeImage == 0) own->biSizeImage = image;
  if (own->biSizeImage != image) return AVIERR_BADSIZE;
  return AVIERR_OK;
}

HRESULT AVIStreamWrite(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer, DWORD,
                       LONG* plSampWritten, LONG* plBytesWritten) {
  if (plSampWritten) *plSampWritten = 0;
  if (plBytesWritten) *plBytesWritten = 0;
  KdAviStream* s = Target(pavi);
  if (!s || !s->file || !lpBuffer) return AVIERR_BADPARAM;
  KdAviFile* af = s->file;
  if (s->format.empty()) return AVIERR_BADFORMAT;
  if (!af->f || af->failed) return AVIERR_FILEWRITE;
  const BITMAPINFOHEADER* bi = (const BITMAPINFOHEADER*)s->format.data();
  if (lSamples != 1 || cbBuffer != (LONG)bi->biSizeImage) return AVIERR_BADSIZE;
  if (lStart != (LONG)s->sizes.size()) return AVIERR_BADPARAM;
  // Room for the frame's index entry before any of its bytes is written: a
  // frame is in the file and its index, or in neither.
  if (s->sizes.size() == s->sizes.capacity()) s->sizes.reserve(2 * s->sizes.size() + 16);
  if (!s->started) {
    std::vector<BYTE> head = Headers(*s, 0, 0);
    if (!WriteAll(af->f, head.data(), head.size())) {
      af->failed = true;
      return AVIERR_FILEWRITE;
    }
    s->started = true;
  }
  if (g_failAfter >= 0 && (int)s->sizes.size() >= g_failAfter) {
    af->failed = true;
    return AVIERR_FILEWRITE;
  }
  std::vector<BYTE> chunk;
  PutFourcc(chunk, "00db");
  Put32(chunk, (DWORD)cbBuffer);
  bool ok = WriteAll(af->f, chunk.data(), chunk.size()) && WriteAll(af->f, lpBuffer, (size_t)cbBuffer);
  if (ok && (cbBuffer & 1)) ok = WriteAll(af->f, "", 1);
  if (ok) ok = fflush(af->f) == 0;
  if (!ok) {
    af->failed = true;
    return AVIERR_FILEWRITE;
  }
  s->sizes.push_back((DWORD)cbBuffer);
  if (plSampWritten) *plSampWritten = 1;
  if (plBytesWritten) *plBytesWritten = cbBuffer;
  return AVIERR_OK;
}

ULONG AVIStreamRelease(PAVISTREAM pavi) {
  if (!pavi) return 0;
  ULONG left = --pavi->refs;
  if (left > 0) return left;
  if (pavi->source) {
    AVIStreamRelease(pavi->source);
    delete pavi;
  } else if (pavi->file) {
    ReleaseFile(pavi->file);  // deletes the stream with the file
  } else {
    delete pavi;
  }
  return 0;
}

void KdAviFailWritesAfter(int frames) { g_failAfter = frames; }
