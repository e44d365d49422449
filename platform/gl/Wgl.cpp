// WGL over Mesa's off-screen renderer, run in a process of its own for each
// context: every rendering context owns an RGBA buffer the size of its
// window's client area.
#include "wgl.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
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
#include <string>
#include <vector>

#include "kdchild.h"
#include "kdfiles.h"
#include "render/Protocol.h"

extern char** environ;

namespace {

const int kFormat = 1;

std::atomic<int> g_threads{-1};  // the threads the last renderer started took

// ---- The renderer of a context, in a process of its own ----
//
// Mesa's renderer (with LLVM) aborts, crashes or hangs when an allocation
// fails inside it. So no Mesa runs in this process: every context has a
// renderer program of its own (kdrender, beside this library), and the GL
// and GLU calls are recorded into the context's buffer and sent to it when
// something is asked (an answer, a finished frame) or the buffer is full. A
// renderer that dies, reports a failed allocation or does not answer in time
// loses its context: nothing it drew is read back (glReadPixels is
// std::bad_alloc), the next glGetError is GL_OUT_OF_MEMORY, and the context
// is never made current again. Where no process can start, no context is
// made.

const size_t kFlushAt = 1u << 20;  // recorded bytes sent without waiting for an answer
const size_t kSlack = 64u << 10;   // room past kFlushAt for one more call

int TimeoutMs() {
  // KD_GL_RENDER_TIMEOUT (seconds; tests) bounds the wait for an answer.
  if (const char* t = std::getenv("KD_GL_RENDER_TIMEOUT"))
    if (std::atoi(t) > 0) return std::atoi(t) * 1000;
  return 60 * 1000;
}

struct GlContext {
  KdChild process;  // the renderer's process, and its end of the socket
  int fd = -1;
  std::vector<uint8_t> out;  // calls recorded, not sent yet
  bool lost = false, lossUntold = false;
  int width = 0, height = 0;
  KdGlPixelStore pack, unpack;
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

std::atomic<bool> g_started{false};  // a renderer was started

// Per thread, as in WGL: the current context and the DC it draws for.
thread_local HGLRC t_current = NULL;
thread_local HDC t_currentDc = NULL;
thread_local GlContext* t_context = nullptr;

void EndBinding() {
  t_current = NULL;
  t_currentDc = NULL;
  t_context = nullptr;
}

GlContext* Find(HGLRC h) {
  GlState& s = State();
  std::lock_guard<std::mutex> lock(s.mx);
  auto it = s.contexts.find(h);
  return it == s.contexts.end() ? nullptr : it->second.get();
}

void EndProcess(GlContext* c) {
  if (c->fd >= 0) close(c->fd);
  KdEndChild(c->process);
  c->fd = -1;
}

// The context's renderer is gone or cannot be trusted: nothing more is sent.
void Lose(GlContext* c) {
  if (c->lost) return;
  c->lost = true;
  c->lossUntold = true;
  c->out.clear();
  EndProcess(c);
}

bool WaitFor(int fd, short events) { return KdPollReady(fd, events, TimeoutMs()); }

bool SendAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
    if (k > 0) {
      p += k;
      n -= (size_t)k;
    } else if (k < 0 && errno == EINTR) {
    } else if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool ReceiveAll(int fd, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t k = recv(fd, p, n, 0);
    if (k > 0) {
      p += k;
      n -= (size_t)k;
    } else if (k < 0 && errno == EINTR) {
    } else if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLIN)) return false;
    } else {
      return false;  // the renderer ended
    }
  }
  return true;
}

// Where an answer goes: a buffer of its size (the rest is dropped), or a
// vector made its size.
struct Answer {
  void* to = nullptr;
  size_t size = 0;
  std::vector<uint8_t>* grow = nullptr;
  size_t got = 0;
};

bool Exchange(GlContext* c, Answer* a) {
  const uint32_t n = (uint32_t)c->out.size();
  uint8_t status = kAnswerLost;
  uint32_t length = 0;
  if (!SendAll(c->fd, &n, 4) || !SendAll(c->fd, c->out.data(), n) || !ReceiveAll(c->fd, &status, 1) ||
      !ReceiveAll(c->fd, &length, 4) || status != kAnswerOk)
    return false;
  if (a && a->grow) {
    try {
      a->grow->resize(length);
    } catch (const std::bad_alloc&) {
      return false;
    }
    a->got = length;
    return ReceiveAll(c->fd, a->grow->data(), length);
  }
  const size_t kept = a ? std::min((size_t)length, a->size) : 0;
  if (kept && !ReceiveAll(c->fd, a->to, kept)) return false;
  if (a) a->got = kept;
  uint8_t rest[4096];
  for (size_t left = length - kept; left > 0;) {
    const size_t k = std::min(left, sizeof rest);
    if (!ReceiveAll(c->fd, rest, k)) return false;
    left -= k;
  }
  return true;
}

// Sends what was recorded and waits for the renderer's answer; false (the
// context lost) when it did not come whole.
bool Flush(GlContext* c, Answer* a = nullptr) {
  if (c->lost) return false;
  const bool ok = Exchange(c, a);
  c->out.clear();
  if (!ok) Lose(c);
  return ok;
}

// Room in the context's buffer for a call of need bytes: what was recorded
// is sent first when it would not fit.
bool Reserve(GlContext* c, size_t need) {
  if (c->lost) return false;
  if (c->out.size() + need <= c->out.capacity() && c->out.size() < kFlushAt) return true;
  if (!c->out.empty() && !Flush(c)) return false;
  if (need <= c->out.capacity()) return true;
  try {
    c->out.reserve(need);
  } catch (const std::bad_alloc&) {
    Lose(c);
    return false;
  }
  return true;
}

// Within the room reserved: no allocation.
void PutBytes(GlContext* c, const void* data, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(data);
  c->out.insert(c->out.end(), b, b + n);
}
template <class T>
void Put(GlContext* c, const T& v) {
  PutBytes(c, &v, sizeof v);
}

// Records a call whose arguments are followed by extra bytes the caller puts.
template <class... A>
GlContext* RecordWith(GlContext* c, size_t extra, uint16_t op, const A&... args) {
  if (!c || !Reserve(c, sizeof op + (sizeof(A) + ... + 0) + extra)) return nullptr;
  Put(c, op);
  (Put(c, args), ...);
  return c;
}
template <class... A>
GlContext* Record(GlContext* c, uint16_t op, const A&... args) {
  return RecordWith(c, 0, op, args...);
}

// A call with an answer, on the current context.
template <class... A>
bool Ask(uint16_t op, Answer* a, const A&... args) {
  GlContext* c = Record(t_context, op, args...);
  return c && Flush(c, a);
}

struct Recorder {
  uint16_t op;
  template <class... A>
  void operator()(const A&... args) const {
    Record(t_context, op, args...);
  }
};

// Starts the context's renderer program; a system error code, 0 when it
// made its context. No process able to start (a limit of processes) is
// ERROR_NOT_ENOUGH_MEMORY.
DWORD StartProcess(GlContext& c) {
  // KD_RENDER_PROGRAM (tests): the program started in its place.
  const char* instead = std::getenv("KD_RENDER_PROGRAM");
  const std::string path = instead ? instead : KdProgramBeside(reinterpret_cast<void*>(&wglCreateContext), "kdrender");
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  if (sv[1] == 3) {  // the renderer's descriptor: moved so that the copy keeps it open
    const int moved = fcntl(sv[1], F_DUPFD_CLOEXEC, 4);
    close(sv[1]);
    if (moved < 0) {
      close(sv[0]);
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    sv[1] = moved;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 3);
  // It ends with this process, whose id it is told.
  char name[] = "kdrender", parent[24];
  std::snprintf(parent, sizeof parent, "%d", (int)getpid());
  char* argv[] = {name, parent, nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(sv[1]);
  if (error != 0) {
    close(sv[0]);
    if (error != ENOENT && error != EACCES && error != ENOEXEC) return ERROR_NOT_ENOUGH_MEMORY;
    // The renderer itself missing or not executable: named here, once.
    ::MessageBox(NULL, KdProgramNotStarted(path, error).c_str(), "ERROR", MB_OK | MB_ICONSTOP);
    return ERROR_FILE_NOT_FOUND;
  }
  fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  c.fd = sv[0];
  c.process = KdChildOf(pid);
  uint8_t started[2] = {kRenderFailed, 0};  // its start, and the threads it took
  if (!ReceiveAll(c.fd, started, 2)) started[0] = kRenderFailed;  // it died making its context
  const uint8_t start = started[0];
  if (start != kRenderReady) {
    EndProcess(&c);
    return start == kRenderLibraryMissing ? ERROR_FILE_NOT_FOUND : ERROR_NOT_ENOUGH_MEMORY;
  }
  g_started = true;
  g_threads = started[1];
  return 0;
}

void ClientSize(HDC hdc, int* w, int* h) {
  RECT r{};
  HWND wnd = WindowFromDC(hdc);
  if (wnd) GetClientRect(wnd, &r);
  *w = std::max(1, (int)(r.right - r.left));
  *h = std::max(1, (int)(r.bottom - r.top));
}

}  // namespace

const size_t kKdGlRendererReserve = 64u << 20;

size_t KdGlAddressSpaceLeft() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  unsigned long long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "re")) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const unsigned long long mapped = pages * (unsigned long long)sysconf(_SC_PAGESIZE);
  return limit.rlim_cur > mapped ? (size_t)(limit.rlim_cur - mapped) : 0;
}

int KdGlRendererThreads() { return g_threads.load(); }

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
  SetLastError(ERROR_SUCCESS);
  if (GetPixelFormat(hdc) != kFormat) return NULL;
  std::unique_ptr<GlContext> c;
  try {
    c = std::make_unique<GlContext>();
    c->out.reserve(kFlushAt + kSlack);
    const DWORD error = StartProcess(*c);
    if (error != 0) {
      SetLastError(error);
      return NULL;
    }
    GlState& s = State();
    std::lock_guard<std::mutex> lock(s.mx);
    HGLRC h = (HGLRC)(s.next += 0x10);
    s.contexts[h] = std::move(c);
    return h;
  } catch (const std::bad_alloc&) {
    if (c) EndProcess(c.get());
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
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
  if (t_current == hglrc) EndBinding();
  EndProcess(c.get());
  return TRUE;
}

BOOL wglMakeCurrent(HDC hdc, HGLRC hglrc) {
  if (!hglrc) {
    EndBinding();
    return TRUE;
  }
  GlContext* c = Find(hglrc);
  if (!c || GetPixelFormat(hdc) != kFormat) return FALSE;
  EndBinding();
  int w, h;
  ClientSize(hdc, &w, &h);
  // A lost context is not made current again: its lists and state are gone.
  if (!Record(c, kOpBind, (int32_t)w, (int32_t)h)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  c->width = w;
  c->height = h;
  t_current = hglrc;
  t_currentDc = hdc;
  t_context = c;
  return TRUE;
}

HGLRC wglGetCurrentContext() { return t_current; }
HDC wglGetCurrentDC() { return t_currentDc; }

BOOL SwapBuffers(HDC hdc) {
  if (!hdc || !t_current || hdc != t_currentDc) return FALSE;
  // One buffer: the swap finishes the frame, which stays readable.
  glFinish();
  if (!t_context->lost) return TRUE;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return FALSE;
}

std::vector<unsigned char> KdGlReadContextPixels(HGLRC hglrc, int* width, int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  GlContext* c = Find(hglrc);
  std::vector<uint8_t> answer;
  Answer a;
  a.grow = &answer;
  if (!c || !Record(c, kOpReadBuffer) || !Flush(c, &a) || answer.size() < 8) return {};
  int32_t w = 0, h = 0;
  std::memcpy(&w, answer.data(), 4);
  std::memcpy(&h, answer.data() + 4, 4);
  if (answer.size() != 8 + (size_t)w * h * 4) return {};
  if (width) *width = w;
  if (height) *height = h;
  answer.erase(answer.begin(), answer.begin() + 8);
  return answer;
}

bool KdGlRendererLoaded() { return g_started.load(); }

pid_t KdGlRendererProcess(HGLRC hglrc) {
  GlContext* c = Find(hglrc);
  return c ? c->process.pid : -1;
}

// ---- The GL and GLU calls: recorded for the current context ----

#define KD_GL_RECORD(lib, name, params, args) \
  extern "C" void name params { Recorder{kOp_##name} args; }
KD_GL_RECORDED(KD_GL_RECORD)
#undef KD_GL_RECORD

extern "C" void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
  glOrtho(left, right, bottom, top, -1, 1);
}

extern "C" void glPixelStorei(GLenum pname, GLint param) {
  if (GlContext* c = Record(t_context, kOp_glPixelStorei, pname, param))
    KdGlKeepPixelStore(pname, param, c->pack, c->unpack);
}

extern "C" void glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove,
                         const GLubyte* bitmap) {
  GlContext* c = t_context;
  if (!c) return;
  const uint64_t bytes = bitmap ? KdGlBitmapBytes(width, height, c->unpack) : 0;
  if (RecordWith(c, bytes, kOp_glBitmap, width, height, xorig, yorig, xmove, ymove, bytes)) PutBytes(c, bitmap, bytes);
}

extern "C" void glFinish() {
  if (GlContext* c = Record(t_context, kOp_glFinish)) Flush(c);
}

extern "C" GLuint glGenLists(GLsizei range) {
  GLuint first = 0;
  Answer a{&first, sizeof first};
  return Ask(kOp_glGenLists, &a, range) && a.got == sizeof first ? first : 0;
}

extern "C" GLenum glGetError() {
  GlContext* c = t_context;
  if (!c) return GL_NO_ERROR;
  GLenum error = GL_NO_ERROR;
  Answer a{&error, sizeof error};
  if (!c->lost && Ask(kOp_glGetError, &a) && a.got == sizeof error) return error;
  // The lost context's one error: its memory ran out.
  if (!c->lossUntold) return GL_NO_ERROR;
  c->lossUntold = false;
  return GL_OUT_OF_MEMORY;
}

extern "C" void glGetIntegerv(GLenum pname, GLint* params) {
  GLint v[16] = {};
  Answer a{v, sizeof v};
  Ask(kOp_glGetIntegerv, &a, pname);
  std::memcpy(params, v, KdGlValueCount(pname) * sizeof *v);
}

extern "C" void glGetDoublev(GLenum pname, GLdouble* params) {
  GLdouble v[16] = {};
  Answer a{v, sizeof v};
  Ask(kOp_glGetDoublev, &a, pname);
  std::memcpy(params, v, KdGlValueCount(pname) * sizeof *v);
}

namespace {
void RecordLight(uint16_t op, const GLenum* first, GLenum pname, const GLfloat* params) {
  const size_t bytes = KdGlLightCount(pname) * sizeof(GLfloat);
  GlContext* c = first ? RecordWith(t_context, bytes, op, *first, pname) : RecordWith(t_context, bytes, op, pname);
  if (c) PutBytes(c, params, bytes);
}
}  // namespace

extern "C" void glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  RecordLight(kOp_glLightfv, &light, pname, params);
}
extern "C" void glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
  RecordLight(kOp_glMaterialfv, &face, pname, params);
}
extern "C" void glLightModelfv(GLenum pname, const GLfloat* params) {
  RecordLight(kOp_glLightModelfv, nullptr, pname, params);
}

// A frame whose renderer was lost is not read: std::bad_alloc, memory told
// as memory.
extern "C" void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             GLvoid* pixels) {
  GlContext* c = t_context;
  if (!c) return;
  Answer a{pixels, KdGlImageBytes(width, height, format, type, c->pack)};
  if (!Ask(kOp_glReadPixels, &a, x, y, width, height, format, type)) throw std::bad_alloc();
}

// Pure arithmetic, as GLU does it (no context needed): the point through the
// model and projection matrices (column-major), then onto the viewport.
extern "C" GLint gluProject(GLdouble objX, GLdouble objY, GLdouble objZ, const GLdouble* model, const GLdouble* proj,
                            const GLint* view, GLdouble* winX, GLdouble* winY, GLdouble* winZ) {
  auto times = [](const GLdouble* m, const double in[4], double out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = in[0] * m[0 * 4 + i] + in[1] * m[1 * 4 + i] + in[2] * m[2 * 4 + i] + in[3] * m[3 * 4 + i];
  };
  double in[4] = {objX, objY, objZ, 1.0}, out[4];
  times(model, in, out);
  times(proj, out, in);
  if (in[3] == 0.0) return GL_FALSE;
  for (int i = 0; i < 3; ++i) in[i] /= in[3];
  for (int i = 0; i < 3; ++i) in[i] = in[i] * 0.5 + 0.5;
  in[0] = in[0] * view[2] + view[0];
  in[1] = in[1] * view[3] + view[1];
  *winX = in[0];
  *winY = in[1];
  *winZ = in[2];
  return GL_TRUE;
}
