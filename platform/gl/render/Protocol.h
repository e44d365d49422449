// What the GL layer and its renderer say to each other: the calls recorded
// by the layer, coded as an op and each argument's bytes in order, and the
// sizes both sides compute alike.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif
#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

// Calls passed on as they are: no answer, every argument by value.
#define KD_GL_RECORDED(X) \
  X(Gl, glBegin, (GLenum mode), (mode)) \
  X(Gl, glCallList, (GLuint list), (list)) \
  X(Gl, glClear, (GLbitfield mask), (mask)) \
  X(Gl, glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha)) \
  X(Gl, glColor3f, (GLfloat red, GLfloat green, GLfloat blue), (red, green, blue)) \
  X(Gl, glColor3ub, (GLubyte red, GLubyte green, GLubyte blue), (red, green, blue)) \
  X(Gl, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha)) \
  X(Gl, glColorMaterial, (GLenum face, GLenum mode), (face, mode)) \
  X(Gl, glCullFace, (GLenum mode), (mode)) \
  X(Gl, glDeleteLists, (GLuint list, GLsizei range), (list, range)) \
  X(Gl, glDepthFunc, (GLenum func), (func)) \
  X(Gl, glDepthMask, (GLboolean flag), (flag)) \
  X(Gl, glDisable, (GLenum cap), (cap)) \
  X(Gl, glEnable, (GLenum cap), (cap)) \
  X(Gl, glEnd, (), ()) \
  X(Gl, glEndList, (), ()) \
  X(Gl, glHint, (GLenum target, GLenum mode), (target, mode)) \
  X(Gl, glLoadIdentity, (), ()) \
  X(Gl, glMateriali, (GLenum face, GLenum pname, GLint param), (face, pname, param)) \
  X(Gl, glMatrixMode, (GLenum mode), (mode)) \
  X(Gl, glNewList, (GLuint list, GLenum mode), (list, mode)) \
  X(Gl, glNormal3d, (GLdouble nx, GLdouble ny, GLdouble nz), (nx, ny, nz)) \
  X(Gl, glOrtho, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val, GLdouble far_val), (left, right, bottom, top, near_val, far_val)) \
  X(Gl, glPopAttrib, (), ()) \
  X(Gl, glPopMatrix, (), ()) \
  X(Gl, glPushAttrib, (GLbitfield mask), (mask)) \
  X(Gl, glPushMatrix, (), ()) \
  X(Gl, glRasterPos2i, (GLint x, GLint y), (x, y)) \
  X(Gl, glRecti, (GLint x1, GLint y1, GLint x2, GLint y2), (x1, y1, x2, y2)) \
  X(Gl, glShadeModel, (GLenum mode), (mode)) \
  X(Gl, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
  X(Gl, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
  X(Gl, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
  X(Gl, glVertex2d, (GLdouble x, GLdouble y), (x, y)) \
  X(Gl, glVertex3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z)) \
  X(Gl, glVertex3i, (GLint x, GLint y, GLint z), (x, y, z)) \
  X(Gl, glVertex4d, (GLdouble x, GLdouble y, GLdouble z, GLdouble w), (x, y, z, w)) \
  X(Gl, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
  X(Glu, gluLookAt, (GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ), (eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ)) \
  X(Glu, gluPerspective, (GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar), (fovy, aspect, zNear, zFar))

// Calls with arrays, an answer or a value the layer keeps, coded by hand
// (gluOrtho2D is recorded as the glOrtho it is).
#define KD_GL_SPECIAL(X) \
  X(Gl, glBitmap) \
  X(Gl, glFinish) \
  X(Gl, glGenLists) \
  X(Gl, glGetDoublev) \
  X(Gl, glGetError) \
  X(Gl, glGetIntegerv) \
  X(Gl, glLightModelfv) \
  X(Gl, glLightfv) \
  X(Gl, glMaterialfv) \
  X(Gl, glPixelStorei) \
  X(Gl, glReadPixels)

enum KdGlOp : uint16_t {
  kOpBind = 1,     // (width, height): the context's buffer of that size, current
  kOpReadBuffer,   // answer: width, height and the buffer's RGBA rows
#define KD_GL_OP(lib, name, ...) kOp_##name,
  KD_GL_RECORDED(KD_GL_OP) KD_GL_SPECIAL(KD_GL_OP)
#undef KD_GL_OP
  kOpEnd
};

// The renderer's first answer, after it made its context, followed by a
// byte of the threads it gave its rasteriser.
enum KdRenderStart : uint8_t { kRenderReady = 0, kRenderFailed = 1, kRenderLibraryMissing = 2 };

// An answer's status: the commands ran, or the renderer is lost (an
// allocation failed inside it, or it could not run them).
enum KdRenderStatus : uint8_t { kAnswerOk = 0, kAnswerLost = 1 };

// Values glGetIntegerv and glGetDoublev give for a name.
inline int KdGlValueCount(GLenum pname) {
  switch (pname) {
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX:
    case GL_TEXTURE_MATRIX:
      return 16;
    case GL_VIEWPORT:
    case GL_SCISSOR_BOX:
    case GL_COLOR_WRITEMASK:
    case GL_COLOR_CLEAR_VALUE:
    case GL_CURRENT_COLOR:
    case GL_CURRENT_RASTER_COLOR:
    case GL_CURRENT_RASTER_POSITION:
    case GL_CURRENT_TEXTURE_COORDS:
    case GL_CURRENT_RASTER_TEXTURE_COORDS:
    case GL_LIGHT_MODEL_AMBIENT:
    case GL_FOG_COLOR:
    case GL_ACCUM_CLEAR_VALUE:
      return 4;
    case GL_CURRENT_NORMAL:
      return 3;
    case GL_DEPTH_RANGE:
    case GL_MAX_VIEWPORT_DIMS:
    case GL_POLYGON_MODE:
    case GL_POINT_SIZE_RANGE:
    case GL_LINE_WIDTH_RANGE:
      return 2;
    default:
      return 1;
  }
}

// Values glLightfv, glMaterialfv and glLightModelfv read for a name.
inline int KdGlLightCount(GLenum pname) {
  switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_LIGHT_MODEL_AMBIENT:
      return 4;
    case GL_SPOT_DIRECTION:
    case GL_COLOR_INDEXES:
      return 3;
    default:
      return 1;
  }
}

// The pixel store values a size depends on.
struct KdGlPixelStore {
  GLint alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
};

// Bytes of a pixel of the format and type; 0 for one not handled.
inline size_t KdGlPixelSize(GLenum format, GLenum type) {
  size_t components = 0;
  switch (format) {
    case GL_RGB:
    case GL_BGR_EXT:
      components = 3;
      break;
    case GL_RGBA:
    case GL_BGRA_EXT:
      components = 4;
      break;
    case GL_LUMINANCE_ALPHA:
      components = 2;
      break;
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX:
    case GL_COLOR_INDEX:
      components = 1;
      break;
  }
  switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
      return components;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
      return components * 2;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
      return components * 4;
  }
  return 0;
}

inline size_t KdGlAligned(size_t bytes, GLint alignment) {
  const size_t a = alignment > 0 ? (size_t)alignment : 1;
  return (bytes + a - 1) / a * a;
}

// Bytes of client memory glReadPixels writes (or an image of these pixels
// reads): the last row only as far as its pixels go.
inline size_t KdGlImageBytes(GLsizei w, GLsizei h, GLenum format, GLenum type, const KdGlPixelStore& s) {
  const size_t pixel = KdGlPixelSize(format, type);
  if (w <= 0 || h <= 0 || pixel == 0) return 0;
  const size_t rowPixels = s.rowLength > 0 ? (size_t)s.rowLength : (size_t)w;
  const size_t row = KdGlAligned(rowPixels * pixel, s.alignment);
  return row * ((size_t)s.skipRows + (size_t)h - 1) + ((size_t)s.skipPixels + (size_t)w) * pixel;
}

// Bytes glBitmap reads of its bitmap.
inline size_t KdGlBitmapBytes(GLsizei w, GLsizei h, const KdGlPixelStore& s) {
  if (w <= 0 || h <= 0) return 0;
  const size_t rowPixels = s.rowLength > 0 ? (size_t)s.rowLength : (size_t)w;
  const size_t row = KdGlAligned((rowPixels + 7) / 8, s.alignment);
  return row * ((size_t)s.skipRows + (size_t)h - 1) + ((size_t)s.skipPixels + (size_t)w + 7) / 8;
}

// Keeps the pixel store values of a glPixelStorei (pack or unpack side).
inline void KdGlKeepPixelStore(GLenum pname, GLint value, KdGlPixelStore& pack, KdGlPixelStore& unpack) {
  switch (pname) {
    case GL_PACK_ALIGNMENT: pack.alignment = value; break;
    case GL_PACK_ROW_LENGTH: pack.rowLength = value; break;
    case GL_PACK_SKIP_ROWS: pack.skipRows = value; break;
    case GL_PACK_SKIP_PIXELS: pack.skipPixels = value; break;
    case GL_UNPACK_ALIGNMENT: unpack.alignment = value; break;
    case GL_UNPACK_ROW_LENGTH: unpack.rowLength = value; break;
    case GL_UNPACK_SKIP_ROWS: unpack.skipRows = value; break;
    case GL_UNPACK_SKIP_PIXELS: unpack.skipPixels = value; break;
  }
}

// Reads values back in the order they were put; ok turns false past the end.
struct KdGlReader {
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;
  template <class T>
  T Get() {
    T v{};
    if ((size_t)(end - p) < sizeof v) {
      ok = false;
      p = end;
      return v;
    }
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
  }
  const uint8_t* Bytes(size_t n) {
    if ((size_t)(end - p) < n) {
      ok = false;
      p = end;
      return nullptr;
    }
    const uint8_t* at = p;
    p += n;
    return at;
  }
};
