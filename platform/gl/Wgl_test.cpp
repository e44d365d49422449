#include "wgl.h"

#include <afxwin.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdlib>
#include <new>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

#include "MappedBytesTesting.h"
#include "headless.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails (with
// g_failStays, every one from there on).
extern std::atomic<long> g_failIn;
extern std::atomic<bool> g_failStays;
#endif

namespace {

PIXELFORMATDESCRIPTOR ViewFormat(BYTE stencil) {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 16;
  pfd.cStencilBits = stencil;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

// A window of the given client size with a GL context on its DC.
struct GlWindow {
  CWnd frame;
  CStatic wnd;
  HDC dc = NULL;
  HGLRC rc = NULL;
  DWORD error = 0;  // GetLastError after the context was asked for
  GlWindow(int w, int h) {
    frame.CreateEx(0, NULL, "", WS_VISIBLE, 0, 0, 200, 200, NULL, NULL);
    wnd.Create("", WS_VISIBLE, CRect(0, 0, w, h), &frame, 1000);
    dc = ::GetDC(wnd.GetSafeHwnd());
    PIXELFORMATDESCRIPTOR pfd = ViewFormat(8);
    int f = ChoosePixelFormat(dc, &pfd);
    EXPECT_TRUE(SetPixelFormat(dc, f, &pfd));
    rc = wglCreateContext(dc);
    error = GetLastError();
  }
  ~GlWindow() {
    wglDeleteContext(rc);
    frame.DestroyWindow();
  }
};

TEST(Wgl, ContextDrawsIntoBufferOfClientSizeAndHasStencilBits) {
  GlWindow g(40, 30);
  ASSERT_TRUE(g.rc);
  ASSERT_TRUE(wglMakeCurrent(g.dc, g.rc));
  EXPECT_EQ(g.rc, wglGetCurrentContext());
  GLint stencil = 0, depth = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_GE(stencil, 8);
  EXPECT_GE(depth, 16);
  glViewport(0, 0, 40, 30);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // A green quad over the left half, through GLU's projection.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, 40, 0, 30);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3ub(0, 255, 0);
  glBegin(GL_QUADS);
  glVertex2d(0, 0);
  glVertex2d(20, 0);
  glVertex2d(20, 30);
  glVertex2d(0, 30);
  glEnd();
  ASSERT_TRUE(SwapBuffers(g.dc));
  // Read back after the swap, as BGR: what was just drawn.
  unsigned char bgr[3] = {};
  glReadPixels(30, 10, 1, 1, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr);
  EXPECT_EQ(0, bgr[0]);
  EXPECT_EQ(255, bgr[2]);
  int w = 0, h = 0;
  std::vector<unsigned char> px = KdGlReadContextPixels(g.rc, &w, &h);
  ASSERT_EQ(40, w);
  ASSERT_EQ(30, h);
  const unsigned char* left = &px[(5 * 40 + 5) * 4];
  const unsigned char* right = &px[(5 * 40 + 35) * 4];
  EXPECT_EQ(0, left[0]);
  EXPECT_EQ(255, left[1]);
  EXPECT_EQ(255, right[0]);
  EXPECT_EQ(0, right[1]);
  wglMakeCurrent(NULL, NULL);
  EXPECT_EQ(NULL, wglGetCurrentContext());
}

TEST(Wgl, ContextsKeepTheirOwnBuffersAndFollowResizes) {
  GlWindow a(16, 16), b(8, 4);
  ASSERT_TRUE(wglMakeCurrent(a.dc, a.rc));
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SwapBuffers(a.dc);
  ASSERT_TRUE(wglMakeCurrent(b.dc, b.rc));
  glClearColor(1, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SwapBuffers(b.dc);
  // Swapping another window's DC than the current one fails.
  EXPECT_FALSE(SwapBuffers(a.dc));
  int w, h;
  std::vector<unsigned char> pa = KdGlReadContextPixels(a.rc, &w, &h);
  EXPECT_EQ(16, w);
  EXPECT_EQ(255, pa[2]);
  EXPECT_EQ(0, pa[0]);
  std::vector<unsigned char> pb = KdGlReadContextPixels(b.rc, &w, &h);
  EXPECT_EQ(8, w);
  EXPECT_EQ(4, h);
  EXPECT_EQ(255, pb[0]);
  EXPECT_EQ(0, pb[2]);
  // A resized window gets a buffer of its new size when made current again.
  b.wnd.MoveWindow(0, 0, 12, 6);
  ASSERT_TRUE(wglMakeCurrent(b.dc, b.rc));
  KdGlReadContextPixels(b.rc, &w, &h);
  EXPECT_EQ(12, w);
  EXPECT_EQ(6, h);
  wglMakeCurrent(NULL, NULL);
}

TEST(Wgl, RefusesWhatItCannotDo) {
  CWnd wnd;
  wnd.CreateEx(0, NULL, "", WS_VISIBLE, 0, 0, 10, 10, NULL, NULL);
  HDC dc = ::GetDC(wnd.GetSafeHwnd());
  // No format set yet: no context, and not for memory.
  EXPECT_EQ(NULL, wglCreateContext(dc));
  EXPECT_NE(ERROR_NOT_ENOUGH_MEMORY, (long)GetLastError());
  PIXELFORMATDESCRIPTOR pfd = ViewFormat(16);
  EXPECT_EQ(0, ChoosePixelFormat(dc, &pfd));
  pfd = ViewFormat(8);
  pfd.dwFlags &= ~PFD_SUPPORT_OPENGL;
  EXPECT_EQ(0, ChoosePixelFormat(dc, &pfd));
  EXPECT_FALSE(SetPixelFormat(dc, 7, &pfd));
  EXPECT_FALSE(wglMakeCurrent(dc, (HGLRC)0x1234));
  EXPECT_FALSE(wglDeleteContext((HGLRC)0x1234));
  int w = -1, h = -1;
  EXPECT_TRUE(KdGlReadContextPixels((HGLRC)0x1234, &w, &h).empty());
  EXPECT_EQ(0, w);
  wnd.DestroyWindow();
}

// ---- The renderer's threads and memory, each in a process of its own ----

// A green left half on red, drawn into the current 40 x 30 context.
void DrawHalfGreen(HDC dc) {
  glViewport(0, 0, 40, 30);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, 40, 0, 30);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3ub(0, 255, 0);
  glRecti(0, 0, 20, 30);
  SwapBuffers(dc);
}

// Draws a green left half on red into a 40 x 30 window; answers whether the
// frame read back is that.
bool DrawsHalfGreen() {
  GlWindow g(40, 30);
  if (!g.rc || !wglMakeCurrent(g.dc, g.rc)) return false;
  DrawHalfGreen(g.dc);
  wglMakeCurrent(NULL, NULL);
  int w = 0, h = 0;
  const std::vector<unsigned char> px = KdGlReadContextPixels(g.rc, &w, &h);
  if (w != 40 || h != 30) return false;
  const unsigned char* left = &px[(5 * 40 + 5) * 4];
  const unsigned char* right = &px[(5 * 40 + 35) * 4];
  return left[0] == 0 && left[1] == 255 && right[0] == 255 && right[1] == 0;
}

bool ThreadStarts() {
  pthread_t t;
  if (pthread_create(&t, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0) return false;
  pthread_join(t, nullptr);
  return true;
}

// Exit codes of the child processes below.
enum { kDrew = 0, kWrong = 1, kNoSetup = 2 };

// Whether any of the renderer's libraries is mapped into this process.
bool RendererMapped() {
  std::ifstream maps("/proc/self/maps");
  const std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  for (const char* lib : {"libOSMesa", "libGLU", "libLLVM", "libgallium"})
    if (all.find(lib) != std::string::npos) return true;
  return false;
}

// No process and no thread can start: the context is refused for memory,
// as the window's other refusals for memory are, and nothing of the
// renderer is loaded into this process.
[[noreturn]] void NoProcessCanStart() {
  alarm(300);
  // One process for the user: no thread can start (the privileged
  // user is not held to it, so the child becomes an unprivileged one).
  const struct rlimit one = {1, 1};
  if (setrlimit(RLIMIT_NPROC, &one) != 0) _exit(kNoSetup);
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(kNoSetup);
  if (ThreadStarts()) _exit(kNoSetup);
  bool refused = true;
  for (int i = 0; i < 2; ++i) {  // and again: nothing left half made by the first
    GlWindow g(40, 30);
    refused = refused && g.rc == NULL && g.error == ERROR_NOT_ENOUGH_MEMORY;
  }
  _exit(refused && !RendererMapped() && !KdGlRendererLoaded() && KdGlRendererThreads() == -1 ? kDrew : kWrong);
}

TEST(WglRenderer, NoProcessAbleToStartRefusesTheContextAndLoadsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(NoProcessCanStart(), ::testing::ExitedWithCode(kDrew), "");
}

// The test switch: the renderer takes threads as unable to start. What its
// threads may be is its own to find: this process's environment is left as
// it was, and no thread is started here to try.
[[noreturn]] void ThreadStartFailsBySwitch() {
  alarm(300);
  setenv("KD_GL_FAIL_THREAD_START", "1", 1);
  setenv("LP_NUM_THREADS", "4", 1);
  const bool drew = DrawsHalfGreen() && KdGlRendererThreads() == 0;
  unsetenv("KD_GL_FAIL_THREAD_START");
  const bool threaded = DrawsHalfGreen() && KdGlRendererThreads() == 4;
  _exit(drew && threaded && std::string(std::getenv("LP_NUM_THREADS")) == "4" ? kDrew : kWrong);
}

TEST(WglRenderer, ThreadsThatCannotStartByTheTestSwitchAreNotAskedFor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ThreadStartFailsBySwitch(), ::testing::ExitedWithCode(kDrew), "");
}

// This process the first of a PID namespace (its id 1, as in a container):
// its renderers are its own children, not orphans, and draw.
[[noreturn]] void FirstOfANamespace() {
  alarm(300);
  if (unshare(CLONE_NEWPID) != 0) _exit(kNoSetup);
  const pid_t first = fork();
  if (first < 0) _exit(kNoSetup);
  if (first == 0) _exit(getpid() == 1 && DrawsHalfGreen() ? kDrew : kWrong);
  int status = 0;
  while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : kWrong);
}

TEST(WglRenderer, DrawsWhereThisProcessIsTheFirstOfItsNamespace) {
  const pid_t probe = fork();
  ASSERT_GE(probe, 0);
  if (probe == 0) _exit(unshare(CLONE_NEWPID) == 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(probe, waitpid(probe, &status, 0));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    GTEST_SKIP() << "a PID namespace cannot be made here (unshare refused: needs root or CAP_SYS_ADMIN)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FirstOfANamespace(), ::testing::ExitedWithCode(kDrew), "");
}

// ---- The recorded calls draw what Mesa draws when called directly ----

// The calls of the scene below: the layer's, or Mesa's own.
#define KD_SCENE_CALLS(X)                                                                                     \
  X(glBegin) X(glBitmap) X(glCallList) X(glClear) X(glClearColor) X(glColor3f) X(glColor3ub) X(glColorMask)  \
  X(glColorMaterial) X(glCullFace) X(glDeleteLists) X(glDepthFunc) X(glDepthMask) X(glDisable) X(glEnable)   \
  X(glEnd) X(glEndList) X(glFinish) X(glGenLists) X(glGetIntegerv) X(glHint) X(glLightModelfv) X(glLightfv) \
  X(glLoadIdentity) X(glMaterialfv) X(glMateriali) X(glMatrixMode) X(glNewList) X(glNormal3d) X(glOrtho)     \
  X(glPixelStorei) X(glPopAttrib) X(glPopMatrix) X(glPushAttrib) X(glPushMatrix) X(glRasterPos2i)           \
  X(glReadPixels) X(glRecti) X(glShadeModel) X(glStencilFunc) X(glStencilOp) X(glTranslatef) X(glVertex2d)  \
  X(glVertex3d) X(glVertex3i) X(glVertex4d) X(glViewport) X(gluLookAt) X(gluPerspective)

struct SceneCalls {
#define KD_MEMBER(name) decltype(&::name) name;
  KD_SCENE_CALLS(KD_MEMBER)
#undef KD_MEMBER
};

const int kSceneW = 61, kSceneH = 47;  // rows of BGR pixels padded to 4 bytes

// A lit scene from a display list, a stencilled shadow volume (with points at
// infinity), a bitmap and a rectangle; answers the frame read back as BGR
// rows (packed to 4 bytes) and then as RGBA.
std::vector<unsigned char> DrawScene(const SceneCalls& gl) {
  gl.glViewport(0, 0, kSceneW, kSceneH);
  gl.glClearColor(0.5f, 0.75f, 1, 1);
  gl.glShadeModel(GL_SMOOTH);
  gl.glEnable(GL_DEPTH_TEST);
  gl.glDepthFunc(GL_LEQUAL);
  gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  const GLfloat amb[4] = {0.25f, 0.25f, 0.25f, 1}, one[4] = {1, 1, 1, 1}, pos[4] = {0.3f, -0.6f, 0.8f, 0};
  gl.glEnable(GL_LIGHTING);
  gl.glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
  gl.glLightfv(GL_LIGHT0, GL_DIFFUSE, one);
  gl.glLightfv(GL_LIGHT0, GL_SPECULAR, one);
  gl.glEnable(GL_LIGHT0);
  gl.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
  gl.glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  gl.glEnable(GL_COLOR_MATERIAL);
  gl.glMaterialfv(GL_FRONT, GL_SPECULAR, one);
  gl.glMateriali(GL_FRONT, GL_SHININESS, 64);
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadIdentity();
  gl.gluPerspective(50, (double)kSceneW / kSceneH, 1, 1000);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  gl.gluLookAt(30, -40, 35, 0, 0, 0, 0, 0, 1);
  gl.glLightfv(GL_LIGHT0, GL_POSITION, pos);
  const GLuint list = gl.glGenLists(1);
  gl.glNewList(list, GL_COMPILE);
  gl.glColor3ub(0, 184, 46);
  gl.glBegin(GL_QUADS);
  gl.glNormal3d(0, 0, 1);
  gl.glVertex3d(-20, -20, 0);
  gl.glVertex3d(20, -20, 0);
  gl.glVertex3d(20, 20, 0);
  gl.glVertex3d(-20, 20, 0);
  gl.glColor3ub(200, 120, 90);
  gl.glNormal3d(0, -1, 0);
  gl.glVertex3d(-5, -5, 0);
  gl.glVertex3d(5, -5, 0);
  gl.glVertex3d(5, -5, 15);
  gl.glVertex3d(-5, -5, 15);
  gl.glNormal3d(0, 0, 1);
  gl.glVertex3d(-5, -5, 15);
  gl.glVertex3d(5, -5, 15);
  gl.glVertex3d(5, 5, 15);
  gl.glVertex3d(-5, 5, 15);
  gl.glEnd();
  gl.glEndList();
  gl.glCallList(list);
  // A shadow volume into the stencil, then the lit pass where none covers.
  gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  gl.glDepthMask(GL_FALSE);
  gl.glEnable(GL_STENCIL_TEST);
  gl.glStencilFunc(GL_ALWAYS, 0, ~0u);
  gl.glStencilOp(GL_KEEP, GL_INCR, GL_KEEP);
  gl.glEnable(GL_CULL_FACE);
  gl.glCullFace(GL_FRONT);
  gl.glBegin(GL_QUADS);
  gl.glVertex3i(-5, 5, 15);
  gl.glVertex3i(5, 5, 15);
  gl.glVertex4d(-0.3, 0.6, -0.8, 0);
  gl.glVertex4d(-0.3, 0.6, -0.8, 0);
  gl.glEnd();
  gl.glDisable(GL_CULL_FACE);
  gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.glDepthMask(GL_TRUE);
  gl.glStencilFunc(GL_EQUAL, 0, ~0u);
  gl.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  gl.glCallList(list);
  gl.glDisable(GL_STENCIL_TEST);
  // A bitmap and a rectangle over it, as the clock is drawn.
  gl.glPushMatrix();
  gl.glLoadIdentity();
  gl.glMatrixMode(GL_PROJECTION);
  gl.glPushMatrix();
  gl.glLoadIdentity();
  gl.glOrtho(0, kSceneW, 0, kSceneH, -1, 1);
  gl.glDisable(GL_DEPTH_TEST);
  gl.glPushAttrib(GL_CURRENT_BIT);
  gl.glDisable(GL_LIGHTING);
  gl.glColor3f(1, 0, 0);
  gl.glTranslatef(0, 0, 0);
  const GLubyte bits[3 * 5] = {0xF0, 0x0F, 0xAA, 0x55, 0xFF, 0x81, 0x3C, 0xC3, 0x7E, 0x18, 0x99, 0x66, 0xE7, 0x24, 0x42};
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.glRasterPos2i(3, 40);
  gl.glBitmap(20, 5, 0, 0, 0, 0, bits);
  gl.glColor3ub(255, 255, 0);
  gl.glRecti(50, 2, 58, 9);
  gl.glBegin(GL_LINES);
  gl.glVertex2d(0, 20);
  gl.glVertex2d(60, 25);
  gl.glEnd();
  gl.glEnable(GL_LIGHTING);
  gl.glPopAttrib();
  gl.glPopMatrix();
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glPopMatrix();
  gl.glEnable(GL_DEPTH_TEST);
  gl.glDeleteLists(list, 1);
  gl.glFinish();
  GLint vp[4] = {};
  gl.glGetIntegerv(GL_VIEWPORT, vp);
  std::vector<unsigned char> frame((size_t)(kSceneW * 3 + 3) / 4 * 4 * kSceneH + (size_t)kSceneW * kSceneH * 4 + 4);
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.glReadPixels(0, 0, vp[2], vp[3], GL_BGR_EXT, GL_UNSIGNED_BYTE, frame.data());
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.glReadPixels(0, 0, kSceneW, kSceneH, GL_RGBA, GL_UNSIGNED_BYTE,
                  frame.data() + (size_t)(kSceneW * 3 + 3) / 4 * 4 * kSceneH);
  return frame;
}

SceneCalls LayerCalls() {
  return SceneCalls{
#define KD_LAYER(name) &::name,
      KD_SCENE_CALLS(KD_LAYER)
#undef KD_LAYER
  };
}

// The scene through the layer (recorded, run by the renderer's process) and
// through Mesa called directly in this process: the same bytes.
[[noreturn]] void SceneAsMesaDrawsIt() {
  alarm(300);
  std::vector<unsigned char> recorded;
  {
    GlWindow g(kSceneW, kSceneH);
    if (!g.rc || !wglMakeCurrent(g.dc, g.rc)) _exit(kNoSetup);
    recorded = DrawScene(LayerCalls());
    wglMakeCurrent(NULL, NULL);
  }
  // Mesa global, so that GLU's own calls reach it (the layer has none of them).
  void* mesa = dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_GLOBAL);
  void* glu = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!mesa || !glu) _exit(kNoSetup);
  SceneCalls direct{};
#define KD_DIRECT(name) \
  direct.name = reinterpret_cast<decltype(&::name)>(dlsym(#name[2] == 'u' ? glu : mesa, #name));
  KD_SCENE_CALLS(KD_DIRECT)
#undef KD_DIRECT
  auto create = reinterpret_cast<void* (*)(GLenum, GLint, GLint, GLint, void*)>(dlsym(mesa, "OSMesaCreateContextExt"));
  auto bind = reinterpret_cast<GLboolean (*)(void*, void*, GLenum, GLsizei, GLsizei)>(dlsym(mesa, "OSMesaMakeCurrent"));
  if (!create || !bind) _exit(kNoSetup);
  void* context = create(0x1908 /* OSMESA_RGBA */, 24, 8, 0, nullptr);
  std::vector<unsigned char> buffer((size_t)kSceneW * kSceneH * 4);
  if (!context || !bind(context, buffer.data(), GL_UNSIGNED_BYTE, kSceneW, kSceneH)) _exit(kNoSetup);
  const std::vector<unsigned char> reference = DrawScene(direct);
  // Not a blank frame: the scene drew.
  const bool drew = std::count(reference.begin(), reference.end(), reference[0]) < (long)reference.size() / 2;
  _exit(drew && recorded == reference ? kDrew : kWrong);
}

TEST(WglRenderer, TheRecordedCallsDrawWhatMesaDrawsCalledDirectly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SceneAsMesaDrawsIt(), ::testing::ExitedWithCode(kDrew), "");
}

// ---- A renderer process that dies, runs out of memory or hangs ----

// What became of a frame drawn into a new 40 x 30 context and read back.
enum Outcome { kWhole, kRefused, kLost, kWrongFrame };

Outcome DrawAndRead() {
  GlWindow g(40, 30);
  if (!g.rc) return g.error == ERROR_NOT_ENOUGH_MEMORY ? kRefused : kWrongFrame;
  if (!wglMakeCurrent(g.dc, g.rc)) return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? kLost : kWrongFrame;
  unsigned char bgr[6] = {};
  Outcome outcome = kWrongFrame;
  try {
    DrawHalfGreen(g.dc);
    glReadPixels(5, 5, 1, 1, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr);
    glReadPixels(35, 5, 1, 1, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr + 3);
    if (bgr[1] == 255 && bgr[2] == 0 && bgr[4] == 0 && bgr[5] == 255) outcome = kWhole;
  } catch (const std::bad_alloc&) {
    outcome = kLost;  // the frame is not read
  }
  wglMakeCurrent(NULL, NULL);
  return outcome;
}

// An environment variable set for the life of the scope.
struct Env {
  const char* name;
  Env(const char* n, const std::string& value) : name(n) { setenv(n, value.c_str(), 1); }
  ~Env() { unsetenv(name); }
};

// A renderer killed while its context lives: that context is lost (its one
// error is memory, nothing of it is read, it is not made current again),
// another context and this process go on.
TEST(WglRenderer, AKilledRendererLosesItsContextOnly) {
  GlWindow a(40, 30), b(40, 30);
  ASSERT_TRUE(a.rc && b.rc);
  const pid_t renderer = KdGlRendererProcess(a.rc);
  ASSERT_GT(renderer, 0);
  ASSERT_NE(renderer, KdGlRendererProcess(b.rc));
  ASSERT_TRUE(wglMakeCurrent(a.dc, a.rc));
  DrawHalfGreen(a.dc);
  ASSERT_EQ(0, kill(renderer, SIGKILL));
  DrawHalfGreen(a.dc);
  EXPECT_EQ(GL_OUT_OF_MEMORY, (long)glGetError());
  EXPECT_EQ(GL_NO_ERROR, (long)glGetError());  // told once: a loop until no error ends
  unsigned char bgr[3] = {};
  EXPECT_THROW(glReadPixels(5, 5, 1, 1, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr), std::bad_alloc);
  EXPECT_FALSE(SwapBuffers(a.dc));
  SetLastError(0);
  EXPECT_FALSE(wglMakeCurrent(a.dc, a.rc));
  EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, (long)GetLastError());
  int w = -1, h = -1;
  EXPECT_TRUE(KdGlReadContextPixels(a.rc, &w, &h).empty());
  ASSERT_TRUE(wglMakeCurrent(b.dc, b.rc));
  DrawHalfGreen(b.dc);
  glReadPixels(35, 5, 1, 1, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr);
  EXPECT_EQ(255, bgr[2]);
  wglMakeCurrent(NULL, NULL);
  EXPECT_EQ(kWhole, DrawAndRead());
}

// The renderer missing or not executable: no context, and the program named
// in one box (never as memory).
TEST(WglRenderer, AMissingRendererIsNamedOnce) {
  const std::string missing = testing::TempDir() + "no_such_renderer";
  setenv("KD_RENDER_PROGRAM", missing.c_str(), 1);
  headless::ClearFailureBoxes();
  {
    GlWindow w(40, 30);
    EXPECT_EQ(NULL, w.rc);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, (long)w.error);
  }
  unsetenv("KD_RENDER_PROGRAM");
  const std::vector<std::string> boxes = headless::FailureBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("无法启动“" + missing + "” (找不到程序)。")) << boxes[0];
  headless::ClearFailureBoxes();
}

// A renderer that does not answer in time is ended and its frame lost.
TEST(WglRenderer, AHungRendererIsEndedAndItsFrameLost) {
  pid_t renderer = -1;
  {
    Env hang("KD_RENDER_HANG", "1");
    GlWindow g(40, 30);
    ASSERT_TRUE(g.rc);
    // The short wait only once the renderer has started: a slow start (a
    // loaded machine, the sanitizers) is no hang.
    Env timeout("KD_GL_RENDER_TIMEOUT", "2");
    renderer = KdGlRendererProcess(g.rc);
    ASSERT_TRUE(wglMakeCurrent(g.dc, g.rc));
    unsigned char bgr[3] = {};
    DrawHalfGreen(g.dc);
    EXPECT_THROW(glReadPixels(5, 5, 1, 1, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr), std::bad_alloc);
    wglMakeCurrent(NULL, NULL);
  }
  EXPECT_NE(0, kill(renderer, 0));  // ended and reaped
  EXPECT_EQ(kWhole, DrawAndRead());
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// An allocation failing inside the renderer, once or from a point on, at
// points from its start to the scene's last frame: the context is refused
// for memory or the frame is lost, never a different frame kept; this
// process goes on and draws again.
Outcome DrawSceneAndRead(const std::vector<unsigned char>& whole) {
  GlWindow g(kSceneW, kSceneH);
  if (!g.rc) return g.error == ERROR_NOT_ENOUGH_MEMORY ? kRefused : kWrongFrame;
  if (!wglMakeCurrent(g.dc, g.rc)) return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? kLost : kWrongFrame;
  Outcome outcome = kLost;
  try {
    outcome = DrawScene(LayerCalls()) == whole ? kWhole : kWrongFrame;
  } catch (const std::bad_alloc&) {
  }
  wglMakeCurrent(NULL, NULL);
  return outcome;
}

TEST(WglRenderer, AnAllocationFailingInTheRendererLosesTheFrameNeverKeepsAnother) {
  std::vector<unsigned char> whole;
  {
    GlWindow g(kSceneW, kSceneH);
    ASSERT_TRUE(g.rc && wglMakeCurrent(g.dc, g.rc));
    whole = DrawScene(LayerCalls());
    wglMakeCurrent(NULL, NULL);
  }
  int refused = 0, lost = 0;
  for (const char* stays : {"0", "1"}) {
    for (long n : {1L, 10L, 100L, 1000L, 3000L, 10000L, 15000L, 20000L, 25000L, 30000L, 35000L, 40000L, 50000L,
                   60000L, 80000L, 100000L, 300000L}) {
      Outcome outcome;
      {
        Env at("KD_RENDER_FAIL_ALLOC", std::to_string(n));
        Env staying("KD_RENDER_FAIL_STAYS", stays);
        outcome = DrawSceneAndRead(whole);
      }
      EXPECT_NE(kWrongFrame, outcome) << n << " " << stays;
      refused += outcome == kRefused;
      lost += outcome == kLost;
    }
  }
  // The points reach both the renderer's start and its frames.
  EXPECT_GT(refused, 0);
  EXPECT_GT(lost, 0);
  EXPECT_EQ(kWhole, DrawSceneAndRead(whole));
}
#endif

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Under an address-space limit the renderer gets no threads (each reserves
// tens of MB). Its room is its own process's: with less than the reserve
// left in this one, a context is made and made current and draws.
[[noreturn]] void UnderAddressSpaceLimit() {
  alarm(300);
  setenv("LP_NUM_THREADS", "4", 1);
  if (KdGlAddressSpaceLeft() != SIZE_MAX) _exit(kNoSetup);
  const struct rlimit limit = {MappedBytes() + (512u << 20), MappedBytes() + (512u << 20)};
  if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(kNoSetup);
  if (!DrawsHalfGreen() || KdGlRendererThreads() != 0) _exit(kWrong);
  GlWindow kept(8, 8);
  if (!kept.rc) _exit(kWrong);
  const size_t block = KdGlAddressSpaceLeft() - kKdGlRendererReserve / 2;
  void* taken = mmap(nullptr, block, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (taken == MAP_FAILED) _exit(kNoSetup);
  const bool current = wglMakeCurrent(kept.dc, kept.rc);
  wglMakeCurrent(NULL, NULL);
  const bool drew = DrawsHalfGreen();
  munmap(taken, block);
  _exit(current && drew ? kDrew : kWrong);
}

TEST(WglRenderer, AddressSpaceLimitGivesNoThreadsAndTheRendererItsOwnRoom) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(UnderAddressSpaceLimit(), ::testing::ExitedWithCode(kDrew), "");
}

// The renderer's libraries never load into the layer's process: each
// context's renderer is a process of its own that loads them. One that
// cannot under the limit it inherits refuses the context for memory; this
// process runs on and makes one once there is room.
bool MappedIn(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  const std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return all.find("libOSMesa") != std::string::npos;
}

[[noreturn]] void LoadsTheRendererWhenFirstNeeded() {
  alarm(300);
  if (RendererMapped() || KdGlRendererLoaded()) _exit(kWrong);
  // Room for this process's reserve, not for the renderer's libraries.
  const struct rlimit tight = {MappedBytes() + (72u << 20), RLIM_INFINITY};
  if (tight.rlim_cur > (180u << 20)) _exit(kNoSetup);
  if (setrlimit(RLIMIT_AS, &tight) != 0) _exit(kNoSetup);
  {
    GlWindow none(8, 8);
    if (none.rc != NULL || none.error != ERROR_NOT_ENOUGH_MEMORY || glGetError() != GL_NO_ERROR || RendererMapped() ||
        KdGlRendererLoaded())
      _exit(kWrong);
  }
  const struct rlimit room = {RLIM_INFINITY, RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &room) != 0) _exit(kNoSetup);
  GlWindow drawing(8, 8);
  const pid_t renderer = KdGlRendererProcess(drawing.rc);
  if (renderer <= 0 || !MappedIn(renderer)) _exit(kWrong);
  _exit(DrawsHalfGreen() && !RendererMapped() && KdGlRendererLoaded() ? kDrew : kWrong);
}

TEST(WglRenderer, LoadsTheRendererWhenFirstNeeded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LoadsTheRendererWhenFirstNeeded(), ::testing::ExitedWithCode(kDrew), "");
}

// Every allocation of this process failing from a point on, while a context
// is made and draws: the frame is drawn whole, or the failure is
// std::bad_alloc or no context; never an abort, and a context made once
// memory is back draws.
const int kShort = 3;  // memory ran short and was told

[[noreturn]] void ShortFrom(long n) {
  alarm(300);
  CWnd frame;
  CStatic wnd;
  frame.CreateEx(0, NULL, "", WS_VISIBLE, 0, 0, 200, 200, NULL, NULL);
  wnd.Create("", WS_VISIBLE, CRect(0, 0, 40, 30), &frame, 1000);
  HDC dc = ::GetDC(wnd.GetSafeHwnd());
  PIXELFORMATDESCRIPTOR pfd = ViewFormat(8);
  if (!SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd)) _exit(kNoSetup);
  HGLRC rc = NULL;
  unsigned char bgr[6] = {};
  bool shortened = false;
  g_failStays = true;
  g_failIn = n;
  try {
    rc = wglCreateContext(dc);
    if (rc && wglMakeCurrent(dc, rc)) {
      DrawHalfGreen(dc);
      glReadPixels(5, 5, 1, 1, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr);
      glReadPixels(35, 5, 1, 1, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr + 3);
    }
  } catch (const std::bad_alloc&) {
    shortened = true;
  }
  g_failStays = false;
  g_failIn = 0;
  const bool whole = bgr[1] == 255 && bgr[2] == 0 && bgr[4] == 0 && bgr[5] == 255;
  if (rc) wglMakeCurrent(NULL, NULL), wglDeleteContext(rc);
  frame.DestroyWindow();
  if (!DrawsHalfGreen()) _exit(kWrong);
  // Memory ran short: told (std::bad_alloc), or no context (the renderer
  // answered none, as it does for what it cannot have).
  _exit(whole ? kDrew : shortened || !rc ? kShort : kWrong);
}

TEST(WglRenderer, AllocationsFailingFromAPointOnAreToldAndLeaveTheRendererWhole) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto drewOrTold = [](int status) {
    return WIFEXITED(status) && (WEXITSTATUS(status) == kDrew || WEXITSTATUS(status) == kShort);
  };
  for (long n : {1L, 30L, 300L, 3000L, 10000L, 30000L, 100000L, 300000L})
    EXPECT_EXIT(ShortFrom(n), drewOrTold, "") << n;
}
#endif

}  // namespace
