// What the 3D views share before the renderer: the pixel format they ask of
// their window (double-buffered RGBA, 24 colour and 16 depth bits, and the
// stencil bits the view needs) and the words for a context refused.
#pragma once

#include <wgl.h>

#include <new>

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

// A context not made (the last error) for the renderer program missing or not
// executable: the GL layer has named it in its own box, so the view's act
// ends without another.
inline bool RendererMissingTold() { return GetLastError() == ERROR_FILE_NOT_FOUND; }

// The words for a context the renderer would not make: none (nullptr) for
// the renderer missing; no memory throws (told as memory by the guard).
inline const char* CreationRefusal() {
  if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY) throw std::bad_alloc();
  return RendererMissingTold() ? nullptr : "Can't Create A GL Rendering Context.";
}

// The words for a context the renderer would not make current: a refusal for
// memory (the last error) told as memory, none (nullptr) for the renderer
// missing, any other in the renderer's words.
inline const char* BindingRefusal(const char* memoryText) {
  if (RendererMissingTold()) return nullptr;
  return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? memoryText : "Can't Activate The GL Rendering Context.";
}
