/*
 * Writes 24-bit frames to an AVI file through Video for Windows. The frame size is set first, then
 * come Open, AddFrame for each picture and Close; m_format, filled in the first step, fixes the
 * stream's rectangle, its format and the bytes of each write. When Open fails, what it has
 * acquired stays in the members until Close, which the destructor also runs, releases it.
 */
#include "AviRecorder.h"

#include <afxwin.h>

#include <cerrno>

#include "wgl.h"

CAviRecorder::CAviRecorder()
    : m_strFileName("Untitled.avi"), m_nFramesPerSecond(30), m_format(), m_nFrame(0), m_pFile(nullptr),
      m_pStream(nullptr), m_pCompressed(nullptr) {}

CAviRecorder::~CAviRecorder() { Close(); }

const char* CreateFailureText(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE: return "无法创建文件: 打开的文件太多。";
    case ENOSPC:
    case EDQUOT: return "无法创建文件: 磁盘空间不足。";
    default: return "无法创建文件: 文件夹不存在或不可写。";
  }
}

// With the width a multiple of 4, a row of 3-byte pixels already ends on a 4-byte boundary and
// needs no padding. For 1023 x 770 the frame is 1020 x 768, a row 765 x 4 = 3060 bytes and the
// image 2350080 bytes.
void CAviRecorder::SetFrameSize(int width, int height) {
  m_format = BITMAPINFOHEADER();
  m_format.biSize = sizeof(BITMAPINFOHEADER);
  m_format.biWidth = width / 4 * 4;
  m_format.biHeight = height / 4 * 4;
  m_format.biPlanes = 1;
  m_format.biBitCount = 24;
  m_format.biCompression = BI_RGB;
  m_format.biSizeImage = (DWORD)(((m_format.biWidth * 24 + 31) / 32) * 4 * m_format.biHeight);
}

// Needs a current GL context, since the viewport belongs to it.
void CAviRecorder::SetFrameFromViewport() {
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  SetFrameSize(vp[2], vp[3]);
}

HRESULT CAviRecorder::Open() {
  m_strStatus = "Ok";
  if (HIWORD(VideoForWindowsVersion()) < 0x010A) {
    m_strStatus = "Video for Windows 版本过低!";
    return AVIERR_ERROR;
  }
  AVIFileInit();
  HRESULT hr = AVIFileOpen(&m_pFile, m_strFileName, OF_CREATE | OF_WRITE, NULL);
  // Saved at once, because later library calls may change errno before the message is chosen.
  const int why = errno;
  if (hr != AVIERR_OK) {
    switch (hr) {
      case REGDB_E_CLASSNOTREG: m_strStatus = "系统中没有处理这种文件的程序。"; break;
      case AVIERR_BADFORMAT: m_strStatus = "文件已损坏或格式无法识别。"; break;
      case AVIERR_MEMORY: m_strStatus = "内存不足, 无法打开文件。"; break;
      case AVIERR_FILEREAD: m_strStatus = "读文件时发生磁盘错误。"; break;
      case AVIERR_FILEOPEN: m_strStatus = CreateFailureText(why); break;
      default: m_strStatus = "无法创建文件。"; break;
    }
    return hr;
  }
  AVISTREAMINFO si{};
  si.fccType = streamtypeVIDEO;
  si.fccHandler = 0;
  // The frame rate is dwRate / dwScale, so a scale of 1 makes the rate plain frames per second.
  si.dwScale = 1;
  si.dwRate = (DWORD)m_nFramesPerSecond;
  si.dwSuggestedBufferSize = m_format.biSizeImage;
  si.dwQuality = (DWORD)-1;
  si.rcFrame.right = m_format.biWidth;
  si.rcFrame.bottom = m_format.biHeight;
  hr = AVIFileCreateStream(m_pFile, &m_pStream, &si);
  if (hr != AVIERR_OK) {
    m_strStatus = "视频流创建失败, 请检查图像格式。";
    if (hr == AVIERR_READONLY) m_strStatus += " 文件只读。";
    return hr;
  }
  AVICOMPRESSOPTIONS opts{};
  AVICOMPRESSOPTIONS* popts = &opts;
  opts.fccType = streamtypeVIDEO;
  // This handler code stands for uncompressed frames; giving the options here avoids asking the
  // user for a codec.
  opts.fccHandler = mmioFOURCC('D', 'I', 'B', ' ');
  hr = AVIMakeCompressedStream(&m_pCompressed, m_pStream, &opts, NULL);
  if (hr != AVIERR_OK) {
    m_strStatus = "视频压缩流创建失败。";
    if (hr == AVIERR_UNSUPPORTED)
      m_strStatus += " 这种数据不能压缩。";
    else if (hr == AVIERR_MEMORY)
      m_strStatus += " 内存不足。";
    else if (hr == AVIERR_NOCOMPRESSOR)
      m_strStatus += " 找不到合适的压缩程序。";
    return hr;
  }
  hr = AVISaveOptionsFree(1, &popts);
  if (hr != AVIERR_OK) {
    m_strStatus = "释放内存出错。";
    return hr;
  }
  // The format must be set before the first frame is written. A 24-bit image has no colour table,
  // so the size is just the header's.
  hr = AVIStreamSetFormat(m_pCompressed, 0, &m_format, (LONG)(m_format.biSize + m_format.biClrUsed * 4));
  if (hr != AVIERR_OK) {
    m_strStatus = "视频压缩流格式设置失败。";
    return hr;
  }
  m_nFrame = 0;
  return 0;
}

// The index advances only after a successful write, so a failed frame leaves no gap and the next
// write uses the same position.
HRESULT CAviRecorder::AddFrame(const void* pixels) {
  HRESULT hr = AVIStreamWrite(m_pCompressed, m_nFrame, 1, (LPVOID)pixels, (LONG)m_format.biSizeImage,
                              AVIIF_KEYFRAME, NULL, NULL);
  if (hr == AVIERR_OK) ++m_nFrame;
  return hr;
}

// Streams are released before the file that holds them. Each pointer is cleared after its release,
// which makes a second call harmless.
void CAviRecorder::Close() {
  if (m_pStream) {
    AVIStreamRelease(m_pStream);
    m_pStream = nullptr;
  }
  if (m_pCompressed) {
    AVIStreamRelease(m_pCompressed);
    m_pCompressed = nullptr;
  }
  if (m_pFile) {
    AVIFileRelease(m_pFile);
    m_pFile = nullptr;
    AVIFileExit();
  }
}

// The pixels start after a 14-byte file header and a 40-byte info header. The size counts exactly
// 3 bytes per pixel, so rows meet the format's 4-byte alignment when the width is a multiple of 4.
void FillBmpHeaders(int width, int height, BITMAPFILEHEADER& file, BITMAPINFOHEADER& info) {
  file = BITMAPFILEHEADER();
  info = BITMAPINFOHEADER();
  file.bfType = 0x4D42;
  file.bfSize = (DWORD)(54 + width * height * 3);
  file.bfOffBits = 54;
  info.biSize = 40;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
}
