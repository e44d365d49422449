// One video export: an uncompressed AVI stream of the GL viewport's frames.
#pragma once

#include <afx.h>

#include "vfw.h"

class CAviRecorder {
 public:
  CAviRecorder();
  ~CAviRecorder();

  // Frame format from the current GL viewport: width and height rounded down
  // to multiples of 4, image size ((width x 24 + 31) / 32) x 4 x height.
  void SetFrameFromViewport();
  // The same from a given size.
  void SetFrameSize(int width, int height);
  // Negative on failure, with the status text set (why, in the user's words;
  // the caller names the file).
  HRESULT Open();
  // One key frame of image-size bytes at the frame index.
  HRESULT AddFrame(const void* pixels);
  void Close();

  CString m_strFileName;
  int m_nFramesPerSecond;
  BITMAPINFOHEADER m_format;
  CString m_strStatus;
  LONG m_nFrame;
  PAVIFILE m_pFile;
  PAVISTREAM m_pStream;
  PAVISTREAM m_pCompressed;
};

// Why a video's file could not be made, by the system's error (errno): no
// free file descriptor, a full disk, or else the folder (missing, not
// writable).
const char* CreateFailureText(int error);

// The bytes of a 24-bit BMP of W x H pixels (rows bottom-up, no padding) before the pixels.
void FillBmpHeaders(int width, int height, BITMAPFILEHEADER& file, BITMAPINFOHEADER& info);
