// The AVI file calls of Video for Windows over an uncompressed RIFF writer, and
// the bitmap headers they take.
#pragma once

#include <windows.h>


typedef DWORD FOURCC;
#define mmioFOURCC(a, b, c, d) \
  ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')

typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID, CLSID, *LPCLSID;

typedef struct _AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
} AVISTREAMINFO, *LPAVISTREAMINFO;

typedef struct {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  LPVOID lpFormat;
  DWORD cbFormat;
  LPVOID lpParms;
  DWORD cbParms;
  DWORD dwInterleaveEvery;
} AVICOMPRESSOPTIONS, *LPAVICOMPRESSOPTIONS;

struct KdAviFile;
struct KdAviStream;
typedef KdAviFile* PAVIFILE;
typedef KdAviStream* PAVISTREAM;

#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_CREATE 0x1000
#define AVIIF_KEYFRAME 0x00000010L

#define AVIERR_OK 0L
#define MAKE_AVIERR(e) ((HRESULT)(0x80044000UL + (e)))
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_INTERNAL MAKE_AVIERR(104)
#define AVIERR_BADFLAGS MAKE_AVIERR(105)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEWRITE MAKE_AVIERR(110)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_COMPRESSOR MAKE_AVIERR(112)
#define AVIERR_NOCOMPRESSOR MAKE_AVIERR(113)
#define AVIERR_READONLY MAKE_AVIERR(114)
#define AVIERR_NODATA MAKE_AVIERR(115)
#define AVIERR_BUFFERTOOSMALL MAKE_AVIERR(116)
#define AVIERR_CANTCOMPRESS MAKE_AVIERR(117)
#define AVIERR_USERABORT MAKE_AVIERR(198)
#define AVIERR_ERROR MAKE_AVIERR(199)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)

// 0x010A: version 1.10.
DWORD VideoForWindowsVersion();
void AVIFileInit();
void AVIFileExit();
// Only writing a new file (OF_CREATE | OF_WRITE); frames go to a file made
// new beside it, "<path>.<process id>.tmp" (KdCreateBeside), which replaces the file when the last reference is released. A file some
// frame of which could not be written is removed instead.
HRESULT AVIFileOpen(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode, LPCLSID lpHandler);
ULONG AVIFileRelease(PAVIFILE pfile);
// One video stream per file.
HRESULT AVIFileCreateStream(PAVIFILE pfile, PAVISTREAM* ppavi, AVISTREAMINFO* psi);
// Only the uncompressed handler "DIB " (or 0): a stream writing through the source.
HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM ppsSource, AVICOMPRESSOPTIONS* lpOptions,
                                CLSID* pclsidHandler);
LONG AVISaveOptionsFree(int nStreams, LPAVICOMPRESSOPTIONS* plpOptions);
// A BITMAPINFOHEADER of 24-bit uncompressed frames, at position 0.
HRESULT AVIStreamSetFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG cbFormat);
// One frame of exactly the format's image size at the next position.
HRESULT AVIStreamWrite(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer, DWORD dwFlags,
                       LONG* plSampWritten, LONG* plBytesWritten);
ULONG AVIStreamRelease(PAVISTREAM pavi);

// Test hook: frame writes after the given count fail (AVIERR_FILEWRITE); -1 ends it.
void KdAviFailWritesAfter(int frames);
