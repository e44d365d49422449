// Room secured for one run of Clipper.
//
// Clipper does not survive a failure unwinding through it: it answers one in
// Execute with false (an empty result), and one in the middle of its
// intersection list frees nodes twice. So a run never fails inside it:
// - Each call holds a reserve of its own, sized to its points
//   (kdroom::LibraryRoom), mapped before Clipper starts (std::bad_alloc then,
//   when it cannot be had). An allocation that fails on the call's thread
//   takes it and is tried again, so a failure that passes (one allocation)
//   lets the run end whole; Finish() then throws std::bad_alloc, the memory
//   having run short.
// - Clipper runs inside Run(): a failed allocation that finds the reserve
//   given already (memory that stays short beyond it, a second failure, a
//   retry failing again) leaves the run by a jump past Clipper's frames, and
//   Run throws std::bad_alloc. Nothing unwinds through the library; what its
//   frames held (output records, joins, intersections of the run) is not
//   freed. The Clipper object and the result given to it are made outside
//   Run: their destruction bears any state reached at an allocation.
// Under an address-space limit the reserve is address space given back at
// the first failure: the retry can map it, unless another thread maps it
// first; then the retry fails again and the run is left as above. Under
// overcommit the kernel does not refuse what it may not back, and an
// untouched reserve gives back no pages: a shortage there ends in the
// kernel's out-of-memory killer, which nothing in the process can answer;
// what the kernel does refuse (its commit limit) goes as above. So the
// reserve gives whole results where it can, and the escape holds in every
// case.
#pragma once
#include <kdroom.h>

#include <cstddef>
#include <functional>
#include <utility>

namespace geregion {

class ClipperCall {
 public:
  // Reserves room for a run over about `vertices` points.
  explicit ClipperCall(std::size_t vertices);
  // Runs f, which calls only Clipper; std::bad_alloc when it had to be left.
  template <class F>
  void Run(F&& f) {
    m_room.Run(std::forward<F>(f));
  }
  // std::bad_alloc when the reserve was taken during the call.
  void Finish() { m_room.Finish(); }
  // The bytes reserved for a run over that many points.
  static std::size_t Need(std::size_t vertices);

 private:
  kdroom::LibraryRoom m_room;
};

// Called at the start of every ClipperCall, after its reserve is held (for
// tests that fail an allocation inside the library); empty to remove.
void SetClipperCallHookForTest(std::function<void()> hook);

}  // namespace geregion
