/*
 * Builds a column of storeys over one base point and keeps their elevations in step with the
 * heights. Init replaces all storeys, and the height and sill setters finish with
 * UpdateElevations; code that writes those public fields directly has to call it itself. The
 * result setters leave the geometry alone. Copies go through CopyFrom, and SortMlPts moves whole
 * columns by assignment.
 */
#include "MlPt.h"

CMlPtFloor::CMlPtFloor()
    : storeyNumber(1),
      storeyHeight(0),
      sillHeight(0),
      elevation(0),
      longestMinutes(0),
      totalMinutes(0),
      reserved1(-1),
      reserved2(-1) {}

CMlPt::CMlPt()
    : facingAngle(0), basePoint(0, 0, 0), key(1), storeyCount(0), baseElevation(0), flag(0) {}

CMlPt::CMlPt(int key, AcGePoint3d basePoint, int storeyCount, double storeyHeight,
             double sillHeight, double baseElevation)
    : facingAngle(0), basePoint(0, 0, 0), key(1), storeyCount(0), baseElevation(0), flag(0) {
  Init(key, basePoint, storeyCount, storeyHeight, sillHeight, baseElevation);
}

CMlPt::CMlPt(const CMlPt& other) { CopyFrom(other); }

CMlPt& CMlPt::operator=(const CMlPt& other) {
  // CopyFrom empties the storeys before reading the other's, so assigning a column to itself would
  // lose them.
  if (this != &other) CopyFrom(other);
  return *this;
}

CMlPt::~CMlPt() { storeys.RemoveAll(); }

void CMlPt::CopyFrom(const CMlPt& other) {
  facingAngle = other.facingAngle;
  basePoint = other.basePoint;
  key = other.key;
  storeyCount = other.storeyCount;
  baseElevation = other.baseElevation;
  flag = other.flag;
  storeys.RemoveAll();
  for (INT_PTR i = 0; i < other.storeys.GetSize(); ++i) {
    // The array's Add takes a non-const reference, so the const element is copied to a local
    // first.
    CMlPtFloor storey = other.storeys[i];
    storeys.Add(storey);
  }
}

void CMlPt::Init(int number, AcGePoint3d base, int count, double storeyHeight, double sillHeight,
                 double elevation) {
  key = number;
  basePoint = base;
  storeyCount = count;
  baseElevation = elevation;
  storeys.RemoveAll();
  for (int i = 1; i <= count; ++i) {
    CMlPtFloor storey;
    storey.storeyNumber = i;
    storey.storeyHeight = storeyHeight;
    storey.sillHeight = sillHeight;
    storeys.Add(storey);
  }
  UpdateElevations();
}

// With base 0, storey heights of 3 and sills of 0.9 the elevations are 0.9, 3.9 and 6.9; a sill
// raises its own storey's point only, not the floors above.
int CMlPt::UpdateElevations() {
  double floorLevel = baseElevation;
  for (INT_PTR i = 0; i < storeys.GetSize(); ++i) {
    storeys[i].elevation = floorLevel + storeys[i].sillHeight;
    floorLevel += storeys[i].storeyHeight;
  }
  return int(storeys.GetSize());
}

bool CMlPt::SetStoreyHeight(int storey, double height) {
  if (storey < 1 || storey > storeys.GetSize()) return false;
  storeys[storey - 1].storeyHeight = height;
  UpdateElevations();
  return true;
}

bool CMlPt::SetSillHeight(int storey, double sill) {
  if (storey < 1 || storey > storeys.GetSize()) return false;
  if (sill > storeys[storey - 1].storeyHeight) return false;
  storeys[storey - 1].sillHeight = sill;
  UpdateElevations();
  return true;
}

bool CMlPt::SetLongestRun(int storey, int minutes, CString text) {
  if (storey < 1 || storey > storeys.GetSize()) return false;
  storeys[storey - 1].longestMinutes = minutes;
  storeys[storey - 1].longestText = text;
  return true;
}

bool CMlPt::SetTotalLit(int storey, int minutes, CString text) {
  if (storey < 1 || storey > storeys.GetSize()) return false;
  storeys[storey - 1].totalMinutes = minutes;
  storeys[storey - 1].intervalsText = text;
  return true;
}

void SortMlPts(CMlPtArray& items, int lo, int hi) {
  if (lo >= hi) return;
  // The pivot is copied out, which leaves its slot free for the first move from the right; each
  // move then frees the slot the next one fills. Keys 3, 1, 2 become 2, 1, 3 with the pivot in its
  // final place, and the two sides are sorted separately.
  CMlPt pivot = items[lo];
  int i = lo, j = hi;
  while (i < j) {
    while (i < j && items[j].key >= pivot.key) --j;
    if (i < j) items[i++] = items[j];
    while (i < j && items[i].key < pivot.key) ++i;
    if (i < j) items[j--] = items[i];
  }
  items[i] = pivot;
  SortMlPts(items, lo, i - 1);
  SortMlPts(items, i + 1, hi);
}
