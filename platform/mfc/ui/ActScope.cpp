// A person's act as one scope (kdactscope.h): the controls copied as the act
// begins, the changes noted while it runs; put back when it fails.
#include "WndImpl.h"
#include "kdactscope.h"

#include <algorithm>
#include <exception>
#include <memory>

long KdFailuresEnded();   // Wnd.cpp

using namespace kdui;

// What an act may change of a control, swapped back when it fails.
struct KdActScope::Copy {
  HWND hwnd = NULL;
  std::string text;
  DWORD style = 0;
  int check = 0;
  int selStart = 0, selEnd = 0;
  bool modified = false;
  std::vector<Entry> entries;
  int curSel = -1, topIndex = 0;
  int pos = 0;
  double dt = 0;
  bool dtNone = false;
  std::vector<LvRow> rows;
  int lvTop = 0;
  std::vector<std::string> panes;
};

namespace {

struct Note {
  const void* key;
  std::function<void(bool failed)> end;
};

thread_local KdActScope* t_top = nullptr;
thread_local long t_putBack = 0;

// The members windows named (KdActMember), by window.
std::vector<std::pair<HWND, std::function<std::function<void()>()>>>& Members() {
  static thread_local std::vector<std::pair<HWND, std::function<std::function<void()>()>>> members;
  return members;
}

std::vector<Note>& Journal() {
  static thread_local std::vector<Note> notes;
  return notes;
}

void Swap(KdActScope::Copy& c, WndState& w) noexcept {
  std::swap(c.text, w.text);
  std::swap(c.style, w.style);
  std::swap(c.check, w.check);
  std::swap(c.selStart, w.selStart);
  std::swap(c.selEnd, w.selEnd);
  std::swap(c.modified, w.modified);
  std::swap(c.entries, w.entries);
  std::swap(c.curSel, w.curSel);
  std::swap(c.topIndex, w.topIndex);
  std::swap(c.pos, w.pos);
  std::swap(c.dt, w.dt);
  std::swap(c.dtNone, w.dtNone);
  std::swap(c.rows, w.rows);
  std::swap(c.lvTop, w.lvTop);
  std::swap(c.panes, w.panes);
}

}  // namespace

KdActScope::KdActScope(bool windows)
    : m_outer(t_top),
      m_journalFrom(Journal().size()),
      m_failuresAt(KdFailuresEnded()),
      m_failuresBegin(m_failuresAt),
      m_uncaught(std::uncaught_exceptions()) {
  if (windows) {
    auto copies = std::make_unique<std::vector<Copy>>();
    const std::vector<HWND> all = ThreadWindows();
    copies->reserve(all.size());
    for (HWND h : all) {
      const WndState* w = Find(h);
      if (w == nullptr) continue;
      Copy c;
      c.hwnd = h;
      c.text = w->text;
      c.style = w->style;
      c.check = w->check;
      c.selStart = w->selStart;
      c.selEnd = w->selEnd;
      c.modified = w->modified;
      c.entries = w->entries;
      c.curSel = w->curSel;
      c.topIndex = w->topIndex;
      c.pos = w->pos;
      c.dt = w->dt;
      c.dtNone = w->dtNone;
      c.rows = w->rows;
      c.lvTop = w->lvTop;
      c.panes = w->panes;
      copies->push_back(std::move(c));
    }
    // The members of the windows still there (those of windows gone are forgotten).
    auto& named = Members();
    named.erase(std::remove_if(named.begin(), named.end(),
                               [](const auto& m) { return Find(m.first) == nullptr; }),
                named.end());
    auto members = std::make_unique<std::vector<std::pair<HWND, std::function<void()>>>>();
    members->reserve(named.size());
    for (auto& m : named) members->emplace_back(m.first, m.second());
    m_windows = copies.release();
    m_members = members.release();
  }
  t_top = this;
}

KdActScope::~KdActScope() {
  // Failures the guard ended inside this act (not those of an act inside it,
  // which put back their own).
  const long ended = KdFailuresEnded() - m_failuresAt;
  const bool failed = ended > 0 || std::uncaught_exceptions() > m_uncaught;
  std::vector<Note>& journal = Journal();
  if (failed) {
    while (journal.size() > m_journalFrom) {
      try {
        journal.back().end(true);
      } catch (...) {
      }
      journal.pop_back();
    }
    if (m_members != nullptr)
      for (auto& m : *m_members)
        if (Find(m.first) != nullptr) m.second();   // its object may be gone with it
    if (m_windows != nullptr) {
      // Windows made by the act are left to their makers; those gone are gone.
      for (Copy& c : *m_windows)
        if (WndState* w = Find(c.hwnd)) Swap(c, *w);
    }
    ++t_putBack;
  } else {
    // Ended whole, the act's changes stand, also when an act around it fails
    // later: an act begun inside another (a verb a modal loop runs) is one of
    // its own.
    for (std::size_t i = m_journalFrom; i < journal.size(); ++i) {
      try {
        journal[i].end(false);
      } catch (...) {
      }
    }
    journal.resize(m_journalFrom);
  }
  delete m_windows;
  delete m_members;
  t_top = m_outer;
  // Every failure ended inside it (its own and its inner acts') is none of
  // the act around it.
  if (m_outer != nullptr) m_outer->m_failuresAt += KdFailuresEnded() - m_failuresBegin;
}

bool KdActScope::Running() { return t_top != nullptr; }

bool KdActScope::Person() {
  for (const KdActScope* a = t_top; a != nullptr; a = a->m_outer)
    if (a->m_windows != nullptr) return true;
  return false;
}

long KdActScope::PutBack() { return t_putBack; }

namespace kdui {
void ForgetActMembers(HWND window) noexcept {
  auto& named = Members();
  named.erase(std::remove_if(named.begin(), named.end(), [window](const auto& m) { return m.first == window; }),
              named.end());
}
}  // namespace kdui

void KdActMember(HWND window, std::function<std::function<void()>()> copy) {
  Members().emplace_back(window, std::move(copy));
}

bool KdActNote(const void* key, std::function<void(bool failed)> end) {
  if (t_top == nullptr) return false;
  std::vector<Note>& journal = Journal();
  for (std::size_t i = t_top->m_journalFrom; i < journal.size(); ++i)
    if (journal[i].key == key) return false;
  journal.push_back(Note{key, std::move(end)});
  return true;
}
