// Helpers shared by the database sources (not a public header).
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "dball.h"

namespace dbi {

// Upper case of the ASCII letters of a GBK text (double-byte characters untouched).
std::string Upper(const std::string& s);
bool IEqual(const std::string& a, const std::string& b);
// Copy on the heap (new[]), as the host's name getters answer.
char* NewCopy(const std::string& s);

// Entity lists and chains.
// Items to a resbuf chain; object references become entity names.
resbuf* ItemsToRb(const std::vector<AcDbDxfItem>& items);
// Chain to items (entity names back to ids). False on a code that has no value kind.
bool RbToItems(const resbuf* rb, std::vector<AcDbDxfItem>& items);
void SetName(ads_name name, AcDbObjectId id);
// True for a stub made by a database of this process (names from outside are checked).
bool KnownStub(const AcDbStub* s);
AcDbObjectId IdFromName(const ads_name name);

// The object of an id when its database is alive (null otherwise), open or not.
AcDbObject* Peek(AcDbObjectId id);
AcDbDatabase* WorkingDb();

// The ids that are valid and not erased, in order.
std::vector<AcDbObjectId> LiveIds(const std::vector<AcDbObjectId>& ids);

// Whether a symbol-table record may bear the name: not empty, at most 255
// bytes, none of <>/\":;?,=`| and '*' only first (double-byte characters
// untouched).
bool ValidSymbolName(const std::string& name);

// Name of a symbol-table record id ("" when none).
std::string RecordName(AcDbObjectId id);
// Record of a table by name (null id when missing).
AcDbObjectId FindRecord(AcDbObjectId tableId, const std::string& name);
// Layer id by name, creating the layer when missing (null without a database).
AcDbObjectId EnsureLayer(AcDbDatabase* db, const std::string& name);
AcDbObjectId EnsureRegApp(AcDbDatabase* db, const std::string& name);

// Filer helpers.
AcGeVector3d Vec(const AcDbDxfItem& it);
// Enumerations read from a file or an entity list: a value outside the valid
// ones becomes the default, as the host's audit sets it.
template <class E>
E EnumOr(long long v, long long lo, long long hi, E def) {
  return v >= lo && v <= hi ? E(v) : def;
}
// Line weights: the standard ones, and ByLayer / ByBlock where byAllowed.
AcDb::LineWeight LineWeightOr(long long v, bool byAllowed, AcDb::LineWeight def);
// Whether every real and point the object files is one the drawing holds
// (acdbHoldsReal, angles as the file's degrees).
bool HoldsValues(const AcDbObject* obj);
bool HoldsMatrix(const AcGeMatrix3d& m);
// Colour index of a group 62: its magnitude when 0..256, else def.
Adesk::UInt16 ColorIndexOr(long long v, Adesk::UInt16 def);
void WriteNormal(AcDbDxfFiler* f, const AcGeVector3d& n);  // 210 when not +Z

// Fires the reactors.
void NotifyToChange(AcDbDatabase* db, int notices);   // before an append or erase
void NotifyAppended(AcDbObject* obj);
void NotifyModify(AcDbObject* obj);
void NotifyModified(AcDbObject* obj);
void NotifyErased(AcDbObject* obj, bool erased);

// Entity creation by DXF type name (null for an unknown type); for POLYLINE the
// flags (group 70) choose 2D or 3D.
AcDbObject* CreateByDxfName(const std::string& name, int polylineFlags = 0);

// Object coordinate system of a normal (arbitrary-axis rule).
AcGeMatrix3d OcsToWcs(const AcGeVector3d& normal);
AcGeMatrix3d WcsToOcs(const AcGeVector3d& normal);

// Angles: degrees in DXF files, radians in the database. The degrees written
// for an angle read back to that angle whenever some degrees do (any angle
// read from a file); a file angle whose radians or degrees back overflow
// reads as not finite and is refused by the reader.
double DxfDegreesToRadians(double degrees);
double DxfRadiansToDegrees(double radians);

}  // namespace dbi

namespace dbi {

// A piece of a curve: a straight segment a-b, or an arc about c of radius r from
// angle a0 through sweep (signed, counter-clockwise positive) in the plane of n
// (angles from the OCS x axis of n).
struct Seg {
  bool arc = false;
  AcGePoint3d a, b;
  AcGePoint3d c;
  double r = 0, a0 = 0, sweep = 0;
  AcGeVector3d n = AcGeVector3d::kZAxis;
  AcGePoint3d at(double f) const;  // f in [0, 1]
  AcGeVector3d deriv(double f) const;  // d/df
  double length() const;
};
enum class ParamKind { kNone, kLength, kAngle, kIndex };
// Pieces of an entity (curves, and the edges of regions, faces and solids).
ParamKind Segments(const AcDbEntity* ent, std::vector<Seg>& segs, bool& closed);
// Arc piece of a bulge segment p-q (OCS 2D points at an elevation).
Seg BulgeSeg(const AcGePoint2d& p, const AcGePoint2d& q, double bulge, double elevation, const AcGeVector3d& n);

}  // namespace dbi

// Objects and entities of a type the database does not model: their groups are
// kept and written back as they were read.
class AcDbProxyObject : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbProxyObject)
 public:
  AcRxObject* clone() const override { return new AcDbProxyObject(*this); }
  Acad::ErrorStatus copyFrom(const AcRxObject* other) override {
    const AcDbProxyObject* o = AcDbProxyObject::cast(other);
    if (!o) return Acad::eWrongObjectType;
    *this = *o;
    return Acad::eOk;
  }
  Acad::ErrorStatus moveFrom(AcRxObject* other) noexcept override {
    static_assert(noexcept(std::declval<AcDbProxyObject&>() = std::declval<AcDbProxyObject&&>()), "moves without allocating");
    AcDbProxyObject* o = AcDbProxyObject::cast(other);
    if (!o) return Acad::eWrongObjectType;
    *this = std::move(*o);
    return Acad::eOk;
  }
 public:
  AcDbProxyObject() {}
  std::string typeName;
  std::vector<AcDbDxfItem> data;
  const char* dxfName() const override { return typeName.c_str(); }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
    for (const auto& it : data) f->writeRaw(it);
    return Acad::eOk;
  }
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override {
    data = f->items();
    return Acad::eOk;
  }
};

class AcDbProxyEntity : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbProxyEntity)
 public:
  AcRxObject* clone() const override { return new AcDbProxyEntity(*this); }
  Acad::ErrorStatus copyFrom(const AcRxObject* other) override {
    const AcDbProxyEntity* o = AcDbProxyEntity::cast(other);
    if (!o) return Acad::eWrongObjectType;
    *this = *o;
    return Acad::eOk;
  }
  Acad::ErrorStatus moveFrom(AcRxObject* other) noexcept override {
    static_assert(noexcept(std::declval<AcDbProxyEntity&>() = std::declval<AcDbProxyEntity&&>()), "moves without allocating");
    AcDbProxyEntity* o = AcDbProxyEntity::cast(other);
    if (!o) return Acad::eWrongObjectType;
    *this = std::move(*o);
    return Acad::eOk;
  }
 public:
  AcDbProxyEntity() {}
  std::string typeName;
  std::vector<AcDbDxfItem> data;  // the groups after the AcDbEntity section
  const char* dxfName() const override { return typeName.c_str(); }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
    AcDbEntity::dxfOutFields(f);
    for (const auto& it : data) f->writeRaw(it);
    return Acad::eOk;
  }
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
};
