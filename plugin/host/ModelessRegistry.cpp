/*
 * Keeps two separate lists of clean-up routines, one for modeless windows and one for worker
 * threads, each entry found by its address key. The free functions pass straight to one list or
 * the other. Running a list empties it, latest entry first. There is no locking, so callers must
 * stay on one thread.
 */
#include "ModelessRegistry.h"

#include <utility>
#include <vector>

#include "kdfirstfailure.h"

namespace {

struct Entry {
  const void* key;
  std::function<void()> routine;
  // Grows with each registration, so comparing it with an earlier Mark() tells whether the entry
  // is newer.
  long mark;  // the registration's number
};

class Registry {
 public:
  void Add(const void* key, std::function<void()> routine) {
    for (auto& e : entries_) {
      if (e.key == key) {
        // The entry keeps its place in the running order but takes a new number, so AddedSince
        // sees it as newly opened.
        e.routine = std::move(routine);
        e.mark = ++marks_;
        return;
      }
    }
    // The count is raised only after push_back succeeds; if that throws, neither the list nor the
    // count has changed.
    entries_.push_back(Entry{key, std::move(routine), marks_ + 1});
    ++marks_;
  }
  long Mark() const { return marks_; }
  bool AddedSince(long mark) const {
    for (const auto& e : entries_)
      if (e.mark > mark) return true;
    return false;
  }
  void Remove(const void* key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->key == key) {
        entries_.erase(it);
        return;
      }
    }
  }
  bool Has(const void* key) const {
    for (const auto& e : entries_)
      if (e.key == key) return true;
    return false;
  }
  int Count() const { return (int)entries_.size(); }
  // Takes the entries out first, so routines may unregister freely; anything
  // registered while running is run too. A routine that throws does not stop
  // the others: the first failure is thrown on when every one has run.
  int RunAll() {
    int ran = 0;
    KdFirstFailure routines;
    // Registering A then B, where B's routine registers C, runs B, A, C and returns 3. Remove
    // looks only in entries_, so an entry already in the batch still runs when an earlier routine
    // unregisters it. A routine must therefore cope with its object being gone.
    while (!entries_.empty()) {
      std::vector<Entry> batch;
      batch.swap(entries_);
      for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
        routines.Run([&] {
          // Calling an empty std::function would throw; an empty routine is skipped but still
          // counted.
          if (it->routine) it->routine();
        });
        ++ran;
      }
    }
    routines.Rethrow();
    return ran;
  }

 private:
  std::vector<Entry> entries_;
  long marks_ = 0;
};

Registry& Windows() {
  static Registry registry;
  return registry;
}

Registry& Threads() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterModelessWindow(const void* key, std::function<void()> destroy) {
  Windows().Add(key, std::move(destroy));
}
void UnregisterModelessWindow(const void* key) { Windows().Remove(key); }
bool IsModelessWindowRegistered(const void* key) { return Windows().Has(key); }
int ModelessWindowCount() { return Windows().Count(); }
long ModelessWindowMark() { return Windows().Mark(); }
bool ModelessWindowOpenSince(long mark) { return Windows().AddedSince(mark); }
int DestroyModelessWindows() { return Windows().RunAll(); }

void RegisterWorkerThread(const void* key, std::function<void()> stopAndJoin) {
  Threads().Add(key, std::move(stopAndJoin));
}
void UnregisterWorkerThread(const void* key) { Threads().Remove(key); }
int WorkerThreadCount() { return Threads().Count(); }
int StopWorkerThreads() { return Threads().RunAll(); }
