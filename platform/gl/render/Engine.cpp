/*
 * Replays the GL calls that the layer recorded as bytes, on one off-screen Mesa context. Start
 * must succeed first: it fills the process-wide table of library functions once, then makes the
 * context. Execute then decodes ops in order from a KdGlReader and calls through that table,
 * drawing into pixels_, which a kOpBind sizes and makes current. Queries leave their result in
 * answer. A false return means that the run stopped part way or the bytes ran short, so the
 * drawing cannot be relied on.
 */
#include "Engine.h"

#include <GL/osmesa.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <tuple>

#include "Protocol.h"

namespace {

// The renderer's calls, taken from its libraries by name: never this
// process's own names, which in the GL layer's process are the layer's.
enum Fn {
// kFn_ values index kFnNames, kFromGlu and Libraries::fn alike, so all must expand the same two
// lists in the same order.
#define KD_FN(lib, name, ...) kFn_##name,
  KD_GL_RECORDED(KD_FN) KD_GL_SPECIAL(KD_FN)
#undef KD_FN
  kFnCount
};
const char* const kFnNames[] = {
#define KD_FN_NAME(lib, name, ...) #name,
    KD_GL_RECORDED(KD_FN_NAME) KD_GL_SPECIAL(KD_FN_NAME)
#undef KD_FN_NAME
};
// The library tag is told by its length: "Gl" takes 3 bytes with its terminator, "Glu" takes 4.
const bool kFromGlu[] = {
#define KD_FN_GLU(lib, name, ...) sizeof(#lib) == sizeof("Glu"),
    KD_GL_RECORDED(KD_FN_GLU) KD_GL_SPECIAL(KD_FN_GLU)
#undef KD_FN_GLU
};

struct Libraries {
  std::once_flag once;
  // Stays -1 until Start has run Load; a failed result is kept too, so later engines get it
  // without another try.
  std::atomic<int> state{-1};  // a KdRenderStart once tried
  void* fn[kFnCount] = {};
  OSMesaContext (*createContext)(GLenum, GLint, GLint, GLint, OSMesaContext) = nullptr;
  GLboolean (*makeCurrent)(OSMesaContext, void*, GLenum, GLsizei, GLsizei) = nullptr;
  void (*destroyContext)(OSMesaContext) = nullptr;
};
Libraries& L() {
  static Libraries l;
  return l;
}

// A library that did not load: missing, or no room to map it.
int NotLoaded() {
  // dlerror reports the latest failure and clears it, so this must run straight after the failed
  // dlopen.
  const char* why = dlerror();
  return why && std::strstr(why, "No such file") ? kRenderLibraryMissing : kRenderFailed;
}

int Load() {
  Libraries& l = L();
  // GL global, so that GLU's own GL calls reach it.
  void* gl = dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_GLOBAL);
  if (!gl) return NotLoaded();
  void* glu = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!glu) return NotLoaded();
  // The handles are not closed, which keeps these pointers valid for as long as the process runs.
  l.createContext = reinterpret_cast<decltype(l.createContext)>(dlsym(gl, "OSMesaCreateContextExt"));
  l.makeCurrent = reinterpret_cast<decltype(l.makeCurrent)>(dlsym(gl, "OSMesaMakeCurrent"));
  l.destroyContext = reinterpret_cast<decltype(l.destroyContext)>(dlsym(gl, "OSMesaDestroyContext"));
  if (!l.createContext || !l.makeCurrent || !l.destroyContext) return kRenderLibraryMissing;
  for (int i = 0; i < kFnCount; ++i) {
    l.fn[i] = dlsym(kFromGlu[i] ? glu : gl, kFnNames[i]);
    if (!l.fn[i]) return kRenderLibraryMissing;
  }
  return kRenderReady;
}

// F comes from decltype(&::name), which takes just the type from the GL header and makes no
// reference to a function of that name in this process.
template <class F>
F Call(Fn f) {
  return reinterpret_cast<F>(L().fn[f]);
}

// Runs f with its arguments read in order (a braced list is evaluated in order).
template <class... A>
void Apply(void (*f)(A...), KdGlReader& r) {
  std::tuple<A...> args{r.Get<A>()...};
  // A call whose arguments were cut short is dropped here; r.ok stays false and ends Execute's
  // loop.
  if (r.ok) std::apply(f, args);
}

template <class T>
void Put(std::vector<uint8_t>& out, const T& v) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), b, b + sizeof v);
}

}  // namespace

KdRenderEngine::~KdRenderEngine() {
  // The context goes before pixels_, a member freed after this body, so the buffer it draws into
  // outlives it.
  if (context_) L().destroyContext(static_cast<OSMesaContext>(context_));
}

int KdRenderEngine::Start() {
  Libraries& l = L();
  std::call_once(l.once, [&l] { l.state = Load(); });
  if (l.state != kRenderReady) return l.state;
  // 24 depth bits, 8 stencil bits, no accumulation buffer, and no context to share lists with.
  context_ = l.createContext(OSMESA_RGBA, 24, 8, 0, NULL);
  return context_ ? kRenderReady : kRenderFailed;
}

bool KdRenderEngine::Execute(const uint8_t* calls, size_t n, std::vector<uint8_t>& answer, bool (*lost)()) {
  if (!context_) return false;
  KdGlReader r{calls, calls + n};
  try {
    while (r.ok && r.p < r.end) {
      const uint16_t op = r.Get<uint16_t>();
      switch (op) {
#define KD_CASE(lib, name, params, args)              \
  case kOp_##name:                                  \
    Apply(Call<decltype(&::name)>(kFn_##name), r); \
    break;
        KD_GL_RECORDED(KD_CASE)
#undef KD_CASE
        case kOpBind: {
          const int32_t w = r.Get<int32_t>(), h = r.Get<int32_t>();
          // At the limit, 32768 x 32768 x 4 is 2^32 bytes, which overflows int; hence the size_t
          // cast below.
          if (!r.ok || w < 1 || h < 1 || w > 32768 || h > 32768) return false;
          // Binding again at the same size keeps the picture; a new size starts from zeroed
          // pixels.
          if (w != width_ || h != height_ || pixels_.empty()) {
            pixels_.assign((size_t)w * h * 4, 0);
            width_ = w;
            height_ = h;
          }
          if (!L().makeCurrent(static_cast<OSMesaContext>(context_), pixels_.data(), GL_UNSIGNED_BYTE, w, h))
            return false;
          break;
        }
        case kOpReadBuffer:
          answer.clear();
          // Drawing may still be pending, so it is finished before the pixels are copied. Before
          // any bind the answer is just two zero sizes.
          if (!pixels_.empty()) Call<decltype(&::glFinish)>(kFn_glFinish)();
          Put(answer, (int32_t)width_);
          Put(answer, (int32_t)height_);
          answer.insert(answer.end(), pixels_.begin(), pixels_.end());
          break;
        case kOp_glBitmap: {
          const GLsizei w = r.Get<GLsizei>(), h = r.Get<GLsizei>();
          const GLfloat xo = r.Get<GLfloat>(), yo = r.Get<GLfloat>(), xm = r.Get<GLfloat>(), ym = r.Get<GLfloat>();
          const uint64_t bytes = r.Get<uint64_t>();
          // Points into calls itself, without a copy, so it holds only while the caller's buffer
          // does.
          const uint8_t* data = r.Bytes(bytes);
          if (!r.ok) return false;
          // The bitmap as GL reads it, the layer's bytes sized alike.
          GLint a[4] = {};
          auto get = Call<decltype(&::glGetIntegerv)>(kFn_glGetIntegerv);
          get(GL_UNPACK_ALIGNMENT, &a[0]);
          get(GL_UNPACK_ROW_LENGTH, &a[1]);
          get(GL_UNPACK_SKIP_ROWS, &a[2]);
          get(GL_UNPACK_SKIP_PIXELS, &a[3]);
          // For 10 x 2 bits at alignment 4, a row is 2 bytes padded to 4, and the last row counts
          // 2: 4 + 2 = 6 bytes must have been sent.
          if (KdGlBitmapBytes(w, h, KdGlPixelStore{a[0], a[1], a[2], a[3]}) > bytes) return false;
          Call<decltype(&::glBitmap)>(kFn_glBitmap)(w, h, xo, yo, xm, ym, bytes ? data : nullptr);
          break;
        }
        // Replayed so that this context's pixel store matches the layer's; the glBitmap and
        // glReadPixels cases query it to compute their sizes.
        case kOp_glPixelStorei:
          Apply(Call<decltype(&::glPixelStorei)>(kFn_glPixelStorei), r);
          break;
        case kOp_glFinish:
          Call<decltype(&::glFinish)>(kFn_glFinish)();
          break;
        case kOp_glGenLists: {
          const GLsizei range = r.Get<GLsizei>();
          if (!r.ok) return false;
          answer.clear();
          Put(answer, Call<decltype(&::glGenLists)>(kFn_glGenLists)(range));
          break;
        }
        case kOp_glGetError:
          answer.clear();
          Put(answer, Call<decltype(&::glGetError)>(kFn_glGetError)());
          break;
        case kOp_glGetIntegerv: {
          const GLenum pname = r.Get<GLenum>();
          if (!r.ok) return false;
          // Room for a matrix, the largest count in KdGlValueCount. All 16 values are sent
          // whatever the name, and unwritten ones stay 0.
          GLint v[16] = {};
          Call<decltype(&::glGetIntegerv)>(kFn_glGetIntegerv)(pname, v);
          answer.clear();
          Put(answer, v);
          break;
        }
        case kOp_glGetDoublev: {
          const GLenum pname = r.Get<GLenum>();
          if (!r.ok) return false;
          GLdouble v[16] = {};
          Call<decltype(&::glGetDoublev)>(kFn_glGetDoublev)(pname, v);
          answer.clear();
          Put(answer, v);
          break;
        }
        case kOp_glLightfv:
        case kOp_glMaterialfv:
        case kOp_glLightModelfv: {
          // glLightModelfv has no light or face, so its coded form starts at pname.
          const GLenum first = op == kOp_glLightModelfv ? 0 : r.Get<GLenum>();
          const GLenum pname = r.Get<GLenum>();
          GLfloat v[4] = {};
          // The count is not in the stream: the sender must code as many floats as KdGlLightCount
          // gives, at most the 4 that v holds.
          const int count = KdGlLightCount(pname);
          for (int i = 0; i < count; ++i) v[i] = r.Get<GLfloat>();
          if (!r.ok) return false;
          if (op == kOp_glLightfv)
            Call<decltype(&::glLightfv)>(kFn_glLightfv)(first, pname, v);
          else if (op == kOp_glMaterialfv)
            Call<decltype(&::glMaterialfv)>(kFn_glMaterialfv)(first, pname, v);
          else
            Call<decltype(&::glLightModelfv)>(kFn_glLightModelfv)(pname, v);
          break;
        }
        case kOp_glReadPixels: {
          const GLint x = r.Get<GLint>(), y = r.Get<GLint>();
          const GLsizei w = r.Get<GLsizei>(), h = r.Get<GLsizei>();
          const GLenum format = r.Get<GLenum>(), type = r.Get<GLenum>();
          if (!r.ok) return false;
          GLint a[4] = {};
          auto get = Call<decltype(&::glGetIntegerv)>(kFn_glGetIntegerv);
          get(GL_PACK_ALIGNMENT, &a[0]);
          get(GL_PACK_ROW_LENGTH, &a[1]);
          get(GL_PACK_SKIP_ROWS, &a[2]);
          get(GL_PACK_SKIP_PIXELS, &a[3]);
          // For 3 x 2 GL_RGB bytes at alignment 4, a row is 9 padded to 12, so 12 + 9 = 21 bytes.
          // An unhandled format or type gives 0, and GL is not called.
          answer.assign(KdGlImageBytes(w, h, format, type, KdGlPixelStore{a[0], a[1], a[2], a[3]}), 0);
          if (!answer.empty())
            Call<decltype(&::glReadPixels)>(kFn_glReadPixels)(x, y, w, h, format, type, answer.data());
          break;
        }
        default:
          // The length of an unknown op's arguments cannot be known, so decoding cannot resume. A
          // single stray byte also ends here, as Get then returns 0 and ops start at 1.
          return false;
      }
      if (lost && lost()) return false;
    }
  } catch (const std::bad_alloc&) {
    // Growing pixels_ or answer failed; the caller sees it as a lost context.
    return false;
  }
  // False when the last call was cut short; an empty message gives true and leaves answer as it
  // was.
  return r.ok;
}
