// WGL over Mesa's off-screen renderer: every rendering context owns an RGBA
// buffer the size of its window's client area.
#include "wgl.h"

#include <GL/osmesa.h>
#include <dlfcn.h>
#include <kdroom.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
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
  started.reserve((size_t)n);  // nothing allocated once a thread waits on the gate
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

bool RoomToRender() {
  if (KdGlAddressSpaceLeft() >= kKdGlRendererReserve) return true;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

// ---- The renderer's libraries, loaded when first needed ----
//
// Mesa's off-screen renderer brings LLVM, some 190 MB of address space that
// dies ("out of memory", an abort) when a limit cuts its loading short. So
// the layer loads it with the first context (or the first GL call), only
// while that and the reserve still fit, and the calls below go to it.

#define KD_GL_CALLS(X) \
  X(Gl, void, glBegin, (GLenum mode), (mode)) \
  X(Gl, void, glBitmap, (GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove, const GLubyte *bitmap), (width, height, xorig, yorig, xmove, ymove, bitmap)) \
  X(Gl, void, glCallList, (GLuint list), (list)) \
  X(Gl, void, glClear, (GLbitfield mask), (mask)) \
  X(Gl, void, glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha)) \
  X(Gl, void, glColor3f, (GLfloat red, GLfloat green, GLfloat blue), (red, green, blue)) \
  X(Gl, void, glColor3ub, (GLubyte red, GLubyte green, GLubyte blue), (red, green, blue)) \
  X(Gl, void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha)) \
  X(Gl, void, glColorMaterial, (GLenum face, GLenum mode), (face, mode)) \
  X(Gl, void, glCullFace, (GLenum mode), (mode)) \
  X(Gl, void, glDeleteLists, (GLuint list, GLsizei range), (list, range)) \
  X(Gl, void, glDepthFunc, (GLenum func), (func)) \
  X(Gl, void, glDepthMask, (GLboolean flag), (flag)) \
  X(Gl, void, glDisable, (GLenum cap), (cap)) \
  X(Gl, void, glEnable, (GLenum cap), (cap)) \
  X(Gl, void, glEnd, (), ()) \
  X(Gl, void, glEndList, (), ()) \
  X(Gl, void, glFinish, (), ()) \
  X(Gl, GLuint, glGenLists, (GLsizei range), (range)) \
  X(Gl, void, glGetDoublev, (GLenum pname, GLdouble *params), (pname, params)) \
  X(Gl, GLenum, glGetError, (), ()) \
  X(Gl, void, glGetIntegerv, (GLenum pname, GLint *params), (pname, params)) \
  X(Gl, void, glHint, (GLenum target, GLenum mode), (target, mode)) \
  X(Gl, void, glLightModelfv, (GLenum pname, const GLfloat *params), (pname, params)) \
  X(Gl, void, glLightfv, (GLenum light, GLenum pname, const GLfloat *params), (light, pname, params)) \
  X(Gl, void, glLoadIdentity, (), ()) \
  X(Gl, void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat *params), (face, pname, params)) \
  X(Gl, void, glMateriali, (GLenum face, GLenum pname, GLint param), (face, pname, param)) \
  X(Gl, void, glMatrixMode, (GLenum mode), (mode)) \
  X(Gl, void, glNewList, (GLuint list, GLenum mode), (list, mode)) \
  X(Gl, void, glNormal3d, (GLdouble nx, GLdouble ny, GLdouble nz), (nx, ny, nz)) \
  X(Gl, void, glOrtho, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val, GLdouble far_val), (left, right, bottom, top, near_val, far_val)) \
  X(Gl, void, glPixelStorei, (GLenum pname, GLint param), (pname, param)) \
  X(Gl, void, glPopAttrib, (), ()) \
  X(Gl, void, glPopMatrix, (), ()) \
  X(Gl, void, glPushAttrib, (GLbitfield mask), (mask)) \
  X(Gl, void, glPushMatrix, (), ()) \
  X(Gl, void, glRasterPos2i, (GLint x, GLint y), (x, y)) \
  X(Gl, void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid *pixels), (x, y, width, height, format, type, pixels)) \
  X(Gl, void, glRecti, (GLint x1, GLint y1, GLint x2, GLint y2), (x1, y1, x2, y2)) \
  X(Gl, void, glShadeModel, (GLenum mode), (mode)) \
  X(Gl, void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
  X(Gl, void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
  X(Gl, void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
  X(Gl, void, glVertex2d, (GLdouble x, GLdouble y), (x, y)) \
  X(Gl, void, glVertex3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z)) \
  X(Gl, void, glVertex3i, (GLint x, GLint y, GLint z), (x, y, z)) \
  X(Gl, void, glVertex4d, (GLdouble x, GLdouble y, GLdouble z, GLdouble w), (x, y, z, w)) \
  X(Gl, void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
  X(Glu, void, gluLookAt, (GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ), (eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ)) \
  X(Glu, void, gluOrtho2D, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top), (left, right, bottom, top)) \
  X(Glu, void, gluPerspective, (GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar), (fovy, aspect, zNear, zFar)) \
  X(Glu, GLint, gluProject, (GLdouble objX, GLdouble objY, GLdouble objZ, const GLdouble *model, const GLdouble *proj, const GLint *view, GLdouble *winX, GLdouble *winY, GLdouble *winZ), (objX, objY, objZ, model, proj, view, winX, winY, winZ))

#define KD_GL_INDEX(lib, ret, name, params, args) k_##name,
enum Call { KD_GL_CALLS(KD_GL_INDEX) kCalls };
#undef KD_GL_INDEX

#define KD_GL_NAME(lib, ret, name, params, args) #name,
const char* const kCallNames[] = {KD_GL_CALLS(KD_GL_NAME)};
#undef KD_GL_NAME

// The libraries' address space, and what their loading allocates besides.
const size_t kLibrariesSize = 200u << 20;

// The renderer (its compiler included) aborts, crashes or is left locked when
// an allocation fails inside it. So it is entered only with room of its own
// (kdroom::LibraryRoom): its loading and each context's making with a reserve
// of their own, and every call on a thread with a current context with the
// binding's reserve, inside the renderer only while a call runs. A reserve
// taken by a call (which then ends whole) is had again before the next call; a call that finds no room is not made and
// the frame is lost: reading it back is std::bad_alloc.
const size_t kLoadRoom = 16u << 20;
const size_t kCallRoom = 8u << 20;

struct Renderer {
  std::mutex mx;
  std::atomic<bool> loaded{false};
  void* calls[kCalls] = {};
  OSMesaContext (*createContext)(GLenum, GLint, GLint, GLint, OSMesaContext) = nullptr;
  GLboolean (*makeCurrent)(OSMesaContext, void*, GLenum, GLsizei, GLsizei) = nullptr;
  void (*destroyContext)(OSMesaContext) = nullptr;
};
Renderer& R() {
  static Renderer r;
  return r;
}

// The renderer, loaded on the first call that needs it; false while it
// cannot be (not enough address space left, or a library missing), and
// tried again on the next call.
bool LoadRenderer() {
  Renderer& r = R();
  if (r.loaded.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> lock(r.mx);
  if (r.loaded.load(std::memory_order_relaxed)) return true;
  const size_t left = KdGlAddressSpaceLeft();
  if (left != SIZE_MAX && left < kLibrariesSize + kKdGlRendererReserve) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  PrepareRenderer();
  kdroom::LibraryRoom room(kLoadRoom);
  // GL global, so that GLU's own GL calls reach it.
  void* gl = dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_GLOBAL);
  if (!gl) return false;
  void* glu = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!glu) return false;
  r.createContext = reinterpret_cast<decltype(r.createContext)>(dlsym(gl, "OSMesaCreateContextExt"));
  r.makeCurrent = reinterpret_cast<decltype(r.makeCurrent)>(dlsym(gl, "OSMesaMakeCurrent"));
  r.destroyContext = reinterpret_cast<decltype(r.destroyContext)>(dlsym(gl, "OSMesaDestroyContext"));
  if (!r.createContext || !r.makeCurrent || !r.destroyContext) return false;
  for (int i = 0; i < kCalls; ++i) {
    const bool fromGlu = std::strncmp(kCallNames[i], "glu", 3) == 0;
    r.calls[i] = dlsym(fromGlu ? glu : gl, kCallNames[i]);
    if (!r.calls[i]) return false;
  }
  r.loaded.store(true, std::memory_order_release);
  return true;
}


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
// The binding's room, and whether a call of its frame was not made.
thread_local std::optional<kdroom::LibraryRoom> t_room;
thread_local bool t_lost = false;

void EndBinding() {
  t_current = NULL;
  t_currentDc = NULL;
  t_room.reset();
}

// Before a call into the renderer: false when it must not be made (no room).
// Reading back a frame that lost a call is std::bad_alloc.
bool EnterRenderer(bool reads) {
  if (reads && t_lost) throw std::bad_alloc();
  if (!t_current || (t_room && !t_room->Given())) return true;
  t_room.reset();
  try {
    t_room.emplace(kCallRoom, false);
    return true;
  } catch (const std::bad_alloc&) {
    t_lost = true;
    return false;
  }
}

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
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    c->width = w;
    c->height = h;
  }
  kdroom::LibraryRoom::Inside inside(t_room ? &*t_room : nullptr);
  return R().makeCurrent(c->mesa, c->pixels.data(), GL_UNSIGNED_BYTE, w, h) ? TRUE : FALSE;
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

// A context refused for memory says so (GetLastError), as the system's does.
HGLRC NoMemoryForContext() {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return NULL;
}

HGLRC wglCreateContext(HDC hdc) {
  SetLastError(ERROR_SUCCESS);
  if (GetPixelFormat(hdc) != kFormat) return NULL;
  // The renderer does not survive a failed allocation: no room, no context,
  // and the last error says so.
  OSMesaContext mesa = nullptr;
  try {
    PrepareRenderer();
    if (!LoadRenderer()) {
      if (GetLastError() != ERROR_NOT_ENOUGH_MEMORY) SetLastError(ERROR_FILE_NOT_FOUND);  // a library missing
      return NULL;
    }
    if (!RoomToRender()) return NULL;
    kdroom::LibraryRoom room(kCallRoom);
    mesa = R().createContext(OSMESA_RGBA, 24, 8, 0, NULL);
  } catch (const std::bad_alloc&) {
    return NoMemoryForContext();
  }
  if (!mesa) return NoMemoryForContext();
  try {
    auto c = std::make_unique<GlContext>();
    c->mesa = mesa;
    GlState& s = State();
    std::lock_guard<std::mutex> lock(s.mx);
    HGLRC h = (HGLRC)(s.next += 0x10);
    s.contexts[h] = std::move(c);
    return h;
  } catch (const std::bad_alloc&) {
    R().destroyContext(mesa);
    return NoMemoryForContext();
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
  if (t_current == hglrc) EndBinding();
  R().destroyContext(c->mesa);
  return TRUE;
}

BOOL wglMakeCurrent(HDC hdc, HGLRC hglrc) {
  if (!hglrc) {
    // Mesa keeps its own binding; a null context only ends ours.
    EndBinding();
    return TRUE;
  }
  GlContext* c = Find(hglrc);
  if (!c || GetPixelFormat(hdc) != kFormat) return FALSE;
  if (!RoomToRender()) return FALSE;
  EndBinding();
  try {
    t_room.emplace(kCallRoom, false);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  t_lost = false;
  if (!Bind(hdc, c)) {
    EndBinding();
    return FALSE;
  }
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

bool KdGlRendererLoaded() { return R().loaded.load(std::memory_order_acquire); }

// The GL and GLU calls: to the renderer once it is loaded and there is room
// for the call, and nothing (a zero) otherwise; before the renderer can be
// loaded no context can be current either.
bool LoadedForCall() {
  try {
    return LoadRenderer();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

#define KD_GL_FORWARD(lib, ret, name, params, args)                                          \
  extern "C" ret name params {                                                               \
    if (!LoadedForCall() || !EnterRenderer(k_##name == k_glReadPixels)) return ret();        \
    kdroom::LibraryRoom::Inside inside(t_room ? &*t_room : nullptr);                         \
    return reinterpret_cast<ret(*) params>(R().calls[k_##name]) args;                       \
  }
KD_GL_CALLS(KD_GL_FORWARD)
#undef KD_GL_FORWARD
