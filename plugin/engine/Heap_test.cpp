/*
 * Checks CHeap on int arrays for pop order and the empty result, and HeapSortMinutePairs for
 * ordering pairs by their end. The expected lists are written out by hand.
 */
#include "Heap.h"

#include <gtest/gtest.h>

#include <vector>

#include "MinutePair.h"

TEST(Heap, SingleItemPopsThenEmptyGivesDefault) {
  int data[1] = {7};
  CHeap<int> heap(data, 1, true);
  heap.Build();
  EXPECT_EQ(7, heap.Pop());
  EXPECT_EQ(0, heap.GetCount());
  EXPECT_EQ(0, heap.Pop());

  CMinutePair pairs[1] = {CMinutePair(3, 4)};
  // The count of 0 rules, not the array behind it: Pop must give a default pair and leave (3, 4)
  // unread.
  CHeap<CMinutePair> pairHeap(pairs, 0, false);
  CMinutePair empty = pairHeap.Pop();
  EXPECT_EQ(0, empty.m_nStart);
  EXPECT_EQ(0, empty.m_nEnd);
}

TEST(Heap, PopsInKeyOrderBothWays) {
  // The 9 appears twice, so equal keys must both come out.
  std::vector<int> values = {5, 1, 9, 3, 9, 0, 4};
  for (bool largest : {true, false}) {
    // The heap reorders the caller's array, so each direction starts from a fresh copy.
    std::vector<int> data = values;
    CHeap<int> heap(data.data(), (int)data.size(), largest);
    heap.Build();
    std::vector<int> out;
    while (heap.GetCount() > 0) out.push_back(heap.Pop());
    std::vector<int> want = largest ? std::vector<int>{9, 9, 5, 4, 3, 1, 0}
                                    : std::vector<int>{0, 1, 3, 4, 5, 9, 9};
    EXPECT_EQ(want, out) << "largestFirst=" << largest;
  }
}

TEST(Heap, SortMinutePairsBySecondMember) {
  CMinutePair items[] = {{1, 900}, {2, 480}, {3, 600}, {4, 510}};
  HeapSortMinutePairs(items, 4, true);
  int ends[4], starts[4];
  for (int i = 0; i < 4; ++i) ends[i] = items[i].m_nEnd, starts[i] = items[i].m_nStart;
  EXPECT_EQ((std::vector<int>{480, 510, 600, 900}), std::vector<int>(ends, ends + 4));
  // The starts follow their ends, which shows that pairs move whole.
  EXPECT_EQ((std::vector<int>{2, 4, 3, 1}), std::vector<int>(starts, starts + 4));

  HeapSortMinutePairs(items, 4, false);
  for (int i = 0; i < 4; ++i) ends[i] = items[i].m_nEnd;
  EXPECT_EQ((std::vector<int>{900, 600, 510, 480}), std::vector<int>(ends, ends + 4));
}
