/*
 * Turns the outcome held by the open height inference window into a text label at the centre of
 * each decided building and a log entry of the run's settings, places and heights. Both entry
 * points need the window on the current drawing and return RTERROR without it.
 * FillHeightAssaySource gathers the entry's data for WriteHeightEntry, which runs either alone or
 * as the second half of the labelling step, after DrawLabels.
 */
#include "HeightResults.h"

#include "ActVars.h"
#include <algorithm>
#include <utility>

#include "AssayLog.h"
#include "DictStorage.h"
#include "ErasedPicks.h"
#include "HeightInferenceDlg.h"
#include "IdIndex.h"
#include "MainDialog.h"
#include "PendingEntry.h"
#include "TextSpec.h"
#include "acedads.h"
#include "razod60.h"

namespace {
const char kLabelLayer[] = "KD_RZ_TSFX";
const int kLabelColour = 1;

// The batch handle conversion answers for a single id here; a zero return counts as opened.
bool Opens(const AcDbObjectId& id) {
  AcDbObjectIdArray one;
  one.append(id);
  AcDbHandleArray handles;
  return IdArrToHandleArr(handles, one) == 0;
}
}  // namespace

CString FormatBuildableLabel(double height) {
  CString number;
  number.Format("%.2f", height);
  // The point stops the trimming of zeros, so 100.00 becomes "100." and then "100", while 12.50
  // becomes 12.5.
  number.TrimRight('0');
  number.TrimRight('.');
  return "可建" + number + "(米)";
}

void FillHeightAssaySource(const CGdtsDlg& w, CHeightAssaySource& out) {
  out.m_nWindowMode = w.m_bWindowMode ? 1 : 0;
  out.m_dStep = w.m_dSampleStep;
  out.m_nStandard = w.m_nControlMinutes;
  out.m_dMaxHeight = w.m_dMaxHeight;
  out.m_dPrecision = w.m_dPrecision;
  out.m_results.setLogicalLength(0);
  // Heights of the existing places come first, then those of the proposed lines. In window mode
  // m_nResultCount marks the border: 6 window points and 2 proposed lines give 8 results and a
  // count of 6. In line mode it is 0.
  const CHeightArray& planes = w.m_bWindowMode ? w.m_places.m_windowPointHeights : w.m_existingLineHeights;
  for (INT_PTR i = 0; i < planes.GetSize(); ++i) out.m_results.append(planes[i]);
  out.m_nResultCount = w.m_bWindowMode ? (int)planes.GetSize() : 0;
  for (INT_PTR i = 0; i < w.m_proposedLineHeights.GetSize(); ++i)
    out.m_results.append(w.m_proposedLineHeights[i]);
  out.m_lists[0] = w.m_existingBldgIds;
  out.m_lists[2] = w.m_windowIds;
  out.m_lists[3] = w.m_existingLineIds;
  out.m_lists[4] = w.m_proposedLineIds;
  out.m_lists[1].setLogicalLength(0);
  out.m_heights.setLogicalLength(0);
  // Decided buildings stand in the order the search settled them, so each height is looked up by
  // id, not by position.
  const CIdIndex decided(w.m_decidedIds);
  for (int i = 0; i < w.m_proposedBldgIds.length(); ++i) {
    const AcDbObjectId& id = w.m_proposedBldgIds[i];
    const int k = decided.Find(id);
    if (k < 0 || k >= w.m_decidedHeights.GetSize() || !Opens(id)) continue;
    out.m_lists[1].append(id);
    out.m_heights.append(w.m_decidedHeights[k]);
  }
}

namespace {
bool WriteHeightEntry(const CGdtsDlg& w) {
  const CString kind = GetAssayKindName(2, ASSAY_HEIGHT);
  CHeightAssaySource source;
  FillHeightAssaySource(w, source);
  return WriteHeightAssayLog(kind, g_pMainDlg, &source) != 0;
}

// The labels drawn; labelIds and ownerIds, the window's lists as they then are.
int DrawLabels(CGdtsDlg* w, AcDbObjectIdArray& labelIds, AcDbObjectIdArray& ownerIds) {
  const AcDbObjectIdArray ids = w->m_decidedIds;
  CHeightArray heights;
  heights.Copy(w->m_decidedHeights);
  // Each id takes the height at its own index, so empty or unequal lists end the step before
  // anything is drawn.
  if (ids.length() == 0 || heights.GetSize() == 0 || ids.length() != heights.GetSize())
    return RTERROR;
  ActVars vars;
  vars.Quiet();
  AddNewLayer(kLabelLayer);
  const double textHeight = w->m_dTextHeight * w->m_places.m_params.m_dUnitScale;
  for (int i = 0; i < ids.length(); ++i) {
    // An erased building gets no label.
    if (!IsLivePick(ids[i])) continue;
    // A building labelled before loses its old text first. Both lists drop the same index, which
    // keeps label and owner paired.
    const int old = ownerIds.find(ids[i]);
    if (old >= 0) {
      AcDbObjectIdArray label;
      label.append(labelIds[old]);
      EraseSs(label);
      labelIds.removeAt(old);
      ownerIds.removeAt(old);
    }
    AcGePoint3dArray points;
    DivideEnt(ids[i], points, 8);
    // The label goes to the middle of the box around the sampled points: x from 10 to 30 gives 20.
    // Without points it lands at the origin.
    AcGePoint3d centre(0, 0, 0);
    if (points.length() > 0) {
      double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
      for (int k = 1; k < points.length(); ++k) {
        x0 = std::min(x0, points[k].x), x1 = std::max(x1, points[k].x);
        y0 = std::min(y0, points[k].y), y1 = std::max(y1, points[k].y);
      }
      centre.set((x0 + x1) / 2, (y0 + y1) / 2, 0);
    }
    AcDbObjectId text;
    MakeCenteredTextOnLayer(centre, FormatBuildableLabel(heights[i]), textHeight, 0, kLabelColour,
                            &text);
    labelIds.append(text);
    ownerIds.append(ids[i]);
  }
  return RTNORM;
}

}  // namespace

int DrawHeightLabels() {
  CGdtsDlg* w = WindowOnCurrentDrawing(g_pHeightInferenceDlg);
  if (w == nullptr) return RTERROR;
  // The window's lists change only when the step stands: one that fails is
  // undone in the drawing and leaves them naming what is there.
  AcDbObjectIdArray labelIds, ownerIds;
  const int drawn = DrawWithPendingEntry(
      w->m_bLogPending,
      [&] {
        labelIds = w->m_labelIds;
        ownerIds = w->m_labelOwnerIds;
        return DrawLabels(w, labelIds, ownerIds);
      },
      [w] { return WriteHeightEntry(*w); });
  w->m_labelIds = std::move(labelIds);
  w->m_labelOwnerIds = std::move(ownerIds);
  return drawn;
}

int LogHeightInference() {
  if (g_pMainDlg == nullptr) return RTERROR;
  CGdtsDlg* w = WindowOnCurrentDrawing(g_pHeightInferenceDlg);
  if (w == nullptr) return RTERROR;
  // The entry stays pending until it is written.
  if (!WriteHeightEntry(*w)) return RTERROR;
  w->m_bLogPending = false;
  return RTNORM;
}
