// WGL over Mesa's off-screen renderer: every rendering context owns an RGBA
// buffer the size of its window's client area.
#include "wgl.h"

#include <GL/osmesa.h>

#include <map>
#include <memory>
#include <mutex>

namespace {

const int kFormat = 1;

struct GlContext {
  OSMesaContext mesa = nullptr;
  std::vector<unsigned char> pixels;
  int width = 0, height = 0;
};

struct GlState {
  std::mutex mx;
  std::map<HDC, int> formats;
  std::map<HGLRC, std::unique_ptr<GlContext>> contexts;
  uintptr_t next = 0x7000;
};
GlState& State() {
  static GlState s;
  return s;
}

// Per thread, as in WGL: the current context and the DC it draws for.
thread_local HGLRC t_current = NULL;
thread_local HDC t_currentDc = NULL;

GlContext* Find(HGLRC h) {
  GlState& s = State();
  std::lock_guard<std::mutex> lock(s.mx);
  auto it = s.contexts.find(h);
  return it == s.contexts.end() ? nullptr : it->second.get();
}

void ClientSize(HDC hdc, int* w, int* h) {
  RECT r{};
  HWND wnd = WindowFromDC(hdc);
  if (wnd) GetClientRect(wnd, &r);
  *w = std::max(1, (int)(r.right - r.left));
  *h = std::max(1, (int)(r.bottom - r.top));
}

// Binds the context to a buffer of the window's present size.
BOOL Bind(HDC hdc, GlContext* c) {
  int w, h;
  ClientSize(hdc, &w, &h);
  if (w != c->width || h != c->height || c->pixels.empty()) {
    c->pixels.assign((size_t)w * h * 4, 0);
    c->width = w;
    c->height = h;
  }
  return OSMesaMakeCurrent(c->mesa, c->pixels.data(), GL_UNSIGNED_BYTE, w, h) ? TRUE : FALSE;
}

}  // namespace

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd) {
  if (!hdc || !pfd) return 0;
  if (!(pfd->dwFlags & PFD_SUPPORT_OPENGL) || pfd->iPixelType != PFD_TYPE_RGBA) return 0;
  if (pfd->cDepthBits > 24 || pfd->cStencilBits > 8) return 0;
  return kFormat;
}

BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR*) {
  if (!hdc || format != kFormat) return FALSE;
  GlState& s = State();
  std::lock_guard<std::mutex> lock(s.mx);
  s.formats[hdc] = format;
  return TRUE;
}

int GetPixelFormat(HDC hdc) {
  GlState& s = State();
  std::lock_guard<std::mutex> lock(s.mx);
  auto it = s.formats.find(hdc);
  return it == s.formats.end() ? 0 : it->second;
}

int DescribePixelFormat(HDC, int format, UINT size, LPPIXELFORMATDESCRIPTOR pfd) {
  if (format != kFormat) return 0;
  if (pfd && size >= sizeof(PIXELFORMATDESCRIPTOR)) {
    *pfd = PIXELFORMATDESCRIPTOR{};
    pfd->nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd->nVersion = 1;
    pfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd->iPixelType = PFD_TYPE_RGBA;
    pfd->cColorBits = 32;
    pfd->cRedBits = pfd->cGreenBits = pfd->cBlueBits = pfd->cAlphaBits = 8;
    pfd->cDepthBits = 24;
    pfd->cStencilBits = 8;
  }
  return 1;
}

HGLRC wglCreateContext(HDC hdc) {
  if (GetPixelFormat(hdc) != kFormat) return NULL;
  auto c = std::make_unique<GlContext>();
  c->mesa = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, NULL);
  if (!c->mesa) return NULL;
  GlState& s = State();
  std::lock_guard<std::mutex> lock(s.mx);
  HGLRC h = (HGLRC)(s.next += 0x10);
  s.contexts[h] = std::move(c);
  return h;
}

BOOL wglDeleteContext(HGLRC hglrc) {
  std::unique_ptr<GlContext> c;
  {
    GlState& s = State();
    std::lock_guard<std::mutex> lock(s.mx);
    auto it = s.contexts.find(hglrc);
    if (it == s.contexts.end()) return FALSE;
    c = std::move(it->second);
    s.contexts.erase(it);
  }
  if (t_current == hglrc) {
    t_current = NULL;
    t_currentDc = NULL;
  }
  OSMesaDestroyContext(c->mesa);
  return TRUE;
}

BOOL wglMakeCurrent(HDC hdc, HGLRC hglrc) {
  if (!hglrc) {
    // Mesa keeps its own binding; a null context only ends ours.
    t_current = NULL;
    t_currentDc = NULL;
    return TRUE;
  }
  GlContext* c = Find(hglrc);
  if (!c || GetPixelFormat(hdc) != kFormat) return FALSE;
  if (!Bind(hdc, c)) return FALSE;
  t_current = hglrc;
  t_currentDc = hdc;
  return TRUE;
}

HGLRC wglGetCurrentContext() { return t_current; }
HDC wglGetCurrentDC() { return t_currentDc; }

BOOL SwapBuffers(HDC hdc) {
  if (!hdc || !t_current || hdc != t_currentDc) return FALSE;
  // One buffer: the swap finishes the frame, which stays readable.
  glFinish();
  return TRUE;
}

std::vector<unsigned char> KdGlReadContextPixels(HGLRC hglrc, int* width, int* height) {
  GlContext* c = Find(hglrc);
  if (!c) {
    if (width) *width = 0;
    if (height) *height = 0;
    return {};
  }
  if (t_current == hglrc) glFinish();
  if (width) *width = c->width;
  if (height) *height = c->height;
  return c->pixels;
}
