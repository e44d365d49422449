/*
 * Copies the two point classes field by field and turns a record's shaded step minutes into lit
 * intervals, durations and display texts. ComputeDurations hands over to BuildIntervals, which
 * calls BuildIntervalList before anything else. That call sorts m_events in place when there are
 * two or more, and the total worked out afterwards reads the last event, so the two steps cannot
 * be swapped. Start, end, step and events must be set before the durations are asked for.
 */
#include "SamplePoint.h"

#include "TamberTime.h"

namespace {
template <class A>
void CopyList(A& to, const A& from) {
  // The target is emptied first, so to and from must be different lists or the source would be
  // lost.
  to.RemoveAll();
  to.Copy(from);
}

CString MinuteText(int minutes) { return CTamberTime(0, minutes, 0).FormatTime(false); }
}  // namespace

CSamplePoint::CSamplePoint()
    : m_pt(0, 0, 0),
      m_dDirection(0.0),
      m_nTotalLit(0),
      m_nLongestLit(0),
      m_nRow(-1),
      m_nCol(-1),
      m_nIndex(-1) {}

CSamplePoint::CSamplePoint(const CSamplePoint& other) : CSamplePoint() { *this = other; }

CSamplePoint& CSamplePoint::operator=(const CSamplePoint& other) {
  // Without this check, assigning a point to itself would empty its own lists before copying them.
  if (this == &other) return *this;
  m_pt = other.m_pt;
  m_dDirection = other.m_dDirection;
  CopyList(m_shadedMinutes, other.m_shadedMinutes);
  CopyList(m_litIntervals, other.m_litIntervals);
  m_nTotalLit = other.m_nTotalLit;
  m_nLongestLit = other.m_nLongestLit;
  m_longest = other.m_longest;
  m_nRow = other.m_nRow;
  m_nCol = other.m_nCol;
  m_nIndex = other.m_nIndex;
  m_idSource = other.m_idSource;
  for (int i = 0; i < 9; ++i) CopyList(m_lists[i], other.m_lists[i]);
  return *this;
}

CSamplePoint::~CSamplePoint() {
  m_shadedMinutes.RemoveAll();
  m_litIntervals.RemoveAll();
  for (auto& l : m_lists) l.RemoveAll();
}

CAnalysisPointRecord::CAnalysisPointRecord()
    : m_pt(0, 0, 0),
      m_nReserved2(0),
      m_nTotalLit(0),
      m_nLongestLit(0),
      m_nEndMin(0),
      m_nStartMin(0),
      m_nIndex1(-1),
      m_nIndex2(-1),
      m_nStep(1),
      m_nIndex3(-1) {
  for (int& v : m_nReserved) v = 0;
}

CAnalysisPointRecord::CAnalysisPointRecord(const CAnalysisPointRecord& other)
    : CAnalysisPointRecord() {
  CopyFrom(other);
}

CAnalysisPointRecord& CAnalysisPointRecord::operator=(const CAnalysisPointRecord& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

// Callers must rule out self-copying: operator= tests for it, and the copy constructor works on a
// fresh object.
void CAnalysisPointRecord::CopyFrom(const CAnalysisPointRecord& other) {
  for (int i = 0; i < 4; ++i) m_nReserved[i] = other.m_nReserved[i];
  m_pt = other.m_pt;
  CopyList(m_events, other.m_events);
  m_nReserved2 = other.m_nReserved2;
  CopyList(m_pairs2, other.m_pairs2);
  m_nTotalLit = other.m_nTotalLit;
  m_nLongestLit = other.m_nLongestLit;
  m_nEndMin = other.m_nEndMin;
  m_nStartMin = other.m_nStartMin;
  m_nIndex1 = other.m_nIndex1;
  m_nIndex2 = other.m_nIndex2;
  m_nStep = other.m_nStep;
  m_longest = other.m_longest;
  m_strIntervals = other.m_strIntervals;
  m_strLongest = other.m_strLongest;
  m_idEntity = other.m_idEntity;
  m_nIndex3 = other.m_nIndex3;
  for (int i = 0; i < 9; ++i) CopyList(m_lists[i], other.m_lists[i]);
}

CAnalysisPointRecord::~CAnalysisPointRecord() {
  m_events.RemoveAll();
  m_pairs2.RemoveAll();
  for (auto& l : m_lists) l.RemoveAll();
  m_idEntity = AcDbObjectId();
}

// Each interval runs from one step after a shaded minute to one step before the next. With 480 to
// 960, step 5, events 600 and 615, that gives 480-595, 605-610 and 620-960. Gaps of zero or
// negative length are dropped.
int CAnalysisPointRecord::BuildIntervalList(CMinutePairArray& out) {
  out.RemoveAll();
  const int S = m_nStartMin, E = m_nEndMin, st = m_nStep;
  const int n = (int)m_events.GetSize();
  auto add = [&out](int a, int b) {
    CMinutePair p(a, b);
    out.Add(p);
  };
  if (n == 0) {
    add(S, E);
  } else if (n == 1) {
    int t = m_events[0].m_nEnd;
    if (t == S) {
      if (S + st < E) add(S + st, E);
    } else if (t == E) {
      // The last step may be shorter than the others. For 480 to 963 with step 5, r is 3 and the
      // interval ends at 960; with no remainder it ends a full step before E.
      int r = st != 0 ? (E - S) % st : 0;
      int e = r != 0 ? E - r : E - st;
      if (S < e) add(S, e);
    } else {
      if (S < t - st) add(S, t - st);
      if (t + st < E) add(t + st, E);
    }
  } else {
    HeapSortMinutePairs(m_events.GetData(), n, true);
    if (S < m_events[0].m_nEnd - st) add(S, m_events[0].m_nEnd - st);
    for (int i = 0; i + 1 < n; ++i) {
      int a = m_events[i].m_nEnd + st, b = m_events[i + 1].m_nEnd - st;
      if (a < b) add(a, b);
    }
    if (m_events[n - 1].m_nEnd + st < E) add(m_events[n - 1].m_nEnd + st, E);
  }
  return (int)out.GetSize();
}

void CAnalysisPointRecord::BuildIntervals() {
  m_nLongestLit = 0;
  m_nTotalLit = 0;
  CMinutePairArray list;
  BuildIntervalList(list);
  for (INT_PTR i = 0; i < list.GetSize(); ++i) {
    int len = list[i].m_nEnd - list[i].m_nStart;
    // Strictly greater, so the earliest of equally long intervals is kept.
    if (len > m_nLongestLit) {
      m_nLongestLit = len;
      m_longest = list[i];
    }
  }
  m_strLongest.Empty();
  if (m_nLongestLit > 0)
    m_strLongest = "(" + MinuteText(m_longest.m_nStart) + " - " + MinuteText(m_longest.m_nEnd) + ")";
  CString text = "(";
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    text += MinuteText(list[i].m_nStart) + " - " + MinuteText(list[i].m_nEnd) + " ";
  text.TrimRight(' ');
  m_strIntervals = text + ")";

  const int S = m_nStartMin, E = m_nEndMin, st = m_nStep;
  const int n = (int)m_events.GetSize();
  // The total is the whole span less one step per event, not the sum of the intervals: events 600
  // and 610 leave 470 of 480 minutes, though the intervals add up to 460. An event at E costs only
  // the remainder when there is one.
  int total = E - S;
  if (n > 0) {
    int r = st != 0 ? (E - S) % st : 0;
    if (m_events[n - 1].m_nEnd == E)
      total -= r == 0 ? st * n : st * (n - 1) + r;
    else
      total -= st * n;
  }
  // Events at both ends can take off more than the span: 480, 485 and 490 give 10 - 15 = -5, which
  // becomes 0.
  m_nTotalLit = total < 0 ? 0 : total;
  if (m_nTotalLit == 0) m_strIntervals.Empty();
}

void CAnalysisPointRecord::ComputeDurations(bool) { BuildIntervals(); }
