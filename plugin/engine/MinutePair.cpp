/*
 * Builds a heap over the array, then fills it from the end by pops.
 */
#include "MinutePair.h"

void HeapSortMinutePairs(CMinutePair* items, int count, bool largestFirst) {
  if (items == nullptr || count <= 1) return;
  CHeap<CMinutePair> heap(items, count, largestFirst);
  heap.Build();
  for (int i = count - 1; i >= 1; --i) items[i] = heap.Pop();
}
