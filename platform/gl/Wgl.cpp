// WGL over Mesa's off-screen renderer: every rendering context owns an RGBA
// buffer the size of its window's client area.
#include "wgl.h"

#include <GL/osmesa.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kFormat = 1;

// ---- What the renderer may use, decided once before its first context ----
//
// The rasteriser starts its threads with its first context and waits for
// them on every frame: one that never started is waited for forever. Each
// thread also reserves some 80 MB of address space (its stack and its
// allocator's arena), which a process under an address-space limit needs
// for its work. Pictures are the same whatever the number of threads.

int g_threads = -1;  // chosen for the renderer; -1 before the first context

// Answers whether n threads can run at once: each waits until all were tried.
bool ThreadsStart(int n) {
  if (const char* fail = std::getenv("KD_GL_FAIL_THREAD_START"))
    if (*fail && std::string(fail) != "0") return false;
  struct Gate {
    std::mutex mx;
  } gate;
  std::unique_lock<std::mutex> hold(gate.mx);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  std::vector<pthread_t> started;
  for (int i = 0; i < n; ++i) {
    pthread_t t;
    auto wait = [](void* g) -> void* {
      std::lock_guard<std::mutex> lock(static_cast<Gate*>(g)->mx);
      return nullptr;
    };
    if (pthread_create(&t, &attr, wait, &gate) != 0) break;
    started.push_back(t);
  }
  pthread_attr_destroy(&attr);
  hold.unlock();
  for (pthread_t t : started) pthread_join(t, nullptr);
  return (int)started.size() == n;
}

int ChooseThreads() {
  int wanted = 0;
  const char* set = std::getenv("LP_NUM_THREADS");
  if (set && *set) {
    wanted = std::atoi(set);
  } else {
    const unsigned cpus = std::thread::hardware_concurrency();
    wanted = cpus > 1 ? (int)std::min(cpus, 32u) : 0;
  }
  if (wanted <= 0) return 0;
  if (KdGlAddressSpaceLeft() != SIZE_MAX) return 0;
  // The rasteriser's threads and as many helpers, and room left for the
  // plug-in's own worker.
  return ThreadsStart(2 * wanted + 2) ? wanted : 0;
}

void PrepareRenderer() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_threads = ChooseThreads();
    setenv("LP_NUM_THREADS", std::to_string(g_threads).c_str(), 1);
  });
}

bool RoomToRender() { return KdGlAddressSpaceLeft() >= kKdGlRendererReserve; }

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
    try {
      c->pixels.assign((size_t)w * h * 4, 0);
    } catch (const std::bad_alloc&) {
      c->pixels.clear();
      c->width = c->height = 0;
      return FALSE;
    }
    c->width = w;
    c->height = h;
  }
  return OSMesaMakeCurrent(c->mesa, c->pixels.data(), GL_UNSIGNED_BYTE, w, h) ? TRUE : FALSE;
}

}  // namespace

const size_t kKdGlRendererReserve = 64u << 20;

size_t KdGlAddressSpaceLeft() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  unsigned long long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const unsigned long long mapped = pages * (unsigned long long)sysconf(_SC_PAGESIZE);
  return limit.rlim_cur > mapped ? (size_t)(limit.rlim_cur - mapped) : 0;
}

int KdGlRendererThreads() { return g_threads; }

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
  PrepareRenderer();
  // The renderer does not survive a failed allocation: no room, no context.
  if (!RoomToRender()) return NULL;
  OSMesaContext mesa = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, NULL);
  if (!mesa) return NULL;
  try {
    auto c = std::make_unique<GlContext>();
    c->mesa = mesa;
    GlState& s = State();
    std::lock_guard<std::mutex> lock(s.mx);
    HGLRC h = (HGLRC)(s.next += 0x10);
    s.contexts[h] = std::move(c);
    return h;
  } catch (const std::bad_alloc&) {
    OSMesaDestroyContext(mesa);
    return NULL;
  }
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
  if (!RoomToRender() || !Bind(hdc, c)) return FALSE;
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
