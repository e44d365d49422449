// A memory reserve held while Clipper runs.
//
// Clipper answers an allocation that fails inside Execute with false (an
// empty result), and one failing in the middle of its intersection list frees
// nodes twice. While a ClipperCall lives, a memory reserve is held and a
// new-handler is installed: an allocation that fails meanwhile, on any
// thread, releases the reserve and is tried again, so Clipper's own
// allocations do not fail half-way. Finish() then throws std::bad_alloc, the
// memory having run short. Calls on several threads share one reserve (the
// sum of their needs); a small reserve is kept between calls.
#pragma once
#include <cstddef>
#include <functional>

namespace geregion {

class ClipperCall {
 public:
  // Reserves room for a run over about `vertices` points; std::bad_alloc
  // when even that cannot be had (nothing ran yet).
  explicit ClipperCall(std::size_t vertices);
  ~ClipperCall();
  ClipperCall(const ClipperCall&) = delete;
  ClipperCall& operator=(const ClipperCall&) = delete;
  // std::bad_alloc when the reserve was released during the call.
  void Finish();

 private:
  std::size_t m_need;
  unsigned long m_releases;
};

// Called at the start of every ClipperCall, after its reserve is held (for
// tests that fail an allocation inside the library); empty to remove.
void SetClipperCallHookForTest(std::function<void()> hook);

}  // namespace geregion
