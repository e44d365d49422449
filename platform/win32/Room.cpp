#include "kdroom.h"

#include <setjmp.h>
#include <sys/mman.h>

#include <mutex>
#include <new>

namespace kdroom {

struct RoomAccess {
  static thread_local LibraryRoom* t_innermost;

  // Gives up this thread's innermost reserve not yet given; false when none is left.
  static bool GiveOne() {
    for (LibraryRoom* r = t_innermost; r; r = r->m_outer) {
      if (r->m_given || !r->m_inside) continue;
      munmap(r->m_block, r->m_size);
      r->m_block = nullptr;
      r->m_given = true;
      if (KdRoomGiven) KdRoomGiven(r->m_size);
      return true;
    }
    return false;
  }
};
thread_local LibraryRoom* RoomAccess::t_innermost = nullptr;

namespace {

// Where a failure inside LibraryRoom::Run leaves the call to.
struct Escape {
  sigjmp_buf jump;
  Escape* outer;
  LibraryRoom* innermost;
};
thread_local Escape* t_escape = nullptr;

// The handler is process-wide: installed while any room is held.
struct Installed {
  std::mutex lock;
  int held = 0;
  std::new_handler previous = nullptr;
};

Installed& I() {
  static Installed* i = new Installed;  // never destroyed: rooms may be held at exit
  return *i;
}

void OnShortMemory() {
  if (RoomAccess::GiveOne()) return;  // the allocation is tried again
  if (Escape* e = t_escape) siglongjmp(e->jump, 1);
  std::new_handler previous;
  {
    std::lock_guard<std::mutex> g(I().lock);
    previous = I().previous;
  }
  if (previous) previous();
  else throw std::bad_alloc();
}

void* Map(std::size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

}  // namespace

LibraryRoom::LibraryRoom(std::size_t bytes, bool inside) : m_size(bytes ? bytes : 1), m_inside(inside) {
  m_block = Map(m_size);
  {
    std::lock_guard<std::mutex> g(I().lock);
    if (I().held++ == 0) I().previous = std::set_new_handler(OnShortMemory);
  }
  m_outer = RoomAccess::t_innermost;
  RoomAccess::t_innermost = this;
}

LibraryRoom::~LibraryRoom() {
  // Rooms held across calls (a binding's) may end out of order.
  for (LibraryRoom** r = &RoomAccess::t_innermost; *r; r = &(*r)->m_outer)
    if (*r == this) {
      *r = m_outer;
      break;
    }
  if (m_block) munmap(m_block, m_size);
  if (m_given && KdRoomGiven) KdRoomGiven(0);
  std::lock_guard<std::mutex> g(I().lock);
  if (--I().held == 0) {
    std::set_new_handler(I().previous);
    I().previous = nullptr;
  }
}

void LibraryRoom::Finish() const {
  if (m_given) throw std::bad_alloc();
}

void LibraryRoom::Run(void (*call)(void*), void* arg) {
  Escape e;
  e.outer = t_escape;
  e.innermost = RoomAccess::t_innermost;
  if (sigsetjmp(e.jump, 0) == 0) {
    t_escape = &e;
    try {
      call(arg);
    } catch (...) {  // the library's own exceptions pass
      t_escape = e.outer;
      throw;
    }
    t_escape = e.outer;
    return;
  }
  t_escape = e.outer;
  RoomAccess::t_innermost = e.innermost;
  throw std::bad_alloc();
}

}  // namespace kdroom
