// Base objects: ids, handles, opening and closing, extended data, filing, entities'
// common properties, extents, host services.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include "DbInternal.h"

// Implements the base behaviour that drawing objects and entities share, with the helpers the
// database sources call. An id leads to a stub holding the database, the object pointer, the
// handle and the erased flag, so the id keeps its meaning while the object is closed or erased.
// Opening runs through OpenObject to openAs, which tells the reactors and, inside a command scope,
// lists the open in a per-thread log; close undoes it, or acdbOpenLogEnd for what was left open.
// Entities file their common properties as a flat list of groups in a filer, and the same filing
// serves to check that values are finite. An object without a stub belongs to no database and
// counts as open for everything.
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbObject, AcRxObject)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbEntity, AcDbObject)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbCurve, AcDbEntity)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbDatabase, AcRxObject)

const AcDbObjectId AcDbObjectId::kNull;

// ---- Handles and ids ----
AcDbHandle::AcDbHandle(const char* hex) : m_value(0) {
  if (!hex) return;
  std::uint64_t v = 0;
  int n = 0;
  for (const char* p = hex; *p; ++p, ++n) {
    char c = *p;
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    // Returns before m_value is set, so a bad digit or a seventeenth one leaves the handle 0
    // rather than half read. Leading zeros count as digits too.
    if (d < 0 || n >= 16) return;
    // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 16 + 15 = 31.
    v = (v << 4) | unsigned(d);
  }
  m_value = v;
}

// Upper-case hex without leading zeros. The size must include the terminator: handle 31 writes
// "1F" and needs 3 bytes. On a refusal the buffer is left as it was.
bool AcDbHandle::getIntoAsciiBuffer(char* buf, size_t size) const {
  if (!buf || size < 2) return false;
  char tmp[32];
  std::snprintf(tmp, sizeof tmp, "%llX", static_cast<unsigned long long>(m_value));
  if (std::strlen(tmp) + 1 > size) return false;
  std::strcpy(buf, tmp);
  return true;
}

// An erased object is still valid here, since its stub keeps both pointers; code that wants live
// objects must ask isErased as well, as LiveIds does.
bool AcDbObjectId::isValid() const { return m_stub && m_stub->db && m_stub->obj; }
bool AcDbObjectId::isErased() const { return m_stub && m_stub->erased; }
AcDbDatabase* AcDbObjectId::database() const { return m_stub ? m_stub->db : nullptr; }
AcDbHandle AcDbObjectId::handle() const { return m_stub ? AcDbHandle(m_stub->handle) : AcDbHandle(); }

// ---- Extents ----
AcDbExtents::AcDbExtents() : m_min(1e20, 1e20, 1e20), m_max(-1e20, -1e20, -1e20) {}

// Equal corners pass, so flat boxes and single points are allowed. A refused pair leaves the old
// box in place.
Acad::ErrorStatus AcDbExtents::set(const AcGePoint3d& mn, const AcGePoint3d& mx) {
  if (mn.x > mx.x || mn.y > mx.y || mn.z > mx.z) return Acad::eInvalidExtents;
  m_min = mn;
  m_max = mx;
  return Acad::eOk;
}

// Works from the empty box without a special case: its minimum is 1e20 and its maximum -1e20, so
// the first point becomes both corners.
void AcDbExtents::addPoint(const AcGePoint3d& p) {
  m_min.set(std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z));
  m_max.set(std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z));
}

void AcDbExtents::addExt(const AcDbExtents& e) {
  // The corners of an empty box lie at 1e20 and -1e20; adding them would stretch this box over the
  // whole range.
  if (!e.isValid()) return;
  addPoint(e.m_min);
  addPoint(e.m_max);
}

void AcDbExtents::expandBy(const AcGeVector3d& v) {
  addPoint(m_min + v);
  addPoint(m_max + v);
}

void AcDbExtents::transformBy(const AcGeMatrix3d& m) {
  if (!isValid()) return;
  AcDbExtents r;
  // After a rotation any corner may be the outermost, so all eight are mapped. The bits of i pick
  // the side on x, y and z: i = 5 is max x, min y, max z. The result encloses the turned box and
  // can be larger than the extents of the geometry inside it.
  for (int i = 0; i < 8; ++i) {
    AcGePoint3d p((i & 1) ? m_max.x : m_min.x, (i & 2) ? m_max.y : m_min.y, (i & 4) ? m_max.z : m_min.z);
    r.addPoint(m * p);
  }
  *this = r;
}

// ---- Filer ----
void AcDbDxfFiler::writeItem(int code, const char* s) {
  AcDbDxfItem it;
  it.code = short(code);
  // A null text is filed as an empty one; std::string must not be built from a null pointer.
  it.str = s ? s : "";
  m_items.push_back(std::move(it));
}
void AcDbDxfFiler::writeDouble(int code, double v) {
  AcDbDxfItem it;
  it.code = short(code);
  it.real = v;
  m_items.push_back(std::move(it));
}
// The multiplication comes first, so degrees above about a third of the largest double already
// overflow to infinity here.
double dbi::DxfDegreesToRadians(double degrees) { return degrees * 3.14159265358979323846 / 180.0; }

// Inverse of DxfDegreesToRadians, chosen so that an angle read from a file and saved again keeps
// its exact radians.
double dbi::DxfRadiansToDegrees(double radians) {
  const double degrees = radians * 180.0 / 3.14159265358979323846;
  // An overflow is handed on as it is; acdbHoldsAngle relies on seeing it.
  if (!std::isfinite(degrees)) return degrees;
  // The conversion back rounds: the nearest degrees that give the same
  // radians again (a few steps at most; the conversion is monotonic).
  double d = degrees;
  for (int k = 0; k < 8; ++k) {
    const double r = DxfDegreesToRadians(d);
    if (r == radians) return d;
    // One representable step towards the wanted radians: up when the conversion back fell short,
    // down when it went past.
    d = std::nextafter(d, r < radians ? HUGE_VAL : -HUGE_VAL);
    if (!std::isfinite(d)) break;
  }
  // None of the eight candidates gave the same radians, which happens when no degrees value maps
  // onto them; the plain quotient is then the answer.
  return degrees;
}

// Degrees exist in a file filer alone; with another purpose the item keeps radians. A half turn is
// filed as 180 in a file and as 3.14159... elsewhere.
void AcDbDxfFiler::writeAngle(int code, double radians) {
  writeDouble(code, m_purpose == kFileFiler ? dbi::DxfRadiansToDegrees(radians) : radians);
}

// Counterpart of writeAngle. It tests the same purpose, so items must be read under the purpose
// they were written with.
double AcDbDxfFiler::angleOf(const AcDbDxfItem& item) const {
  return m_purpose == kFileFiler ? dbi::DxfDegreesToRadians(item.real) : item.real;
}

void AcDbDxfFiler::writeInt16(int code, int v) {
  AcDbDxfItem it;
  it.code = short(code);
  it.integer = v;
  m_items.push_back(std::move(it));
}
// Nothing is cut to 16 bits on this path: writeInt16 takes an int and stores it whole.
void AcDbDxfFiler::writeInt32(int code, std::int32_t v) { writeInt16(code, v); }
void AcDbDxfFiler::writeInt64(int code, std::int64_t v) {
  AcDbDxfItem it;
  it.code = short(code);
  it.integer = v;
  m_items.push_back(std::move(it));
}
void AcDbDxfFiler::writePoint3d(int code, const AcGePoint3d& p) {
  AcDbDxfItem it;
  it.code = short(code);
  it.pt = p;
  m_items.push_back(std::move(it));
}
void AcDbDxfFiler::writePoint2d(int code, const AcGePoint2d& p) {
  writePoint3d(code, AcGePoint3d(p.x, p.y, 0));
  // Marks the item that writePoint3d has just appended, so no other item may be added between the
  // two lines.
  m_items.back().integer = 2;  // written without z
}
void AcDbDxfFiler::writeObjectId(int code, const AcDbObjectId& id) {
  AcDbDxfItem it;
  it.code = short(code);
  it.id = id;
  m_items.push_back(std::move(it));
}

// Collects the groups filed under one subclass marker. The pointers lead into the filer's own list
// and hold until that list changes.
std::vector<const AcDbDxfItem*> AcDbDxfFiler::section(const char* subclass) const {
  std::vector<const AcDbDxfItem*> out;
  // The groups before the first marker are the entity's common ones, as the
  // entity's own section is read back after a save.
  bool anyMarker = false, in = dbi::IEqual(subclass, "AcDbEntity");
  for (const AcDbDxfItem& it : m_items) {
    if (it.code == 100) {
      anyMarker = true;
      in = dbi::IEqual(it.str, subclass);
      // The marker itself is not handed out. Stretches under the same marker name are joined, in
      // file order.
      continue;
    }
    if (in) out.push_back(&it);
  }
  if (!anyMarker)
    for (const AcDbDxfItem& it : m_items) out.push_back(&it);
  return out;
}

// ---- Objects ----
AcDbObject::AcDbObject() {}
// Extended data alone goes along. The stub, owner, extension dictionary and open counts are not
// copied, so a clone does not pose as the database object it was made from.
AcDbObject::AcDbObject(const AcDbObject& o) : AcRxObject(), m_xdata(o.m_xdata) {}
// The target keeps its own stub and open state. That lets the copyFrom of a derived class assign a
// whole object to a resident one without changing its id or handle.
AcDbObject& AcDbObject::operator=(const AcDbObject& o) {
  if (this != &o) m_xdata = o.m_xdata;
  return *this;
}
AcDbObject::AcDbObject(AcDbObject&& o) noexcept : AcRxObject(), m_xdata(std::move(o.m_xdata)) {}
// Swapping cannot throw or allocate, which the noexcept moveFrom of derived classes depends on.
// The source is left with the target's former extended data.
AcDbObject& AcDbObject::operator=(AcDbObject&& o) noexcept {
  if (this != &o) m_xdata.swap(o.m_xdata);
  return *this;
}
AcDbObject::~AcDbObject() {}

AcDbObjectId AcDbObject::objectId() const { return AcDbObjectId(m_stub); }
AcDbDatabase* AcDbObject::database() const { return m_stub ? m_stub->db : nullptr; }
void AcDbObject::getAcDbHandle(AcDbHandle& h) const { h = handle(); }
AcDbHandle AcDbObject::handle() const { return m_stub ? AcDbHandle(m_stub->handle) : AcDbHandle(); }
bool AcDbObject::isErased() const { return m_stub && m_stub->erased; }

// Records the owner and nothing more: the object is not entered in the owner's own list, which the
// caller has to see to.
Acad::ErrorStatus AcDbObject::setOwnerId(AcDbObjectId owner) {
  m_owner = owner;
  return Acad::eOk;
}

// An object outside a database has nobody to share with, so it is readable and writable without
// being opened. A writer or a notifier may read as well.
bool AcDbObject::isReadEnabled() const { return !m_stub || m_readers > 0 || m_writer || m_notifiers > 0; }
bool AcDbObject::isWriteEnabled() const { return !m_stub || m_writer; }

Acad::ErrorStatus AcDbObject::assertWriteEnabled() const {
  return isWriteEnabled() ? Acad::eOk : Acad::eNotOpenForWrite;
}

namespace {

// The opens listed for the command scopes of this thread: one entry an open,
// marked closed at its close; closed entries at the end are dropped.
struct OpenLog {
  struct Entry {
    // Names the object through its stub, so that acdbOpenLogEnd can tell when the database or the
    // object is gone.
    AcDbStub* stub;
    bool open;
  };
  std::vector<Entry> entries;
  // Depth of nested command scopes; opens are listed while it is above zero.
  int scopes = 0;
  bool closing = false;   // acdbOpenLogEnd closing what was left open
  bool undoing = false;   // the undo's own opens, closed by it at once: not listed

  // Room for one more entry, taken before the open changes anything.
  void Room() {
    // The vector grows here, where a failed allocation can still stop the open with nothing
    // changed. A full list of 64 entries gets room for 128.
    if (scopes > 0 && !undoing && entries.size() == entries.capacity())
      entries.reserve(std::max<size_t>(64, 2 * entries.size()));
  }
  void Opened(AcDbStub* s) noexcept {
    // Must not allocate, being noexcept and run after the open took effect; the capacity test
    // keeps push_back within the room taken by Room.
    if (scopes > 0 && !undoing && entries.size() < entries.capacity()) entries.push_back({s, true});
  }
  void Closed(AcDbStub* s) noexcept {
    // acdbOpenLogEnd has already taken the entry off. Searching on would mark another open of the
    // same object as closed, and that one would then be skipped.
    if (closing) return;
    // Searched from the newest, so when an object was opened twice for reading, one close settles
    // the later entry and the earlier stays open.
    for (size_t i = entries.size(); i-- > 0;)
      if (entries[i].open && entries[i].stub == s) {
        entries[i].open = false;
        break;
      }
    while (!entries.empty() && !entries.back().open) entries.pop_back();
  }
};

OpenLog& Opens() {
  // One list a thread, so a command scope does not close what another thread has open.
  static thread_local OpenLog log;
  return log;
}

bool IsOpen(const AcDbObject* o) { return o->isWriteEnabled() || o->isNotifyEnabled() || o->isReadEnabled(); }

}  // namespace

// Starts a scope and returns its mark, the list's present length. Pass the mark to acdbOpenLogEnd,
// which must be called once for each begin to keep the scope depth right.
std::size_t acdbOpenLogBegin() {
  OpenLog& log = Opens();
  if (log.entries.capacity() == 0) log.entries.reserve(64);
  ++log.scopes;
  return log.entries.size();
}

// Ends a scope. With closeLeft the opens above the mark are closed, newest first; without it they
// stay listed, so an enclosing scope can still close them.
void acdbOpenLogEnd(std::size_t mark, bool closeLeft) noexcept {
  OpenLog& log = Opens();
  if (closeLeft) {
    // One close an entry; the closes themselves leave the list alone.
    log.closing = true;
    while (log.entries.size() > mark) {
      // Copied and taken off before the close, because the close runs reactors whose own opens may
      // be appended to this list.
      const OpenLog::Entry e = log.entries.back();
      log.entries.pop_back();
      // An entry already closed, or one whose database or object has gone, has nothing left to
      // close.
      AcDbObject* o = e.open && e.stub->db ? e.stub->obj : nullptr;
      if (!o || !IsOpen(o)) continue;
      // An exception must not leave this noexcept function. close() drops the write state before
      // it tells the reactors, so a throwing reactor does not keep the object open.
      try {
        o->close();
      } catch (...) {
        // A reactor failed on the close; the object is closed all the same.
      }
    }
    log.closing = false;
  }
  // With the last scope gone no mark refers to the list any more. Clearing keeps the capacity for
  // the next command.
  if (log.scopes > 0 && --log.scopes == 0) log.entries.clear();
}

// Counts the opens above the mark that are not yet closed. Closed entries may sit between open
// ones: after opening A, B and C and closing B the answer is 2.
std::size_t acdbOpenLogCount(std::size_t mark) noexcept {
  const OpenLog& log = Opens();
  std::size_t n = 0;
  for (std::size_t i = mark; i < log.entries.size(); ++i)
    if (log.entries[i].open) ++n;
  return n;
}

namespace {

AcDbLockedLayerHook& LockedLayerHook() {
  // One hook for all threads, null until set. The function hands out a reference so that
  // acdbSetLockedLayerHook can assign through it.
  static AcDbLockedLayerHook hook = nullptr;
  return hook;
}

// An entity on a locked layer is not written; the hook is told first.
bool RefusedOnLockedLayer(const AcDbObject* obj) {
  const auto* ent = AcDbEntity::cast(obj);
  // Objects that are not entities pass. The layer record is one of them, so a locked layer can
  // itself be opened for writing and unlocked.
  if (!ent) return false;
  // Peek reads the layer without opening it, so the test adds no reader and works whatever the
  // layer's open state.
  const auto* layer = AcDbLayerTableRecord::cast(dbi::Peek(ent->layerId()));
  if (!layer || !layer->isLocked()) return false;
  if (AcDbLockedLayerHook hook = LockedLayerHook()) {
    const char* name = "";
    layer->getName(name);
    hook(name);
  }
  return true;
}

}  // namespace

void acdbSetLockedLayerHook(AcDbLockedLayerHook hook) { LockedLayerHook() = hook; }

// One writer excludes everybody; up to 256 readers may share the object, and notifiers may join
// readers. Each refusal comes before any count changes or any reactor is told.
Acad::ErrorStatus AcDbObject::openAs(AcDb::OpenMode mode) {
  if (m_writer) return Acad::eWasOpenForWrite;
  if (mode == AcDb::kForWrite) {
    if (m_readers > 0) return Acad::eWasOpenForRead;
    if (m_notifiers > 0) return Acad::eWasOpenForNotify;
  } else if (mode != AcDb::kForNotify && m_readers >= 256) {
    return Acad::eAtMaxReaders;
  }
  // Has to come before the notice and the counts: if the log cannot grow, the object must not be
  // left open without an entry.
  if (m_stub) Opens().Room();
  if (mode == AcDb::kForWrite) {
    // The reactors are told while the object still has its old contents and is not yet marked as
    // written, which is the moment to keep a copy for an undo.
    dbi::NotifyModify(this);
    m_writer = true;
  } else if (mode == AcDb::kForNotify) {
    ++m_notifiers;
  } else {
    ++m_readers;
  }
  if (m_stub) Opens().Opened(m_stub);
  return Acad::eOk;
}

// Undoes one open: the writer first, then a notifier, then a reader. An object opened three times
// for reading needs three closes.
Acad::ErrorStatus AcDbObject::close() {
  if (!m_stub) return Acad::eOk;
  // Settled before the reactors run, so a reactor that throws does not leave a stale open entry in
  // the log.
  if (m_writer || m_notifiers > 0 || m_readers > 0) Opens().Closed(m_stub);
  if (m_writer) {
    // Cleared before the notice, so that a reactor may open the object again while it is told of
    // the change.
    m_writer = false;
    dbi::NotifyModified(this);
    return Acad::eOk;
  }
  if (m_notifiers > 0) {
    --m_notifiers;
    return Acad::eOk;
  }
  if (m_readers > 0) {
    --m_readers;
    return Acad::eOk;
  }
  return Acad::eNotOpenForRead;
}

// Turns a sole reader into the writer; a second reader would see the object change under it. The
// log entry of the read open stays and now stands for the write open, so one close still ends it.
Acad::ErrorStatus AcDbObject::upgradeOpen() {
  if (!m_stub) return Acad::eOk;
  if (m_writer) return Acad::eWasOpenForWrite;
  if (m_readers > 1) return Acad::eHadMultipleReaders;
  if (m_readers < 1) return Acad::eNotOpenForRead;
  if (RefusedOnLockedLayer(this)) return Acad::eOnLockedLayer;
  dbi::NotifyModify(this);
  m_readers = 0;
  m_writer = true;
  return Acad::eOk;
}

// The reactors get the same notice as on a close, since the writing is over, though the caller
// goes on reading and still owes one close.
Acad::ErrorStatus AcDbObject::downgradeOpen() {
  if (!m_stub) return Acad::eOk;
  if (!m_writer) return Acad::eNotOpenForWrite;
  m_writer = false;
  dbi::NotifyModified(this);
  m_readers = 1;
  return Acad::eOk;
}

namespace {

// What an object owns that follows it when it is erased or brought back: a
// dictionary's entries, a polyline's vertices, a reference's attributes and
// the end of their sequence, the extension dictionary. Walked in place, so an
// erase (the undo's among them) allocates nothing here.
template <class F>
void ForEachOwned(const AcDbObject* o, AcDbObjectId xdict, F f) {
  if (auto* d = AcDbDictionary::cast(o))
    for (const auto& e : d->entries()) f(e.id);
  if (auto* pl = AcDbVertexOwnerPolyline::cast(o)) {
    for (AcDbObjectId v : pl->vertexIds()) f(v);
    // May be a null id; the callbacks in erase skip it through their test of database().
    f(pl->seqendId());
  }
  if (auto* br = AcDbBlockReference::cast(o)) {
    for (AcDbObjectId a : br->attributeIds()) f(a);
    f(br->seqendId());
  }
  if (!xdict.isNull()) f(xdict);
}

}  // namespace

// Erases or brings back the object together with what it owns. Nothing is freed: the erased flags
// on the stubs change, so ids stay usable and the step can be reversed.
Acad::ErrorStatus AcDbObject::erase(bool erasing) {
  if (!m_stub) return Acad::eNotInDatabase;
  if (!m_writer) return Acad::eNotOpenForWrite;
  if (erasing == m_stub->erased) return erasing ? Acad::eWasErased : Acad::eWasNotErased;
  // Owned children follow their owner.
  int notices = 1;
  // Counts the coming notices before anything changes, so a reactor can make room for them. A
  // polyline with 4 live vertices and a live sequence end, and no extension dictionary, announces
  // 1 + 4 + 1 = 6.
  ForEachOwned(this, m_xdict, [&](AcDbObjectId c) {
    if (c.database() && c.isErased() != erasing && static_cast<AcDbStub*>(c)->obj) ++notices;
  });
  dbi::NotifyToChange(database(), notices);
  m_stub->erased = erasing;
  dbi::NotifyErased(this, erasing);
  ForEachOwned(this, m_xdict, [&](AcDbObjectId c) {
    // A child already in the wanted state is passed over and causes no notice. The others are
    // flagged on their stubs directly, without being opened.
    if (c.database() && c.isErased() != erasing) {
      AcDbStub* s = c;
      if (s->obj) {
        s->erased = erasing;
        dbi::NotifyErased(s->obj, erasing);
      }
    }
  });
  return Acad::eOk;
}

// Each 1001 group starts an application's part and decides whether the groups after it are taken,
// the 1001 itself included. A null app takes all parts; null is returned when nothing matches.
resbuf* AcDbObject::xData(const char* app) const {
  std::vector<AcDbDxfItem> out;
  bool in = false;
  for (const AcDbDxfItem& it : m_xdata) {
    if (it.code == 1001) in = !app || dbi::IEqual(it.str, app);
    if (in) out.push_back(it);
  }
  return out.empty() ? nullptr : dbi::ItemsToRb(out);
}

// Replaces the parts of the applications named in the chain and keeps the rest. The checks and the
// merging run on local lists, so a refusal leaves the present extended data untouched.
Acad::ErrorStatus AcDbObject::setXData(const resbuf* xdata) {
  if (m_stub && !m_writer) return Acad::eNotOpenForWrite;
  std::vector<AcDbDxfItem> items;
  if (!dbi::RbToItems(xdata, items)) return Acad::eInvalidResBuf;
  if (items.empty()) return Acad::eOk;
  // Data ahead of the first 1001 would belong to no application, and the splitting below counts on
  // starting at one.
  if (items.front().code != 1001) return Acad::eBadDxfSequence;
  for (const AcDbDxfItem& it : items)
    if (it.code < 1000 || it.code > 1071 || acdbDxfKind(it.code) == AcDbDxfKind::kUnknown) return Acad::eInvalidResBuf;
  for (const AcDbDxfItem& it : items)
    if ((acdbDxfKind(it.code) == AcDbDxfKind::kReal && !acdbHoldsReal(it.real)) ||
        (acdbDxfKind(it.code) == AcDbDxfKind::kPoint && !acdbHoldsPoint(it.pt)))
      return Acad::eInvalidInput;
  // Every application must be registered.
  AcDbDatabase* db = database() ? database() : dbi::WorkingDb();
  // Without a database of its own or a working one there is no table to ask, and the names are
  // taken unchecked.
  if (db) {
    for (const AcDbDxfItem& it : items)
      if (it.code == 1001 && dbi::FindRecord(db->regAppTableId(), it.str).isNull()) return Acad::eRegappIdNotFound;
  }
  // Split into applications, replace each.
  size_t i = 0;
  std::vector<AcDbDxfItem> result = m_xdata;
  while (i < items.size()) {
    // The part runs from i up to the next 1001 or the end. For 1001 A, 1000 x, 1001 B the first
    // round has i = 0 and j = 2, the second i = 2 and j = 3.
    size_t j = i + 1;
    while (j < items.size() && items[j].code != 1001) ++j;
    std::string app = items[i].str;
    std::vector<AcDbDxfItem> kept;
    bool in = false;
    // Keeps what belongs to other applications; the part of this one is dropped even if its name
    // differs in case.
    for (const AcDbDxfItem& it : result) {
      if (it.code == 1001) in = dbi::IEqual(it.str, app);
      if (!in) kept.push_back(it);
    }
    // A bare application name, with no group after it, removes that application's data: in the
    // example above B is dropped and not added again.
    if (j > i + 1) kept.insert(kept.end(), items.begin() + long(i), items.begin() + long(j));
    result.swap(kept);
    i = j;
  }
  // Extended data is limited to 16 KB per object.
  size_t bytes = 0;
  // Each group costs 2 bytes for its code plus the text length, or 8 when it has no text: a
  // four-letter name counts 6, a real 10.
  for (const AcDbDxfItem& it : result) bytes += 2 + (it.str.empty() ? 8 : it.str.size());
  if (bytes > 16383) return Acad::eXdataSizeExceeded;
  // The single change to the object, made once nothing can fail any more.
  m_xdata.swap(result);
  return Acad::eOk;
}

// An object has at most one extension dictionary, and needs to be in a database first, since the
// dictionary is added to the same one.
Acad::ErrorStatus AcDbObject::createExtensionDictionary() {
  if (!m_xdict.isNull()) return Acad::eAlreadyInDb;
  if (!m_stub) return Acad::eNotInDatabase;
  AcDbDictionary* d = new AcDbDictionary;
  d->setTreatElementsAsHard(true);
  AcDbObjectId id;
  Acad::ErrorStatus es = database()->addAcDbObject(id, d);
  if (es != Acad::eOk) {
    // Until the database has accepted the dictionary it belongs to this function; afterwards it
    // must not be deleted here.
    delete d;
    return es;
  }
  d->setOwnerId(objectId());
  // A newly added object is open for writing; left so, nobody else could open it.
  d->close();
  m_xdict = id;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::dxfOutFields(AcDbDxfFiler*) const { return Acad::eOk; }
Acad::ErrorStatus AcDbObject::dxfInFields(AcDbDxfFiler*) { return Acad::eOk; }
// A derived class that can be copied or moved overrides these two; the base refuses rather than
// carry over the extended data alone.
Acad::ErrorStatus AcDbObject::copyFrom(const AcRxObject*) { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbObject::moveFrom(AcRxObject*) noexcept { return Acad::eNotApplicable; }

// ---- Opening ----
namespace {
// Common path of the opens. obj is null unless the open succeeds, so a caller can test either the
// status or the pointer.
Acad::ErrorStatus OpenObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased, bool anyLayer) {
  obj = nullptr;
  if (id.isNull()) return Acad::eNullObjectId;
  AcDbStub* s = id;
  if (!s->db) return Acad::eInvalidInput;
  if (!s->obj) return Acad::eUnknownHandle;
  if (s->erased && !openErased) return Acad::eWasErased;
  // Layer locks stop writing and nothing else. The test runs before openAs, so a refused entity
  // causes no notice to the reactors.
  if (mode == AcDb::kForWrite && !anyLayer && RefusedOnLockedLayer(s->obj)) return Acad::eOnLockedLayer;
  Acad::ErrorStatus es = s->obj->openAs(mode);
  if (es == Acad::eOk) obj = s->obj;
  return es;
}
}  // namespace

Acad::ErrorStatus acdbOpenObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  return OpenObject(obj, id, mode, openErased, false);
}

// Opens for writing what an ordinary open would refuse, erased objects and entities on locked
// layers, because an undo has to restore those too. The open is not listed in the log, as the undo
// closes it itself.
Acad::ErrorStatus acdbOpenObjectForUndo(AcDbObject*& obj, AcDbObjectId id) {
  OpenLog& log = Opens();
  log.undoing = true;
  const Acad::ErrorStatus es = OpenObject(obj, id, AcDb::kForWrite, true, true);
  log.undoing = false;
  return es;
}

Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  return acdbOpenObject(obj, id, mode, openErased);
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  return acdbOpenObject<AcDbEntity>(ent, id, mode, openErased);
}

Acad::ErrorStatus acdbGetAdsName(ads_name name, AcDbObjectId id) {
  if (!name) return Acad::eInvalidInput;
  if (id.isNull()) {
    // Cleared so that the caller is not left with the name of an earlier object.
    ads_name_clear(name);
    return Acad::eNullObjectId;
  }
  dbi::SetName(name, id);
  return Acad::eOk;
}

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name) {
  id.setNull();
  if (!name || name[0] == 0) return Acad::eInvalidAdsName;
  id = dbi::IdFromName(name);
  return id.isNull() ? Acad::eInvalidAdsName : Acad::eOk;
}

static AcDbHostApplicationServices g_defaultServices;
static AcDbHostApplicationServices* g_services = &g_defaultServices;
AcDbHostApplicationServices* acdbHostApplicationServices() { return g_services; }
Acad::ErrorStatus acdbSetHostApplicationServices(AcDbHostApplicationServices* s) {
  // Null goes back to the built-in services, so g_services is never null and WorkingDb can call
  // through it unchecked. The object passed in is not owned and must outlive its use here.
  g_services = s ? s : &g_defaultServices;
  return Acad::eOk;
}

// ---- Entities: common properties ----
AcDbEntity::AcDbEntity() {}

// The caller gets a copy made with new[] and has to free it with delete[]. An entity without a
// layer gives an empty text.
char* AcDbEntity::layer() const { return dbi::NewCopy(dbi::RecordName(m_layer)); }
// A null linetype id means ByLayer, and dxfOutFields leaves its group out accordingly.
char* AcDbEntity::linetype() const {
  return dbi::NewCopy(m_linetype.isNull() ? std::string("ByLayer") : dbi::RecordName(m_linetype));
}

Acad::ErrorStatus AcDbEntity::setLayer(const char* name, bool) {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  AcDbDatabase* db = database() ? database() : dbi::WorkingDb();
  if (!db || !name) return Acad::eInvalidInput;
  AcDbObjectId id = dbi::FindRecord(db->layerTableId(), name);
  // An unknown layer is refused here, whereas dxfInFields creates it.
  if (id.isNull()) return Acad::eKeyNotFound;
  m_layer = id;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId id, bool) {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (id.isNull()) return Acad::eNullObjectId;
  // Peek also yields null for an id whose database is gone, so this one test covers dead ids and
  // ids of other kinds.
  if (!AcDbLayerTableRecord::cast(dbi::Peek(id))) return Acad::eWrongObjectType;
  m_layer = id;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLinetype(const char* name, bool) {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  AcDbDatabase* db = database() ? database() : dbi::WorkingDb();
  if (!db || !name) return Acad::eInvalidInput;
  AcDbObjectId id = dbi::FindRecord(db->linetypeTableId(), name);
  if (id.isNull()) return Acad::eKeyNotFound;
  m_linetype = id;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLinetype(AcDbObjectId id, bool) {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (id.isNull()) return Acad::eNullObjectId;
  m_linetype = id;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setColor(const AcCmColor& c, bool) {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  m_color = c;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setColorIndex(Adesk::UInt16 c, bool) {
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  // The index is unsigned, so the upper bound is enough; 0 is ByBlock and 256 is ByLayer.
  if (c > 256) return Acad::eOutOfRange;
  return m_color.setColorIndex(c);
}

Acad::ErrorStatus AcDbEntity::setLinetypeScale(double s, bool) {
  // Written as !(s > 0) so that a NaN, which compares false with everything, is refused together
  // with zero and negative scales; infinity falls to the second test.
  if (!(s > 0) || !acdbHoldsReal(s)) return Acad::eInvalidInput;
  m_ltscale = s;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setVisibility(AcDb::Visibility v, bool) {
  m_visible = v == AcDb::kVisible;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLineWeight(AcDb::LineWeight w, bool) {
  if (!acdbHoldsLineWeight(w, true)) return Acad::eInvalidInput;
  m_lineweight = w;
  return Acad::eOk;
}

// Uses the given database, else the entity's own, else the working one; without any the entity
// stays as it is. Line weight and visibility are not touched.
void AcDbEntity::setDatabaseDefaults(AcDbDatabase* db) {
  if (!db) db = database() ? database() : dbi::WorkingDb();
  if (!db) return;
  m_layer = db->clayer();
  m_linetype = db->celtype();
  m_color = db->cecolor();
  m_ltscale = db->celtscale();
}

// The layer and linetype ids are copied as they are and still point into the database of o, so
// both entities should belong to the same one.
void AcDbEntity::setPropertiesFrom(const AcDbEntity* o, bool) {
  if (!o) return;
  m_layer = o->m_layer;
  m_linetype = o->m_linetype;
  m_color = o->m_color;
  m_ltscale = o->m_ltscale;
  m_visible = o->m_visible;
  m_lineweight = o->m_lineweight;
}

// Allowed on a const entity, as the mark is a matter of display: it is not among the groups filed
// by dxfOutFields.
Acad::ErrorStatus AcDbEntity::highlight() const {
  m_highlighted = true;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::unhighlight() const {
  m_highlighted = false;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::transformBy(const AcGeMatrix3d&) { return Acad::eNotApplicable; }

// Tells whether the entity would still hold finite values after the transform, by trying it on a
// clone. The entity itself is not changed.
bool AcDbEntity::transformKeepsValues(const AcGeMatrix3d& m) const {
  // The check transforms a copy, whose own transformBy then asks no further.
  static thread_local bool checking = false;
  // A transformBy that asks this question would ask it again on the clone, and so on without end;
  // the flag answers yes at the inner level. It is per thread, so checks on other threads go on.
  if (checking) return true;
  if (!dbi::HoldsMatrix(m)) return false;
  std::unique_ptr<AcDbEntity> copy(AcDbEntity::cast(clone()));
  if (!copy) return true;
  struct Checking {
    Checking() { checking = true; }
    ~Checking() { checking = false; }   // also when the transform throws
  } scope;
  // A transform that refuses the clone counts as keeping the values: nothing would be changed, and
  // the caller's own transformBy reports the error.
  return copy->transformBy(m) != Acad::eOk || dbi::HoldsValues(copy.get());
}

// On success the caller owns the copy, which is in no database. On failure the clone is deleted
// and copy is null.
Acad::ErrorStatus AcDbEntity::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& copy) const {
  copy = nullptr;
  AcDbEntity* c = AcDbEntity::cast(clone());
  if (!c) return Acad::eNotApplicable;
  Acad::ErrorStatus es = c->transformBy(xform);
  if (es != Acad::eOk) {
    delete c;
    return es;
  }
  copy = c;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::explode(AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents&) const { return Acad::eInvalidExtents; }

// Files the common groups, leaving out values equal to the defaults, which a new entity has when
// it is read back.
Acad::ErrorStatus AcDbEntity::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbObject::dxfOutFields(f);
  f->writeSubclass("AcDbEntity");
  std::string layer = dbi::RecordName(m_layer);
  // The layer group is always written; an id that yields no name falls back to layer 0.
  f->writeItem(8, layer.empty() ? "0" : layer.c_str());
  if (!m_linetype.isNull()) {
    std::string lt = dbi::RecordName(m_linetype);
    if (!lt.empty() && !dbi::IEqual(lt, "ByLayer")) f->writeItem(6, lt.c_str());
  }
  if (m_color.colorIndex() != 256) f->writeInt16(62, m_color.colorIndex());
  // Packs the colour into one number: red 255, green 128, blue 0 gives 16711680 + 32768 =
  // 16744448. Written after group 62, so on reading the RGB value is set last.
  if (m_color.isByColor()) f->writeInt32(420, (m_color.red() << 16) | (m_color.green() << 8) | m_color.blue());
  if (m_lineweight != AcDb::kLnWtByLayer) f->writeInt16(370, m_lineweight);
  if (m_ltscale != 1.0) f->writeDouble(48, m_ltscale);
  if (!m_visible) f->writeInt16(60, 1);
  return Acad::eOk;
}

// Sets what the groups mention and leaves the rest. Layer and linetype need the filer's database
// to look names up; without one those groups are passed over.
Acad::ErrorStatus AcDbEntity::dxfInFields(AcDbDxfFiler* f) {
  AcDbDatabase* db = f->database();
  for (const AcDbDxfItem* it : f->section("AcDbEntity")) {
    switch (it->code) {
      case 8:
        // A file may name a layer its table lacks; creating it keeps the entity from ending up
        // without one.
        if (db) m_layer = dbi::EnsureLayer(db, it->str);
        break;
      case 6:
        if (db) {
          AcDbObjectId lt = dbi::FindRecord(db->linetypeTableId(), it->str);
          // An unknown linetype gives a null id, which reads as ByLayer.
          m_linetype = lt;
        }
        break;
      case 62: m_color.setColorIndex(dbi::ColorIndexOr(it->integer, 256)); break;
      // The casts keep the low 8 bits after each shift, undoing the packing of dxfOutFields:
      // 16744448 gives 255, 128 and 0.
      case 420: m_color.setRGB(Adesk::UInt8(it->integer >> 16), Adesk::UInt8(it->integer >> 8), Adesk::UInt8(it->integer)); break;
      case 370: m_lineweight = dbi::LineWeightOr(it->integer, true, AcDb::kLnWtByLayer); break;
      case 48: if (it->real > 0) m_ltscale = it->real; break;
      case 60: m_visible = it->integer == 0; break;
      default: break;
    }
  }
  return Acad::eOk;
}

// ---- Values a drawing holds ----
bool acdbHoldsReal(double v) { return std::isfinite(v); }

bool acdbHoldsPoint(const AcGePoint3d& p) { return acdbHoldsReal(p.x) && acdbHoldsReal(p.y) && acdbHoldsReal(p.z); }

bool acdbHoldsAngle(double radians) {
  // Finite radians can still overflow as degrees: 1e307 times 180 exceeds the largest double, so
  // that angle could not be saved.
  return acdbHoldsReal(radians) && acdbHoldsReal(dbi::DxfRadiansToDegrees(radians));
}

bool acdbHoldsLineWeight(long long v, bool byAllowed) {
  static const int kWeights[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  // The default weight passes whatever byAllowed says; ByLayer and ByBlock make sense just where
  // the caller allows them.
  if (v == AcDb::kLnWtByLwDefault) return true;
  if (v == AcDb::kLnWtByLayer || v == AcDb::kLnWtByBlock) return byAllowed;
  // Exact matches count, with no rounding to a neighbour: 25 is held, 26 is not, and LineWeightOr
  // then gives its default.
  for (int w : kWeights)
    if (v == w) return true;
  return false;
}

// ---- Helpers ----
namespace dbi {

AcDb::LineWeight LineWeightOr(long long v, bool byAllowed, AcDb::LineWeight def) {
  return acdbHoldsLineWeight(v, byAllowed) ? AcDb::LineWeight(v) : def;
}

bool HoldsMatrix(const AcGeMatrix3d& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!acdbHoldsReal(m(i, j))) return false;
  return true;
}

// Files the object into memory and looks at the result, so derived types are checked without code
// of their own. The file purpose turns angles into degrees, which catches those that overflow
// there.
bool HoldsValues(const AcDbObject* obj) {
  AcDbDxfFiler f(nullptr, AcDbDxfFiler::kFileFiler);
  // An object that cannot be filed shows no bad value and is let through.
  if (obj->dxfOutFields(&f) != Acad::eOk) return true;
  for (const AcDbDxfItem& it : f.items()) {
    const AcDbDxfKind kind = acdbDxfKind(it.code);
    if (kind == AcDbDxfKind::kReal && !acdbHoldsReal(it.real)) return false;
    if (kind == AcDbDxfKind::kPoint && !acdbHoldsPoint(it.pt)) return false;
  }
  return true;
}

Adesk::UInt16 ColorIndexOr(long long v, Adesk::UInt16 def) {
  // The range is tested before the sign is dropped, so the negation cannot overflow. -7 gives 7,
  // 300 gives def.
  if (v < -256 || v > 256) return def;
  return Adesk::UInt16(v < 0 ? -v : v);
}

// Neither opens the object nor looks at the erased flag, so erased objects come back too. The
// pointer is for a brief look, not for keeping.
AcDbObject* Peek(AcDbObjectId id) {
  if (id.isNull()) return nullptr;
  AcDbStub* s = id;
  return s->db ? s->obj : nullptr;
}

AcDbDatabase* WorkingDb() { return acdbHostApplicationServices()->workingDatabase(); }

std::vector<AcDbObjectId> LiveIds(const std::vector<AcDbObjectId>& ids) {
  std::vector<AcDbObjectId> r;
  for (AcDbObjectId id : ids)
    if (!id.isErased() && id.isValid()) r.push_back(id);
  return r;
}

// Also empty when the id leads to an object that is not a symbol-table record.
std::string RecordName(AcDbObjectId id) {
  auto* r = AcDbSymbolTableRecord::cast(Peek(id));
  return r ? std::string(r->getNameConst()) : std::string();
}

AcDbObjectId FindRecord(AcDbObjectId tableId, const std::string& name) {
  auto* t = AcDbSymbolTable::cast(Peek(tableId));
  if (!t) return AcDbObjectId::kNull;
  AcDbObjectId id;
  if (t->getAt(name.c_str(), id) != Acad::eOk) return AcDbObjectId::kNull;
  return id;
}

// Takes over fresh: it ends up in the table or is deleted, on each path. An empty name is looked
// up but never created.
static AcDbObjectId EnsureRecord(AcDbObjectId tableId, const std::string& name, AcDbSymbolTableRecord* fresh) {
  AcDbObjectId id = FindRecord(tableId, name);
  if (!id.isNull() || name.empty()) {
    delete fresh;
    return id;
  }
  auto* t = AcDbSymbolTable::cast(Peek(tableId));
  if (!t) {
    delete fresh;
    return id;
  }
  fresh->setName(name.c_str());
  // Added directly, whatever the table's open state (the reader and entity lists).
  bool wasOpen = t->isWriteEnabled();
  // The table is opened here and closed below just when it was not open for writing already, so a
  // caller that holds it open keeps it so.
  if (!wasOpen) t->openAs(AcDb::kForWrite);
  Acad::ErrorStatus es = t->add(id, fresh);
  // Once added, the record belongs to the database and is closed so that others can open it; a
  // refused one is still ours to delete.
  if (es == Acad::eOk) fresh->close();
  else delete fresh;
  if (!wasOpen) t->close();
  return id;
}

AcDbObjectId EnsureLayer(AcDbDatabase* db, const std::string& name) {
  if (!db) return AcDbObjectId::kNull;
  return EnsureRecord(db->layerTableId(), name, new AcDbLayerTableRecord);
}

AcDbObjectId EnsureRegApp(AcDbDatabase* db, const std::string& name) {
  if (!db) return AcDbObjectId::kNull;
  return EnsureRecord(db->regAppTableId(), name, new AcDbRegAppTableRecord);
}

AcGeVector3d Vec(const AcDbDxfItem& it) { return AcGeVector3d(it.pt.x, it.pt.y, it.pt.z); }

void WriteNormal(AcDbDxfFiler* f, const AcGeVector3d& n) {
  // Compared exactly: a normal off +Z by the least amount is still written, as leaving it out
  // would read back as +Z.
  if (!(n.x == 0 && n.y == 0 && n.z == 1)) f->writeVector3d(210, n);
}

// The reactors as they are when a notice starts (one may remove itself while
// told), copied onto the stack when they are few, as they are (the undo's
// opens and closes allocate nothing here).
template <class F>
void TellReactors(AcDbDatabase* db, F f) {
  const std::vector<AcDbDatabaseReactor*>& now = db->reactors();
  AcDbDatabaseReactor* few[8];
  // Up to 8 reactors are copied onto the stack; a ninth makes the copy go to the heap. As the
  // round runs over the copy, a reactor removed meanwhile may still be called and must stay alive
  // until the round ends.
  if (now.size() <= 8) {
    const size_t n = now.size();
    std::copy(now.begin(), now.end(), few);
    for (size_t i = 0; i < n; ++i) f(few[i]);
    return;
  }
  for (auto* r : std::vector<AcDbDatabaseReactor*>(now)) f(r);
}

void NotifyToChange(AcDbDatabase* db, int notices) {
  // Sent ahead of the change with the number of notices to follow, so that a listener can allocate
  // now; erase depends on this to run without failing halfway.
  if (db && notices > 0) TellReactors(db, [&](AcDbDatabaseReactor* r) { r->objectsToChange(db, notices); });
}
// Heard after the change, so they allocate nothing (the list is walked by
// index: a reactor may remove itself).
void NotifyAppended(AcDbObject* o) {
  if (AcDbDatabase* db = o->database())
    for (size_t i = 0; i < db->reactors().size(); ++i) db->reactors()[i]->objectAppended(db, o);
}
void NotifyModify(AcDbObject* o) {
  // An object in no database has no reactors to tell, so new objects are edited silently.
  if (AcDbDatabase* db = o->database())
    TellReactors(db, [&](AcDbDatabaseReactor* r) { r->objectOpenedForModify(db, o); });
}
void NotifyModified(AcDbObject* o) {
  if (AcDbDatabase* db = o->database()) TellReactors(db, [&](AcDbDatabaseReactor* r) { r->objectModified(db, o); });
}
void NotifyErased(AcDbObject* o, bool e) {
  if (AcDbDatabase* db = o->database())
    for (size_t i = 0; i < db->reactors().size(); ++i) db->reactors()[i]->objectErased(db, o, e);
}

// This and WcsToOcs are inverse for the same normal: a point taken through both returns to its
// place, up to rounding.
AcGeMatrix3d OcsToWcs(const AcGeVector3d& n) { return AcGeMatrix3d::planeToWorld(n); }
AcGeMatrix3d WcsToOcs(const AcGeVector3d& n) { return AcGeMatrix3d::worldToPlane(n); }

}  // namespace dbi
