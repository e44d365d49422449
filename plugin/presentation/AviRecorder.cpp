#include "AviRecorder.h"

#include <afxwin.h>

#include "wgl.h"

CAviRecorder::CAviRecorder()
    : m_strFileName("Untitled.avi"), m_nFramesPerSecond(30), m_format(), m_nFrame(0), m_pFile(nullptr),
      m_pStream(nullptr), m_pCompressed(nullptr) {}

CAviRecorder::~CAviRecorder() { Close(); }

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

void CAviRecorder::SetFrameFromViewport() {
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  SetFrameSize(vp[2], vp[3]);
}

HRESULT CAviRecorder::Open() {
  m_strStatus = "Ok";
  if (HIWORD(VideoForWindowsVersion()) < 0x010A) {
    m_strStatus = "Version of Video for Windows too old. Come on, join the 21th century!";
    return AVIERR_ERROR;
  }
  AVIFileInit();
  HRESULT hr = AVIFileOpen(&m_pFile, m_strFileName, OF_CREATE | OF_WRITE, NULL);
  if (hr != AVIERR_OK) {
    AfxMessageBox("AVI Engine failed to initialize");
    switch (hr) {
      case REGDB_E_CLASSNOTREG:
        m_strStatus = "According to the registry, the type of file specified in AVIFileOpen does not have a handler to process it";
        break;
      case AVIERR_BADFORMAT:
        m_strStatus = "The file couldn't be read, indicating a corrupt file or an unrecognized format.";
        break;
      case AVIERR_MEMORY:
        m_strStatus = "The file could not be opened because of insufficient memory.";
        break;
      case AVIERR_FILEREAD: m_strStatus = "A disk error occurred while reading the file."; break;
      case AVIERR_FILEOPEN: m_strStatus = "A disk error occurred while opening the file."; break;
      default: m_strStatus = ""; break;
    }
    return hr;
  }
  AVISTREAMINFO si{};
  si.fccType = streamtypeVIDEO;
  si.fccHandler = 0;
  si.dwScale = 1;
  si.dwRate = (DWORD)m_nFramesPerSecond;
  si.dwSuggestedBufferSize = m_format.biSizeImage;
  si.dwQuality = (DWORD)-1;
  si.rcFrame.right = m_format.biWidth;
  si.rcFrame.bottom = m_format.biHeight;
  hr = AVIFileCreateStream(m_pFile, &m_pStream, &si);
  if (hr != AVIERR_OK) {
    m_strStatus = "AVI Stream creation failed. Check Bitmap info.";
    if (hr == AVIERR_READONLY) m_strStatus += " Read only file.";
    return hr;
  }
  AVICOMPRESSOPTIONS opts{};
  AVICOMPRESSOPTIONS* popts = &opts;
  opts.fccType = streamtypeVIDEO;
  opts.fccHandler = mmioFOURCC('D', 'I', 'B', ' ');
  hr = AVIMakeCompressedStream(&m_pCompressed, m_pStream, &opts, NULL);
  if (hr != AVIERR_OK) {
    m_strStatus = "AVI Compressed Stream creation failed.";
    if (hr == AVIERR_UNSUPPORTED)
      m_strStatus += "Compression is not supported for this type of data. This error might be returned if you try "
                     "to compress data that is not audio or video.";
    else if (hr == AVIERR_MEMORY)
      m_strStatus += " There is not enough memory to complete the operation.";
    else if (hr == AVIERR_NOCOMPRESSOR)
      m_strStatus += " A suitable compressor cannot be found.";
    return hr;
  }
  hr = AVISaveOptionsFree(1, &popts);
  if (hr != AVIERR_OK) {
    m_strStatus = "Error releasing memory";
    return hr;
  }
  hr = AVIStreamSetFormat(m_pCompressed, 0, &m_format, (LONG)(m_format.biSize + m_format.biClrUsed * 4));
  if (hr != AVIERR_OK) {
    m_strStatus = "AVI Compressed Stream format setting failed.";
    return hr;
  }
  m_nFrame = 0;
  return 0;
}

HRESULT CAviRecorder::AddFrame(const void* pixels) {
  HRESULT hr = AVIStreamWrite(m_pCompressed, m_nFrame, 1, (LPVOID)pixels, (LONG)m_format.biSizeImage,
                              AVIIF_KEYFRAME, NULL, NULL);
  if (hr == AVIERR_OK) ++m_nFrame;
  return hr;
}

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
