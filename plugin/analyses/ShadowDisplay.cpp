/*
 * Backs three display commands that show or blank shadow outlines without touching their stored
 * times. They share one path: the start guard, a selection of outlines by layer and application
 * name, then a redraw with mode 1 to show or 2 to blank. The period command also turns two typed
 * values into minutes and compares them with the minute stored on an outline. Its bounds live in
 * two globals, which become the next prompts' defaults.
 */
#include "ShadowDisplay.h"

#include <cstdlib>

#include "LineAnalysisFrame.h"
#include "LayerTools.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "Refusal.h"
#include "ResultLabels.h"
#include "TimeLabelCodecs.h"
#include "acedads.h"
#include "acutads.h"
#include "dbmain.h"
#include "razod60.h"

double g_dShadowPeriodStart = 9.0;
double g_dShadowPeriodEnd = 10.0;

namespace {

// Every shadow outline of the drawing (LWPOLYLINE on KD_RZ_SHADE carrying
// TamberShadeTime).
void SelectAllShadowOutlines(AcDbObjectIdArray& ids) {
  ids.removeAll();
  resbuf* filter = acutBuildList(RTDXF0, "LWPOLYLINE", 8, kShadeLayer, -3, 1001, kShadeTimeApp, 0);
  ArxDbgSelSet set;
  // With nothing selected, ids stays empty, which callers test. The filter chain is released on
  // both outcomes.
  if (set.allSelect(filter) == ArxDbgSelSet::kSelected) set.asArray(ids);
  acutRelRb(filter);
}

// Without a main panel the basis falls back to Beijing time.
bool PanelInBeijingTime() { return g_pMainDlg == nullptr || g_pMainDlg->m_bBeijingTime != 0; }

// "%f" without trailing "0" and then ".".
CString StripDefault(double value) {
  CString s;
  s.Format("%f", value);
  // Zeros go first and the point stops that trim, so 10.000000 becomes 10 and not 1; 9.300000
  // becomes 9.3.
  s.TrimRight('0');
  s.TrimRight('.');
  return s;
}

// One period prompt; false when it was cancelled.
bool AskPeriodValue(const char* lead, double def, double& value) {
  CString prompt = lead;
  prompt += PanelInBeijingTime() ? "北京时)<小时.分钟> <" : "太阳时)<小时.分钟> <";
  prompt += StripDefault(def) + ">:";
  value = def;
  const int rc = acedGetReal(prompt, &value);
  // Enter alone answers RTNONE and accepts the offered default. Anything else but RTNORM counts as
  // cancelled.
  if (rc == RTNONE) {
    value = def;
    return true;
  }
  return rc == RTNORM;
}

// Rounds through text, so 9.34 becomes 9.3 and 10.26 becomes 10.3.
double RoundToTenth(double value) {
  CString s;
  s.Format("%.1f", value);
  return atof(s);
}

}  // namespace

int PeriodValueToMinute(double value) {
  // Beyond a thousand hours either way every outline lies on the same side;
  // the bound keeps 10 x within an int.
  const double kBound = 1000;
  // Written as a negation because comparisons with NaN are false, which sends NaN to the lower
  // bound too.
  if (!(value >= -kBound)) value = -kBound;
  if (value > kBound) value = kBound;
  const int k = (int)(10 * value);
  // The decimal digit counts tens of minutes: 9.5 gives k = 95, so 9 x 60 + 5 x 10 = 590. A digit
  // of 6 or more runs into the next hour: 9.6 gives 600, as 10.0 does.
  return (k / 10) * 60 + (k % 10) * 10;
}

int ReshowShadowsAndResults() {
  PanelBackAtEnd back;
  if (confirmtamberstart() != RTNORM) {
    ShowMainPanelAfterRun();
    return 0;
  }
  // The points' texts and lines are made visible again there.
  if (RefusedOnLockedLayer({kMultiPointLayer})) {
    ShowMainPanelAfterRun();
    return 0;
  }
  AcDbObjectIdArray outlines;
  SelectAllShadowOutlines(outlines);
  RedrawEntities(outlines, 1);

  AcDbObjectIdArray results;
  resbuf* filter = acutBuildList(RTDXF0, "TEXT,LINE", 8, kMultiPointLayer, 0);
  ArxDbgSelSet set;
  if (set.allSelect(filter) == ArxDbgSelSet::kSelected) set.asArray(results);
  acutRelRb(filter);
  for (int i = 0; i < results.length(); ++i) {
    AcDbEntity* ent = nullptr;
    // An entity that cannot be opened is passed over, and the rest are still made visible.
    if (acdbOpenObject(ent, results[i], AcDb::kForWrite) != Acad::eOk) continue;
    ent->setVisibility(AcDb::kVisible, true);
    ent->close();
  }
  if (outlines.isEmpty() && results.isEmpty()) TellRefusal("当前图没有阴影线和多点");
  ShowMainPanelAfterRun();
  return RTNORM;
}

int ShowShadowsHourByHour() {
  PanelBackAtEnd back;
  if (confirmtamberstart() != RTNORM) {
    ShowMainPanelAfterRun();
    // A refused start answers RTNORM here, while the other two commands answer 0.
    return RTNORM;
  }
  ShowShadowsStepByStep();
  ShowMainPanelAfterRun();
  return RTNORM;
}

int ShowShadowsInPeriod() {
  PanelBackAtEnd back;
  if (confirmtamberstart() != RTNORM) {
    ShowMainPanelAfterRun();
    return 0;
  }
  AcDbObjectIdArray outlines;
  SelectAllShadowOutlines(outlines);
  if (outlines.isEmpty()) {
    TellRefusal("当前图没有阴影线!");
    ShowMainPanelAfterRun();
    return 0;
  }
  CShadowDisplayRecordArray records;
  for (int i = 0; i < outlines.length(); ++i) {
    CShadowDisplayRecord r;
    r.m_id = outlines[i];
    // A damaged minute is listed: ReadShadowOutlineMinute names it below.
    if (KdReadXdataItem(kShadeTimeRecord, outlines[i], r.m_nMinute) == KdRecordRead::Missing) continue;
    records.Add(r);
  }
  AssignValueRanks(records);

  double start = 0, end = 0;
  if (!AskPeriodValue("\n开始显示时间(", g_dShadowPeriodStart, start) ||
      !AskPeriodValue("\n结束显示时间(", g_dShadowPeriodEnd, end)) {
    ShowMainPanelAfterRun();
    return 0;
  }
  // Stored after both prompts succeed, so cancelling either one keeps the previous defaults. The
  // rounded values also set the limits below.
  g_dShadowPeriodStart = RoundToTenth(start);
  g_dShadowPeriodEnd = RoundToTenth(end);
  const int from = PeriodValueToMinute(g_dShadowPeriodStart);
  const int to = PeriodValueToMinute(g_dShadowPeriodEnd);

  const bool beijing = PanelInBeijingTime();
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    int minute = records[i].m_nMinute;
    bool both = false;
    if (!ReadShadowOutlineMinute(records[i].m_id, beijing, minute, both)) continue;
    AcDbObjectIdArray one;
    one.append(records[i].m_id);
    // Both ends belong to the period. A start later than the end matches nothing, so all readable
    // outlines are blanked.
    RedrawEntities(one, minute >= from && minute <= to ? 1 : 2);
  }
  ShowMainPanelAfterRun();
  return RTNORM;
}
