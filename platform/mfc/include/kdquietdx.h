// The quiet data exchange of the framework substitute.
#pragma once

#include <functional>

class CDataExchange;
struct HWND__;

// Inside a KdQuietDataExchange scope (on this thread) a saving exchange
// refuses without a word: no box, the focus and selection stay; the refused
// field keeps its member's value (a range check puts back what its exchange
// had just taken) and the exchange goes on with the next field. Refused()
// counts the fields refused since the scope began. How a window takes every
// value it can on a route that must not ask (a host's question, an unload).
class KdQuietDataExchange {
 public:
  KdQuietDataExchange();
  ~KdQuietDataExchange();
  KdQuietDataExchange(const KdQuietDataExchange&) = delete;
  KdQuietDataExchange& operator=(const KdQuietDataExchange&) = delete;
  int Refused() const;
  static bool Active();

 private:
  int m_nRefusedBefore;
};

// A quiet exchange takes values no check of the window has seen. The members
// it changed are noted with their values from before (the first change of
// each since the note was last put back), so that a route that checks the
// window's values can check what was typed, not skip it as already taken:
// KdPutBackQuietTakes(dialog) gives the members those values back and drops
// the note.
void KdNoteQuietTake(CDataExchange* pDX, const void* member, std::function<void()> putBack);
void KdPutBackQuietTakes(HWND__* dialog);

// A member takes a value read from its control (noted inside a quiet exchange).
template <class T>
void KdTakeMember(CDataExchange* pDX, T& member, const T& value) {
  if (KdQuietDataExchange::Active() && !(member == value)) {
    T* p = &member;
    const T old = member;
    KdNoteQuietTake(pDX, p, [p, old] { *p = old; });
  }
  member = value;
}
