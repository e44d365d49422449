// Keyed extended data: (1070 key, value) pairs under one application.
#include <vector>

#include "razod60.h"

// One value held in memory under its tag. The group decides which of str, ival, rval or pt is
// meaningful, and the others keep their defaults. Within a set each tag occurs once, because the
// code that adds items looks the tag up first.
struct ArxDbgAppXdata::Item {
  int tag = 0;
  short group = 0;
  CString str;
  int ival = 0;
  double rval = 0;
  AcGePoint3d pt;
};

namespace {
typedef std::vector<ArxDbgAppXdata::Item> Items;

// Text is accepted under 1003 and 1005 as well as the default 1000. These predicates decide both
// which field is filled on reading and which one is written, so a new group must fit exactly one
// of them.
bool IsStringGroup(short g) { return g == 1000 || g == 1003 || g == 1005; }
bool IsIntGroup(short g) { return g == 1070 || g == 1071; }
bool IsRealGroup(short g) { return g >= 1040 && g <= 1042; }
bool IsPointGroup(short g) { return g >= 1010 && g <= 1013; }
// The upper bound is what a signed 16-bit 1070 key can hold; 0 is excluded, and it is also the tag
// of a default Item.
bool ValidTag(int tag) { return tag >= 1 && tag <= 32767; }
}  // namespace

// The header holds the vector as void*, so each access goes through this cast. The pointed-to
// items stay modifiable even in const methods, which lets find return a writable Item.
#define ITEMS (*static_cast<Items*>(m_items))

// A null name becomes an empty one, which getXdata and setXdata then refuse with eInvalidInput.
ArxDbgAppXdata::ArxDbgAppXdata(const char* appName, AcDbDatabase* db)
    : m_app(appName ? appName : ""), m_db(db), m_items(new Items) {}

ArxDbgAppXdata::~ArxDbgAppXdata() { delete static_cast<Items*>(m_items); }

ArxDbgAppXdata::Item* ArxDbgAppXdata::find(int tag) const {
  for (Item& it : ITEMS)
    if (it.tag == tag) return &it;
  return nullptr;
}

// The pointer refers into the vector, so it is valid only until the next item is added or removed.
ArxDbgAppXdata::Item* ArxDbgAppXdata::findOrAdd(int tag) {
  if (Item* it = find(tag)) return it;
  ITEMS.push_back(Item());
  ITEMS.back().tag = tag;
  return &ITEMS.back();
}

// Replaces the set in memory with what the object stores. The old items go first, so after a
// failed call the set is empty, not stale.
Acad::ErrorStatus ArxDbgAppXdata::getXdata(AcDbObject* obj) {
  ITEMS.clear();
  if (!obj || m_app.IsEmpty()) return Acad::eInvalidInput;
  resbuf* data = obj->xData(m_app);
  if (!data) return Acad::eOk;
  // data: (1001 app) then pairs; anything out of step is skipped.
  const resbuf* rb = data->rbnext;
  while (rb) {
    if (rb->restype == 1001) break;  // another application
    // A key is also a 1070, so only its position tells it from an integer value. The list 1070 5,
    // 1040 2.5, 1070 7, 1070 9 gives 2.5 under tag 5 and the integer 9 under tag 7. A key with
    // nothing after it, or followed by another application, is passed over.
    if (rb->restype != 1070 || !rb->rbnext || rb->rbnext->restype == 1001) {
      rb = rb->rbnext;
      continue;
    }
    int tag = rb->resval.rint;
    const resbuf* v = rb->rbnext;
    Item it;
    it.tag = tag;
    it.group = v->restype;
    if (IsStringGroup(v->restype))
      it.str = v->resval.rstring ? v->resval.rstring : "";
    else if (v->restype == 1070)
      it.ival = v->resval.rint;
    else if (v->restype == 1071)
      it.ival = (int)v->resval.rlong;
    else if (IsRealGroup(v->restype))
      it.rval = v->resval.rreal;
    else if (IsPointGroup(v->restype))
      it.pt.set(v->resval.rpoint[0], v->resval.rpoint[1], v->resval.rpoint[2]);
    else
      it.group = 0;
    // A pair with an unsupported value group or a key out of range is consumed whole but not kept,
    // so the walk stays in step.
    if (it.group != 0 && ValidTag(tag)) {
      // When a key occurs twice in the stored data, the later value wins and keeps the earlier
      // position.
      Item* old = find(tag);
      if (old)
        *old = it;
      else
        ITEMS.push_back(it);
    }
    rb = v->rbnext;
  }
  acutRelRb(data);
  return Acad::eOk;
}

// Builds the complete list for the application from the items in memory, in their order, so
// callers changing one key must run getXdata first or the other keys are lost.
Acad::ErrorStatus ArxDbgAppXdata::setXdata(AcDbObject* obj) {
  if (!obj || m_app.IsEmpty()) return Acad::eInvalidInput;
  // The host takes extended data only under a registered application name, so this must come
  // before setXData.
  acdbRegApp(m_app);
  resbuf* head = acutBuildList(1001, (const char*)m_app, 0);
  if (!head) return Acad::eOutOfMemory;
  resbuf* tail = head;
  for (const Item& it : ITEMS) {
    resbuf* key = acutNewRb(1070);
    key->resval.rint = (short)it.tag;
    resbuf* v = acutNewRb(it.group);
    // acutRelRb frees strings along with the list, so the text needs its own copy from
    // acutNewString.
    if (IsStringGroup(it.group))
      v->resval.rstring = acutNewString(it.str);
    else if (it.group == 1070)
      v->resval.rint = (short)it.ival;
    else if (it.group == 1071)
      v->resval.rlong = it.ival;
    else if (IsRealGroup(it.group))
      v->resval.rreal = it.rval;
    else {
      // Only point groups get here, since getXdata and the setters admit no other kinds.
      v->resval.rpoint[0] = it.pt.x;
      v->resval.rpoint[1] = it.pt.y;
      v->resval.rpoint[2] = it.pt.z;
    }
    key->rbnext = v;
    tail->rbnext = key;
    tail = v;
  }
  Acad::ErrorStatus es = obj->setXData(head);
  acutRelRb(head);
  return es;
}

bool ArxDbgAppXdata::getString(int tag, CString& value) const {
  Item* it = find(tag);
  if (!it || !IsStringGroup(it->group)) return false;
  value = it->str;
  return true;
}

bool ArxDbgAppXdata::getInteger(int tag, int& value) const {
  Item* it = find(tag);
  if (!it || !IsIntGroup(it->group)) return false;
  value = it->ival;
  return true;
}

bool ArxDbgAppXdata::getReal(int tag, double& value) const {
  Item* it = find(tag);
  if (!it || !IsRealGroup(it->group)) return false;
  value = it->rval;
  return true;
}

bool ArxDbgAppXdata::getPoint(int tag, AcGePoint3d& value) const {
  Item* it = find(tag);
  if (!it || !IsPointGroup(it->group)) return false;
  value = it->pt;
  return true;
}

short ArxDbgAppXdata::groupOf(int tag) const {
  Item* it = find(tag);
  return it ? it->group : 0;
}

// Checks everything before findOrAdd, so a refused call neither adds an item nor alters the old
// value. The other setters do the same.
bool ArxDbgAppXdata::setString(int tag, const char* value, short group) {
  if (!ValidTag(tag) || !value || !IsStringGroup(group)) return false;
  Item* it = findOrAdd(tag);
  *it = Item();
  // The reset above, which drops a former value of another kind, also cleared the tag, so it is
  // set again.
  it->tag = tag;
  it->group = group;
  it->str = value;
  return true;
}

bool ArxDbgAppXdata::setInteger(int tag, int value, short group) {
  if (!ValidTag(tag)) return false;
  // An integer aimed at a real group is stored as a real: 7 under 1040 becomes 7.0.
  if (IsRealGroup(group)) return setReal(tag, value, group);
  if (!IsIntGroup(group)) return false;
  // 40000 is refused under 1070 but fits 1071.
  if (group == 1070 && (value < -32768 || value > 32767)) return false;
  Item* it = findOrAdd(tag);
  *it = Item();
  it->tag = tag;
  it->group = group;
  it->ival = value;
  return true;
}

bool ArxDbgAppXdata::setReal(int tag, double value, short group) {
  if (!ValidTag(tag) || !IsRealGroup(group)) return false;
  Item* it = findOrAdd(tag);
  *it = Item();
  it->tag = tag;
  it->group = group;
  it->rval = value;
  return true;
}

bool ArxDbgAppXdata::setPoint(int tag, const AcGePoint3d& value, short group) {
  if (!ValidTag(tag) || !IsPointGroup(group)) return false;
  Item* it = findOrAdd(tag);
  *it = Item();
  it->tag = tag;
  it->group = group;
  it->pt = value;
  return true;
}

bool ArxDbgAppXdata::remove(int tag) {
  for (size_t i = 0; i < ITEMS.size(); ++i) {
    if (ITEMS[i].tag == tag) {
      ITEMS.erase(ITEMS.begin() + i);
      return true;
    }
  }
  return false;
}

bool ArxDbgAppXdata::isEmpty() const { return ITEMS.empty(); }

// ---- One keyed value ----

namespace {

// Reads the whole set, applies the edit and writes it back, so the other keys survive a change to
// one. The chain stops at the first failure, so a refused edit writes nothing, and the object is
// closed either way.
template <typename F>
bool EditXdata(const AcDbObjectId& id, const char* app, F edit) {
  if (id.isNull() || !app || !*app) return false;
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForWrite) != Acad::eOk || !obj) return false;
  ArxDbgAppXdata xd(app);
  bool ok = xd.getXdata(obj) == Acad::eOk && edit(xd) && xd.setXdata(obj) == Acad::eOk;
  obj->close();
  return ok;
}

template <typename F>
bool ReadXdata(const AcDbObjectId& id, const char* app, F read) {
  if (id.isNull() || !app || !*app) return false;
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk || !obj) return false;
  ArxDbgAppXdata xd(app);
  bool ok = xd.getXdata(obj) == Acad::eOk && read(xd);
  obj->close();
  return ok;
}

bool ToId(const ads_name ent, AcDbObjectId& id) {
  return acdbGetObjectId(id, ent) == Acad::eOk && !id.isNull();
}

}  // namespace

bool SetXdata(const AcDbObjectId& id, const char* app, int key, short group, const char* value) {
  return EditXdata(id, app, [&](ArxDbgAppXdata& xd) { return xd.setString(key, value, group); });
}

bool SetXdata(const AcDbObjectId& id, const char* app, int key, short group, int value) {
  return EditXdata(id, app, [&](ArxDbgAppXdata& xd) { return xd.setInteger(key, value, group); });
}

bool SetXdata(const AcDbObjectId& id, const char* app, int key, short group, double value) {
  return EditXdata(id, app, [&](ArxDbgAppXdata& xd) {
    // With an integer group the fraction is cut off, so 2.9 is stored as 2.
    return IsIntGroup(group) ? xd.setInteger(key, (int)value, group)
                             : xd.setReal(key, value, group);
  });
}

bool SetXdata(const AcDbObjectId& id, const char* app, int key, short group,
              const AcGePoint3d& value) {
  return EditXdata(id, app, [&](ArxDbgAppXdata& xd) { return xd.setPoint(key, value, group); });
}

// The group argument is ignored here and in the other readers; the stored group decides whether
// the value fits.
bool GetXdata(const AcDbObjectId& id, const char* app, int key, short, CString& value) {
  return ReadXdata(id, app, [&](ArxDbgAppXdata& xd) { return xd.getString(key, value); });
}

bool GetXdata(const AcDbObjectId& id, const char* app, int key, short, int& value) {
  return ReadXdata(id, app, [&](ArxDbgAppXdata& xd) { return xd.getInteger(key, value); });
}

bool GetXdata(const AcDbObjectId& id, const char* app, int key, short, double& value) {
  return ReadXdata(id, app, [&](ArxDbgAppXdata& xd) {
    int i = 0;
    // A real is tried first, then an integer is widened, so a number stored under 1070 or 1071 is
    // readable as double. When both fail, value is untouched.
    if (xd.getReal(key, value)) return true;
    if (!xd.getInteger(key, i)) return false;
    value = i;
    return true;
  });
}

bool GetXdata(const AcDbObjectId& id, const char* app, int key, short, AcGePoint3d& value) {
  return ReadXdata(id, app, [&](ArxDbgAppXdata& xd) { return xd.getPoint(key, value); });
}

// The ads_name forms resolve the entity to an id and pass on to the id forms; an unresolved name
// gives false.
bool SetXdata(const ads_name ent, const char* app, int key, short group, const char* value) {
  AcDbObjectId id;
  return ToId(ent, id) && SetXdata(id, app, key, group, value);
}
bool SetXdata(const ads_name ent, const char* app, int key, short group, int value) {
  AcDbObjectId id;
  return ToId(ent, id) && SetXdata(id, app, key, group, value);
}
bool GetXdata(const ads_name ent, const char* app, int key, short group, CString& value) {
  AcDbObjectId id;
  return ToId(ent, id) && GetXdata(id, app, key, group, value);
}
bool GetXdata(const ads_name ent, const char* app, int key, short group, int& value) {
  AcDbObjectId id;
  return ToId(ent, id) && GetXdata(id, app, key, group, value);
}
