/*
 * Turns the lit minutes of sampled points into drawing texts and into stretches of equal whole
 * hours. Both paths take their minutes from GetLitDuration, so the panel's mode changes the
 * labels, their colours and the legend together. The stretch builder keeps boundary points and
 * texts in step: a closed stretch adds one of each, or extends the last one.
 */
#include "LitLabels.h"

#include "LabelRecords.h"
#include "MainDialog.h"
#include "TextSpec.h"
#include "acedads.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "Failure.h"

namespace {

int HourClass(int minutes) { return minutes > 0 ? minutes / 60 : 0; }

CString ClassText(int hourClass) {
  CString s;
  s.Format(hourClass > 0 ? "满足%d小时" : ">=%d小时", hourClass);
  return s;
}

bool HasExactPoint(const AcGePoint3dArray& list, const AcGePoint3d& p) {
  for (int i = 0; i < list.length(); ++i)
    if (list[i].x == p.x && list[i].y == p.y && list[i].z == p.z) return true;
  return false;
}

// Closes a stretch at end: merges with the previous stretch of the same text.
void CloseStretch(AcGePoint3dArray& boundary, CStringArray& list, const AcGePoint3d& end,
                  const CString& text) {
  // Happens after a one-point peak: 70, 130, 70 closes class 1 at point 2, skips class 2 there,
  // then moves that end to point 3.
  if (list.GetSize() > 0 && list[list.GetSize() - 1] == text)
    boundary[boundary.length() - 1] = end;
  else
    boundary.append(end), list.Add(text);
}

}  // namespace

int GetLitDuration(const CSamplePoint& point) {
  if (g_pMainDlg != nullptr && g_pMainDlg->m_nStatMode == 0) return point.m_nLongestLit;
  return point.m_nTotalLit;
}

CString FormatLitTimeLabel(int minutes, bool simple) {
  const int h = minutes / 60, m = minutes % 60;
  CString s;
  if (simple) {
    // The plus marks 30 or more minutes left over: 149 gives "2", 150 gives "2+".
    s.Format(m < 30 ? "%d" : "%d+", h);
  } else {
    s.Format(h < 10 ? "0%d" : "%d", h);
    CString mm;
    mm.Format(m < 10 ? "0%d" : "%d", m);
    s += ":" + mm;
  }
  return s;
}

void WriteLitTimeLabels(const CArray<CSamplePoint>& points, const CEngineUIntArray& hourColours,
                        double textHeight, const CAnalysisParams& params) {
  const int count = (int)points.GetSize();
  acedSetStatusBarProgressMeter("正在输出结果...", 0, 100);
  acedSetStatusBarProgressMeterPos(0);
  int d = count / 100;
  if (d < 1) d = 1;
  for (int i = 0; i < count; ++i) {
    // Labels already written stay, and the status bar is still restored below.
    if (acedUsrBrk()) break;
    if (i % d == 0) acedSetStatusBarProgressMeterPos(i / d);
    const CSamplePoint& p = points[i];
    const int v = GetLitDuration(p);
    const int h = v / 60;
    CString text = FormatLitTimeLabel(v, params.m_bSimpleDisplay);
    // 256 is AutoCAD's ByLayer colour, kept when no colours are given.
    int colour = 256;
    if (hourColours.GetSize() > 0) {
      int k = h < 0 ? 0 : h;
      if (k >= hourColours.GetSize()) k = (int)hourColours.GetSize() - 1;
      colour = (int)hourColours[k];
    }
    AcDbObjectId id;
    MakeCenteredTextOnLayer(AcGePoint3d(p.m_pt.x, p.m_pt.y, 0), text, textHeight, 0, colour, &id);
    if (id.isNull()) continue;
    CString why;
    if (!WriteLitMinutes(id, {p.m_nTotalLit, p.m_nLongestLit}, &why)) TellFailure("\n" + why);
  }
  acedRestoreStatusBar();
}

void BuildHourClassLegendTexts(const CArray<CSamplePoint>& points, AcGePoint3dArray& boundary,
                               CStringArray& texts) {
  // Cleared before the empty check, so no points means no texts, while boundary stays as passed.
  texts.RemoveAll();
  const int count = (int)points.GetSize();
  if (count == 0) return;
  CStringArray list;
  boundary.append(points[0].m_pt);
  AcGePoint3d prevPos = points[0].m_pt;
  int prevV = GetLitDuration(points[0]);
  int prevC = HourClass(prevV);
  for (int k = 0; k < count; ++k) {
    const int v = GetLitDuration(points[k]);
    const int c = HourClass(v);
    if (c != prevC) {
      // The boundary goes to the point with the larger value: 75 then 130 closes at the second
      // point, 130 then 70 at the first.
      const AcGePoint3d end = v > prevV ? points[k].m_pt : prevPos;
      if (!HasExactPoint(boundary, end)) CloseStretch(boundary, list, end, ClassText(prevC));
    }
    prevPos = points[k].m_pt, prevV = v, prevC = c;
  }
  const AcGePoint3d last = points[count - 1].m_pt;
  if (!boundary[boundary.length() - 1].isEqualTo(last))
    CloseStretch(boundary, list, last, ClassText(prevC));
  texts.Copy(list);
}
