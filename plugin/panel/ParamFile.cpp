#include "ParamFile.h"

#include <afxdisp.h>

#include <cmath>

#include "DictStorage.h"
#include "DocData.h"
#include "FileBeside.h"
#include "MainDialog.h"
#include "PanelLimits.h"
#include "SettingsFiles.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "radove60.h"

namespace {

// The saved block apart from the version: read into one of these first, so
// a file that breaks off midway changes nothing in the panel.
struct CSavedBlock {
  CString city;
  int latDeg = 0, latMin = 0, lonDeg = 0, lonMin = 0;
  float latSec = 0, lonSec = 0;
  int year = 0, month = 0, day = 0;
  CString solarTerm;
  int startHour = 0, startMinute = 0, startSecond = 0;
  int endHour = 0, endMinute = 0, endSecond = 0;
  int minAltitudeOn = 0;
  double minAltitude = 0;
  int unitMetre = 0, unitMillimetre = 0, continuous = 0, cumulative = 0;
  int continuousStd = 0, interval = 0, beijingTime = 0;
  int reserved = 0;
  CString reservedText;

  void Load(CArchive& ar) {
    ar >> city >> latDeg >> latMin >> lonDeg >> lonMin >> latSec >> lonSec >> year >> month >> day >>
        solarTerm >> startHour >> startMinute >> startSecond >> endHour >> endMinute >> endSecond >>
        minAltitudeOn >> minAltitude >> unitMetre >> unitMillimetre >> continuous >> cumulative >>
        continuousStd >> interval >> beijingTime >> reserved >> reservedText;
  }
  // The drawing's record after its version: the three texts, the 22
  // integers, the two seconds and the minimum altitude. False when an item
  // is missing or of another kind.
  bool Load(resbuf* rb) {
    int* const ints[] = {&latDeg,        &latMin,        &lonDeg,    &lonMin,         &year,
                         &month,         &day,           &startHour, &startMinute,    &startSecond,
                         &endHour,       &endMinute,     &endSecond, &minAltitudeOn,  &unitMetre,
                         &unitMillimetre, &continuous,   &cumulative, &continuousStd, &interval,
                         &beijingTime,   &reserved};
    if (!ReadRbString(city, &rb) || !ReadRbString(solarTerm, &rb) || !ReadRbString(reservedText, &rb))
      return false;
    for (int* field : ints)
      if (!ReadRbInt(field, &rb)) return false;
    double value = 0;
    if (!ReadRbReal(&value, &rb) || !Seconds(value)) return false;
    latSec = (float)value;
    if (!ReadRbReal(&value, &rb) || !Seconds(value)) return false;
    lonSec = (float)value;
    return ReadRbReal(&minAltitude, &rb) != 0;
  }
  static bool Seconds(double s) { return std::isfinite(s) && s >= 0 && s < 60; }
  // Every value within its field's range (PanelLimits.h: what the panel's
  // controls can hold); anything else is damage.
  bool InRange() const {
    auto seconds = [](float s) { return Seconds(s); };
    auto flag = [](int v) { return kPanelFlag.Holds(v); };
    auto time = [](int h, int m, int s) {
      return kPanelHours.Holds(h) && kPanelMinutes.Holds(m) && kPanelMinutes.Holds(s);
    };
    if (!kPanelLatDegrees.Holds(latDeg) || !kPanelMinutes.Holds(latMin) || !seconds(latSec) ||
        (latDeg == kPanelLatDegrees.hi && (latMin > 0 || latSec > 0)))
      return false;
    if (!kPanelLonDegrees.Holds(lonDeg) || !kPanelMinutes.Holds(lonMin) || !seconds(lonSec) ||
        (lonDeg == kPanelLonDegrees.hi && (lonMin > 0 || lonSec > 0)))
      return false;
    if (COleDateTime(year, month, day, 0, 0, 0).GetStatus() != COleDateTime::valid) return false;
    if (!time(startHour, startMinute, startSecond) || !time(endHour, endMinute, endSecond)) return false;
    if (!flag(minAltitudeOn) || !std::isfinite(minAltitude) || minAltitude < 0 ||
        minAltitude > kPanelMaxMinAltitude)
      return false;
    return flag(unitMetre) && flag(unitMillimetre) && flag(continuous) && flag(cumulative) && flag(beijingTime) &&
           kPanelContinuousStd.Holds(continuousStd) && kPanelInterval.Holds(interval);
  }
  // The panel's saved block, as the writer stores it.
  void Take(const Ctamberdlg& d) {
    city = d.m_svCity;
    latDeg = d.m_svLatDeg;
    latMin = d.m_svLatMin;
    lonDeg = d.m_svLonDeg;
    lonMin = d.m_svLonMin;
    latSec = d.m_svLatSec;
    lonSec = d.m_svLonSec;
    year = d.m_svYear;
    month = d.m_svMonth;
    day = d.m_svDay;
    solarTerm = d.m_svSolarTerm;
    startHour = d.m_svStartHour;
    startMinute = d.m_svStartMinute;
    startSecond = d.m_svStartSecond;
    endHour = d.m_svEndHour;
    endMinute = d.m_svEndMinute;
    endSecond = d.m_svEndSecond;
    minAltitudeOn = d.m_svMinAltitudeOn;
    minAltitude = d.m_svMinAltitude;
    unitMetre = d.m_svUnitMetre;
    unitMillimetre = d.m_svUnitMillimetre;
    continuous = d.m_svContinuous;
    cumulative = d.m_svCumulative;
    continuousStd = d.m_svContinuousStd;
    interval = d.m_svInterval;
    beijingTime = d.m_svBeijingTime;
    reserved = d.m_nReserved;
    reservedText = d.m_strReserved;
  }
  void Give(Ctamberdlg& d) const {
    d.m_svCity = city;
    d.m_svLatDeg = latDeg;
    d.m_svLatMin = latMin;
    d.m_svLonDeg = lonDeg;
    d.m_svLonMin = lonMin;
    d.m_svLatSec = latSec;
    d.m_svLonSec = lonSec;
    d.m_svYear = year;
    d.m_svMonth = month;
    d.m_svDay = day;
    d.m_svSolarTerm = solarTerm;
    d.m_svStartHour = startHour;
    d.m_svStartMinute = startMinute;
    d.m_svStartSecond = startSecond;
    d.m_svEndHour = endHour;
    d.m_svEndMinute = endMinute;
    d.m_svEndSecond = endSecond;
    d.m_svMinAltitudeOn = minAltitudeOn;
    d.m_svMinAltitude = minAltitude;
    d.m_svUnitMetre = unitMetre;
    d.m_svUnitMillimetre = unitMillimetre;
    d.m_svContinuous = continuous;
    d.m_svCumulative = cumulative;
    d.m_svContinuousStd = continuousStd;
    d.m_svInterval = interval;
    d.m_svBeijingTime = beijingTime;
    d.m_nReserved = reserved;
    d.m_strReserved = reservedText;
  }
};

CString ParamFilePath(const Ctamberdlg& dlg) {
  CString folder = GetInstallPath();
  if (folder.IsEmpty()) return CString();
  return folder + dlg.m_strParamFile;
}

}  // namespace

void Ctamberdlg::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strVersion << m_svCity << m_svLatDeg << m_svLatMin << m_svLonDeg << m_svLonMin
       << m_svLatSec << m_svLonSec << m_svYear << m_svMonth << m_svDay << m_svSolarTerm
       << m_svStartHour << m_svStartMinute << m_svStartSecond << m_svEndHour << m_svEndMinute
       << m_svEndSecond << m_svMinAltitudeOn << m_svMinAltitude << m_svUnitMetre
       << m_svUnitMillimetre << m_svContinuous << m_svCumulative << m_svContinuousStd
       << m_svInterval << m_svBeijingTime << m_nReserved << m_strReserved;
    return;
  }
  m_bSavedLoaded = 0;
  CString version;
  ar >> version;
  if (version != m_strVersion) return;
  CSavedBlock block;
  block.Load(ar);  // throws on a short file: nothing assigned
  if (!block.InRange()) return;
  block.Give(*this);
  m_bSavedLoaded = 1;
}

int ReadPanelParamFile(Ctamberdlg& dlg) {
  dlg.m_bSavedLoaded = 0;
  CString path = ParamFilePath(dlg);
  if (path.IsEmpty() || !FileExist(path)) return 0;
  CFile file;
  if (file.Open(path, CFile::modeRead)) {
    try {
      CArchive ar(&file, CArchive::load);
      dlg.Serialize(ar);
      ar.Close();
    } catch (CException* e) {
      e->Delete();
      dlg.m_bSavedLoaded = 0;
    }
    file.Close();
  }
  // Another version, cut short, damaged or unreadable: the defaults, told.
  if (!dlg.m_bSavedLoaded) ReportSettingsDefaults(path);
  return dlg.m_bSavedLoaded;
}

int WritePanelParamFile(Ctamberdlg& dlg) {
  CString path = ParamFilePath(dlg);
  if (path.IsEmpty()) return 0;
  // What the reader would refuse is not written: the previous file stays.
  CSavedBlock block;
  block.Take(dlg);
  if (block.InRange() && SerializeSettingsFile(dlg, path, false)) return 1;
  ReportFileNotSaved(path);
  return 0;
}

int Ctamberdlg::LoadFromDrawing() {
  m_bSavedLoaded = 0;
  resbuf* chain = nullptr;
  if (!GetDictXrecord("kdtamber", "kdtamber", &chain, nullptr) || chain == nullptr) {
    acutRelRb(chain);
    return 0;
  }
  // The record is taken whole, with the file's checks, or not at all.
  resbuf* rb = chain;
  CString version;
  CSavedBlock block;
  const bool ok = ReadRbString(version, &rb) && version == m_strVersion && block.Load(rb) && block.InRange();
  acutRelRb(chain);
  if (!ok) {
    acutPrintf("\n图中的参数记录kdtamber不能使用，面板参数未改变");
    return 0;
  }
  block.Give(*this);
  m_bSavedLoaded = 1;
  return 1;
}

int Ctamberdlg::ApplyLoadedParams() {
  m_bLoading = 1;
  m_bReady = 0;
  PushSavedBlock();
  m_dMinAltitude = m_svMinAltitude;
  UpdateData(TRUE);
  RefreshNorthAngle();
  m_bLoading = 0;
  m_bReady = 1;
  return 1;
}

int Ctamberdlg::ReloadFromDrawing() {
  if (g_pMainDlg == nullptr || !LoadFromDrawing() || m_bSavedLoaded != 1) return 0;
  ApplyLoadedParams();
  UpdateData(FALSE);
  return 1;
}

void Ctamberdlg::OnReloadFromDrawing() { ReloadFromDrawing(); }
