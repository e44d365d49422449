// Room secured for one run of Clipper.
//
// Clipper answers an allocation that fails inside Execute with false (an
// empty result), and one failing in the middle of its intersection list frees
// nodes twice. So each run holds a reserve of its own, sized to the run
// (kdroom::LibraryRoom): an allocation that fails on its thread meanwhile
// takes the reserve and is tried again, and the run ends whole; Finish() then
// throws std::bad_alloc, the memory having run short. A reserve that cannot be
// had is std::bad_alloc before Clipper starts.
#pragma once
#include <kdroom.h>

#include <cstddef>
#include <functional>

namespace geregion {

class ClipperCall {
 public:
  // Reserves room for a run over about `vertices` points.
  explicit ClipperCall(std::size_t vertices);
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
