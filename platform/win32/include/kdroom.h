// Room secured before entering an outside library that does not survive a
// failed allocation (it crashes, aborts, frees twice or is left locked).
//
// LibraryRoom: a reserve of its own for one call (or one binding) on one
// thread, mapped beforehand. While any room is held, a new-handler is
// installed: an allocation that fails on a thread inside a library call gives
// up that thread's innermost reserve not yet given and is tried again, so the
// library's own allocations go on; Finish() then throws std::bad_alloc, the
// library having ended whole. A room held between calls (a GL binding's) is
// inside only while a call runs (Inside), so the caller's own allocations
// fail as they would. A thread holding no room is not helped: its failure is
// its own (the handler that was installed before, or std::bad_alloc). So a
// reserve is never shared between calls or threads.
//
// Run: a call that a failure must never unwind (the library frees twice or is
// left locked when it does). A failed allocation on its thread that finds no
// reserve left to give (given already, the retry failing again) leaves the
// call by a jump back to Run, past the library's frames, and Run throws
// std::bad_alloc. Nothing in those frames is destroyed: what they held stays
// allocated, and the library's objects made outside the call must bear
// destruction in any state reached at an allocation. The call itself makes
// no room and holds nothing of its own that needs destroying.
#pragma once
#include <cstddef>
#include <type_traits>

namespace kdroom {

class LibraryRoom {
 public:
  // std::bad_alloc when the reserve cannot be had (nothing entered yet).
  // inside: the library is entered now and until the room ends.
  explicit LibraryRoom(std::size_t bytes, bool inside = true);
  ~LibraryRoom();
  LibraryRoom(const LibraryRoom&) = delete;
  LibraryRoom& operator=(const LibraryRoom&) = delete;
  // True once the reserve was given up to a failed allocation.
  bool Given() const { return m_given; }
  // std::bad_alloc when it was.
  void Finish() const;
  // Runs call(arg) so that no failure unwinds through it (see above).
  void Run(void (*call)(void*), void* arg);
  template <class F>
  void Run(F&& f) {
    using G = std::remove_reference_t<F>;
    Run([](void* p) { (*static_cast<G*>(p))(); }, &f);
  }

  // A call into the library while a room held between calls lives.
  class Inside {
   public:
    explicit Inside(LibraryRoom* room) : m_room(room) {
      if (m_room) m_room->m_inside = true;
    }
    ~Inside() {
      if (m_room) m_room->m_inside = false;
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

   private:
    LibraryRoom* m_room;
  };

 private:
  friend struct RoomAccess;
  void* m_block = nullptr;
  std::size_t m_size = 0;
  bool m_given = false;
  bool m_inside;
  LibraryRoom* m_outer = nullptr;
};

}  // namespace kdroom

// Told, on the thread concerned, the bytes a reserve gave back, and 0 when the
// call that held it ends. Defined by the tests' failing allocator, which counts
// the reserves given and serves nothing from them (memory that stays short
// stays short); absent elsewhere.
extern "C" void KdRoomGiven(std::size_t bytes) __attribute__((weak));
