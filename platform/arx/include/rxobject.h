// Root of the runtime class tree: run-time class records (AcRxClass) and the
// base object with isA/isKindOf/cast. Header-only so that every arx library
// (geometry, database, runtime) can derive from it.
#pragma once
#include <cstring>
#include "rxdefs.h"

class AcRxObject;

class AcRxClass {
 public:
  AcRxClass(const char* name, AcRxClass* parent) : m_name(name), m_parent(parent) {}
  const char* name() const { return m_name; }
  AcRxClass* myParent() const { return m_parent; }
  bool isDerivedFrom(const AcRxClass* other) const {
    for (const AcRxClass* c = this; c; c = c->m_parent)
      if (c == other) return true;
    return false;
  }

 private:
  const char* m_name;
  AcRxClass* m_parent;
};

// Declares desc(), isA() and cast() in a class derived from AcRxObject.
#define ACRX_DECLARE_MEMBERS(CLASS_NAME)                                        \
 public:                                                                        \
  static AcRxClass* desc();                                                     \
  AcRxClass* isA() const override { return CLASS_NAME::desc(); }                \
  static CLASS_NAME* cast(const AcRxObject* obj) {                              \
    return (obj && obj->isKindOf(CLASS_NAME::desc()))                           \
               ? static_cast<CLASS_NAME*>(const_cast<AcRxObject*>(obj))         \
               : nullptr;                                                       \
  }

// Defines the class record of CLASS_NAME (placed in one source file, or inline
// in a header with ACRX_DEFINE_MEMBERS_INLINE).
#define ACRX_NO_CONS_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS)                   \
  AcRxClass* CLASS_NAME::desc() {                                               \
    static AcRxClass s_class(#CLASS_NAME, PARENT_CLASS::desc());                \
    return &s_class;                                                            \
  }
#define ACRX_DXF_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS, a, b, c, d, e, f)     \
  ACRX_NO_CONS_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS)
#define ACRX_DEFINE_MEMBERS_INLINE(CLASS_NAME, PARENT_CLASS)                    \
  inline ACRX_NO_CONS_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS)

class AcRxObject {
 public:
  virtual ~AcRxObject() {}
  static AcRxClass* desc() {
    static AcRxClass s_class("AcRxObject", nullptr);
    return &s_class;
  }
  virtual AcRxClass* isA() const { return AcRxObject::desc(); }
  bool isKindOf(const AcRxClass* cls) const { return isA()->isDerivedFrom(cls); }
  static AcRxObject* cast(const AcRxObject* obj) { return const_cast<AcRxObject*>(obj); }
  virtual AcRxObject* clone() const { return nullptr; }
};
