/*
 * Pins down what callers may rely on in the array, map and list containers and their string
 * variants. The array test carries one array through growth, insertion and clamped removal, so
 * later steps depend on the contents earlier ones left. The map test fixes the iteration order as
 * well as lookup, and the list test walks one list by POSITION from both ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxcoll.h"
#include "afxtempl.h"

namespace {

TEST(Array, GrowInsertRemove) {
  CArray<int, int> a;
  EXPECT_EQ(a.GetUpperBound(), -1);
  a.SetAtGrow(3, 7);   // new elements are zero
  ASSERT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[3], 7);
  a.InsertAt(1, 5, 2);   // 0 5 5 0 0 7
  a.InsertAt(8, 9);      // beyond the end: grows with zeros
  ASSERT_EQ(a.GetSize(), 9);
  EXPECT_EQ(a[6], 0);
  EXPECT_EQ(a[8], 9);
  a.RemoveAt(0, 3);      // 0 0 7 0 0 9
  ASSERT_EQ(a.GetSize(), 6);
  EXPECT_EQ(a[2], 7);
  a.RemoveAt(4, 99);     // clamped at the end
  EXPECT_EQ(a.GetSize(), 4);
  // Add returns the index of the new element, which is the old size: 4 elements before, so 4.
  EXPECT_EQ(a.Add(a[2]), 4);   // adding an element of the array itself
  EXPECT_EQ(a[4], 7);

  CArray<int, int> b;
  b.Copy(a);
  // Append returns the index where the added part starts: b held 5 elements, so 5, and it ends
  // with 10.
  EXPECT_EQ(b.Append(a), 5);
  EXPECT_EQ(b.GetSize(), 10);
  a.SetSize(2, 16);
  EXPECT_EQ(a.GetSize(), 2);
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.GetData(), nullptr);

  CStringArray s;
  s.Add("x");
  s.InsertAt(0, "w");
  // Index 2 is skipped and stays an empty string, so the four elements join to "wxz".
  s.SetAtGrow(3, "z");
  EXPECT_EQ(s.GetCount(), 4);
  EXPECT_EQ(std::string(s[0] + s[1] + s[2] + s[3]), "wxz");
}

TEST(Map, IterationFollowsTheFrameworksBuckets) {
  // Integer keys hash to key >> 4: 1, 2 and 3 share bucket 0 (newest first), 16 is in bucket 1.
  CMap<int, int, CString, LPCTSTR> m;
  m.SetAt(1, "a");
  m.SetAt(16, "p");
  m.SetAt(2, "b");
  m[3] = "c";
  m.SetAt(2, "B");   // replacing keeps the place
  std::vector<int> keys;
  std::string values;
  POSITION pos = m.GetStartPosition();
  // GetNextAssoc moves pos on and sets it to null after the last pair, which ends the loop.
  while (pos) {
    int k;
    CString v;
    m.GetNextAssoc(pos, k, v);
    keys.push_back(k);
    values += v;
  }
  EXPECT_EQ(keys, (std::vector<int>{3, 2, 1, 16}));
  EXPECT_EQ(values, "cBap");
  CString v;
  EXPECT_TRUE(m.Lookup(16, v));
  EXPECT_TRUE(m.RemoveKey(16));
  EXPECT_FALSE(m.RemoveKey(16));
  EXPECT_FALSE(m.Lookup(16, v));
  EXPECT_EQ(m.GetCount(), 3);

  // The copy has to keep the order inside a bucket too: its first key is 3, as in m.
  CMap<int, int, CString, LPCTSTR> copy(m);
  pos = copy.GetStartPosition();
  int first;
  copy.GetNextAssoc(pos, first, v);
  EXPECT_EQ(first, 3);

  CMapStringToString ss;
  ss.SetAt("Key", "v1");
  CString out;
  EXPECT_TRUE(ss.Lookup("Key", out));
  EXPECT_FALSE(ss.Lookup("key", out));   // case matters
  // For "ab" this is 97 * 33 + 98 = 3299.
  EXPECT_EQ(HashKey("ab"), (UINT)('a' * 33 + 'b'));
  ss.RemoveAll();
  EXPECT_EQ(ss.GetStartPosition(), (POSITION)NULL);
}

TEST(List, PositionsWalkBothWays) {
  CList<int, int> l;
  l.AddTail(2);
  l.AddHead(1);
  POSITION p3 = l.AddTail(3);
  l.InsertBefore(p3, 25);
  l.InsertAfter(l.GetHeadPosition(), 15);   // 1 15 2 25 3
  std::vector<int> forward, backward;
  for (POSITION p = l.GetHeadPosition(); p;) forward.push_back(l.GetNext(p));
  for (POSITION p = l.GetTailPosition(); p;) backward.push_back(l.GetPrev(p));
  EXPECT_EQ(forward, (std::vector<int>{1, 15, 2, 25, 3}));
  EXPECT_EQ(backward, (std::vector<int>{3, 25, 2, 15, 1}));
  EXPECT_EQ(l.GetAt(l.FindIndex(3)), 25);
  EXPECT_EQ(l.FindIndex(5), (POSITION)NULL);
  // Removing 2 leaves 1 15 25 3; taking off both ends then leaves 15 25, hence the count of 2.
  l.RemoveAt(l.Find(2));
  EXPECT_EQ(l.RemoveHead(), 1);
  EXPECT_EQ(l.RemoveTail(), 3);
  EXPECT_EQ(l.GetCount(), 2);
  CStringList sl;
  sl.AddTail("a");
  sl.AddTail("b");
  EXPECT_NE(sl.Find("b"), (POSITION)NULL);
  EXPECT_EQ(sl.Find("c"), (POSITION)NULL);
}

}  // namespace
