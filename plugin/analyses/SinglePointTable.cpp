/*
 * Turns the single-point markers the user picks into a drawn table with a time chart. The run
 * narrows the selection to markers whose records read, derives the hour axis from those, asks for
 * a corner, then sorts, measures the two result columns and draws frame, axis and rows. Column
 * widths and the text height stay in unscaled units, and the unit scale is applied only when
 * coordinates and text heights are handed to the drawing calls. The same hour axis places the grid
 * lines and the bars, so both must use one scale.
 */
#include "SinglePointTable.h"

#include <cmath>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "DrawingRoutines.h"
#include "LayerTools.h"
#include "MainDialog.h"
#include "SettingsFiles.h"
#include "SinglePointRun.h"
#include "TextSpec.h"
#include "TimeText.h"
#include "acedads.h"
#include "acutads.h"
#include "dbapserv.h"
#include "ActVars.h"
#include "razod60.h"
#include "CommandLine.h"

namespace {

// MarkerTimeBasis returns these values as a plain int; RunSinglePointTable adds -1 for a table of
// mixed bases.
enum Basis { kNeither = 0, kBeijing = 1, kSolar = 2 };

struct Marker {
  AcDbObjectId id;
  int number = 0;
  int basis = kBeijing;
  CString cumulative, longest, periodStart, periodEnd;
  AcGePoint3d pos;
};

// The marker from its record; false when the codec refuses the record.
bool ReadMarker(const AcDbObjectId& id, Marker& m, CString& why) {
  SinglePointMarkerRecord r;
  if (!ReadSinglePointMarker(id, r, why)) return false;
  m.id = id;
  m.number = r.number;
  // An empty basis text counts as no value and so becomes Beijing time.
  m.basis = MarkerTimeBasis(!r.basis.IsEmpty(), r.basis);
  m.cumulative = r.cumulative;
  m.longest = r.longest;
  m.periodStart = r.periodStart;
  m.periodEnd = r.periodEnd;
  GetEntData(id, 10, m.pos);
  return true;
}

// Width of a temporary centred text of "0"s, truncated, plus 1.6 th. With
// mixed bases a true-solar text at least as long as the longest so far
// counts one character more (its "*").
double MeasureColumn(const std::vector<Marker>& markers, bool mixed, bool longest, double th) {
  int chars = 0;
  for (const Marker& m : markers) {
    const int n = (longest ? m.longest : m.cumulative).GetLength();
    if (mixed && m.basis == kSolar) {
      // With 33 characters as the longest so far, a solar text of 33 gives 34. One of 32 changes
      // nothing, since its star still fits in 33.
      if (n >= chars) chars = n + 1;
    } else if (n > chars) {
      chars = n;
    }
  }
  double width = 0;
  AcDbObjectId temp;
  MakeCenteredText(AcGePoint3d(0, 0, 0), (LPCSTR)CString('0', chars), th, 0.0, &temp);
  if (!temp.isNull()) {
    width = GetTextWid(temp);
    AcDbObjectIdArray erase;
    erase.append(temp);
    EraseSs(erase);
  }
  // The truncation stays in double because a very large text height would give a width no integer
  // type can hold.
  return std::trunc(width) + 1.6 * th;  // whole part, of any width
}

void Line(double x1, double y1, double x2, double y2, int colour = 256) {
  AcDbObjectId id;
  MakeLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0), id, colour);
}

// The markers whose records read (their interval texts hold times of the
// day); each other one is named on the command line and left out.
void ReadMarkers(AcDbObjectIdArray& ids, std::vector<Marker>& markers) {
  // ids and markers are filled in step and ids is replaced at the end, so later readers of ids see
  // only accepted markers. The caller sorts markers alone, after which equal indexes no longer
  // match.
  AcDbObjectIdArray kept;
  markers.clear();
  for (int i = 0; i < ids.length(); ++i) {
    Marker m;
    CString why;
    if (ReadMarker(ids[i], m, why)) {
      kept.append(ids[i]);
      markers.push_back(m);
    } else {
      TellNote("\n单点日照分析点<%s>的日照时间数据有误，已跳过！", (LPCSTR)HandleText(ids[i]));
    }
  }
  ids = kept;
}

// Clamps the hours into the list, so 25 hours with 24 colours takes index 23. An empty list gives
// 256, the BYLAYER colour.
int HourColour(const CUIntArray& colours, int hours) {
  if (colours.GetSize() == 0) return 256;
  if (hours < 0) hours = 0;
  if (hours >= colours.GetSize()) hours = (int)colours.GetSize() - 1;
  return (int)colours[hours];
}

}  // namespace

void SinglePointTableAxis(bool ok, int startHour, int endHour, int& a, int& b) {
  if (!ok || endHour < startHour) {
    a = 9, b = 15;
  } else {
    a = std::min(startHour, 9);
    b = std::max(endHour, 15);
  }
  // Hours 8 to 15 span 7, so the end moves to 16. Labels stand at odd steps from the start, and an
  // even span keeps them off both ends of the axis.
  if ((b - a) % 2 != 0) ++b;
}

int ResultTextHours(const CString& text) {
  CString head = text;
  // The cut at "(" comes first so that a colon inside the interval list is never taken for the one
  // after the hours. "5:30(08:00 - 13:30)" becomes "5:30", then "5"; an empty text gives 0.
  const int paren = head.Find('(');
  if (paren >= 0) head = head.Left(paren);
  const int colon = head.Find(':');
  if (colon >= 0) head = head.Left(colon);
  return atoi(head);
}

int MarkerTimeBasis(bool hasValue, const CString& value) {
  if (!hasValue || value.CompareNoCase("BeiJingTime") == 0) return kBeijing;
  if (value.CompareNoCase("TamberTime") == 0) return kSolar;
  return kNeither;
}

// Also answers RTERROR when the layer check refuses. An empty selection or a cancelled corner ends
// with RTNORM before any part of the table is drawn.
int RunSinglePointTable() {
  Ctamberdlg* panel = g_pMainDlg;
  if (panel == nullptr) return RTERROR;
  // The table of an earlier run is erased there.
  if (RefusedOnLockedLayer({kSinglePointLayer})) return RTERROR;

  // Every end from here leaves the table's layer current.
  ActVars vars;
  vars.Quiet();
  MakePanelTextStyleCurrent();
  AddNewLayer(kSinglePointLayer, acdbHostApplicationServices()->workingDatabase());
  vars.StayOn(kSinglePointLayer);
  panel->UpdateSolarInfo();
  const double u = (double)panel->m_nUnitScale;
  const double th = panel->m_dTextHeight;

  AcDbObjectIdArray ids;
  {
    // Limits the pick to block references on the layer that carry this application's xdata, which
    // keeps out the lines and texts of earlier tables. The list is ours to release after the
    // selection.
    resbuf* filter =
        acutBuildList(RTDXF0, "INSERT", 8, kSinglePointLayer, -3, 1001, kSinglePointApp, 0);
    ArxDbgSelSet set;
    const int status = set.userSelect("\n请选择单点日照分析点:", nullptr, filter);
    acutRelRb(filter);
    if (status == ArxDbgSelSet::kSelected) set.asArray(ids);
  }
  std::vector<Marker> markers;
  ReadMarkers(ids, markers);
  if (ids.isEmpty()) return RTNORM;

  int startHour = 0, endHour = 0, a = 9, b = 15;
  // Runs on the narrowed ids, so a rejected marker cannot stretch the axis.
  const int read = ReadPointIntervals(ids, startHour, endHour);
  SinglePointTableAxis(read == 1, startHour, endHour, a, b);

  ads_point corner;
  acedInitGet(RSG_NONULL, nullptr);
  if (acedGetPoint(nullptr, "\n请点取表左上角位置:", corner) != RTNORM) return RTNORM;
  const AcGePoint3d P(corner[X], corner[Y], corner[Z]);
  vars.KeepSettings();

  // Stable, so markers sharing a number keep their selection order.
  std::stable_sort(markers.begin(), markers.end(),
                   [](const Marker& l, const Marker& r) { return l.number < r.number; });
  bool anyBeijing = false, anySolar = false;
  for (const Marker& m : markers) {
    anyBeijing |= m.basis == kBeijing;
    anySolar |= m.basis == kSolar;
  }
  const bool mixed = anyBeijing && anySolar;
  const int basis = mixed ? -1 : anyBeijing ? kBeijing : anySolar ? kSolar : kNeither;

  const double w1 = MeasureColumn(markers, mixed, false, th);
  const double w2 = MeasureColumn(markers, mixed, true, th);
  KdUndoInit();
  // No return lies between here and KdUndoEnd; an exit added in between must close the group
  // first.
  KdUndoBegin();
  // The chart column is 1.2 th per hour plus a margin of 1 on each side: 9 to 15 at th 2.5 gives 6
  // x 3 + 2 = 20.
  double W[8] = {4 * th, 8.8 * th, 8.8 * th, 7.2 * th, std::max(35.0, w1), std::max(35.0, w2),
                 (mixed ? 12.4 : 12.0) * th, (b - a) * 1.2 * th + 2};
  double V = 0;
  for (int i = 0; i < 7; ++i) V += W[i];
  const double total = V + W[7];
  const int n = (int)markers.size();
  // The header is 3.2 th high and each row 2.4 th. At th 2.5 and scale 1, two rows end 8 + 12 = 20
  // below the corner.
  const double y1 = P.y - 3.2 * th * u;
  const double bottom = P.y - (3.2 * th + n * 2.4 * th) * u;

  // Frame and titles.
  Line(P.x, P.y, P.x + total * u, P.y);
  Line(P.x, y1, P.x + total * u, y1);
  CString title = "日  照  分  析  表";
  if (basis == kBeijing) title += " (北京时)";
  if (basis == kSolar) title += " (太阳时)";
  const double titleY = P.y + 2.4 * th * u;
  MakeCenteredText(AcGePoint3d(P.x + total * u / 2, titleY, 0), title,
                   panel->m_dTitleTextHeight * u, 0.0, nullptr);
  MakeCenteredText(AcGePoint3d(P.x + (V + W[7] / 2) * u, titleY - 1.5 * u, 0), "(单位:小时)",
                   th * u, 0.0, nullptr);
  const char* headers[7] = {"编号", u > 1 ? "X 坐标(mm)" : "X 坐标(m)",
                            u > 1 ? "Y 坐标(mm)" : "Y 坐标(m)", "Z 标高(m)", "累计日照时间",
                            "最大连续日照时间", "日照分析时间段"};
  double left[9];
  left[0] = P.x;
  for (int i = 0; i < 8; ++i) left[i + 1] = left[i] + W[i] * u;
  for (int i = 0; i < 7; ++i)
    MakeCenteredText(AcGePoint3d((left[i] + left[i + 1]) / 2, P.y - 1.6 * th * u, 0), headers[i],
                     (th + 0.1) * u, 0.0, nullptr);
  for (int i = 0; i < 9; ++i) Line(left[i], P.y, left[i], bottom);

  // Hour axis of the chart.
  const double x0 = P.x + (V + 1) * u;
  const double hourStep = 1.2 * th * u;
  EnsureLinetype("dot");
  for (int i = 0; i <= b - a; ++i) {
    const double x = x0 + i * hourStep;
    AcDbObjectId grid;
    MakeLine(AcGePoint3d(x, bottom, 0), AcGePoint3d(x, y1, 0), grid, 251);
    // acedCommand takes an entity by its ads_name, not by its object id.
    ads_name ename;
    if (acdbGetAdsName(ename, grid) == Acad::eOk)
      acedCommand(RTSTR, ".chprop", RTENAME, ename, RTSTR, "", RTSTR, "lt", RTSTR, "dot", RTSTR,
                  "", RTNONE);
    SetEntData(grid, 48, 0.05 * u);
    if (i % 2 == 1)
      MakeCenteredText(AcGePoint3d(x, y1 + 1.72 * th * u, 0), FormatMinutes((a + i) * 60), u, 0.0,
                       nullptr);
    Line(x, y1 + 0.4 * th * u, x, y1 + 1.12 * th * u, 2);
    // Half-hour tick, half an hour step to the left; the first hour has none because it would fall
    // before the axis.
    if (i > 0) Line(x - 0.6 * th * u, y1 + 0.4 * th * u, x - 0.6 * th * u, y1 + 0.8 * th * u, 2);
  }
  Line(x0, y1 + 0.4 * th * u, x0 + (b - a) * hourStep, y1 + 0.4 * th * u, 2);
  EnsureLinetype("continuous");

  // Rows.
  CUIntArray colours;
  LoadHourColours(colours);
  const bool cumulative = panel->m_nStatMode == 1;
  for (int r = 0; r < n; ++r) {
    const Marker& m = markers[r];
    const double y = y1 - (r + 1) * 2.4 * th * u;
    // Inner row lines stop at the chart's left edge; the last one runs the full width and closes
    // the frame.
    Line(P.x, y, r == n - 1 ? P.x + total * u : P.x + V * u, y);
    CString cells[7];
    cells[0].Format("%d", m.number);
    cells[1].Format("%.3f", m.pos.x);
    cells[2].Format("%.3f", m.pos.y);
    cells[3].Format("%.3f", m.pos.z);
    cells[4] = m.cumulative;
    cells[5] = m.longest;
    cells[6] = m.periodStart + "-" + m.periodEnd;
    // Stars go on the cell copies only, so the colour and the bars below are still read from the
    // unstarred marker texts.
    if (mixed && m.basis == kSolar)
      for (int c = 4; c < 7; ++c) cells[c] += "*";
    const int colour =
        HourColour(colours, ResultTextHours(cumulative ? m.cumulative : m.longest));
    const double mid = y + 1.2 * th * u;
    for (int c = 0; c < 7; ++c)
      MakeCenteredTextOnLayer(AcGePoint3d((left[c] + left[c + 1]) / 2, mid, 0), cells[c], th * u,
                              0.0, colour, nullptr);
    CUIntArray minutes;
    // Bars come from the cumulative text even when colours follow the longest run. The minutes are
    // start and end pairs, and a trailing unpaired value is ignored.
    ParseIntervalText(m.cumulative, minutes);
    for (INT_PTR k = 0; k + 1 < minutes.GetSize(); k += 2) {
      AcGePoint3dArray bar;
      // 0.02 th per minute is the hour step of 1.2 th divided by 60, so the two must change
      // together. 10:20 on an axis from 9:00 is 620 - 540 = 80 minutes, or 4 units at th 2.5 and
      // scale 1.
      bar.append(AcGePoint3d(x0 + ((double)minutes[k] - 60.0 * a) * 0.02 * th * u, mid, 0));
      bar.append(AcGePoint3d(x0 + ((double)minutes[k + 1] - 60.0 * a) * 0.02 * th * u, mid, 0));
      AcDbObjectId id;
      if (CreatePline(bar, id, 0, 3 * u)) SetEntData(id, 62, 1);
    }
  }

  if (mixed) {
    AcDbObjectId note;
    MakeText(AcGePoint3d(P.x, bottom - 2.0 * th * u, 0), "注：表中带 * 的为太阳时,其余为北京时!",
             th * u, 0.0, note);
  }

  acedCommand(RTSTR, "REDRAW", RTNONE);
  acedCommand(RTSTR, "REDRAW", RTNONE);
  KdUndoEnd();
  return RTNORM;
}
