/*
 * Turns one storey of a window group into sample points, tests them against buildings and roofs
 * for each solar step, and renders the lit intervals as the texts of a result row.
 * AnalyseWindowStorey drives that path: points first, then the shading test, then the intervals,
 * then the texts. The texts also serve as data, since the control filter and the table size
 * estimate parse them back, so writers and parsers must agree on the format. The remaining
 * functions estimate the size of a run or table, so that an oversized one can be refused up front.
 */
#include "WindowAnalysisRun.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "DrawingRoutines.h"
#include "ExcelAutomation.h"
#include "LitIntervals.h"
#include "SamplePoints.h"
#include "TimeText.h"
#include "razod60.h"

namespace {

const double kHalfPi = 1.57079632679489661923;

// Zero minutes gives a bare "0" with no brackets; ParseLitMinutes finds no colon in it and reads
// it as 0.
CString DurationWithList(int minutes, const CMinutePairArray& intervals) {
  if (minutes == 0) return "0";
  return FormatLitDuration(minutes) + FormatIntervalList(intervals);
}

CString DurationWithSpan(int minutes, const CMinutePair& span) {
  if (minutes == 0) return "0";
  CString s;
  s.Format("(%02d:%02d - %02d:%02d)", span.m_nStart / 60, span.m_nStart % 60, span.m_nEnd / 60,
           span.m_nEnd % 60);
  return FormatLitDuration(minutes) + s;
}

}  // namespace

CString FormatLitDuration(int minutes) {
  CString s;
  s.Format("%d:%02d", minutes / 60, minutes % 60);
  return s;
}

CString FormatIntervalList(const CMinutePairArray& intervals) {
  CString body;
  for (INT_PTR i = 0; i < intervals.GetSize(); ++i) {
    CString one;
    const CMinutePair& p = intervals[i];
    one.Format("%02d:%02d - %02d:%02d ", p.m_nStart / 60, p.m_nStart % 60, p.m_nEnd / 60,
               p.m_nEnd % 60);
    body += one;
  }
  // Each interval is written with a trailing blank; the last one goes before the bracket closes.
  // No intervals at all gives "()".
  if (!body.IsEmpty()) body.Delete(body.GetLength() - 1);
  return "(" + body + ")";
}

CWindowLitTexts CentreRuleTexts(const CSamplePoint& point, int cumulative) {
  CWindowLitTexts t;
  if (cumulative == 1)
    t.m_strFull = DurationWithList(point.m_nTotalLit, point.m_litIntervals);
  else
    t.m_strFull = DurationWithSpan(point.m_nLongestLit, point.m_longest);
  return t;
}

// Both end texts list every interval whatever the mode; cumulative affects only the full-window
// text.
CWindowLitTexts TwoEndRuleTexts(const CSamplePoint& left, const CSamplePoint& right,
                                const CAnalysisParams& params, int cumulative) {
  CWindowLitTexts t;
  t.m_strLeft = DurationWithList(left.m_nTotalLit, left.m_litIntervals);
  t.m_strRight = DurationWithList(right.m_nTotalLit, right.m_litIntervals);
  CMinutePairArray common;
  const int total = IntersectLitIntervals(params, left.m_litIntervals, right.m_litIntervals, common);
  if (cumulative == 1) {
    t.m_strFull = DurationWithList(total, common);
  } else {
    // The longest common interval is wrapped in a one-element list to reuse the list format. With
    // a length of 0 the text is "0" and the list is not read.
    CMinutePair longest;
    const int length = FindLongestInterval(common, longest);
    CMinutePairArray one;
    one.Add(longest);
    t.m_strFull = DurationWithList(length, one);
  }
  return t;
}

bool BuildStoreyPoints(const CWindowGroup& group, int storey, const CAnalysisParams& params,
                       CSamplePointArray& points) {
  points.RemoveAll();
  CWindowGroupFloor floor;
  // A storey with its own floor record overrides the group's width. Written as !(width > 0), the
  // test below also rejects NaN.
  const double width = group.FindFloor(storey, floor) ? floor.m_dWindowWidth : group.m_dWindowWidth;
  if (!(width > 0)) return false;
  const double s = params.m_dUnitScale;
  const double z = group.GetSillLevel(storey) * s;
  // The insertion point is used as it is, while sill level and width are multiplied by the unit
  // scale.
  const AcGePoint3d base(group.m_ptInsert.x, group.m_ptInsert.y, z);
  CSamplePoint p;
  if (params.m_nWindowRule != 0) {
    p.m_pt = base;
    points.Add(p);
    return true;
  }
  // The ends lie a quarter turn either side of the facing angle. Facing south (-pi/2) with width
  // 1.5 and scale 1, they are 0.75 west and 0.75 east of the insertion point. The left end must be
  // added first, because AnalyseWindowStorey takes points[0] as left and points[1] as right.
  p.m_pt = Polar(base, group.m_dAngle - kHalfPi, width * s / 2);
  p.m_pt.z = z;
  points.Add(p);
  p.m_pt = Polar(base, group.m_dAngle + kHalfPi, width * s / 2);
  p.m_pt.z = z;
  points.Add(p);
  return true;
}

// On false, out is left untouched, so the caller's texts keep their former values.
bool AnalyseWindowStorey(const CWindowGroup& group, int storey, const CWindowRunInputs& in,
                         CWindowLitTexts& out) {
  const CAnalysisParams& params = *in.m_params;
  CSamplePointArray points;
  if (!BuildStoreyPoints(group, storey, params, points)) return false;
  const double minIncidence = params.m_bIncidenceCheck ? params.m_dMinIncidenceDeg : 0.0;
  TestFacadePointsPerStep(*in.m_buildings, *in.m_roofs, *in.m_steps, minIncidence, group.m_dAngle,
                          points);
  if (params.m_nWindowRule != 0) {
    ComputeLitIntervalsForPoints(params, *in.m_steps, points);
    out = CentreRuleTexts(points[0], in.m_nCumulative);
  } else {
    ComputeLitIntervalsForPoints(*in.m_freshParams, *in.m_steps, points);
    out = TwoEndRuleTexts(points[0], points[1], params, in.m_nCumulative);
  }
  return true;
}

// The one million is written into the text, not formatted from kMaxSamplePoints, so a change to
// that limit has to be made here too.
const char* const kTooManyWindowPointsText = "计算点过多：点数×楼层数多于100万个，请减少窗户数!";

// Summed as double so that large counts cannot overflow an int; groups with no positive storey
// count add nothing. For example, 501 windows of 1000 storeys give 1,002,000 points with two ends.
// Storeys without a width are counted as well.
double WindowAnalysisWork(const CArray<CWindowGroup, const CWindowGroup&>& windows, bool centreRule) {
  double total = 0;
  for (INT_PTR i = 0; i < windows.GetSize(); ++i)
    if (windows[i].m_nFloorCount > 0) total += (double)windows[i].m_nFloorCount;
  return centreRule ? total : 2 * total;
}

double WindowAnalysisRows(const CArray<CWindowGroup, const CWindowGroup&>& windows) {
  // The centre rule has one point per storey, so its point count equals the row count.
  return WindowAnalysisWork(windows, true);
}

namespace {

// What the rows take, and what the export's workbook holds: a header row and
// a row for every storey row.
int MaxWindowRows() { return (int)std::min(kWindowWorkBudget / kWindowRowBytes, (double)(Excel::kSheetRows - 1)); }
// 128 MB at 1024 bytes per entity allows 131,072 entities.
int MaxWindowTableEntities() { return (int)(kWindowWorkBudget / kWindowTableEntityBytes); }

}  // namespace

bool WindowRowsFit(double rows) { return SampleCountFits(rows, MaxWindowRows()); }

CString WindowRowsRefusal() {
  CString s;
  s.Format("窗户楼层过多：窗户数×楼层数多于%d个，请减少窗户数!", MaxWindowRows());
  return s;
}

int WindowTableRowEntities(const CString& fullText, bool centre) {
  CUIntArray minutes;
  ParseIntervalText(fullText, minutes);
  // The parsed array holds a start and an end per interval, hence the halving. "8:00(08:00 -
  // 16:00)" counts 1 + 3 + 1 = 5 entities in the centre layout and 7 with both ends.
  return 1 + (centre ? 3 : 5) + (int)(minutes.GetSize() / 2);
}

bool WindowTableFits(double entities) { return SampleCountFits(entities, MaxWindowTableEntities()); }

CString WindowTableRefusal(int rows, double entities) {
  CString s;
  s.Format("表格过大：%d行共%.0f个图元，多于%d个，请选择窗户(S)减少要绘制的窗户!", rows, entities,
           MaxWindowTableEntities());
  return s;
}

CString CutLitSpans(const CString& text) {
  const int at = text.Find('(');
  return at < 0 ? text : text.Left(at);
}

// "2:05(08:00 - 10:05)" is cut to "2:05" and gives 125; an empty text gives 0.
int ParseLitMinutes(const CString& text) {
  const CString v = CutLitSpans(text);
  const int colon = v.Find(':');
  if (colon < 0) return std::atoi(v);
  return std::atoi(v.Left(colon)) * 60 + std::atoi(v.Mid(colon + 1));
}

bool IsStoreyListed(bool controlTime, const CString& fullText, int controlMinutes) {
  // The comparison is strict: at 480 control minutes an "8:00" storey is dropped and a "7:59" one
  // stays. The empty test comes first to keep unanalysed storeys, which would otherwise count as 0
  // minutes and vanish at a control value of 0.
  return !controlTime || fullText.IsEmpty() || ParseLitMinutes(fullText) < controlMinutes;
}
