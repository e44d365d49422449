// One DXF group of an entity, read and written through the entity lists.
#include <cstring>

#include "razod60.h"

namespace {

// Reads and writes single DXF groups by fetching an entity's whole list with acdbEntGet. The id
// overloads turn the id into an ads_name here and pass on to the overloads taking a name. Those
// check the group's kind and hand ReadGroup or WriteGroup a small callback that touches the right
// field of the value union. Writing changes the fetched copy, and the entity changes only when
// acdbEntMod accepts the whole list.
bool ToName(const AcDbObjectId& id, ads_name ent) {
  return !id.isNull() && acdbGetAdsName(ent, id) == Acad::eOk;
}

// The entity list's first group of that code, or null.
const resbuf* FindGroup(const resbuf* list, short group) {
  for (const resbuf* rb = list; rb; rb = rb->rbnext)
    if (rb->restype == group) return rb;
  return nullptr;
}

enum class Kind { Str, Real, Int, Point, Other };

// Short and long groups share Int although they use different union fields, so code handling Int
// must still ask acutGroupCodeType which field to use.
Kind KindOf(short group) {
  switch (acutGroupCodeType(group)) {
    case RTSTR: return Kind::Str;
    case RTREAL: return Kind::Real;
    case RTSHORT: case RTLONG: return Kind::Int;
    case RT3DPOINT: case RTPOINT: return Kind::Point;
    default: return Kind::Other;
  }
}

// Reads the group into rb-like value; false when absent. The colour group
// answers 256 (by layer) when the entity has none.
template <typename F>
bool ReadGroup(const ads_name ent, short group, F take) {
  // The list is ours to release, strings included, so take must copy what it wants before
  // returning.
  resbuf* list = acdbEntGet(ent);
  if (!list) return false;
  const resbuf* rb = FindGroup(list, group);
  bool ok = false;
  if (rb) {
    ok = take(rb);
  } else if (group == 62) {
    // Lives on the stack and is never linked into the list, so acutRelRb does not touch it.
    resbuf colour{};
    colour.restype = 62;
    colour.resval.rint = 256;
    colour.rbnext = nullptr;
    ok = take(&colour);
  }
  acutRelRb(list);
  return ok;
}

// Replaces (or appends) the group in the entity list and writes it back.
template <typename F>
bool WriteGroup(const ads_name ent, short group, F put) {
  resbuf* list = acdbEntGet(ent);
  if (!list) return false;
  // Dropping const is fine because the list is our own fetched copy.
  resbuf* rb = const_cast<resbuf*>(FindGroup(list, group));
  if (!rb) {
    // Appended before the extended data, if any.
    resbuf* prev = list;
    while (prev->rbnext && prev->rbnext->restype != -3) prev = prev->rbnext;
    rb = acutNewRb(group);
    if (!rb) {
      acutRelRb(list);
      return false;
    }
    // The new node takes over the rest of the list before being linked in, so any extended data
    // stays behind it.
    rb->rbnext = prev->rbnext;
    prev->rbnext = rb;
  }
  // If put fails, acdbEntMod is not called and the entity stays as it was.
  bool ok = put(rb) && acdbEntMod(list) == RTNORM;
  acutRelRb(list);
  // Redraws the entity once the change has been accepted.
  if (ok) acdbEntUpd(ent);
  return ok;
}

}  // namespace

bool GetEntData(const ads_name ent, short group, CString& value) {
  if (KindOf(group) != Kind::Str) return false;
  return ReadGroup(ent, group, [&](const resbuf* rb) {
    value = rb->resval.rstring ? rb->resval.rstring : "";
    return true;
  });
}

// An integer group is widened to double. When the group is absent or of another kind, value keeps
// its old contents.
bool GetEntData(const ads_name ent, short group, double& value) {
  return ReadGroup(ent, group, [&](const resbuf* rb) {
    switch (KindOf(group)) {
      case Kind::Real: value = rb->resval.rreal; return true;
      case Kind::Int:
        value = acutGroupCodeType(group) == RTLONG ? rb->resval.rlong : rb->resval.rint;
        return true;
      default: return false;
    }
  });
}

bool GetEntData(const ads_name ent, short group, int& value) {
  return ReadGroup(ent, group, [&](const resbuf* rb) {
    switch (KindOf(group)) {
      case Kind::Int:
        value = acutGroupCodeType(group) == RTLONG ? (int)rb->resval.rlong : rb->resval.rint;
        return true;
      // Truncates toward zero: 2.9 reads as 2 and -2.9 as -2.
      case Kind::Real: value = (int)rb->resval.rreal; return true;
      default: return false;
    }
  });
}

bool GetEntData(const ads_name ent, short group, AcGePoint3d& value) {
  // The kind is checked before the fetch, because rpoint is only valid in a point group.
  if (KindOf(group) != Kind::Point) return false;
  return ReadGroup(ent, group, [&](const resbuf* rb) {
    value.set(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
    return true;
  });
}

bool SetEntData(const ads_name ent, short group, const char* value) {
  if (KindOf(group) != Kind::Str || !value) return false;
  return WriteGroup(ent, group, [&](resbuf* rb) {
    // The old string is freed before being replaced, and the new one is allocated by the host
    // library because acutRelRb will free it with the list.
    if (rb->resval.rstring) acutDelString(rb->resval.rstring);
    rb->resval.rstring = acutNewString(value);
    return rb->resval.rstring != nullptr;
  });
}

bool SetEntData(const ads_name ent, short group, double value) {
  Kind k = KindOf(group);
  // The fraction is lost here: 3.7 is written as 3.
  if (k == Kind::Int) return SetEntData(ent, group, (int)value);
  if (k != Kind::Real) return false;
  return WriteGroup(ent, group, [&](resbuf* rb) {
    rb->resval.rreal = value;
    return true;
  });
}

bool SetEntData(const ads_name ent, short group, int value) {
  Kind k = KindOf(group);
  // This overload and the double one call each other only when the group is of the other's kind,
  // so a value is passed on at most once.
  if (k == Kind::Real) return SetEntData(ent, group, (double)value);
  if (k != Kind::Int) return false;
  return WriteGroup(ent, group, [&](resbuf* rb) {
    if (acutGroupCodeType(group) == RTLONG)
      rb->resval.rlong = value;
    else
      rb->resval.rint = (short)value;
    return true;
  });
}

bool SetEntData(const ads_name ent, short group, const AcGePoint3d& value) {
  if (KindOf(group) != Kind::Point) return false;
  return WriteGroup(ent, group, [&](resbuf* rb) {
    rb->resval.rpoint[0] = value.x;
    rb->resval.rpoint[1] = value.y;
    rb->resval.rpoint[2] = value.z;
    return true;
  });
}

bool GetEntData(const AcDbObjectId& id, short group, CString& value) {
  ads_name ent;
  // The name is filled in only if ToName succeeds, so the order of this test matters. Inside,
  // overload resolution picks the version taking a name.
  return ToName(id, ent) && GetEntData(ent, group, value);
}
bool GetEntData(const AcDbObjectId& id, short group, double& value) {
  ads_name ent;
  return ToName(id, ent) && GetEntData(ent, group, value);
}
bool GetEntData(const AcDbObjectId& id, short group, int& value) {
  ads_name ent;
  return ToName(id, ent) && GetEntData(ent, group, value);
}
bool GetEntData(const AcDbObjectId& id, short group, AcGePoint3d& value) {
  ads_name ent;
  return ToName(id, ent) && GetEntData(ent, group, value);
}
bool SetEntData(const AcDbObjectId& id, short group, const char* value) {
  ads_name ent;
  return ToName(id, ent) && SetEntData(ent, group, value);
}
bool SetEntData(const AcDbObjectId& id, short group, double value) {
  ads_name ent;
  return ToName(id, ent) && SetEntData(ent, group, value);
}
bool SetEntData(const AcDbObjectId& id, short group, int value) {
  ads_name ent;
  return ToName(id, ent) && SetEntData(ent, group, value);
}
bool SetEntData(const AcDbObjectId& id, short group, const AcGePoint3d& value) {
  ads_name ent;
  return ToName(id, ent) && SetEntData(ent, group, value);
}

bool SetEntThickness(const AcDbObjectId& id, double thickness) {
  // Group 39 is thickness in DXF; the double argument selects the real-valued overload.
  return SetEntData(id, 39, thickness);
}
