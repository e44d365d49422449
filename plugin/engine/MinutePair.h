// CMinutePair: a (start, end) pair of minutes of day. Lit-interval lists are
// arrays of these; event lists use the first member as a flag and the second
// as a minute.
#pragma once

#include <afxtempl.h>

#include "Heap.h"

class CMinutePair {
 public:
  CMinutePair() : m_nStart(0), m_nEnd(0) {}
  CMinutePair(int start, int end) : m_nStart(start), m_nEnd(end) {}

  void Assign(const CMinutePair& other) {
    m_nStart = other.m_nStart;
    m_nEnd = other.m_nEnd;
  }

  int m_nStart;
  int m_nEnd;
};

// The heap orders pairs by their second member.
template <>
struct CHeapKey<CMinutePair> {
  static bool Less(const CMinutePair& a, const CMinutePair& b) { return a.m_nEnd < b.m_nEnd; }
};

// A lit-interval list.
typedef CArray<CMinutePair, CMinutePair&> CMinutePairArray;

// Heap sort by the second member; with largestFirst the array ends ascending.
void HeapSortMinutePairs(CMinutePair* items, int count, bool largestFirst);
