#include "ClipperCall.h"

#include <sys/mman.h>

#include <mutex>
#include <new>

namespace geregion {

namespace {

constexpr std::size_t kBase = std::size_t(256) << 10;  // bytes per call
constexpr std::size_t kPerVertex = 512;                // edges, output points, joins
constexpr std::size_t kKept = std::size_t(4) << 20;    // kept between calls up to this

// The reserve is mapped, not taken from the heap: unmapped, it is free to
// every thread's arena alike.
struct Reserve {
  std::mutex lock;
  void* block = nullptr;
  std::size_t size = 0;
  std::size_t need = 0;   // the sum of the active calls' needs
  int active = 0;
  unsigned long releases = 0;
  std::new_handler previous = nullptr;
};

Reserve& R() {
  static Reserve* r = new Reserve;  // never destroyed: calls may run at exit
  return *r;
}

std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}

void Unmap(Reserve& r) {
  if (r.block) munmap(r.block, r.size);
  r.block = nullptr;
  r.size = 0;
}

void OnShortMemory() {
  Reserve& r = R();
  std::new_handler previous;
  {
    std::lock_guard<std::mutex> g(r.lock);
    if (r.block) {
      Unmap(r);
      ++r.releases;
      return;  // the allocation is tried again
    }
    previous = r.previous;
  }
  if (previous) previous();
  else throw std::bad_alloc();
}

}  // namespace

ClipperCall::ClipperCall(std::size_t vertices) : m_need(kBase + kPerVertex * vertices) {
  Reserve& r = R();
  {
    std::lock_guard<std::mutex> g(r.lock);
    const std::size_t need = r.need + m_need;
    if (r.size < need) {
      void* p = mmap(nullptr, need, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      Unmap(r);
      r.block = p;
      r.size = need;
    }
    r.need = need;
    if (r.active++ == 0) r.previous = std::set_new_handler(OnShortMemory);
    m_releases = r.releases;
  }
  if (Hook()) Hook()();
}

ClipperCall::~ClipperCall() {
  Reserve& r = R();
  std::lock_guard<std::mutex> g(r.lock);
  r.need -= m_need;
  if (--r.active == 0) {
    std::set_new_handler(r.previous);
    r.previous = nullptr;
    if (r.size > kKept) Unmap(r);
  }
}

void ClipperCall::Finish() {
  Reserve& r = R();
  unsigned long releases;
  {
    std::lock_guard<std::mutex> g(r.lock);
    releases = r.releases;
  }
  if (releases != m_releases) throw std::bad_alloc();
}

void SetClipperCallHookForTest(std::function<void()> hook) { Hook() = std::move(hook); }

}  // namespace geregion
