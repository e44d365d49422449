// The pixel format the 3D views ask of their window: double-buffered RGBA,
// 24 colour and 16 depth bits, and the stencil bits the view needs.
#pragma once

#include <wgl.h>

inline PIXELFORMATDESCRIPTOR ViewPixelFormat(BYTE stencilBits) {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 16;
  pfd.cStencilBits = stencilBits;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}
