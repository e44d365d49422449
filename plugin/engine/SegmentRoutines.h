// Small geometric routines and records around the shadow engine: points by
// distance, merged and split segment items, anchor points, segments filtered
// against areas and other segments.
#pragma once

#include "RingTests.h"
#include "Heap.h"
#include "dbid.h"
#include "gearrays.h"
#include "gepnt3d.h"

// A point with a sort key. Comparison looks at key alone, so two items with different points but
// equal keys rank as equal. SortPointsByDistance stores the distance in key and leaves second at
// the origin.
class CSweepEdge {
 public:
  CSweepEdge() : first(0, 0, 0), second(0, 0, 0), key(0.0) {}
  CSweepEdge(const AcGePoint3d& p, double k) : first(p), second(0, 0, 0), key(k) {}
  bool operator>(const CSweepEdge& o) const { return key > o.key; }
  bool operator<(const CSweepEdge& o) const { return key < o.key; }

  AcGePoint3d first;
  AcGePoint3d second;
  double key;
};

// A segment with a list of points belonging to it. SetSegment and SpanWith keep the ends and the
// list in step; code that writes m_start or m_end directly must update m_points itself.
class CSegmentItem {
 public:
  CSegmentItem();
  CSegmentItem(const CSegmentItem& other);
  CSegmentItem& operator=(const CSegmentItem& other);
  ~CSegmentItem();

  void SetSegment(AcGePoint3d a, AcGePoint3d b);
  void SpanWith(const CSegmentItem& other);
  // Orders m_points by distance from m_start, so m_start has to be set first.
  void SortPoints();

  AcGePoint3d m_start;
  AcGePoint3d m_end;
  AcGePoint3dArray m_points;
  int m_nKind;
  int m_nIndex;
};

class CFlagRecord {
 public:
  CFlagRecord() : m_nFirst(0), m_pt(0, 0, 0), m_nSecond(0), m_bFlag(true) {}
  int m_nFirst;
  AcGePoint3d m_pt;
  int m_nSecond;
  bool m_bFlag;
};

class CCrossingRecord {
 public:
  CCrossingRecord() { Init(); }
  // Shared by the constructor and by callers that reuse a record, so a reset record equals a new
  // one. A new field needs its start value here.
  void Init() {
    m_d[0] = m_d[1] = m_d[2] = m_d[3] = 0.0;
    m_bFlag = false;
    m_n[0] = m_n[1] = -1;
    m_d2[0] = m_d2[1] = 0.0;
    m_nLast = -1;
  }
  double m_d[4];
  bool m_bFlag;
  int m_n[2];
  double m_d2[2];
  int m_nLast;
};

class CIntList {
 public:
  CIntList() : m_nValue(0), m_list(0, 8) {}
  // Empties the list but keeps its buffer for refilling, whereas Free also gives the memory back.
  // Neither changes m_nValue.
  void Init() { m_list.removeAll(); }
  void Free() {
    m_list.removeAll();
    m_list.setPhysicalLength(0);
  }
  int m_nValue;
  AcArray<int> m_list;
};

void SortPointsByDistance(AcGePoint3d ref, AcGePoint3dArray& points);
bool GetEntityAnchorPoint(AcGePoint3d& out, AcDbObjectId id);
int GetPointListAnchor(AcGePoint3d& out, const AcGePoint3dArray& points);
int DrawWidePolylineInArea(const AcGePoint3dArray& points, AcDbObjectId* outId,
                           const AcGePoint3dArray& area, double width);
int SegmentOverlapsRing(AcGePoint3d a, AcGePoint3d b, const AcGePoint3dArray& ring);
int CollectSegmentsInArea(const AcGePoint3dArray& points, const AcGePoint3dArray& area,
                          CRingList& out);
bool CollectUncoveredSegments(const CSegmentList& a, const CSegmentList& b, CSegmentList& out);
bool IsSegmentOnPolyline(AcGePoint3d a, AcGePoint3d b, const AcGePoint3dArray& points);
void SetIdentityMatrix(double m[16]);
