// Undo: every command (and every undo group) is one step. While a step is
// open, a database reactor records what changes: objects appended, objects
// about to be modified (a copy of their state before), erasures. Undoing a
// step erases what it appended, copies the saved states back and reverses
// the erasures, newest first. Marks split the record for UNDO BACK.
// A change is recorded before it is made: a state before modification is
// copied when the object opens for write, and room for appends and erasures
// is kept when the database announces them, so a change that cannot be
// recorded fails (bad_alloc) before it happens, and undoing it allocates
// nothing (states are moved back, or swapped through spares made first). Every command, also one run
// by another, is a level of its own, ended by its identity: a level the guard
// ends is undone alone. Undoing never passes over an entry: one that cannot be
// applied is tried again, and what still fails is told (a command's undo) or
// the step is taken back whole (U).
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
  // Boundary: the current layer, linetype and text style as the step began,
  // current again when U takes the step back (a record the step made and
  // made current goes with it).
  AcDbObjectId clayer, celtype, textstyle;
};

// A step's boundary, named, with the records current as it begins.
Change BoundaryOf(const std::string& name, const AcDbDatabase* db) {
  Change c;
  c.kind = Change::Boundary;
  c.name = name;
  if (db != nullptr) {
    c.clayer = db->headerVars().clayer;
    c.celtype = db->headerVars().celtype;
    c.textstyle = db->headerVars().textstyle;
  }
  return c;
}

class Recorder : public AcDbDatabaseReactor {
 public:
  AcDbDatabase* db = nullptr;
  std::vector<Change> log;
  struct Level {
    size_t start;   // log size when the command began
    int groups;     // groupDepth then
    long serial;    // the level's identity
  };
  long serials = 0;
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

  // Level of that identity (npos when it ended already).
  size_t FindLevel(long serial) const noexcept {
    for (size_t i = levels.size(); i-- > 0;)
      if (levels[i].serial == serial) return i;
    return size_t(-1);
  }

  // Replaying, whatever ends it.
  struct Replay {
    explicit Replay(Recorder* r) : r(r) {
      r->replaying = true;
      r->stale = true;
    }
    ~Replay() {
      r->replaying = false;
      r->promised = 0;
    }
    Recorder* r;
  };

  // Undoes the entries from `start` on, newest first, and drops them; an
  // entry that fails is tried once more, and the entries that still fail are
  // counted. What the ended command left open for write is closed first.
  // Allocates nothing: a command ended short of memory is undone whole however
  // short memory stays.
  int RevertFrom(size_t start) noexcept {
    Replay replay(this);
    int failed = 0;
    for (size_t i = start; i < log.size(); ++i) {
      try {
        if (log[i].live && log[i].live->isWriteEnabled()) log[i].live->close();
      } catch (...) {
        // a reactor's failure on the close: the object is closed
      }
    }
    for (size_t i = log.size(); i-- > start;) {
      if (!Apply(log[i], false, nullptr) && !Apply(log[i], false, nullptr)) ++failed;
    }
    log.resize(std::min(log.size(), start));
    return failed;
  }

  // Undoes one entry (redo false) or does it again (redo true), allocating
  // nothing; false when it could not be applied. A modified object takes its
  // state back from the entry by a swap through `spare` (an object of its
  // class), after which the entry holds the state it replaced, so the same
  // call takes it back; without a spare the state is moved in and the entry
  // is spent.
  static bool Apply(Change& c, bool redo, AcDbObject* spare, bool* noMemory = nullptr) noexcept {
    try {
      if (c.kind != Change::Appended && c.kind != Change::Modified && c.kind != Change::Erased) return true;
      AcDbObject* obj = nullptr;
      const Acad::ErrorStatus es = acdbOpenObjectForUndo(obj, c.id);
      if (es == Acad::eUnknownHandle || es == Acad::eInvalidInput) return true;   // its drawing or object is gone
      if (es != Acad::eOk) return false;
      struct Closer {
        AcDbObject* o;
        ~Closer() {
          try {
            o->close();
          } catch (...) {
            // a reactor's failure on the close: the object is closed
          }
        }
      } closer{obj};
      switch (c.kind) {
        case Change::Appended:
          if (obj->isErased() != !redo) obj->erase(!redo);
          break;
        case Change::Modified: {
          if (spare && spare->moveFrom(obj) != Acad::eOk) return false;
          if (obj->moveFrom(c.before.get()) != Acad::eOk) return false;
          if (spare) c.before->moveFrom(spare);
          const AcDbObjectId owner = obj->ownerId(), xdict = obj->extensionDictionary();
          obj->setOwnerId(c.owner);
          obj->setExtensionDictionaryId(c.xdict);
          c.owner = owner;
          c.xdict = xdict;
          break;
        }
        default: {
          const bool want = redo ? c.erased : !c.erased;
          if (obj->isErased() != want) obj->erase(want);
          break;
        }
      }
      return true;
    } catch (const std::bad_alloc&) {
      if (noMemory) *noMemory = true;
      return false;
    } catch (...) {
      return false;
    }
  }

  // Undoes the entries back to (and including) the last one of kind `stop`,
  // whole or not at all: a spare of each modified object's class is made
  // first, so the undo swaps states without allocating, and an entry that
  // fails twice (an object open) takes the entries undone before it back
  // (then the failure goes on to the caller). Answers the name of the
  // boundary reached, or false when the log ran out.
  bool UndoBackTo(Change::Kind stop, std::string& name) {
    size_t from = log.size();
    while (from > 0 && log[from - 1].kind != stop) --from;
    const bool reached = from > 0;
    if (reached) --from;
    std::vector<std::unique_ptr<AcDbObject>> spares(log.size() - from);
    for (size_t i = from; i < log.size(); ++i) {
      if (log[i].kind != Change::Modified) continue;
      spares[i - from].reset(AcDbObject::cast(log[i].before->clone()));
      if (!spares[i - from])
        throw std::logic_error(std::string("no copy of ") + log[i].before->isA()->name() + " for undo");
    }
    Replay replay(this);
    for (size_t i = log.size(); i-- > from;) {
      bool noMemory = false;
      if (Apply(log[i], false, spares[i - from].get()) || Apply(log[i], false, spares[i - from].get(), &noMemory))
        continue;
      // Taken back, oldest first: the step stays as it was, and in the log.
      int lost = 0;
      for (size_t j = i + 1; j < log.size(); ++j)
        if (!Apply(log[j], true, spares[j - from].get()) && !Apply(log[j], true, spares[j - from].get())) ++lost;
      if (lost > 0) {
        log.resize(from);   // neither whole nor taken back: the step cannot be undone again
        throw std::runtime_error("撤消未能完成，" + std::to_string(lost) + " 处修改既未撤消也未恢复");
      }
      if (noMemory) throw std::bad_alloc();
      throw std::runtime_error("撤消未能完成：有对象仍被打开，图形未改动");
    }
    if (reached) name = log[from].name;
    if (reached && stop == Change::Boundary && db != nullptr) {
      // Allocates nothing; a record that is not there (none noted) is passed over.
      db->setClayer(log[from].clayer);
      db->setCeltype(log[from].celtype);
      db->setTextstyle(log[from].textstyle);
    }
    log.resize(from);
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

UndoLevel UndoBeginCommand(const std::string& name) {
  UndoLevel level;
  Recorder* r = Cur();
  if (!r) return level;
  const bool boundary = r->levels.empty() && r->groupDepth == 0;
  // Room first: from here on nothing fails.
  r->levels.reserve(r->levels.size() + 1);
  Change c;
  if (boundary) {
    c = BoundaryOf(name, r->db);
    r->Room(1);
  }
  const size_t start = r->log.size();
  if (boundary) r->log.push_back(std::move(c));
  level.db = r->db;
  level.serial = ++r->serials;
  r->levels.push_back({start, r->groupDepth, level.serial});
  // States saved before this command do not count for it: a command ended
  // by the guard is undone to where it began.
  r->saved.clear();
  r->indexed = r->log.size();
  r->stale = false;
  return level;
}

namespace {
// The recorder of a level's drawing and the level's place in it; null when
// the drawing or the level is gone. Allocates nothing.
Recorder* LevelOf(const UndoLevel& level, size_t& index) {
  if (!level.db) return nullptr;
  auto it = All().find(level.db);
  if (it == All().end()) return nullptr;
  index = it->second->FindLevel(level.serial);
  return index == size_t(-1) ? nullptr : it->second.get();
}
}  // namespace

void UndoEndCommand(const UndoLevel& level, bool dropEmpty) noexcept {
  size_t index = 0;
  Recorder* r = LevelOf(level, index);
  if (!r) return;
  const size_t start = r->levels[index].start;
  // Levels left above it belong to it.
  r->levels.resize(index);
  r->stale = true;
  // Its own step (the boundary it began with) and nothing after it.
  if (dropEmpty && r->log.size() == start + 1 && r->log[start].kind == Change::Boundary) r->log.resize(start);
}

int UndoAbandonCommand(const UndoLevel& level) noexcept {
  size_t index = 0;
  Recorder* r = LevelOf(level, index);
  if (!r) return 0;
  const Recorder::Level l = r->levels[index];
  r->levels.resize(index);
  // Only this command's part: a command that ran it goes on.
  const int failed = r->RevertFrom(l.start);
  r->groupDepth = l.groups;
  return failed;
}

void UndoGroupBegin() {
  Recorder* r = Cur();
  if (!r) return;
  if (r->groupDepth++ == 0 && r->levels.size() <= 1) {
    // A group opened by a command still belongs to that command's step.
    if (r->levels.empty()) r->log.push_back(BoundaryOf("GROUP", r->db));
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
