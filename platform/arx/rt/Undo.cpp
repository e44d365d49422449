// Undo: every command (and every undo group) is one step. While a step is
// open, a database reactor records what changes: objects appended, objects
// about to be modified (a copy of their state before), erasures. Undoing a
// step erases what it appended, copies the saved states back and reverses
// the erasures, newest first. Marks split the record for UNDO BACK.
#include <algorithm>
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
  bool erased = false;                 // Erased: the new erase state
  AcDbObject* live = nullptr;          // Appended, Modified: the object opened for write
};

class Recorder : public AcDbDatabaseReactor {
 public:
  AcDbDatabase* db = nullptr;
  std::vector<Change> log;
  int active = 0;         // commands running
  int groupDepth = 0;     // UNDO BEgin ... End
  size_t commandStart = 0;   // log size when the outermost command began
  int commandGroups = 0;     // groupDepth then
  bool replaying = false;

  bool Recording() const { return !replaying && (active > 0 || groupDepth > 0); }

  // Ids appended or saved since the last boundary or mark, kept up to date
  // with the log (entries [0, indexed) are folded in; undoing rebuilds it).
  std::unordered_set<Adesk::IntDbId> saved;
  size_t indexed = 0;
  bool stale = false;

  bool SavedSinceBoundary(const AcDbObjectId& id) {
    if (stale) {
      size_t i = log.size();
      while (i > 0 && log[i - 1].kind != Change::Boundary && log[i - 1].kind != Change::Mark) --i;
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

  void objectAppended(const AcDbDatabase*, const AcDbObject* obj) override {
    if (!Recording()) return;
    Change c;
    c.kind = Change::Appended;
    c.id = obj->objectId();
    c.live = const_cast<AcDbObject*>(obj);
    log.push_back(c);
  }

  void objectOpenedForModify(const AcDbDatabase*, const AcDbObject* obj) override {
    if (!Recording() || SavedSinceBoundary(obj->objectId())) return;
    AcDbObject* copy = AcDbObject::cast(obj->clone());
    if (!copy) return;
    Change c;
    c.kind = Change::Modified;
    c.id = obj->objectId();
    c.live = const_cast<AcDbObject*>(obj);
    c.before.reset(copy);
    log.push_back(c);
  }

  void objectErased(const AcDbDatabase*, const AcDbObject* obj, bool erased) override {
    if (!Recording()) return;
    Change c;
    c.kind = Change::Erased;
    c.id = obj->objectId();
    c.erased = erased;
    log.push_back(c);
  }

  // Undoes the entries from `start` on, newest first, and drops them. What
  // the ended command left open for write is closed first.
  void RevertFrom(size_t start) {
    replaying = true;
    stale = true;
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
  if (r->active == 0) {
    r->commandStart = r->log.size();
    r->commandGroups = r->groupDepth;
    // Inside a group, states saved before this command do not count for it:
    // a command ended by the guard is undone to where it began.
    r->saved.clear();
    r->indexed = r->log.size();
    r->stale = false;
  }
  if (r->active++ == 0 && r->groupDepth == 0) {
    Change c;
    c.kind = Change::Boundary;
    c.name = name;
    r->log.push_back(c);
  }
}

void UndoEndCommand() {
  Recorder* r = Cur();
  if (r && r->active > 0) --r->active;
}

void UndoAbandonCommand() {
  Recorder* r = Cur();
  if (!r || r->active == 0) return;
  if (--r->active > 0) return;     // the command that called it goes on
  r->RevertFrom(r->commandStart);
  r->groupDepth = r->commandGroups;
}

void UndoGroupBegin() {
  Recorder* r = Cur();
  if (!r) return;
  if (r->groupDepth++ == 0 && r->active <= 1) {
    // A group opened by a command still belongs to that command's step.
    if (r->active == 0) {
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
