// Test and benchmark support of the obstruction search (header only):
// in-memory box records, a generated site with the winter sun, and the plain
// reference search (every other building at every step, RingsOverlap alone).
#pragma once

#include <algorithm>
#include <vector>

#include "ObstructionSearch.h"
#include "TestDrawing.h"

namespace obstruction_test {

// An axis-parallel box record, counter-clockwise and closed, with the id
// given (no drawing behind it).
inline CBuildingRecord BoxRecord(int id, double x0, double y0, double x1, double y1, double base,
                                 double height) {
  CBuildingRecord r;
  r.m_id.setFromOldId(id);
  r.m_dBase = base;
  r.m_dHeight = height;
  r.m_outline.append(AcGePoint3d(x0, y0, 0));
  r.m_outline.append(AcGePoint3d(x1, y0, 0));
  r.m_outline.append(AcGePoint3d(x1, y1, 0));
  r.m_outline.append(AcGePoint3d(x0, y1, 0));
  r.m_outline.append(AcGePoint3d(x0, y0, 0));
  r.m_circle = ShadowCircle(r.m_outline);
  return r;
}

// Steps of the given clock window on the winter solstice at 40 N, north up.
inline void WinterSteps(int startMinute, int endMinute, int step, CSolarStepArray& steps) {
  CAnalysisParams params;
  CPanelTimes panel;
  panel.nStartMinBj = panel.nStartMinSolar = startMinute;
  panel.nEndMinBj = panel.nEndMinSolar = endMinute;
  panel.dSunriseHour = 7.3, panel.dSunsetHour = 16.7;
  panel.strInterval.Format("%d", step);
  FillAnalysisParams(params, panel, 1.0);
  params.m_dNorthAngle = M_PI / 2;
  engine_test::WinterSun sun;
  CStepInputs in;
  in.nHour = startMinute / 60;
  in.nMinute = startMinute % 60;
  steps.RemoveAll();
  BuildSolarStepTable(params, in, sun, steps);
}

// The generated site: a 20 x 20 grid of 12 x 40 m blocks 60 m apart, heights
// 9 to 60 m.
inline void GridSite(CBuildingRecordArray& all) {
  all.RemoveAll();
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      double x0 = i * 60.0, y0 = j * 60.0;
      double h = 9 + (i * 13 + j * 29) % 52;
      all.Add(BoxRecord(1 + i * 20 + j, x0, y0, x0 + 40, y0 + 12, 0, h));
    }
}

// The reference: for every chosen building every other building at every
// step, related at the first step whose shadow rings overlap, ordered by
// that step, ties in input order.
inline void ReferenceSearch(const CBuildingRecordArray& chosen, const CHeightArray& heights,
                            const CBuildingRecordArray& all, double unitScale,
                            const CSolarStepArray& steps, bool obstructedChosen,
                            std::vector<std::vector<AcDbObjectId>>& out) {
  out.clear();
  for (INT_PTR i = 0; i < chosen.GetSize(); ++i) {
    const CBuildingRecord& c = chosen[i];
    const double h = heights[i] * unitScale;
    std::vector<std::pair<INT_PTR, INT_PTR>> hits;  // (step, index)
    for (INT_PTR k = 0; k < all.GetSize(); ++k) {
      if (all[k].m_id == c.m_id) continue;
      for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
        const CBuildingRecord& caster = obstructedChosen ? all[k] : c;
        const CBuildingRecord& target = obstructedChosen ? c : all[k];
        CPolygonList rings;
        if (!caster.GetShadowPolygons(h, steps[s], rings)) continue;
        bool hit = false;
        for (INT_PTR r = 0; r < rings.GetSize() && !hit; ++r) hit = RingsOverlap(target.m_outline, rings[r]);
        if (hit) {
          hits.emplace_back(s, k);
          break;
        }
      }
    }
    std::sort(hits.begin(), hits.end());
    std::vector<AcDbObjectId> ids;
    for (auto& hk : hits) ids.push_back(all[hk.second].m_id);
    out.push_back(ids);
  }
}

inline std::vector<std::vector<AcDbObjectId>> Ids(const CRelatedLists& lists) {
  std::vector<std::vector<AcDbObjectId>> out;
  for (INT_PTR i = 0; i < lists.GetSize(); ++i) {
    std::vector<AcDbObjectId> ids;
    for (INT_PTR k = 0; k < lists[i].GetSize(); ++k) ids.push_back(lists[i][k].m_id);
    out.push_back(ids);
  }
  return out;
}

}  // namespace obstruction_test
