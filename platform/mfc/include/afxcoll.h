// The framework's non-template collections, built on the templates of afxtempl.h.
// Archive layouts are the framework's: a count (CArchive::WriteCount) then the
// elements (strings with their length prefix, numbers as raw little-endian
// bytes, objects with their class tags). CUIntArray, CPtrArray, CPtrList and
// the maps of pointers are not serialisable, as in the framework (their
// Serialize writes and reads nothing).
#pragma once

#include "afx.h"
#include "afxtempl.h"

// Gives the untyped-looking collection names concrete element types by deriving each class from a
// CArray, CList or CMap instantiation, which holds the data and does the work. The derived classes
// add LPCSTR overloads, key and value typedefs, or an empty Serialize. This overload for CObject
// pointers walks the elements in index order in both directions, so loading must use the count
// that was stored. Loading overwrites each slot without deleting the object it pointed to.
inline void SerializeElements(CArchive& ar, CObject** pElements, INT_PTR nCount) {
  for (INT_PTR i = 0; i < nCount; ++i) {
    if (ar.IsStoring())
      ar << pElements[i];
    else
      ar >> pElements[i];
  }
}

// Declaring a name here hides every base overload of it, so the CString form of Add is repeated
// and InsertAt is brought back with a using declaration. SetAt and SetAtGrow have only the LPCSTR
// form, which a CString argument reaches through its conversion.
class CStringArray : public CArray<CString, const CString&> {
 public:
  INT_PTR Add(LPCSTR newElement) { return CArray::Add(CString(newElement)); }
  INT_PTR Add(const CString& newElement) { return CArray::Add(newElement); }
  void SetAt(INT_PTR nIndex, LPCSTR newElement) { CArray::SetAt(nIndex, CString(newElement)); }
  void SetAtGrow(INT_PTR nIndex, LPCSTR newElement) { CArray::SetAtGrow(nIndex, CString(newElement)); }
  void InsertAt(INT_PTR nIndex, LPCSTR newElement, INT_PTR nCount = 1) {
    CArray::InsertAt(nIndex, CString(newElement), nCount);
  }
  using CArray::InsertAt;
};

class CUIntArray : public CArray<UINT, UINT> {
 public:
  // Without this override the inherited Serialize would run; a caller who needs the values kept
  // must write them itself.
  void Serialize(CArchive&) override {}
};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CObArray : public CArray<CObject*, CObject*> {};
class CPtrArray : public CArray<void*, void*> {
 public:
  void Serialize(CArchive&) override {}
};

class CStringList : public CList<CString, const CString&> {
 public:
  explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
  POSITION AddHead(LPCSTR newElement) { return CList::AddHead(CString(newElement)); }
  POSITION AddTail(LPCSTR newElement) { return CList::AddTail(CString(newElement)); }
  POSITION AddHead(const CString& newElement) { return CList::AddHead(newElement); }
  POSITION AddTail(const CString& newElement) { return CList::AddTail(newElement); }
  void AddHead(CStringList* pNewList) { CList::AddHead(pNewList); }
  void AddTail(CStringList* pNewList) { CList::AddTail(pNewList); }
  // Wrapping the text in a CString makes the search compare strings rather than addresses.
  POSITION Find(LPCSTR searchValue, POSITION startAfter = NULL) const {
    return CList::Find(CString(searchValue), startAfter);
  }
};
class CPtrList : public CList<void*, void*> {
 public:
  explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
  void Serialize(CArchive&) override {}
};
class CObList : public CList<CObject*, CObject*> {
 public:
  explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

// Expands inside a public section, so callers can name the types: (CString, LPCSTR, void*) makes
// BASE_KEY a CString and BASE_ARG_KEY an LPCSTR.
#define KD_MAP_TYPES(K, AK, V)  \
  typedef K BASE_KEY;           \
  typedef AK BASE_ARG_KEY;      \
  typedef V BASE_VALUE;         \
  typedef V BASE_ARG_VALUE;

// Keys are passed as LPCSTR but stored as CString, so the caller's buffer need not outlive the
// call.
class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {
 public:
  KD_MAP_TYPES(CString, LPCSTR, CString)
  explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {
 public:
  KD_MAP_TYPES(CString, LPCSTR, void*)
  explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
  void Serialize(CArchive&) override {}
};
class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {
 public:
  KD_MAP_TYPES(CString, LPCSTR, CObject*)
  explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
// Keys are addresses: two equal objects at different addresses are separate entries.
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
 public:
  KD_MAP_TYPES(void*, void*, void*)
  explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
  void Serialize(CArchive&) override {}
};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
 public:
  KD_MAP_TYPES(void*, void*, WORD)
  explicit CMapPtrToWord(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
  void Serialize(CArchive&) override {}
};
// Keys are 16 bits wide, so a wider integer is cut down first: 65537 reaches the entry for 1.
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
 public:
  KD_MAP_TYPES(WORD, WORD, void*)
  explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
  void Serialize(CArchive&) override {}
};
class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
 public:
  KD_MAP_TYPES(WORD, WORD, CObject*)
  explicit CMapWordToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
#undef KD_MAP_TYPES
