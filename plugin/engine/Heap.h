// CHeap: the engine's array-based priority heap over a caller's array (not
// owned). Largest-first puts the largest key at the root, smallest-first the
// smallest. Keys compare through CHeapKey<T>::Less, which is operator< unless
// a type specialises it (CMinutePair: by its second member).
#pragma once

template <class T>
struct CHeapKey {
  static bool Less(const T& a, const T& b) { return a < b; }
};

template <class T>
class CHeap {
 public:
  CHeap(T* data, int count, bool largestFirst)
      : m_pData(data), m_nCount(count), m_bLargestFirst(largestFirst) {}

  // Heapify the whole array.
  void Build() {
    for (int i = (m_nCount - 2) / 2; i >= 0; --i) SiftDown(i);
  }

  void SiftDown(int i) {
    if (i < 0 || i >= m_nCount) return;
    T item = m_pData[i];
    int child = 2 * i + 1;
    while (child < m_nCount) {
      if (m_bLargestFirst) {
        if (child + 1 < m_nCount && CHeapKey<T>::Less(m_pData[child], m_pData[child + 1])) ++child;
        if (CHeapKey<T>::Less(m_pData[child], item)) break;
      } else {
        if (child + 1 < m_nCount && CHeapKey<T>::Less(m_pData[child + 1], m_pData[child])) ++child;
        if (CHeapKey<T>::Less(item, m_pData[child])) break;
      }
      m_pData[i] = m_pData[child];
      i = child;
      child = 2 * i + 1;
    }
    m_pData[i] = item;
  }

  // Removes and returns the root; an empty heap gives a default item.
  T Pop() {
    if (m_nCount <= 0) return T();
    T root = m_pData[0];
    --m_nCount;
    m_pData[0] = m_pData[m_nCount];
    SiftDown(0);
    return root;
  }

  int GetCount() const { return m_nCount; }

  T* m_pData;
  int m_nCount;
  bool m_bLargestFirst;
};
