#include "wgl.h"

#include <afxwin.h>
#include <gtest/gtest.h>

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
  GlWindow(int w, int h) {
    frame.CreateEx(0, NULL, "", WS_VISIBLE, 0, 0, 200, 200, NULL, NULL);
    wnd.Create("", WS_VISIBLE, CRect(0, 0, w, h), &frame, 1000);
    dc = ::GetDC(wnd.GetSafeHwnd());
    PIXELFORMATDESCRIPTOR pfd = ViewFormat(8);
    int f = ChoosePixelFormat(dc, &pfd);
    EXPECT_TRUE(SetPixelFormat(dc, f, &pfd));
    rc = wglCreateContext(dc);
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
  // No format set yet: no context.
  EXPECT_EQ(NULL, wglCreateContext(dc));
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

}  // namespace
