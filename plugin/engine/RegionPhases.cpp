#include "RegionPhases.h"

#include <vector>

#include "dbregion.h"

namespace {

AcDbRegion* CloneRegion(const AcDbRegion* r) {
  return r ? static_cast<AcDbRegion*>(r->clone()) : nullptr;
}

void Release(std::vector<AcDbRegion*>& list) {
  for (AcDbRegion* r : list) delete r;
  list.clear();
}

// Folds the owned regions into the first non-null one, pairwise. Frees
// everything and answers null when a Boolean operation fails.
AcDbRegion* Fold(std::vector<AcDbRegion*> list, AcDb::BoolOperType op) {
  size_t kept = 0;
  for (AcDbRegion* r : list)
    if (r) list[kept++] = r;
  list.resize(kept);
  if (list.empty()) return nullptr;
  const bool done = FoldPairwise(list.size(), [&](size_t i, size_t j) {
    Acad::ErrorStatus es = list[i]->booleanOper(op, list[j]);
    delete list[j];
    list[j] = nullptr;
    return es == Acad::eOk;
  });
  if (!done) {
    Release(list);
    return nullptr;
  }
  return list[0];
}

// Clones of regions[i] for the given indices folded, in order. An index
// outside the list makes nothing (outOfRange set); a null entry is a step
// without shadow: skipped by a union, emptying (null) an intersection.
AcDbRegion* FoldIndices(const CRegionPtrList& regions, const std::vector<int>& idx, AcDb::BoolOperType op,
                        bool* outOfRange = nullptr) {
  for (int i : idx) {
    if (i < 0 || i >= regions.length()) {
      if (outOfRange) *outOfRange = true;
      return nullptr;
    }
    if (!regions[i] && op == AcDb::kBoolIntersect) return nullptr;
  }
  std::vector<AcDbRegion*> clones;
  for (int i : idx)
    if (regions[i]) clones.push_back(CloneRegion(regions[i]));
  return Fold(clones, op);
}

std::vector<int> Range(int from, int to) {  // from .. to, either direction
  std::vector<int> v;
  if (from <= to)
    for (int i = from; i <= to; ++i) v.push_back(i);
  else
    for (int i = from; i >= to; --i) v.push_back(i);
  return v;
}

// regions holds one entry per step, null for a step without shadow. The
// last step is left out (all of them when there is only one); an empty step
// adds nothing to a union and empties an intersection.
AcDbRegion* FoldPartial(const CRegionPtrList& regions, AcDb::BoolOperType op) {
  const int count = regions.length() > 1 ? regions.length() - 1 : regions.length();
  std::vector<AcDbRegion*> clones;
  for (int i = 0; i < count; ++i) {
    if (regions[i]) {
      clones.push_back(CloneRegion(regions[i]));
    } else if (op == AcDb::kBoolIntersect) {
      Release(clones);
      return nullptr;
    }
  }
  return Fold(clones, op);
}

AcDbRegion* FoldList(CRegionPtrList& regions, AcDb::BoolOperType op) {
  std::vector<AcDbRegion*> owned;
  for (int i = 0; i < regions.length(); ++i) owned.push_back(regions[i]);
  regions.setLogicalLength(0);
  return Fold(owned, op);
}

}  // namespace

int StepsForDuration(int duration, int step, int start, int end) {
  if (duration <= 0 || step <= 0 || start <= 0 || end <= 0 || end < start) return -1;
  return (end - start - duration) / step + 2;
}

int CountSteps(unsigned span, unsigned step) {
  if (span == 0 || step == 0) return -1;
  return int(span / step + 1);
}

AcDbRegion* UniteRegionList(CRegionPtrList& regions) { return FoldList(regions, AcDb::kBoolUnite); }
AcDbRegion* IntersectRegionList(CRegionPtrList& regions) { return FoldList(regions, AcDb::kBoolIntersect); }
AcDbRegion* UniteRegions(const CRegionPtrList& regions) { return FoldPartial(regions, AcDb::kBoolUnite); }
AcDbRegion* IntersectRegions(const CRegionPtrList& regions) { return FoldPartial(regions, AcDb::kBoolIntersect); }

AcDbRegion* IntersectShadowWindows(const CRegionPtrList& regions, int start, int end, int step, int duration) {
  const int count = regions.length();
  int n = StepsForDuration(duration, step, start, end);
  if (n < 1 || n > count) return nullptr;
  int m = (end - start) / step + 1;
  if (m > count || m - n < 0) return nullptr;
  int k = m / 2 - n / 2;
  if (k < 0 || k + n - 1 >= count) return nullptr;

  // A window over a step without shadow is empty and adds nothing.
  AcDbRegion* r1 = FoldIndices(regions, Range(0, n - 1), AcDb::kBoolIntersect);
  AcDbRegion* r2 = FoldIndices(regions, Range(m - 1, m - n), AcDb::kBoolIntersect);
  AcDbRegion* r3 = FoldIndices(regions, Range(k, k + n - 1), AcDb::kBoolIntersect);
  return Fold({r1, r2, r3}, AcDb::kBoolUnite);
}

AcDbRegion* UniteEndShadowRegions(const CRegionPtrList& regions, int start, int end, int step, int duration) {
  if (step <= 0 || end < start || duration < 0) return nullptr;
  const int count = regions.length();
  int total = CountSteps(unsigned(end - start), unsigned(step));
  int w = duration / step + 1;
  if (total < w || count < total) return nullptr;
  AcDbRegion* u1 = FoldIndices(regions, Range(0, w - 1), AcDb::kBoolUnite);
  if (total <= w) return u1;
  AcDbRegion* u2 = FoldIndices(regions, Range(total - 1, total - w), AcDb::kBoolUnite);
  int s = (total - w) / 2;
  AcDbRegion* u3 = FoldIndices(regions, Range(s, s + w - 1), AcDb::kBoolUnite);
  if (!u1 || !u2 || !u3) {  // an empty window empties the intersection
    delete u1;
    delete u2;
    delete u3;
    return nullptr;
  }
  return Fold({u1, u2, u3}, AcDb::kBoolIntersect);
}

AcDbRegion* UniteEndShadowRegions2(const CRegionPtrList& regions, int start, int end, int step, int duration) {
  const int count = regions.length();
  const int span = end - start;
  if (step <= 0 || span < 0) return nullptr;
  int total = CountSteps(unsigned(span), unsigned(step));
  if (total < 0 || count < total) return nullptr;
  // A window no longer than one step has no scheme (step == duration, or shorter).
  if (duration <= step) return nullptr;

  int e = duration / step;
  if (duration % step == 0) --e;
  const int gap = duration - step;
  int c = span / gap;
  const bool remainder = span % gap != 0;
  if (!remainder) --c;

  if (span < 2 * duration) {
    if (total - 1 - e > e) return nullptr;
    return FoldIndices(regions, Range(total - 1 - e, e), AcDb::kBoolUnite);
  }
  std::vector<int> xs, ys;
  for (int j = 1; j <= c; ++j) {
    xs.push_back(j * e);
    ys.push_back(total - 1 - j * e);
  }
  bool outside = false;
  AcDbRegion* x = FoldIndices(regions, xs, AcDb::kBoolIntersect, &outside);
  if (outside) return nullptr;
  if (!remainder) return x;
  AcDbRegion* y = FoldIndices(regions, ys, AcDb::kBoolIntersect, &outside);
  if (outside) {
    delete x;
    return nullptr;
  }
  return Fold({x, y}, AcDb::kBoolUnite);
}
