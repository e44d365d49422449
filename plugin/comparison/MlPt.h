// CMlPt: a multi-storey point, one plan position with one analysis point per
// storey (CMlPtFloor), each at its own elevation, with the storey's results.
// Value classes with deep copy. Storey numbers given to the setters are
// 1-based; the storey count they check is the number of storeys held.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "MinutePair.h"
#include "gepnt3d.h"

class CMlPtFloor {
 public:
  CMlPtFloor();

  int storeyNumber;          // 1-based
  double storeyHeight;
  double sillHeight;         // above the storey's floor
  double elevation;          // of the storey's analysis point (UpdateElevations)
  int longestMinutes;        // longest continuous lit run
  CString longestText;
  int totalMinutes;          // total lit minutes
  CString intervalsText;
  CMinutePairArray litIntervals;
  CArray<int, int> shadedMinutes;  // ascending minutes of shaded steps
  int reserved1, reserved2;  // -1 after construction, carried by copies only
};

// Columns are never archived element by element.
class CMlPt;
inline void SerializeElements(CArchive&, CMlPtFloor*, INT_PTR) { AfxThrowNotSupportedException(); }
inline void SerializeElements(CArchive&, CMlPt*, INT_PTR) { AfxThrowNotSupportedException(); }

typedef CArray<CMlPtFloor, CMlPtFloor&> CMlPtFloorArray;

class CMlPt {
 public:
  CMlPt();
  CMlPt(int key, AcGePoint3d basePoint, int storeyCount, double storeyHeight, double sillHeight,
        double baseElevation);
  CMlPt(const CMlPt& other);
  CMlPt& operator=(const CMlPt& other);
  ~CMlPt();

  // Sets the number, base point, storey count and base elevation and replaces
  // the storeys by storeyCount storeys numbered 1.. with the given heights
  // (none when the count is 0 or less); facingAngle and flag stay.
  void Init(int number, AcGePoint3d basePoint, int storeyCount, double storeyHeight,
            double sillHeight, double baseElevation);
  // elevation of storey i = baseElevation + heights of the storeys below it
  // + its sill; answers the number of storeys.
  int UpdateElevations();
  // False for a storey outside 1..count; else sets it and updates elevations.
  bool SetStoreyHeight(int storey, double height);
  // Also false when the sill is above the storey's height (equal is fine).
  bool SetSillHeight(int storey, double sill);
  // Storey results (1-based storey); false outside 1..count.
  bool SetLongestRun(int storey, int minutes, CString text);
  bool SetTotalLit(int storey, int minutes, CString text);

  double facingAngle;        // radians, set by the caller after construction
  AcGePoint3d basePoint;
  int key;                   // number and sort key
  int storeyCount;           // as given at construction
  double baseElevation;
  CMlPtFloorArray storeys;   // storey 1 first
  BYTE flag;

 private:
  void CopyFrom(const CMlPt& other);
};

typedef CArray<CMlPt, CMlPt&> CMlPtArray;

// Quicksort of items lo..hi (inclusive) ascending by key, the first element
// the pivot; nothing happens when lo >= hi.
void SortMlPts(CMlPtArray& items, int lo, int hi);
