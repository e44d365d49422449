// Result buffers and the small C utilities over them.
#include <cmath>
#include <cstdarg>
#include <cstring>
#include "DbInternal.h"

// Builds, copies, frees and converts chains of result buffers, with small string, angle and
// distance helpers beside them. acutGroupCodeType decides which member of the value union a buffer
// uses, falling back on acdbDxfKind for DXF group codes. Building, copying, freeing and converting
// all rely on that answer, so a changed mapping reaches each of them. A new buffer starts zeroed,
// and a string put in it must be its own heap copy, because acutRelRb deletes it with the chain.
resbuf* acutNewRb(int type) {
  resbuf* rb = new resbuf;
  std::memset(rb, 0, sizeof(resbuf));
  rb->restype = short(type);
  return rb;
}

// Ownership is judged by restype, so changing the type of a buffer that already holds a string
// would leak it, and giving a string type to another value would delete a stray pointer.
static bool OwnsString(const resbuf* rb) {
  int t = acutGroupCodeType(rb->restype);
  return t == RTSTR && rb->resval.rstring != nullptr;
}

// Frees from this buffer to the end of the chain; a buffer before it would keep a dangling rbnext.
// The link is read before the delete, and a null chain is accepted.
int acutRelRb(resbuf* rb) {
  while (rb) {
    resbuf* next = rb->rbnext;
    if (OwnsString(rb)) delete[] rb->resval.rstring;
    delete rb;
    rb = next;
  }
  return RTNORM;
}

int acutNewString(const char* src, char*& dest) {
  dest = nullptr;
  if (!src) return RTERROR;
  size_t n = std::strlen(src);
  dest = new char[n + 1];
  std::memcpy(dest, src, n + 1);
  return RTNORM;
}

// Unlike the overload above, this one treats null as an empty string, so the result is a real
// buffer that must be freed with delete[].
char* acutNewString(const char* src) {
  char* d = nullptr;
  acutNewString(src ? src : "", d);
  return d;
}

void acutDelString(char*& str) {
  delete[] str;
  str = nullptr;
}

resbuf* acutCopyRb(const resbuf* rb) {
  resbuf* head = nullptr;
  resbuf** tail = &head;
  for (; rb; rb = rb->rbnext) {
    resbuf* c = acutNewRb(rb->restype);
    c->resval = rb->resval;
    // The union was copied whole, so without a copy of the string both chains would delete the
    // same one.
    if (OwnsString(rb)) c->resval.rstring = acutNewString(rb->resval.rstring);
    *tail = c;
    tail = &c->rbnext;
  }
  return head;
}

// The result-type codes and negative codes are settled first, since acdbDxfKind knows no negative
// ones. Other codes go by their DXF kind: 1040 is a real and gives RTREAL, while the handle 1005
// travels as a string.
int acutGroupCodeType(int code) {
  switch (code) {
    case RTREAL: case RTANG: case RTORINT: return RTREAL;
    case RTPOINT: case RT3DPOINT: return RT3DPOINT;
    case RTSHORT: return RTSHORT;
    case RTLONG: return RTLONG;
    case RTSTR: return RTSTR;
    case RTENAME: case RTPICKS: return RTENAME;
    case RTINT64: return RTINT64;
    case RTLB: case RTLE: case RTDOTE: case RTNIL: case RTT: case RTVOID: case RTNONE: return RTNONE;
    case -1: case -2: return RTENAME;
    case -3: case -4: return code == -4 ? RTSTR : RTNONE;
    case RTDXF0: return RTSTR;
    default: break;
  }
  switch (acdbDxfKind(code)) {
    case AcDbDxfKind::kString: case AcDbDxfKind::kHandle: case AcDbDxfKind::kBinary: return RTSTR;
    case AcDbDxfKind::kReal: return RTREAL;
    case AcDbDxfKind::kPoint: return RT3DPOINT;
    case AcDbDxfKind::kInt16: case AcDbDxfKind::kBool: return RTSHORT;
    case AcDbDxfKind::kInt32: return RTLONG;
    case AcDbDxfKind::kInt64: return RTINT64;
    case AcDbDxfKind::kObjectId: return RTENAME;
    default: return RTNONE;
  }
}

// Reads pairs of type and value until a type of 0 or RTNONE; marker types such as RTLB take no
// value. Arguments are read unchecked, so a real must be passed as a double and an RTLONG as a
// 32-bit integer. Null comes back for an empty list as well as for an unknown type.
resbuf* acutBuildList(int type, ...) {
  va_list ap;
  va_start(ap, type);
  resbuf* head = nullptr;
  resbuf** tail = &head;
  bool bad = false;
  while (type != 0 && type != RTNONE) {
    resbuf* rb = acutNewRb(type);
    switch (acutGroupCodeType(type)) {
      case RTREAL: rb->resval.rreal = va_arg(ap, double); break;
      case RT3DPOINT: {
        const ads_real* p = va_arg(ap, const ads_real*);
        if (p) {
          rb->resval.rpoint[0] = p[0];
          rb->resval.rpoint[1] = p[1];
          // An RTPOINT has just two coordinates, so a third is not read from the caller's array.
          rb->resval.rpoint[2] = (type == RTPOINT) ? 0.0 : p[2];
        }
        break;
      }
      case RTSHORT: rb->resval.rint = short(va_arg(ap, int)); break;
      case RTLONG: rb->resval.rlong = va_arg(ap, std::int32_t); break;
      case RTINT64: rb->resval.mnInt64 = va_arg(ap, std::int64_t); break;
      case RTSTR: rb->resval.rstring = acutNewString(va_arg(ap, const char*)); break;
      case RTENAME: {
        const std::int64_t* n = va_arg(ap, const std::int64_t*);
        if (n) { rb->resval.rlname[0] = n[0]; rb->resval.rlname[1] = n[1]; }
        break;
      }
      case RTNONE:
        if (type == -3 || type == RTLB || type == RTLE || type == RTDOTE || type == RTNIL || type == RTT ||
            type == RTVOID)
          break;
        // How many arguments follow an unknown type cannot be told, so reading must stop. The
        // buffer is still linked below, so that acutRelRb frees it with the rest.
        bad = true;
        break;
    }
    *tail = rb;
    tail = &rb->rbnext;
    if (bad) break;
    type = va_arg(ap, int);
  }
  va_end(ap);
  if (bad) {
    acutRelRb(head);
    return nullptr;
  }
  return head;
}

// Measured in the XY plane, ignoring z. From (0, 0) to (0, -1) atan2 gives -pi/2, which becomes
// 3*pi/2.
ads_real acutAngle(const ads_point from, const ads_point to) {
  double a = std::atan2(to[1] - from[1], to[0] - from[0]);
  if (a < 0) a += 2 * M_PI;
  return a;
}

ads_real acutDistance(const ads_point a, const ads_point b) {
  double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void acutPolar(const ads_point from, ads_real angle, ads_real dist, ads_point result) {
  // Both coordinates are worked out before result is written, so result may be the same array as
  // from.
  double x = from[0] + dist * std::cos(angle), y = from[1] + dist * std::sin(angle);
  result[0] = x;
  result[1] = y;
  result[2] = from[2];
}

// Sorts a group code into its kind of value by range. Codes that fall between the ranges, such as
// 80, are kUnknown; acutGroupCodeType turns that into RTNONE, and acutBuildList then refuses them.
AcDbDxfKind acdbDxfKind(int c) {
  if (c < 0) return AcDbDxfKind::kUnknown;
  if (c <= 4 || (c >= 6 && c <= 9)) return AcDbDxfKind::kString;
  if (c == 5 || c == 105) return AcDbDxfKind::kHandle;
  if (c >= 10 && c <= 18) return AcDbDxfKind::kPoint;
  if (c >= 20 && c <= 37) return AcDbDxfKind::kReal;  // lone y / z parts
  if (c >= 38 && c <= 59) return AcDbDxfKind::kReal;
  if (c >= 60 && c <= 79) return AcDbDxfKind::kInt16;
  if (c >= 90 && c <= 99) return AcDbDxfKind::kInt32;
  if (c >= 100 && c <= 102) return AcDbDxfKind::kString;
  if (c >= 110 && c <= 112) return AcDbDxfKind::kPoint;
  if (c >= 113 && c <= 149) return AcDbDxfKind::kReal;
  if (c >= 160 && c <= 169) return AcDbDxfKind::kInt64;
  if (c >= 170 && c <= 179) return AcDbDxfKind::kInt16;
  if (c == 210) return AcDbDxfKind::kPoint;
  if (c >= 211 && c <= 239) return AcDbDxfKind::kReal;
  if (c >= 270 && c <= 289) return AcDbDxfKind::kInt16;
  if (c >= 290 && c <= 299) return AcDbDxfKind::kBool;
  if (c >= 300 && c <= 309) return AcDbDxfKind::kString;
  if (c >= 310 && c <= 319) return AcDbDxfKind::kBinary;
  if (c >= 320 && c <= 329) return AcDbDxfKind::kHandle;
  if (c >= 330 && c <= 369) return AcDbDxfKind::kObjectId;
  if (c >= 370 && c <= 389) return AcDbDxfKind::kInt16;
  if (c >= 390 && c <= 399) return AcDbDxfKind::kObjectId;
  if (c >= 400 && c <= 409) return AcDbDxfKind::kInt16;
  if (c >= 410 && c <= 419) return AcDbDxfKind::kString;
  if (c >= 420 && c <= 429) return AcDbDxfKind::kInt32;
  if (c >= 430 && c <= 439) return AcDbDxfKind::kString;
  if (c >= 440 && c <= 459) return AcDbDxfKind::kInt32;
  if (c >= 460 && c <= 469) return AcDbDxfKind::kReal;
  if (c >= 470 && c <= 479) return AcDbDxfKind::kString;
  if (c >= 480 && c <= 481) return AcDbDxfKind::kObjectId;
  if (c == 999) return AcDbDxfKind::kString;
  if (c >= 1000 && c <= 1003) return AcDbDxfKind::kString;
  if (c == 1004) return AcDbDxfKind::kBinary;
  if (c == 1005) return AcDbDxfKind::kHandle;
  if (c >= 1006 && c <= 1009) return AcDbDxfKind::kString;
  if (c >= 1010 && c <= 1013) return AcDbDxfKind::kPoint;
  if (c >= 1014 && c <= 1059) return AcDbDxfKind::kReal;
  if (c >= 1060 && c <= 1070) return AcDbDxfKind::kInt16;
  if (c == 1071) return AcDbDxfKind::kInt32;
  return AcDbDxfKind::kUnknown;
}

namespace dbi {

std::string Upper(const std::string& s) {
  std::string r(s);
  for (size_t i = 0; i < r.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(r[i]);
    // The second byte of a pair can have the value of a lowercase letter, as in 0x83 0x61, and
    // changing it would make another character, so it is stepped over.
    if (c >= 0x81 && c <= 0xFE && i + 1 < r.size()) {
      ++i;  // double-byte character
      continue;
    }
    if (c >= 'a' && c <= 'z') r[i] = char(c - 'a' + 'A');
  }
  return r;
}

// Upper keeps the length, so strings of different sizes are ruled out before any copy is made.
bool IEqual(const std::string& a, const std::string& b) { return a.size() == b.size() && Upper(a) == Upper(b); }

char* NewCopy(const std::string& s) { return acutNewString(s.c_str()); }

void SetName(ads_name name, AcDbObjectId id) {
  name[0] = id.asOldId();
  name[1] = id.isNull() ? 0 : reinterpret_cast<std::intptr_t>(id.database());
}

// Only the first half of the name is used; the database pointer that SetName stores in the second
// is not looked at. An id that KnownStub rejects becomes null.
AcDbObjectId IdFromName(const ads_name name) {
  AcDbObjectId id;
  if (name) id.setFromOldId(name[0]);
  if (!KnownStub(id)) id.setNull();
  return id;
}

// The chain holds its own copies of the strings and is to be freed with acutRelRb. A code without
// a value type still gets a buffer, with a zeroed value.
resbuf* ItemsToRb(const std::vector<AcDbDxfItem>& items) {
  resbuf* head = nullptr;
  resbuf** tail = &head;
  for (const AcDbDxfItem& it : items) {
    resbuf* rb = acutNewRb(it.code);
    switch (acutGroupCodeType(it.code)) {
      case RTREAL: rb->resval.rreal = it.real; break;
      case RT3DPOINT:
        rb->resval.rpoint[0] = it.pt.x;
        rb->resval.rpoint[1] = it.pt.y;
        rb->resval.rpoint[2] = it.pt.z;
        break;
      case RTSHORT: rb->resval.rint = short(it.integer); break;
      case RTLONG: rb->resval.rlong = std::int32_t(it.integer); break;
      case RTINT64: rb->resval.mnInt64 = it.integer; break;
      case RTSTR: rb->resval.rstring = acutNewString(it.str.c_str()); break;
      case RTENAME: SetName(rb->resval.rlname, it.id); break;
      default: break;
    }
    *tail = rb;
    tail = &rb->rbnext;
  }
  return head;
}

// Appends to items, and on false leaves those converted before the failing buffer in place. Of the
// types without a value only -3 is accepted, so a chain holding list markers such as RTLB is
// refused.
bool RbToItems(const resbuf* rb, std::vector<AcDbDxfItem>& items) {
  for (; rb; rb = rb->rbnext) {
    AcDbDxfItem it;
    it.code = rb->restype;
    switch (acutGroupCodeType(rb->restype)) {
      case RTREAL: it.real = rb->resval.rreal; break;
      case RT3DPOINT: it.pt.set(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]); break;
      case RTSHORT: it.integer = rb->resval.rint; break;
      case RTLONG: it.integer = rb->resval.rlong; break;
      case RTINT64: it.integer = rb->resval.mnInt64; break;
      case RTSTR: it.str = rb->resval.rstring ? rb->resval.rstring : ""; break;
      case RTENAME: it.id = IdFromName(rb->resval.rlname); break;
      default:
        if (rb->restype != -3) return false;
        break;
    }
    items.push_back(it);
  }
  return true;
}

}  // namespace dbi
