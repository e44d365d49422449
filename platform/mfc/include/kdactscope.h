// A person's act in the windows as one scope.
//
// An act (a script verb: a click, a check, a choice, a typed line, a key, a
// window's close; or a handler sent from outside any act) keeps what it
// changed only when it ends whole. When a handler's failure was ended inside
// it (its box shown) or a failure leaves it, everything is put back as it was
// before the act: the windows' controls (texts, checks, choices, positions,
// dates, list rows, enabled and shown states; a verb's act only), the members
// its windows name (KdActMembers), those noted with KdActKeep and whatever
// was noted with KdActNote (the files written whole: plugin/host/FileBeside.h).
// An act begun inside another (a verb run by a modal loop inside a click, a
// posted message pumped in one) is one of its own: failed, it puts back its
// own changes; ended whole, they stand whatever the act around it does.
// Putting back allocates nothing and throws nothing.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

bool KdActNote(const void* key, std::function<void(bool failed)> end);
struct HWND__;

class KdActScope {
 public:
  // windows: the controls of every window of the thread are copied first
  // (a verb's act). Throws std::bad_alloc when the copy cannot be made:
  // nothing has changed then.
  explicit KdActScope(bool windows);
  ~KdActScope();
  KdActScope(const KdActScope&) = delete;
  KdActScope& operator=(const KdActScope&) = delete;

  // Whether an act runs on this thread.
  static bool Running();
  // Whether a person's own act (a verb's: a click, a key, a close) runs.
  static bool Person();
  // How many acts were put back on this thread so far.
  static long PutBack();

  struct Copy;  // a control as it was (ActScope.cpp)

 private:
  friend bool KdActNote(const void* key, std::function<void(bool failed)> end);
  KdActScope* m_outer;
  std::size_t m_journalFrom;
  long m_failuresAt;     // failures ended before it, and in the acts inside it
  long m_failuresBegin;  // failures ended before it
  int m_uncaught;
  std::vector<Copy>* m_windows = nullptr;
  std::vector<std::pair<HWND__*, std::function<void()>>>* m_members = nullptr;
};

// A window's members that its acts change, named once for every act: a
// verb's act copies them with the controls and puts them back when it fails.
// Named while the window lives (its handle known); forgotten with it.
void KdActMember(HWND__* window, std::function<std::function<void()>()> copy);
template <class... T>
void KdActMembers(HWND__* window, T&... members) {
  (KdActMember(window,
               [p = &members]() -> std::function<void()> {
                 return [p, old = *p]() mutable { *p = std::move(old); };
               }),
   ...);
}

// Notes how the running act's change of `key` ends: end(true) puts it back
// when the act fails (newest first), end(false) runs when it ends whole. A
// key already noted in this act is not noted again: the first note holds
// the state from before. False (nothing
// noted, end never called) when no act runs or the key was noted. Throws
// std::bad_alloc when it cannot be noted: the change must not be made then.
bool KdActNote(const void* key, std::function<void(bool failed)> end);

// Tells the failure of a person's act that failed outside every handler (a
// verb, or the host taking its line, short of memory as it began): the box
// a handler's failure shows, counted as one. Throws nothing.
void KdEndActFailure(const std::exception_ptr& failure) noexcept;

// Keeps a member's value from before the running act: put back when it fails.
template <class T>
void KdActKeep(T& member) {
  if (!KdActScope::Running()) return;
  T* p = &member;
  KdActNote(p, [p, old = T(member)](bool failed) mutable {
    if (failed) *p = std::move(old);
  });
}

// A member given a value by the running act (its value from before kept).
template <class T, class V>
void KdActSet(T& member, V&& value) {
  KdActKeep(member);
  member = std::forward<V>(value);
}
