// The result grids of the two multi-floor comparison windows: one top-level
// row per storey ("F1(0.90): " in the along-line window, "F1:(0.90) " in the
// point window) and under it one row per compared point with its lit time
// before and after the proposed buildings and their difference.
//
// The windows live above this module: they hand over their storey table, the
// display settings and their results as plain values. A storey without a row
// of the storey table gets no top-level row; a point without a value for a
// storey gets no row under it.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

class CSuperGridCtrl;

// One compared point as the grids read it (values are lit minutes, one per
// storey, storey 1 first; texts its lit intervals).
struct CCompareGridPoint {
  int m_nNumber = 0;
  CArray<int, int> m_after;
  CArray<int, int> m_before;
  CStringArray m_afterTexts;
  CStringArray m_beforeTexts;

  CCompareGridPoint() {}
  CCompareGridPoint(const CCompareGridPoint& other) { *this = other; }
  CCompareGridPoint& operator=(const CCompareGridPoint& other);
};
inline void SerializeElements(CArchive&, CCompareGridPoint*, INT_PTR) { AfxThrowNotSupportedException(); }

// What a comparison window shows its results with.
struct CCompareGridSource {
  CArray<double, double> m_storeyHeights;  // absolute height of storeys 1.., metres
  int m_nFilter = 0;                       // 0 "全部" .. 4
  int m_nControlHours = 0;
  int m_nExistingCount = 0;                // along-line window: building counts
  int m_nProposedCount = 0;
  CArray<CCompareGridPoint, const CCompareGridPoint&> m_points;
};

// Whether the display filter shows a point of the given lit minutes before
// and after (filter 0 shows all; otherwise equal values only with keepEqual).
bool CompareFilterShows(int filter, int controlHours, bool keepEqual, int before, int after);

// Along-line window: before/after rows when both building counts are above
// 0, single rows of the after value when one is, nothing when neither is.
void FillFloorResultGridLine(const CCompareGridSource& source, CSuperGridCtrl* grid, bool keepEqual,
                             bool showPeriods);
// Point window: always before/after rows.
void FillFloorResultGridPt(const CCompareGridSource& source, CSuperGridCtrl* grid, bool keepEqual,
                           bool showPeriods);
