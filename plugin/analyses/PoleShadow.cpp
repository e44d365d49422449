/*
 * Draws the shadows of a vertical pole over the panel's day, and hatches picked light-spot
 * regions. The diagram run checks the panel, asks its questions and builds the step table before
 * it draws an entity, so a cancelled prompt leaves no part of a diagram behind. It then turns a
 * step into a tip point, a line, a label and a group, with t, the text height in drawing units, as
 * the measure for spacing. Angles are radians in the drawing plane and step times are minutes of
 * the day. Place, date, start second and text height are read from the global panel.
 */
#include "PoleShadow.h"

#include <cmath>

#include "DocData.h"
#include "DrawingRoutines.h"
#include "LayerTools.h"
#include "LineAnalysisFrame.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "ParameterChecks.h"
#include "SolarDay.h"
#include "TextSpec.h"
#include "TimeText.h"
#include "TypedSizes.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"
#include "ActVars.h"
#include "razod60.h"
#include "CommandLine.h"

namespace {

const char* const kDiagramLayer = "KD_RZ_SHADLINE";
const char* const kSpotLayer = "KD_RZ_OSRESULT";
const double kWidthFactor = 0.7;
const int kAlignLeftMiddle = 6;
const int kAlignCentreMiddle = 7;

// The host's group command over the entities: "C", "*", no description.
void GroupWithHost(const AcDbObjectIdArray& ids) {
  // An empty array returns early, so a step whose line and label both failed starts no group
  // command.
  if (ids.isEmpty()) return;
  ads_name ss;
  if (!ObjIdArr2Ss(ids, ss)) return;
  acedCommand(RTSTR, "_.Group", RTSTR, "C", RTSTR, "*", RTSTR, "", RTPICKS, ss, RTSTR, "", RTNONE);
  acedSSFree(ss);
}

AcDbObjectId MakeLabel(const AcGePoint3d& at, const CString& text, double height, double rotation,
                       int align) {
  CTextSpec spec(at, text, height, rotation, kWidthFactor, align);
  AcDbObjectId id;
  if (!spec.MakeText(&id)) return AcDbObjectId();
  return id;
}

CString DmsText(const char* format, const CDmsEdit& edit) {
  int hemisphere = 0, degrees = 0, minutes = 0;
  float seconds = 0;
  edit.GetDms(&hemisphere, &degrees, &minutes, &seconds);
  CString text;
  text.Format(format, degrees, minutes, (double)seconds);
  return text;
}

// The legend reads at a right angle to north and its lines step away from north. With north at
// pi/2 the text is level, starts 5 t left of p and 1.5 t below it, and goes down 1.5 t a line.
void DrawLegend(const AcGePoint3d& p, double t, double north, double poleHeight, int stepMinutes) {
  CStringArray lines;
  lines.Add(DmsText("经度：%d°%d′%.3f″", g_pMainDlg->m_editLongitude));
  lines.Add(DmsText("纬度：%d°%d′%.3f″", g_pMainDlg->m_editLatitude));
  CString text;
  const COleDateTime& date = g_pMainDlg->m_date;
  text.Format("分析日：%d年%d月%d日", date.GetYear(), date.GetMonth(), date.GetDay());
  lines.Add(text);
  text.Format("节气：%s", (const char*)g_pMainDlg->m_strSolarTerm);
  lines.Add(text);
  text.Format("杆高(m)：%.2f", poleHeight);
  lines.Add(text);
  text.Format("分析采样间隔(分钟)：%d", stepMinutes);
  lines.Add(text);

  AcGePoint3d at = Polar(Polar(p, north - M_PI, 1.5 * t), north + M_PI / 2, 5 * t);
  AcDbObjectIdArray ids;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    AcDbObjectId id = MakeLabel(at, lines[i], t, north - M_PI / 2, kAlignLeftMiddle);
    if (!id.isNull()) ids.append(id);
    at = Polar(at, north - M_PI, 1.5 * t);
  }
  GroupWithHost(ids);
}

// The Beijing time of true-solar noon in the run's basis (12 in true solar time).
double NoonHours(const CAnalysisParams& params) {
  if (!params.m_bBeijingTime) return 12.0;
  CSolarDay day(g_pMainDlg->m_editLatitude.GetDegrees(), g_pMainDlg->m_editLongitude.GetDegrees(),
                g_pMainDlg->m_date);
  day.Calc();
  return day.SolarToBeijing(12.0);
}

void ShowBox(const char* text) {
  AfxMessageBox(text, MB_OK | MB_ICONSTOP);
  ShowMainPanelAfterRun();
}

}  // namespace

CString PoleShadowTwoDigits(int value) {
  CString text;
  text.Format(value < 10 ? "0%d" : "%d", value);
  return text;
}

// Fractions of a minute are cut, and the seconds come from the caller: 545.9 with 7 gives 9 hours,
// 5 minutes and the text 09:05:07.
CString PoleShadowTimeText(double minute, int seconds) {
  const int h = (int)(minute / 60);
  const int m = (int)std::fmod(minute, 60.0);
  return PoleShadowTwoDigits(h) + ":" + PoleShadowTwoDigits(m) + ":" + PoleShadowTwoDigits(seconds);
}

// Degrees split into sixtieths just as hours do, so SplitHours serves here: 8.052 gives 8, then
// 3.12 minutes, then 7.2 seconds, shown as 08, 03 and 07.
CString PoleShadowAltitudeText(double altitude) {
  int d = 0, m = 0, s = 0;
  SplitHours(std::fabs(altitude) * 180.0 / M_PI, &d, &m, &s);
  CString text;
  text.Format("%s°%s'%s 〞", (const char*)PoleShadowTwoDigits(d), (const char*)PoleShadowTwoDigits(m), (const char*)PoleShadowTwoDigits(s));
  return text;
}

AcGePoint3d PoleShadowTip(const AcGePoint3d& p, double poleHeight, const CSolarStep& step) {
  return Polar(p, step.m_dShadowAzimuth, poleHeight * step.m_dCotAltitude);
}

// The half turn keeps labels upright when north is up: a morning shadow to the northwest at 135
// degrees gives text at -45, while an afternoon one at 45 degrees stays at 45. Exactly at noon the
// half turn still applies.
double PoleShadowLabelRotation(double azimuth, double clockHours, double noonHours) {
  return clockHours > noonHours ? azimuth : azimuth - M_PI;
}

void RunPoleShadowDiagram() {
  PanelBackAtEnd back;
  if (confirmtamberstart() != RTNORM || checktamberpara() != RTNORM) return;
  if (RefusedOnLockedLayer({kDiagramLayer})) return;
  CAnalysisParams params;
  if (!GetAnalysisParams(params)) {
    ShowBox("\n 设置基础参数出错!");
    return;
  }
  const double north = g_DocDataManager.Current().m_dNorthAngle;

  ads_point pick;
  if (acedGetPoint(nullptr, "\n点取图例基点:", pick) != RTNORM) {
    ShowMainPanelAfterRun();
    return;
  }
  const AcGePoint3d p(pick[X], pick[Y], 0.0);

  bool legend = true;
  acedInitGet(0, "Y N");
  char keyword[133] = "";
  // Enter returns RTNONE and keeps the legend; a result other than that or RTNORM ends the run.
  int rc = acedGetKword("\n是否需要文字说明(Y)/(N),<Y>:", keyword);
  if (rc == RTNORM) {
    legend = CString(keyword).CompareNoCase("N") != 0;
  } else if (rc != RTNONE) {
    ShowMainPanelAfterRun();
    return;
  }

  CSolarStepArray steps;
  if (!BuildSolarStepTable(params, steps)) {
    ShowBox("\n 设置太阳位置参数错误!");
    return;
  }

  ActVars vars;
  vars.UseLayer(kDiagramLayer);

  double poleHeight = 10.0;
  rc = GetTypedDist(TypedSize::kLevel, nullptr, "\n输入杆高(m)<10.00>:", 1.0, poleHeight);
  if (rc == RTNONE) {
    poleHeight = 10.0;
  } else if (rc != RTNORM) {
    ShowMainPanelAfterRun();
    return;
  }
  if (poleHeight < 1) poleHeight = 1;

  {
    vars.KeepSettings();
    MakePanelTextStyleCurrent();
    const double t = params.m_dUnitScale * g_pMainDlg->m_dTextHeight;
    if (legend) DrawLegend(p, t, north, poleHeight, params.m_nStep);

    const double noon = NoonHours(params);
    const int seconds = g_pMainDlg->m_timeStart.GetSecond();
    for (INT_PTR i = 0; i < steps.GetSize(); ++i) {
      const CSolarStep& step = steps[i];
      // A sun on or below the horizon casts no finite shadow, so such steps are left out.
      if (step.m_dAltitude <= 0) continue;
      const int h = (int)(step.m_dMinute / 60);
      const int m = (int)std::fmod(step.m_dMinute, 60.0);
      // The pole height is typed in metres and the drawing may use another unit, hence the scale.
      const AcGePoint3d tip = PoleShadowTip(p, poleHeight * params.m_dUnitScale, step);
      AcDbObjectIdArray ids;
      AcDbObjectId id;
      if (MakeLine(p, tip, id, 1)) ids.append(id);
      CString label;
      label.Format("%s  高度角:%s", (const char*)PoleShadowTimeText(step.m_dMinute, seconds),
                   (const char*)PoleShadowAltitudeText(step.m_dAltitude));
      // Decimal hours in the same basis as noon, so that the two can be compared: 09:05:30 gives
      // 9.0917.
      const double clock = h + m / 60.0 + seconds / 3600.0;
      id = MakeLabel(Polar(tip, step.m_dShadowAzimuth, 8 * t), label, t,
                     PoleShadowLabelRotation(step.m_dShadowAzimuth, clock, noon), kAlignCentreMiddle);
      if (!id.isNull()) ids.append(id);
      GroupWithHost(ids);
    }

  }
  ShowMainPanelAfterRun();
}

void RunRegionToHatch() {
  // The regions picked are replaced by hatches on their own layer.
  if (RefusedOnLockedLayer({kSpotLayer})) return;
  resbuf* filter = acutBuildList(RTDXF0, "REGION", 8, kSpotLayer, RTNONE);
  ArxDbgSelSet set;
  set.userSelect("\n选择要转换的光斑:", nullptr, filter);
  // The filter is released before the result is tested, so both ways out free it.
  acutRelRb(filter);
  if (set.lastStatus() != ArxDbgSelSet::kSelected || set.isEmpty()) return;
  AcDbObjectIdArray ids;
  set.asArray(ids);

  ActVars vars;
  vars.UseLayer(kSpotLayer);
  vars.KeepSettings();
  int made = 0;  // hatches the host command made, not regions tried
  for (int i = 0; i < ids.length(); ++i) {
    ads_name region, before, after;
    if (acdbGetAdsName(region, ids[i]) != Acad::eOk) continue;
    const bool hadLast = acdbEntLast(before) == RTNORM;
    acedCommand(RTSTR, "_.hatch", RTSTR, "S", RTENAME, region, RTSTR, "", RTNONE);
    // A hatch command that makes nothing leaves the last entity as it was, so the region is not
    // counted.
    if (acdbEntLast(after) != RTNORM || (hadLast && ads_name_equal(after, before))) continue;
    AcDbObjectId id;
    CString type;
    // The type is checked too, since a new last entity alone does not prove a hatch.
    if (acdbGetObjectId(id, after) == Acad::eOk && GetEntData(id, 0, type) &&
        type.CompareNoCase("HATCH") == 0)
      ++made;
  }
  TellResult("\n成功转换<%d>个光斑图!\n", made);
}
