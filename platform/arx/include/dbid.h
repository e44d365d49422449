// Object ids and handles of the drawing database.
// An id is the address of the object's stub: 64 bits, stable for the life of the
// process (a stub outlives its database; its id then answers isValid() false).
// A handle is the object's 64-bit number within its database, kept through DXF.
#pragma once
#include <cstdint>
#include <functional>
#include "adesk.h"
#include "acarray.h"

class AcDbStub;
class AcDbDatabase;

class AcDbHandle {
 public:
  AcDbHandle() : m_value(0) {}
  AcDbHandle(std::uint64_t v) : m_value(v) {}
  AcDbHandle(Adesk::UInt32 low, Adesk::UInt32 high) : m_value((std::uint64_t(high) << 32) | low) {}
  explicit AcDbHandle(const char* hex);   // hexadecimal text; invalid text gives the null handle
  bool isNull() const { return m_value == 0; }
  void setNull() { m_value = 0; }
  Adesk::UInt32 low() const { return Adesk::UInt32(m_value & 0xFFFFFFFFu); }
  Adesk::UInt32 high() const { return Adesk::UInt32(m_value >> 32); }
  void setLow(Adesk::UInt32 v) { m_value = (m_value & 0xFFFFFFFF00000000ull) | v; }
  void setHigh(Adesk::UInt32 v) { m_value = (m_value & 0xFFFFFFFFull) | (std::uint64_t(v) << 32); }
  std::uint64_t value() const { return m_value; }
  operator std::uint64_t() const { return m_value; }
  // Upper-case hexadecimal without leading zeros ("0" for null); buffer of 17 or more.
  bool getIntoAsciiBuffer(char* buf, size_t size = 17) const;
  AcDbHandle& operator++() { ++m_value; return *this; }
  AcDbHandle operator+(const AcDbHandle& o) const { return AcDbHandle(m_value + o.m_value); }
  AcDbHandle& operator+=(const AcDbHandle& o) { m_value += o.m_value; return *this; }
  bool operator==(const AcDbHandle& o) const { return m_value == o.m_value; }
  bool operator!=(const AcDbHandle& o) const { return m_value != o.m_value; }
  bool operator<(const AcDbHandle& o) const { return m_value < o.m_value; }
  bool operator>(const AcDbHandle& o) const { return m_value > o.m_value; }

 private:
  std::uint64_t m_value;
};

class AcDbObjectId {
 public:
  AcDbObjectId() : m_stub(nullptr) {}
  static const AcDbObjectId kNull;

  bool isNull() const { return m_stub == nullptr; }
  void setNull() { m_stub = nullptr; }
  // Refers to an object of a live database (erased objects included).
  bool isValid() const;
  bool isErased() const;
  bool isEffectivelyErased() const { return isErased(); }
  bool objectLeftOnDisk() const { return false; }
  AcDbDatabase* database() const;
  AcDbDatabase* originalDatabase() const { return database(); }
  AcDbHandle handle() const;
  AcDbObjectId& convertToRedirectedId() { return *this; }

  Adesk::IntDbId asOldId() const { return Adesk::IntDbId(reinterpret_cast<std::intptr_t>(m_stub)); }
  AcDbObjectId& setFromOldId(Adesk::IntDbId v) {
    m_stub = reinterpret_cast<AcDbStub*>(static_cast<std::intptr_t>(v));
    return *this;
  }

  bool operator==(const AcDbObjectId& o) const { return m_stub == o.m_stub; }
  bool operator!=(const AcDbObjectId& o) const { return m_stub != o.m_stub; }
  bool operator==(const AcDbStub* s) const { return m_stub == s; }
  bool operator!=(const AcDbStub* s) const { return m_stub != s; }
  bool operator<(const AcDbObjectId& o) const { return std::less<AcDbStub*>()(m_stub, o.m_stub); }
  bool operator>(const AcDbObjectId& o) const { return o < *this; }
  bool operator<=(const AcDbObjectId& o) const { return !(o < *this); }
  bool operator>=(const AcDbObjectId& o) const { return !(*this < o); }
  operator AcDbStub*() const { return m_stub; }
  AcDbObjectId& operator=(AcDbStub* s) { m_stub = s; return *this; }
  AcDbObjectId(AcDbStub* s) : m_stub(s) {}

 private:
  AcDbStub* m_stub;
};

typedef AcDbObjectId AcDbHardOwnershipId;
typedef AcDbObjectId AcDbSoftOwnershipId;
typedef AcDbObjectId AcDbHardPointerId;
typedef AcDbObjectId AcDbSoftPointerId;

typedef AcArray<AcDbObjectId> AcDbObjectIdArray;
typedef AcArray<void*> AcDbVoidPtrArray;
typedef AcArray<int> AcDbIntArray;
typedef AcArray<double> AcDbDoubleArray;
typedef AcArray<AcDbHandle> AcDbHandleArray;

namespace std {
template <> struct hash<AcDbObjectId> {
  size_t operator()(const AcDbObjectId& id) const { return std::hash<const void*>()(static_cast<AcDbStub*>(id)); }
};
}  // namespace std
