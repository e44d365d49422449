// CSamplePoint: a point of the point-test engine with its shaded step minutes,
// lit intervals and durations. CAnalysisPointRecord: a point of the
// shadow-polygon engine that computes its own lit intervals and texts.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "MinutePair.h"
#include "dbid.h"
#include "gepnt3d.h"

typedef CArray<int, int> CEngineIntArray;
typedef CArray<unsigned int, unsigned int> CEngineUIntArray;

class CSamplePoint {
 public:
  CSamplePoint();
  CSamplePoint(const CSamplePoint& other);
  CSamplePoint& operator=(const CSamplePoint& other);
  ~CSamplePoint();

  AcGePoint3d m_pt;
  double m_dDirection;
  CEngineIntArray m_shadedMinutes;
  CMinutePairArray m_litIntervals;
  int m_nTotalLit;
  int m_nLongestLit;
  CMinutePair m_longest;
  int m_nRow;
  int m_nCol;
  int m_nIndex;
  AcDbObjectId m_idSource;
  CEngineUIntArray m_lists[9];
};

// Point records are not archived.
inline void SerializeElements(CArchive&, CSamplePoint*, INT_PTR) { AfxThrowNotSupportedException(); }

typedef CArray<CSamplePoint, const CSamplePoint&> CSamplePointArray;

class CAnalysisPointRecord {
 public:
  CAnalysisPointRecord();
  CAnalysisPointRecord(const CAnalysisPointRecord& other);
  CAnalysisPointRecord& operator=(const CAnalysisPointRecord& other);
  ~CAnalysisPointRecord();

  // Lit intervals from m_events (the shaded step minutes); their longest,
  // total and texts. The flag is what the isochrone runs pass; both values
  // read the events as shaded steps.
  void ComputeDurations(bool fromShadedSteps = true);
  int BuildIntervalList(CMinutePairArray& out);
  void BuildIntervals();

  int m_nReserved[4];
  AcGePoint3d m_pt;
  CMinutePairArray m_events;  // (flag, shaded step minute)
  int m_nReserved2;
  CMinutePairArray m_pairs2;
  int m_nTotalLit;
  int m_nLongestLit;
  int m_nEndMin;
  int m_nStartMin;
  int m_nIndex1;
  int m_nIndex2;
  int m_nStep;
  CMinutePair m_longest;
  CString m_strIntervals;
  CString m_strLongest;
  AcDbObjectId m_idEntity;
  int m_nIndex3;
  CEngineUIntArray m_lists[9];

 private:
  void CopyFrom(const CAnalysisPointRecord& other);
};
