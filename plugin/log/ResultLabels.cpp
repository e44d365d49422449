/*
 * Puts lit durations into the drawing as coloured texts and steps through shadow outlines by their
 * time. For a label, the sample's minutes become text and colour, the entity is added, and only
 * when its id is valid are the records attached. For the display, ReadShadowOutlineMinute fetches
 * each outline's minute, AssignValueRanks turns the minutes into consecutive steps, and
 * ShowShadowsStepByStep blanks and shows one step after another through RedrawEntities. The one
 * piece of shared state is the redraw observer.
 */
#include "ResultLabels.h"

#include <cmath>
#include <cstdlib>

#include "DrawingRoutines.h"
#include "EngineUtils.h"
#include "LabelRecords.h"
#include "LitLabels.h"
#include "MainDialog.h"
#include "SettingsFiles.h"
#include "TextSpec.h"
#include "TimeLabelCodecs.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"
#include "dbmain.h"
#include "razod60.h"
#include "CommandLine.h"
#include "Failure.h"

namespace {

const double kPi = 3.14159265358979323846;
// Null means nobody watches; RedrawEntities tests it before each call.
RedrawObserver g_redrawObserver = nullptr;

void AddDurationData(AcDbObjectId id, const CSamplePoint& sample) {
  CString why;
  // A failed write is told, but the label itself stays in the drawing.
  if (!WriteLitMinutes(id, {sample.m_nTotalLit, sample.m_nLongestLit}, &why)) TellFailure("\n" + why);
}

// The ids of the records numbered r.
void IdsOfRank(const CShadowDisplayRecordArray& records, int r, AcDbObjectIdArray& out) {
  // Emptied first, because the step display passes the same array for each step.
  out.removeAll();
  for (INT_PTR i = 0; i < records.GetSize(); ++i)
    if (records[i].m_nOrder == r) out.append(records[i].m_id);
}

}  // namespace

CString ResultLabelText(int minutes, const CAnalysisParams& params) {
  return FormatLitTimeLabel(minutes, params.m_bSimpleDisplay);
}

int ResultLabelColour(int minutes, const CUIntArray& hourColours) {
  const INT_PTR n = hourColours.GetSize();
  if (n == 0) return 256;
  // With five colours, 90 minutes take entry 1 and 1500 minutes, hour 25, fall back to entry 4.
  // Negative hours take entry 0.
  INT_PTR h = minutes / 60;
  if (h < 0) h = 0;
  if (h >= n) h = n - 1;
  return (int)hourColours[h];
}

int MakeResultLabelText(const AcGePoint3d& p, const char* text, double height, double rotation,
                        int colour, AcDbObjectId& id, double zMetres) {
  // Compared with a tolerance because the unit scale is floating point. At scale 1000 a height of
  // 1.5 m becomes z = 1500.
  const double scale = std::fabs(GetUnitScale() - 1000.0) < 1e-6 ? 1000.0 : 1.0;
  AcGePoint3d at(p.x, p.y, zMetres * scale);
  AcDbText* t = new AcDbText;
  t->setDatabaseDefaults();
  t->setHorizontalMode(AcDb::kTextCenter);
  t->setVerticalMode(AcDb::kTextVertMid);
  // With centre and middle modes the text is placed by its alignment point, not by its position.
  t->setAlignmentPoint(at);
  t->setHeight(height);
  t->setRotation(rotation);
  t->setTextString(text != nullptr ? text : "");  // shown only
  t->setColorIndex((Adesk::UInt16)colour, true);
  TransformToWcs(t, acdbHostApplicationServices()->workingDatabase());
  if (AddToDb(t, id) != Acad::eOk) {
    // An entity that did not get into the database still belongs to this function.
    delete t;
    // The null id is the caller's only sign of failure, as the return value is the same either
    // way.
    id = AcDbObjectId();
  }
  return RTNORM;
}

void LabelAreaResults(CSamplePoint sample, const CUIntArray& hourColours, double textHeight,
                      const CAnalysisParams& params) {
  const int minutes = GetLitDuration(sample);
  AcDbObjectId id;
  MakeResultLabelText(sample.m_pt, ResultLabelText(minutes, params), textHeight, 0,
                      ResultLabelColour(minutes, hourColours), id, params.m_dPlaneHeight);
  if (!id.isNull()) AddDurationData(id, sample);
}

void LabelFacadeResults(CSamplePoint sample, const CUIntArray& hourColours, double textHeight,
                        double wallAngle, const CAnalysisParams& params, AcDbObjectId& label) {
  const int minutes = GetLitDuration(sample);
  // Cleared first, so that an id from an earlier call cannot pass for this label.
  label = AcDbObjectId();
  MakeCenteredTextOnLayer(sample.m_pt, ResultLabelText(minutes, params), textHeight, 0,
                          ResultLabelColour(minutes, hourColours), &label);
  if (label.isNull()) return;
  // The order matters, since the two rotations do not commute: the text is stood up first, then
  // turned to the wall. Both go about the sample point, which keeps the label centred there.
  RotateEntity(label, kPi / 2, sample.m_pt, 0);
  RotateEntity(label, wallAngle, sample.m_pt, 2);
  // The minutes, the angle within a turn after them, and the mark: all or none.
  FacadeLabelRecords records;
  records.minutes = {sample.m_nTotalLit, sample.m_nLongestLit};
  records.angle = FacadeAngleWithinTurn(wallAngle);
  CString why;
  if (!WriteFacadeLabelRecords(label, records, &why)) TellFailure("\n" + why);
}

bool ReadShadowOutlineMinute(AcDbObjectId id, bool beijing, int& minute, bool& hasBothTimes) {
  hasBothTimes = false;
  int stored = 0;
  const KdRecordRead step = KdReadXdataItem(kShadeTimeRecord, id, stored);
  // An outline without the record is passed over silently; damaged data below gets a note.
  if (step == KdRecordRead::Missing) return false;
  // The run's minute lies in the day; the text's minutes in the range its
  // writer gives the other basis (TimeLabelCodecs.h).
  int read = stored;
  bool sound = step == KdRecordRead::Read;
  ShadowBothTimes both;
  bool hasBoth = false;
  CString why;
  // A failed read counts only when the text is there. Without it the stored minute stands for
  // either basis.
  if (!ReadShadowBothTimes(id, both, hasBoth, why) && hasBoth) sound = false;
  // This may pick up an unusable value, but the sound test returns before it reaches minute.
  if (hasBoth) read = beijing ? both.beijing : both.solar;
  if (!sound) {
    TellNote("\n阴影线<%s>的时刻数据有误，已跳过！", (LPCSTR)HandleText(id));
    return false;
  }
  hasBothTimes = hasBoth;
  minute = read;
  return true;
}

CString ShadowStepPrompt(int minute, int basis) {
  // The other basis may lie before the day: its sign stands before the hour.
  const int a = minute < 0 ? -minute : minute;
  const int h = a / 60, m = a % 60;
  CString hour;
  hour.Format(minute < 0 ? "-%d" : "%d", h);
  const char* format = nullptr;
  if (basis == 1)
    format = m < 10 ? "\n %2s:0%d(北京时)" : "\n %2s:%d(北京时)";
  else if (basis == 2)
    format = m < 10 ? "\n %2s:0%d(太阳时)" : "\n %2s:%d(太阳时)";
  else
    format = m < 10 ? "\n %2s:0%d" : "\n %2s:%d";
  CString s;
  s.Format(format, (LPCSTR)hour, m);
  return s + "阴影区。回车显示下一时刻阴影";
}

void AssignValueRanks(CShadowDisplayRecordArray& records) {
  // Equal minutes share a number and the numbers have no gaps: 600, 660, 600 become 1, 2, 1. The
  // step loop in ShowShadowsStepByStep counts on this.
  CArray<int, int> distinct;
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    bool seen = false;
    for (INT_PTR k = 0; k < distinct.GetSize() && !seen; ++k)
      seen = distinct[k] == records[i].m_nMinute;
    if (!seen) distinct.Add(records[i].m_nMinute);
  }
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    int smaller = 0;
    for (INT_PTR k = 0; k < distinct.GetSize(); ++k)
      if (distinct[k] < records[i].m_nMinute) ++smaller;
    records.ElementAt(i).m_nOrder = 1 + smaller;
  }
}

void RedrawEntities(const AcDbObjectIdArray& ids, int mode) {
  if (mode < 0 || mode > 4) return;
  for (int i = 0; i < ids.length(); ++i) {
    ads_name name;
    // An id without an entity name is skipped, and the observer does not hear of it.
    if (acdbGetAdsName(name, ids[i]) != Acad::eOk) continue;
    acedRedraw(name, mode);
    if (g_redrawObserver != nullptr) g_redrawObserver(ids[i], mode);
  }
}

void SetRedrawObserver(RedrawObserver observer) { g_redrawObserver = observer; }

void ShowShadowsStepByStep() {
  resbuf* filter = acutBuildList(RTDXF0, "LWPOLYLINE", 8, kShadeLayer, -3, 1001, kShadeTimeApp, 0);
  ArxDbgSelSet set;
  const int status = set.userSelect("\n回车退出 / 请选择要逐时显示的阴影:", nullptr, filter);
  // userSelect has used the filter by now; the list is freed whatever the status.
  acutRelRb(filter);
  AcDbObjectIdArray selected;
  if (status == ArxDbgSelSet::kSelected) set.asArray(selected);
  if (selected.isEmpty()) return;

  const bool beijing = g_pMainDlg == nullptr || g_pMainDlg->m_bBeijingTime != 0;
  bool everyHasBoth = true;
  CShadowDisplayRecordArray records;
  for (int i = 0; i < selected.length(); ++i) {
    CShadowDisplayRecord r;
    bool both = false;
    r.m_id = selected[i];
    // Outlines skipped here get no step, yet they remain in selected and are blanked and restored
    // with the rest.
    if (!ReadShadowOutlineMinute(selected[i], beijing, r.m_nMinute, both)) continue;
    if (!both) everyHasBoth = false;
    records.Add(r);
  }
  AssignValueRanks(records);
  // Without records these values keep the step loop from running.
  int lowest = 0, highest = -1;
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    const int r = records[i].m_nOrder;
    if (i == 0 || r < lowest) lowest = r;
    if (i == 0 || r > highest) highest = r;
  }
  // One outline without both times is enough to drop the basis from the prompts of all steps.
  const int basis = !everyHasBoth ? 0 : beijing ? 1 : 2;

  RedrawEntities(selected, 2);
  AcDbObjectIdArray shown;
  for (int r = lowest; r <= highest; ++r) {
    // The outlines of the step before are blanked before shown is refilled; in the first round it
    // is empty.
    RedrawEntities(shown, 2);
    IdsOfRank(records, r, shown);
    RedrawEntities(shown, 1);
    int minute = 0;
    for (INT_PTR i = 0; i < records.GetSize(); ++i)
      if (records[i].m_nOrder == r) {
        // Outlines of one rank share their minute, so the first one found will do.
        minute = records[i].m_nMinute;
        break;
      }
    ads_point pt;
    // Cancel alone ends the display early; Enter or a picked point goes on to the next step.
    if (acedGetPoint(nullptr, ShadowStepPrompt(minute, basis), pt) == RTCAN) break;
  }
  // Reached after a cancel too, so the whole selection is visible again at the end.
  RedrawEntities(selected, 1);
}
