// Collection templates of the framework: CArray, CList, CMap, CTypedPtrArray,
// CTypedPtrList, CTypedPtrMap.
//
// CArray keeps the framework's growth rule (SetSize with grow-by) and
// value-initialises new elements (numbers become 0). CMap is a chained hash
// table as the framework's: HashKey picks the bucket, new entries go to the
// head of their bucket and iteration runs bucket by bucket, so the order of
// GetNextAssoc is the framework's. Containers may be copied (the framework
// forbids it; allowing it changes no valid program).
//
// Serialize: counts by CArchive::WriteCount/ReadCount; elements by
// SerializeElements: numbers and plain structures as raw little-endian bytes,
// CString with its length prefix.
#pragma once

#include "afx.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <vector>

// ---- Element helpers ----
template <class TYPE>
void SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount) {
  // The elements go out as their raw memory, which only has a meaning for types that can be copied
  // byte by byte. A type that owns memory, as CString does, needs an overload of its own, which
  // the compiler prefers to this template.
  static_assert(std::is_trivially_copyable<TYPE>::value,
                "SerializeElements: give a SerializeElements overload for this type");
  // A count of zero or less moves no bytes; without this a negative count would become a huge UINT
  // length.
  if (nCount <= 0) return;
  if (ar.IsStoring())
    ar.Write((const void*)pElements, (UINT)(nCount * sizeof(TYPE)));
  else
    ar.EnsureRead((void*)pElements, (UINT)(nCount * sizeof(TYPE)));
}
inline void SerializeElements(CArchive& ar, CString* pElements, INT_PTR nCount) {
  for (INT_PTR i = 0; i < nCount; ++i) {
    if (ar.IsStoring())
      ar << pElements[i];
    else
      ar >> pElements[i];
  }
}

template <class TYPE, class ARG_TYPE>
BOOL CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
  // CMap calls this with KEY and ARG_KEY, which may differ: with CString keys looked up by LPCSTR,
  // CString's operator== compares the texts. Keys that are equal here must also have equal hashes,
  // or lookups miss them.
  return *pElement1 == *pElement2;
}

// Default hash: the key's value shifted right by 4 bits, as the framework.
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
  typedef typename std::decay<ARG_KEY>::type K;
  // A number is cut to 32 bits before the shift. The keys 0 to 15 share hash 0 and 16 gives 1;
  // with 17 buckets, 272 gives 272 >> 4 = 17, which is bucket 0 again.
  if constexpr (std::is_pointer<K>::value)
    return (UINT)(((uintptr_t)key) >> 4);
  else
    return ((UINT)(DWORD)(uintptr_t)key) >> 4;
}
inline UINT HashKey(LPCSTR key) {
  // Multiplies by 33 and adds a byte, wrapping as UINT does. "AB" gives 65, then 65 * 33 + 66 =
  // 2211, which is bucket 1 of 17. The BYTE cast keeps GBK bytes above 127 from being added as
  // negative numbers. key must not be null.
  UINT nHash = 0;
  while (*key) nHash = (nHash << 5) + nHash + (BYTE)*key++;
  return nHash;
}
// Hashes the text, so a CString and an LPCSTR with the same characters fall in the same bucket; a
// map keyed by CString and searched by LPCSTR depends on it.
inline UINT HashKey(const CString& key) { return HashKey((LPCSTR)key); }
inline UINT HashKey(CString& key) { return HashKey((LPCSTR)key); }

// ---- CArray ----
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() {}
  CArray(const CArray& src) : CObject(), m_data(src.m_data), m_nGrowBy(src.m_nGrowBy) {}
  CArray& operator=(const CArray& src) {
    if (this != &src) m_data = src.m_data;
    return *this;
  }
  ~CArray() override {}

  INT_PTR GetSize() const { return (INT_PTR)m_data.size(); }
  INT_PTR GetCount() const { return (INT_PTR)m_data.size(); }
  BOOL IsEmpty() const { return m_data.empty(); }
  INT_PTR GetUpperBound() const { return (INT_PTR)m_data.size() - 1; }
  // Both grows and shrinks: new elements are value-initialised, cut ones are destroyed, and a size
  // below 0 counts as 0. nGrowBy -1 keeps the step set before. Pointers and references from
  // GetData or ElementAt may be invalid after a growth.
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    if (nNewSize < 0) nNewSize = 0;
    if ((size_t)nNewSize > m_data.capacity() && m_nGrowBy > 0) {
      // Reserves at least one growth step so that repeated Add calls do not reallocate each time.
      // With capacity 10 and step 5, a size of 12 reserves 15, while a size of 40 reserves 40.
      size_t want = m_data.capacity() + (size_t)m_nGrowBy;
      if (want < (size_t)nNewSize) want = (size_t)nNewSize;
      m_data.reserve(want);
    }
    m_data.resize((size_t)nNewSize);
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() { m_data.clear(); }

  TYPE GetAt(INT_PTR nIndex) const { return m_data[(size_t)nIndex]; }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[(size_t)nIndex] = newElement; }
  TYPE& ElementAt(INT_PTR nIndex) { return m_data[(size_t)nIndex]; }
  const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[(size_t)nIndex]; }
  const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
  TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

  // Writes in place when the index exists; otherwise grows to nIndex + 1, so setting index 5 of an
  // array of 2 leaves elements 2 to 4 value-initialised. A negative index is ignored.
  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
    if (nIndex < 0) return;
    if ((size_t)nIndex >= m_data.size()) {
      TYPE copy(newElement);   // newElement may live in this array
      SetSize(nIndex + 1);
      m_data[(size_t)nIndex] = copy;
    } else {
      m_data[(size_t)nIndex] = newElement;
    }
  }
  INT_PTR Add(ARG_TYPE newElement) {
    INT_PTR nIndex = GetSize();
    SetAtGrow(nIndex, newElement);
    return nIndex;
  }
  INT_PTR Append(const CArray& src) {
    INT_PTR nOldSize = GetSize();
    std::vector<TYPE> copy(src.m_data);
    m_data.insert(m_data.end(), copy.begin(), copy.end());
    return nOldSize;
  }
  void Copy(const CArray& src) {
    if (this != &src) m_data = src.m_data;
  }

  const TYPE& operator[](INT_PTR nIndex) const { return m_data[(size_t)nIndex]; }
  TYPE& operator[](INT_PTR nIndex) { return m_data[(size_t)nIndex]; }

  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
    if (nIndex < 0 || nCount <= 0) return;
    TYPE copy(newElement);
    // At or past the end the array is first sized to fit: inserting 2 elements at index 5 of an
    // array of 3 makes it 7 long, with elements 3 and 4 value-initialised. Inside the array, the
    // later elements move up.
    if ((size_t)nIndex >= m_data.size()) {
      SetSize(nIndex + nCount);
      for (INT_PTR i = 0; i < nCount; ++i) m_data[(size_t)(nIndex + i)] = copy;
    } else {
      m_data.insert(m_data.begin() + nIndex, (size_t)nCount, copy);
    }
  }
  void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray) {
    if (!pNewArray || pNewArray->GetSize() == 0 || nStartIndex < 0) return;
    std::vector<TYPE> copy(pNewArray->m_data);
    if ((size_t)nStartIndex > m_data.size()) SetSize(nStartIndex);
    m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
    if (nIndex < 0 || nCount <= 0 || (size_t)nIndex >= m_data.size()) return;
    size_t last = std::min(m_data.size(), (size_t)(nIndex + nCount));
    m_data.erase(m_data.begin() + nIndex, m_data.begin() + last);
  }

  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount((DWORD)m_data.size());
    } else {
      DWORD n = ar.ReadCount();
      SetSize(0);
      // The count is checked before the array is sized to it, so a false count throws instead of
      // allocating. The old elements are already gone by then.
      ReserveBounded(ar, n);
      SetSize((INT_PTR)n, -1);
    }
    if (!m_data.empty()) SerializeElements(ar, m_data.data(), (INT_PTR)m_data.size());
  }

 protected:
  // A corrupt count must not allocate more than the archive can hold.
  void ReserveBounded(CArchive& ar, DWORD n);

  std::vector<TYPE> m_data;
  INT_PTR m_nGrowBy = 0;
};

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::ReserveBounded(CArchive& ar, DWORD n) {
  if (n == 0) return;
  // Every element takes at least one byte in the archive.
  size_t minBytes = std::is_trivially_copyable<TYPE>::value ? sizeof(TYPE) : 1;
  // The product is taken in 64 bits so that it cannot wrap. A count of 1000 ints needs 4000 bytes,
  // so with 100 left in the archive this throws.
  if ((unsigned long long)n * minBytes > ar.BytesLeft())
    AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
}

// ---- CList ----
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
  // Each node is a separate allocation, and a POSITION is its address, so a POSITION stays valid
  // through insertions and removals of other elements until its own node is removed.
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };

 public:
  explicit CList(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
  CList(const CList& src) : CObject() { AddTail(const_cast<CList*>(&src)); }
  CList& operator=(const CList& src) {
    if (this != &src) {
      RemoveAll();
      AddTail(const_cast<CList*>(&src));
    }
    return *this;
  }
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // GetHead, GetTail, RemoveHead and RemoveTail need a non-empty list: they go through the node
  // pointer without a test.
  TYPE& GetHead() { return m_pNodeHead->data; }
  const TYPE& GetHead() const { return m_pNodeHead->data; }
  TYPE& GetTail() { return m_pNodeTail->data; }
  const TYPE& GetTail() const { return m_pNodeTail->data; }

  TYPE RemoveHead() {
    CNode* p = m_pNodeHead;
    TYPE r = p->data;
    Unlink(p);
    return r;
  }
  TYPE RemoveTail() {
    CNode* p = m_pNodeTail;
    TYPE r = p->data;
    Unlink(p);
    return r;
  }
  POSITION AddHead(ARG_TYPE newElement) { return InsertNode(nullptr, m_pNodeHead, newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return InsertNode(m_pNodeTail, nullptr, newElement); }
  void AddHead(CList* pNewList) {
    std::vector<TYPE> items;
    for (CNode* p = pNewList->m_pNodeHead; p; p = p->pNext) items.push_back(p->data);
    // Adding at the head reverses the order, so the items go in from the last: A, B put before C
    // gives A, B, C.
    for (auto it = items.rbegin(); it != items.rend(); ++it) AddHead(*it);
  }
  void AddTail(CList* pNewList) {
    // Copies the values first; when a list is added to itself, walking it while appending would
    // never reach the end.
    std::vector<TYPE> items;
    for (CNode* p = pNewList->m_pNodeHead; p; p = p->pNext) items.push_back(p->data);
    for (auto& v : items) AddTail(v);
  }
  void RemoveAll() {
    while (m_pNodeHead) Unlink(m_pNodeHead);
  }

  POSITION GetHeadPosition() const { return (POSITION)m_pNodeHead; }
  POSITION GetTailPosition() const { return (POSITION)m_pNodeTail; }
  // Steps rPosition first and returns the element it stood on before, so the position becomes NULL
  // after the tail. A caller that saved the earlier position may remove that element and go on.
  // rPosition must not be NULL.
  TYPE& GetNext(POSITION& rPosition) {
    CNode* p = (CNode*)rPosition;
    rPosition = (POSITION)p->pNext;
    return p->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const {
    CNode* p = (CNode*)rPosition;
    rPosition = (POSITION)p->pNext;
    return p->data;
  }
  TYPE& GetPrev(POSITION& rPosition) {
    CNode* p = (CNode*)rPosition;
    rPosition = (POSITION)p->pPrev;
    return p->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const {
    CNode* p = (CNode*)rPosition;
    rPosition = (POSITION)p->pPrev;
    return p->data;
  }
  TYPE& GetAt(POSITION position) { return ((CNode*)position)->data; }
  const TYPE& GetAt(POSITION position) const { return ((CNode*)position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { ((CNode*)pos)->data = newElement; }
  void RemoveAt(POSITION position) { Unlink((CNode*)position); }
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    if (!position) return AddHead(newElement);
    CNode* p = (CNode*)position;
    return InsertNode(p->pPrev, p, newElement);
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    if (!position) return AddTail(newElement);
    CNode* p = (CNode*)position;
    return InsertNode(p, p->pNext, newElement);
  }
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = NULL) const {
    // The search begins behind startAfter, so passing the last match finds the next equal element.
    CNode* p = startAfter ? ((CNode*)startAfter)->pNext : m_pNodeHead;
    for (; p; p = p->pNext)
      if (CompareElements(&p->data, &searchValue)) return (POSITION)p;
    return NULL;
  }
  POSITION FindIndex(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nCount) return NULL;
    CNode* p = m_pNodeHead;
    while (nIndex--) p = p->pNext;
    return (POSITION)p;
  }

  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount((DWORD)m_nCount);
      for (CNode* p = m_pNodeHead; p; p = p->pNext) SerializeElements(ar, &p->data, 1);
    } else {
      DWORD n = ar.ReadCount();
      // Loading appends to what the list already holds, so a caller that wants only the archive's
      // elements empties the list first.
      for (DWORD i = 0; i < n; ++i) {
        TYPE v{};
        SerializeElements(ar, &v, 1);
        AddTail(v);
      }
    }
  }

 private:
  POSITION InsertNode(CNode* prev, CNode* next, ARG_TYPE value) {
    // The value is copied into the node before a link changes, so it may refer to an element of
    // this list. A null prev makes the node the new head, a null next the new tail.
    CNode* n = new CNode{next, prev, TYPE(value)};
    if (prev) prev->pNext = n; else m_pNodeHead = n;
    if (next) next->pPrev = n; else m_pNodeTail = n;
    ++m_nCount;
    return (POSITION)n;
  }
  void Unlink(CNode* p) {
    if (p->pPrev) p->pPrev->pNext = p->pNext; else m_pNodeHead = p->pNext;
    if (p->pNext) p->pNext->pPrev = p->pPrev; else m_pNodeTail = p->pPrev;
    delete p;
    --m_nCount;
  }

  CNode* m_pNodeHead = nullptr;
  CNode* m_pNodeTail = nullptr;
  INT_PTR m_nCount = 0;
};

// ---- CMap ----
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
 public:
  struct CAssoc {
    CAssoc* pNext;
    // The bucket index, already reduced modulo the table size, and not the raw hash; GetNextAssoc
    // goes on from the bucket after it.
    UINT nHashValue;
    KEY key;
    VALUE value;
  };
  typedef CAssoc CPair;

  explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
  CMap(const CMap& src) : CObject() { CopyFrom(src); }
  CMap& operator=(const CMap& src) {
    if (this != &src) {
      RemoveAll();
      CopyFrom(src);
    }
    return *this;
  }
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }
  UINT GetHashTableSize() const { return m_nHashTableSize; }
  // Takes effect while the map is empty, as the framework's.
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) {
    (void)bAllocNow;
    if (m_nCount == 0 && hashSize > 0) {
      m_table.assign(hashSize, nullptr);
      m_nHashTableSize = hashSize;
    }
  }

  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    UINT nHash;
    CAssoc* p = GetAssocAt(key, nHash);
    if (!p) return FALSE;
    rValue = p->value;
    return TRUE;
  }
  CPair* PLookup(ARG_KEY key) {
    UINT nHash;
    return GetAssocAt(key, nHash);
  }
  // Creates the entry with VALUE() when the key is new, so merely reading through it adds a key;
  // Lookup and PLookup do not. The entry stays at its address until removed, so the reference
  // outlives later insertions.
  VALUE& operator[](ARG_KEY key) {
    UINT nHash;
    CAssoc* p = GetAssocAt(key, nHash);
    if (!p) {
      // The table appears with the first entry. GetAssocAt has reduced nHash by m_nHashTableSize,
      // so the table must get exactly that size.
      if (m_table.empty()) m_table.assign(m_nHashTableSize, nullptr);
      p = new CAssoc{m_table[nHash], nHash, KEY(key), VALUE()};
      m_table[nHash] = p;
      ++m_nCount;
    }
    return p->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(ARG_KEY key) {
    if (m_table.empty()) return FALSE;
    UINT nHash = HashKey(key) % m_nHashTableSize;
    // pp follows the link that leads to p, so a head entry and one inside the chain are unhooked
    // the same way.
    CAssoc** pp = &m_table[nHash];
    for (CAssoc* p = *pp; p; pp = &p->pNext, p = p->pNext) {
      if (CompareElements(&p->key, &key)) {
        *pp = p->pNext;
        delete p;
        --m_nCount;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() {
    for (CAssoc*& head : m_table) {
      while (head) {
        CAssoc* n = head->pNext;
        delete head;
        head = n;
      }
    }
    // The table goes, but m_nHashTableSize stays, so the next insertion builds one of the same
    // size.
    m_table.clear();
    m_nCount = 0;
  }

  POSITION GetStartPosition() const { return m_nCount == 0 ? NULL : BEFORE_START_POSITION; }
  // Finds the following entry before answering, first in the chain and then in later buckets, so a
  // caller may remove the key just returned. rNextPosition becomes NULL after the last entry and
  // must not be NULL on entry.
  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
    CAssoc* p = (CAssoc*)rNextPosition;
    if (rNextPosition == BEFORE_START_POSITION) {
      p = nullptr;
      for (UINT b = 0; b < m_table.size() && !p; ++b) p = m_table[b];
    }
    CAssoc* next = p->pNext;
    if (!next)
      for (UINT b = p->nHashValue + 1; b < m_table.size() && !next; ++b) next = m_table[b];
    rNextPosition = (POSITION)next;
    rKey = p->key;
    rValue = p->value;
  }

  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount((DWORD)m_nCount);
      POSITION pos = GetStartPosition();
      while (pos) {
        KEY k;
        VALUE v;
        GetNextAssoc(pos, k, v);
        SerializeElements(ar, &k, 1);
        SerializeElements(ar, &v, 1);
      }
    } else {
      DWORD n = ar.ReadCount();
      for (DWORD i = 0; i < n; ++i) {
        KEY k{};
        VALUE v{};
        SerializeElements(ar, &k, 1);
        SerializeElements(ar, &v, 1);
        SetAt(k, v);
      }
    }
  }

 private:
  CAssoc* GetAssocAt(ARG_KEY key, UINT& nHash) const {
    // The hash is handed out even when there is no table or no match, because operator[] inserts
    // with it.
    nHash = HashKey(key) % m_nHashTableSize;
    if (m_table.empty()) return nullptr;
    for (CAssoc* p = m_table[nHash]; p; p = p->pNext)
      if (CompareElements(&p->key, &key)) return p;
    return nullptr;
  }
  void CopyFrom(const CMap& src) {
    // Rebuild bucket by bucket, each chain from its end, so the copy iterates alike.
    InitHashTable(src.m_nHashTableSize);
    for (UINT b = 0; b < src.m_table.size(); ++b) {
      std::vector<CAssoc*> chain;
      for (CAssoc* p = src.m_table[b]; p; p = p->pNext) chain.push_back(p);
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) SetAt((*it)->key, (*it)->value);
    }
  }

  std::vector<CAssoc*> m_table;
  UINT m_nHashTableSize = 17;
  INT_PTR m_nCount = 0;
};

// ---- Typed pointer wrappers ----
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
 public:
  TYPE GetAt(INT_PTR nIndex) const { return (TYPE)BASE_CLASS::GetAt(nIndex); }
  // Views the stored pointer itself as a TYPE, so an assignment through the reference changes the
  // array. TYPE must be a pointer kind of the same size as the base's element.
  TYPE& ElementAt(INT_PTR nIndex) { return (TYPE&)BASE_CLASS::ElementAt(nIndex); }
  void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
  void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
  INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
  void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) {
    BASE_CLASS::InsertAt(nIndex, newElement, nCount);
  }
  TYPE operator[](INT_PTR nIndex) const { return (TYPE)BASE_CLASS::operator[](nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return (TYPE&)BASE_CLASS::operator[](nIndex); }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
 public:
  TYPE& GetHead() { return (TYPE&)BASE_CLASS::GetHead(); }
  TYPE& GetTail() { return (TYPE&)BASE_CLASS::GetTail(); }
  TYPE RemoveHead() { return (TYPE)BASE_CLASS::RemoveHead(); }
  TYPE RemoveTail() { return (TYPE)BASE_CLASS::RemoveTail(); }
  TYPE& GetNext(POSITION& rPosition) { return (TYPE&)BASE_CLASS::GetNext(rPosition); }
  TYPE& GetPrev(POSITION& rPosition) { return (TYPE&)BASE_CLASS::GetPrev(rPosition); }
  TYPE& GetAt(POSITION position) { return (TYPE&)BASE_CLASS::GetAt(position); }
  POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
  POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
  void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
};

template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
 public:
  BOOL Lookup(typename BASE_CLASS::BASE_ARG_KEY key, VALUE& rValue) const {
    return BASE_CLASS::Lookup(key, (typename BASE_CLASS::BASE_VALUE&)rValue);
  }
  VALUE& operator[](typename BASE_CLASS::BASE_ARG_KEY key) {
    return (VALUE&)BASE_CLASS::operator[](key);
  }
  void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
  BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
  void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const {
    // The base writes its own key and value types, so they are read into temporaries and cast
    // afterwards.
    typename BASE_CLASS::BASE_KEY k;
    typename BASE_CLASS::BASE_VALUE v;
    BASE_CLASS::GetNextAssoc(rPosition, k, v);
    rKey = (KEY)k;
    rValue = (VALUE)v;
  }
};
