// Undo: every command (and every undo group) is one step. While a step is
// open, a database reactor records what changes: objects appended, objects
// about to be modified (a copy of their state before), erasures. Undoing a
// step erases what it appended, copies the saved states back and reverses
// the erasures, newest first. Marks split the record for UNDO BACK.
// A change is recorded before it is made: a state before modification is
// copied when the object opens for write, and room for appends and erasures
// is kept when the database announces them, so a change that cannot be
// recorded fails (bad_alloc) before it happens. Every command, also one run
// by another, is a level of its own: a level the guard ends is undone alone.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include "Runtime.h"
#include "dbmain.h"

namespace kdhost {
namespace {

struct Change {
  enum Kind { Boundary, Mark, Appended, Modified, Erased } kind = Boundary;
  std::string name;                    // Boundary: command name
  AcDbObjectId id;
  std::shared_ptr<AcDbObject> before;  // Modified: state before
  AcDbObjectId owner, xdict;           // Modified: owner and extension dictionary before (a copy has none)
  bool erased = false;                 // Erased: the new erase state
  AcDbObject* live = nullptr;          // Appended, Modified: the object opened for write
};

class Recorder : public AcDbDatabaseReactor {
 public:
  AcDbDatabase* db = nullptr;
  std::vector<Change> log;
  struct Level {
    size_t start;   // log size when the command began
    int groups;     // groupDepth then
  };
  std::vector<Level> levels;   // commands running, outermost first
  int groupDepth = 0;     // UNDO BEgin ... End
  int promised = 0;       // appends and erasures announced, not yet heard
  bool replaying = false;

  bool Recording() const { return !replaying && (!levels.empty() || groupDepth > 0); }

  // Ids appended or saved since the last boundary or mark or the start of the
  // innermost command, kept up to date with the log (entries [0, indexed)
  // are folded in; undoing or a level's end rebuilds it).
  std::unordered_set<Adesk::IntDbId> saved;
  size_t indexed = 0;
  bool stale = false;

  bool SavedSinceBoundary(const AcDbObjectId& id) {
    if (stale) {
      size_t i = log.size();
      while (i > 0 && log[i - 1].kind != Change::Boundary && log[i - 1].kind != Change::Mark) --i;
      if (!levels.empty()) i = std::max(i, std::min(levels.back().start, log.size()));
      saved.clear();
      indexed = i;
      stale = false;
    }
    for (; indexed < log.size(); ++indexed) {
      const Change& c = log[indexed];
      if (c.kind == Change::Boundary || c.kind == Change::Mark) saved.clear();
      if (c.kind == Change::Modified || c.kind == Change::Appended) saved.insert(c.id.asOldId());
    }
    return saved.count(id.asOldId()) > 0;
  }

  // Room for `more` entries beyond those promised, grown by doubling.
  void Room(size_t more) {
    const size_t need = log.size() + size_t(promised) + more;
    if (need > log.capacity()) log.reserve(std::max(need, 2 * log.capacity()));
  }

  // Room for the announced notices; throws (and nothing changes) without it.
  void objectsToChange(const AcDbDatabase*, int notices) override {
    if (!Recording()) return;
    Room(size_t(notices));
    promised += notices;
  }

  // Heard after the change: the room was kept when it was announced.
  void Keep(Change&& c) {
    if (promised > 0) --promised;
    log.push_back(std::move(c));
  }

  void objectAppended(const AcDbDatabase*, const AcDbObject* obj) override {
    if (!Recording()) return;
    Change c;
    c.kind = Change::Appended;
    c.id = obj->objectId();
    c.live = const_cast<AcDbObject*>(obj);
    Keep(std::move(c));
  }

  // Before the change: a state that cannot be copied or kept fails the open.
  void objectOpenedForModify(const AcDbDatabase*, const AcDbObject* obj) override {
    if (!Recording() || SavedSinceBoundary(obj->objectId())) return;
    std::shared_ptr<AcDbObject> copy(AcDbObject::cast(obj->clone()));
    if (!copy) throw std::logic_error(std::string("no copy of ") + obj->isA()->name() + " for undo");
    Change c;
    c.kind = Change::Modified;
    c.id = obj->objectId();
    c.live = const_cast<AcDbObject*>(obj);
    c.before = std::move(copy);
    c.owner = obj->ownerId();
    c.xdict = obj->extensionDictionary();
    Room(1);
    log.push_back(std::move(c));
  }

  void objectErased(const AcDbDatabase*, const AcDbObject* obj, bool erased) override {
    if (!Recording()) return;
    Change c;
    c.kind = Change::Erased;
    c.id = obj->objectId();
    c.erased = erased;
    Keep(std::move(c));
  }

  // Undoes the entries from `start` on, newest first, and drops them. What
  // the ended command left open for write is closed first.
  void RevertFrom(size_t start) {
    replaying = true;
    stale = true;
    promised = 0;
    try {
      for (size_t i = start; i < log.size(); ++i)
        if (log[i].live && log[i].live->isWriteEnabled()) log[i].live->close();
      while (log.size() > start) {
        Change c = log.back();
        log.pop_back();
        Revert(c);
      }
    } catch (...) {
      // What could not be undone stays; the record of it goes.
      log.resize(std::min(log.size(), start));
    }
    replaying = false;
  }

  void Revert(const Change& c) {
    AcDbObject* obj = nullptr;
    switch (c.kind) {
      case Change::Appended:
        if (acdbOpenObject(obj, c.id, AcDb::kForWrite, true) == Acad::eOk) {
          if (!obj->isErased()) obj->erase(true);
          obj->close();
        }
        break;
      case Change::Modified:
        if (acdbOpenObject(obj, c.id, AcDb::kForWrite, true) == Acad::eOk) {
          obj->copyFrom(c.before.get());
          obj->setOwnerId(c.owner);
          obj->setExtensionDictionaryId(c.xdict);
          obj->close();
        }
        break;
      case Change::Erased:
        if (acdbOpenObject(obj, c.id, AcDb::kForWrite, true) == Acad::eOk) {
          if (obj->isErased() == c.erased) obj->erase(!c.erased);
          obj->close();
        }
        break;
      default:
        break;
    }
  }

  // Undoes entries back to (and including) the last entry of a kind; answers
  // the name of the boundary reached, or false when the log ran out.
  bool UndoBackTo(Change::Kind stop, std::string& name) {
    replaying = true;
    stale = true;
    bool reached = false;
    while (!log.empty()) {
      Change c = log.back();
      log.pop_back();
      if (c.kind == stop || (stop == Change::Mark && c.kind == Change::Mark)) {
        name = c.name;
        reached = true;
        break;
      }
      Revert(c);
    }
    replaying = false;
    return reached;
  }
};

std::map<AcDbDatabase*, std::unique_ptr<Recorder>>& All() {
  static std::map<AcDbDatabase*, std::unique_ptr<Recorder>> m;
  return m;
}

Recorder* For(AcDbDatabase* db) {
  if (!db) return nullptr;
  auto it = All().find(db);
  if (it == All().end()) {
    auto r = std::make_unique<Recorder>();
    r->db = db;
    db->addReactor(r.get());
    it = All().emplace(db, std::move(r)).first;
  }
  return it->second.get();
}

Recorder* Cur() { return For(CurDb()); }

}  // namespace

void UndoForget(AcDbDatabase* db) {
  auto it = All().find(db);
  if (it == All().end()) return;
  if (db) db->removeReactor(it->second.get());
  All().erase(it);
}

void UndoReset(AcDbDatabase* db) {
  UndoForget(db);
  if (db) For(db);
}

void UndoBeginCommand(const std::string& name) {
  Recorder* r = Cur();
  if (!r) return;
  const size_t start = r->log.size();
  const bool boundary = r->levels.empty() && r->groupDepth == 0;
  if (boundary) {
    Change c;
    c.kind = Change::Boundary;
    c.name = name;
    r->log.push_back(std::move(c));
  }
  try {
    r->levels.push_back({start, r->groupDepth});
  } catch (...) {
    if (boundary) r->log.pop_back();
    throw;
  }
  // States saved before this command do not count for it: a command ended
  // by the guard is undone to where it began.
  r->saved.clear();
  r->indexed = r->log.size();
  r->stale = false;
}

void UndoEndCommand() {
  Recorder* r = Cur();
  if (!r || r->levels.empty()) return;
  r->levels.pop_back();
  r->stale = true;
}

void UndoAbandonCommand() {
  Recorder* r = Cur();
  if (!r || r->levels.empty()) return;
  const Recorder::Level level = r->levels.back();
  r->levels.pop_back();
  // Only this command's part: a command that ran it goes on.
  r->RevertFrom(level.start);
  r->groupDepth = level.groups;
}

void UndoGroupBegin() {
  Recorder* r = Cur();
  if (!r) return;
  if (r->groupDepth++ == 0 && r->levels.size() <= 1) {
    // A group opened by a command still belongs to that command's step.
    if (r->levels.empty()) {
      Change c;
      c.kind = Change::Boundary;
      c.name = "GROUP";
      r->log.push_back(c);
    }
  }
}

void UndoGroupEnd() {
  Recorder* r = Cur();
  if (r && r->groupDepth > 0) --r->groupDepth;
}

void UndoMark() {
  Recorder* r = Cur();
  if (!r) return;
  Change c;
  c.kind = Change::Mark;
  r->log.push_back(c);
}

int UndoBack(int steps) {
  Recorder* r = Cur();
  if (!r) return 0;
  int done = 0;
  for (int i = 0; i < steps; ++i) {
    // Drop trailing marks, then undo one step.
    std::string name;
    bool any = false;
    for (auto& c : r->log)
      if (c.kind != Change::Mark) any = true;
    if (!any) break;
    if (!r->UndoBackTo(Change::Boundary, name)) {
      ++done;
      break;
    }
    EnsureLineStart();
    Print(name + "\n");
    ++done;
  }
  return done;
}

int UndoToMark() {
  Recorder* r = Cur();
  if (!r) return 0;
  std::string name;
  return r->UndoBackTo(Change::Mark, name) ? 1 : 0;
}

}  // namespace kdhost
