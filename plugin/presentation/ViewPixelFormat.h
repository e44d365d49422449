// What the 3D views share before the renderer: the pixel format they ask of
// their window (double-buffered RGBA, 24 colour and 16 depth bits, and the
// stencil bits the view needs) and the words for a binding refused.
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

// The words for a context the renderer would not make current: a refusal for
// memory (the last error) told as memory, any other in the renderer's words.
inline const char* BindingRefusal(const char* memoryText) {
  return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? memoryText : "Can't Activate The GL Rendering Context.";
}
