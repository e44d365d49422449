// The window binding of OpenGL: pixel formats, rendering contexts and buffer
// swaps on a window's device context, and the GL 1.1 and GLU headers.
#pragma once

#include <windows.h>
#include <winuser.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif
#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

typedef struct tagPIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR, *PPIXELFORMATDESCRIPTOR, *LPPIXELFORMATDESCRIPTOR;

#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0
#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_STEREO 0x00000002
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020

// One pixel format: RGBA, 32 colour bits, 24 depth bits, 8 stencil bits,
// double buffered (the swap is a finish: the buffer is read where it was drawn).
int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd);
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* pfd);
int GetPixelFormat(HDC hdc);
int DescribePixelFormat(HDC hdc, int format, UINT size, LPPIXELFORMATDESCRIPTOR pfd);
// A context renders into an off-screen RGBA buffer the size of the client area
// of the DC's window (at least 1 x 1), resized when the window's size changes.
HGLRC wglCreateContext(HDC hdc);
BOOL wglDeleteContext(HGLRC hglrc);
BOOL wglMakeCurrent(HDC hdc, HGLRC hglrc);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
BOOL SwapBuffers(HDC hdc);

// Each context's renderer runs in a process of its own (none can start: no
// context, ERROR_NOT_ENOUGH_MEMORY); a renderer that dies,
// fails an allocation or hangs loses its context (GL_OUT_OF_MEMORY once, its
// frame not read: glReadPixels throws std::bad_alloc, not made current again).
// What the renderer needs is its own process's to find: it takes no thread
// of its own when threads cannot start there or its address space is
// limited (KD_GL_FAIL_THREAD_START=1 makes the try fail, tests), and refuses
// its context when it cannot load or make it.
// kKdGlRendererReserve: room callers keep free in this process for what the
// layer holds here (the recorded calls, frames read back).
extern const size_t kKdGlRendererReserve;
// Bytes the process may still map under its address-space limit; SIZE_MAX
// without a limit.
size_t KdGlAddressSpaceLeft();
// Threads the last renderer started took (-1 before the first).
int KdGlRendererThreads();
// Whether a renderer was started (with the first context made).
bool KdGlRendererLoaded();

// Test helper: the process of the context's renderer (-1 for an unknown
// context).
pid_t KdGlRendererProcess(HGLRC hglrc);

// Test helper: the pixels of a context's buffer as RGBA rows, bottom row first;
// width and height receive its size. Empty for an unknown context.
std::vector<unsigned char> KdGlReadContextPixels(HGLRC hglrc, int* width, int* height);
