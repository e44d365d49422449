/*
 * Rebuilds a result grid from plain values. Both public fill functions hand over to Fill, unless
 * the line window has no buildings at all. Fill empties the grid, walks the storeys and, within
 * each, the points, and asks CompareFilterShows whether a before/after row appears. A storey's
 * top-level row is made only once a point row is ready for it, so a storey with every point
 * skipped leaves no trace.
 */
#include "CompareGridFill.h"

#include <algorithm>

#include "SuperGridCtrl.h"
#include "TimeText.h"

// CArray and CStringArray cannot be assigned, so each is copied with Copy. The copy constructor
// also runs through here, so a field left out would be lost in both.
CCompareGridPoint& CCompareGridPoint::operator=(const CCompareGridPoint& other) {
  if (this == &other) return *this;
  m_nNumber = other.m_nNumber;
  m_after.Copy(other.m_after);
  m_before.Copy(other.m_before);
  m_afterTexts.Copy(other.m_afterTexts);
  m_beforeTexts.Copy(other.m_beforeTexts);
  return *this;
}

namespace {

CString Clock(int minutes) {
  CString s;
  FormatMinutesClock(s, minutes);
  return s;
}

// There may be fewer texts than storeys; a missing one adds nothing to the duration.
CString TextAt(const CStringArray& texts, int index) {
  return index < texts.GetSize() ? texts[index] : CString();
}

// One pass only: two blanks become one, but four become two.
void SingleBlanks(CString& text) { text.Replace("  ", " "); }

enum GridKind { kLineCompare, kLineSingle, kPointCompare };

void Fill(const CCompareGridSource& src, CSuperGridCtrl* grid, bool keepEqual, bool showPeriods,
          GridKind kind) {
  if (grid == nullptr) return;
  grid->DeleteAll();
  int storeys = 0;
  for (INT_PTR i = 0; i < src.m_points.GetSize(); ++i)
    storeys = std::max(storeys, (int)src.m_points[i].m_after.GetSize());
  for (int s = 0; s < storeys && s < src.m_storeyHeights.GetSize(); ++s) {
    CSuperGridCtrl::CTreeItem* root = nullptr;
    for (INT_PTR i = 0; i < src.m_points.GetSize(); ++i) {
      const CCompareGridPoint& p = src.m_points[i];
      if (s >= p.m_after.GetSize()) continue;
      CItemInfo* info = nullptr;
      // A single building set has nothing to compare, so its rows ignore the filter and keepEqual.
      if (kind == kLineSingle) {
        CString value = Clock(p.m_after[s]);
        if (showPeriods) value += TextAt(p.m_afterTexts, s);
        SingleBlanks(value);
        info = new CItemInfo;
        info->AddSubItemText(value);
      } else {
        if (s >= p.m_before.GetSize()) continue;
        const int before = p.m_before[s], after = p.m_after[s];
        // Tested before the CItemInfo is allocated, so a filtered point leaves nothing to release.
        if (!CompareFilterShows(src.m_nFilter, src.m_nControlHours, keepEqual, before, after)) continue;
        CString texts[3] = {Clock(before), Clock(after), Clock(before - after)};
        if (showPeriods) {
          texts[0] += TextAt(p.m_beforeTexts, s);
          texts[1] += TextAt(p.m_afterTexts, s);
        }
        info = new CItemInfo;
        for (CString& t : texts) {
          if (kind == kLineCompare) SingleBlanks(t);
          info->AddSubItemText(t);
        }
      }
      CString number;
      number.Format("%d", p.m_nNumber);
      info->SetItemText(number);
      if (root == nullptr) {
        CString label;
        label.Format(kind == kPointCompare ? "F%d:(%.2f) " : "F%d(%.2f): ", s + 1, src.m_storeyHeights[s]);
        CItemInfo* rootInfo = new CItemInfo;
        rootInfo->SetItemText(label);
        root = grid->InsertRootItem(rootInfo);
      }
      grid->InsertItem(root, info);
    }
  }
}

}  // namespace

bool CompareFilterShows(int filter, int controlHours, bool keepEqual, int before, int after) {
  if (filter == 0) return true;
  if (!keepEqual && before == after) return false;
  // Hours become minutes: 2 gives a limit of 120, so filter 1 shows an after value of 110 but not
  // 120. Filter 3 needs no test of c, because with 0 hours no lit time lies below the limit of 0.
  const int c = controlHours, limit = 60 * controlHours;
  switch (filter) {
    case 1: return after < limit && c > 0;
    case 2: return before >= limit && after >= limit && c > 0;
    case 3: return before >= limit && after < limit;
    case 4: return before < limit && after < limit && c > 0;
    default: return true;
  }
}

void FillFloorResultGridLine(const CCompareGridSource& source, CSuperGridCtrl* grid, bool keepEqual,
                             bool showPeriods) {
  const bool existing = source.m_nExistingCount > 0, proposed = source.m_nProposedCount > 0;
  if (existing && proposed)
    Fill(source, grid, keepEqual, showPeriods, kLineCompare);
  else if (existing || proposed)
    Fill(source, grid, keepEqual, showPeriods, kLineSingle);
  else if (grid != nullptr)
    grid->DeleteAll();
}

void FillFloorResultGridPt(const CCompareGridSource& source, CSuperGridCtrl* grid, bool keepEqual,
                           bool showPeriods) {
  Fill(source, grid, keepEqual, showPeriods, kPointCompare);
}
