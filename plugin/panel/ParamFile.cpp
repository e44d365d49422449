#include "ParamFile.h"

#include <afxdisp.h>
#include <kdactscope.h>
#include <kdfirstfailure.h>

#include <cmath>
#include <new>
#include <string>

#include "DictStorage.h"
#include "DocData.h"
#include "FileBeside.h"
#include "MainDialog.h"
#include "PanelLimits.h"
#include "SettingsFiles.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "radove60.h"
#include "CommandLine.h"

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
  // The seconds as the location edits will show and use them, or false
  // (CDmsEdit::ReadSeconds).
  bool ReadShownSeconds() { return CDmsEdit::ReadSeconds(&latSec) && CDmsEdit::ReadSeconds(&lonSec); }
  // Every value within its field's range (PanelLimits.h: what the panel's
  // controls can hold); anything else is damage.
  bool InRange() const {
    // The seconds exactly as the location edits show them: 30.12345 or
    // 59.9999 would be shown, logged and used apart.
    auto seconds = [](float s) { return CDmsEdit::ShowsSeconds(s); };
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

namespace {

const char kParamFileVersion[] = "2002_09_26";

bool ParseParamFile(const std::string& bytes, CSavedBlock& out, CString& why) {
  CString version;
  CSavedBlock block;
  bool same = false;
  if (!KdArchiveLoad(bytes, [&](CArchive& ar) {
        ar >> version;
        same = version == kParamFileVersion;
        if (same) block.Load(ar);
      })) {
    why = "文件不完整";
    return false;
  }
  if (!same) {
    why = "版本不同";
    return false;
  }
  if (!block.ReadShownSeconds() || !block.InRange()) {
    why = "参数超出范围";
    return false;
  }
  out = block;
  return true;
}

std::string FormatParamFile(const CSavedBlock& b) {
  return KdArchiveBytes([&](CArchive& ar) {
    ar << CString(kParamFileVersion) << b.city << b.latDeg << b.latMin << b.lonDeg << b.lonMin << b.latSec
       << b.lonSec << b.year << b.month << b.day << b.solarTerm << b.startHour << b.startMinute << b.startSecond
       << b.endHour << b.endMinute << b.endSecond << b.minAltitudeOn << b.minAltitude << b.unitMetre
       << b.unitMillimetre << b.continuous << b.cumulative << b.continuousStd << b.interval << b.beijingTime
       << b.reserved << b.reservedText;
  });
}

bool SameParamFile(const CSavedBlock& a, const CSavedBlock& b) {
  return a.city == b.city && a.latDeg == b.latDeg && a.latMin == b.latMin && a.lonDeg == b.lonDeg &&
         a.lonMin == b.lonMin && a.latSec == b.latSec && a.lonSec == b.lonSec && a.year == b.year &&
         a.month == b.month && a.day == b.day && a.solarTerm == b.solarTerm && a.startHour == b.startHour &&
         a.startMinute == b.startMinute && a.startSecond == b.startSecond && a.endHour == b.endHour &&
         a.endMinute == b.endMinute && a.endSecond == b.endSecond && a.minAltitudeOn == b.minAltitudeOn &&
         a.minAltitude == b.minAltitude && a.unitMetre == b.unitMetre && a.unitMillimetre == b.unitMillimetre &&
         a.continuous == b.continuous && a.cumulative == b.cumulative && a.continuousStd == b.continuousStd &&
         a.interval == b.interval && a.beijingTime == b.beijingTime && a.reserved == b.reserved &&
         a.reservedText == b.reservedText;
}

// kdTamber.sbd: the version "2002_09_26" and the saved block in a framework
// archive, every value within its control's range (PanelLimits.h).
const KdCodec<CSavedBlock> kParamFileCodec = {"kdTamber.sbd", ParseParamFile, FormatParamFile, SameParamFile};

// What the parameter file holds as this process last read or wrote it (one
// panel at a time): a store writes only what differs.
struct StoredParams {
  CString path;
  std::string bytes;
};
StoredParams g_storedParams;

// Kept for the act that stores: the file it puts back when it fails is
// then what is noted again.
void NoteStored(const CString& path, const CSavedBlock& block) {
  StoredParams stored{path, FormatParamFile(block)};
  KdActKeep(g_storedParams);
  std::swap(g_storedParams, stored);
}

}  // namespace

int ReadPanelParamFile(Ctamberdlg& dlg) {
  dlg.m_bSavedLoaded = 0;
  g_storedParams = StoredParams();
  CString path = ParamFilePath(dlg);
  if (path.IsEmpty() || !FileExist(path)) return 0;
  CSavedBlock block;
  if (KdReadSettingsFile(kParamFileCodec, path, block) == KdFileRead::Read) {
    block.Give(dlg);
    dlg.m_bSavedLoaded = 1;
    NoteStored(path, block);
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
  if (KdWriteSettingsFile(kParamFileCodec, block, path)) {
    NoteStored(path, block);
    return 1;
  }
  ReportFileNotSaved(path);
  return 0;
}

bool StorePanelParamsAsTaken(Ctamberdlg& dlg) {
  if (dlg.m_hWnd == NULL || dlg.m_bLoading || !dlg.m_bReady) return false;
  const CString path = ParamFilePath(dlg);
  if (path.IsEmpty()) return false;
  // A minimum altitude typed while switched on and not taken yet would move
  // the pickers when taken: it waits for its turn, and the store with it.
  double typed = 0;
  if (dlg.m_chkMinAltitude.GetCheck() && dlg.MinAltitudeTyped(&typed) && typed != dlg.m_svMinAltitude) return false;
  dlg.CollectParams();
  CSavedBlock block;
  block.Take(dlg);
  if (g_storedParams.path == path && g_storedParams.bytes == FormatParamFile(block)) return true;
  if (!KdWriteSettingsFile(kParamFileCodec, block, path)) return false;
  NoteStored(path, block);
  return true;
}

bool StorePanelParamsQuietly(Ctamberdlg& dlg) {
  try {
    return StorePanelParamsAsTaken(dlg);
  } catch (const std::bad_alloc&) {  // the close stores them, or tells
    return false;
  }
}

void AddParamFileCodec(std::vector<KdCodecEntry>& out) {
  // The panel's controls: each value within its range, a valid date, texts
  // of the city and term lists (any GBK text), seconds as the float holds them.
  out.push_back(KdMakeCodecEntry<CSavedBlock>(kParamFileCodec, [](std::mt19937_64& random) {
    auto in = [&](long long lo, long long hi) { return int(std::uniform_int_distribution<long long>(lo, hi)(random)); };
    auto seconds = [&] {
      return CDmsEdit::ShownSeconds(std::uniform_real_distribution<float>(0, CDmsEdit::kLonSecondsMax)(random));
    };
    const char* const texts[] = {"北京", "大寒", "冬至", "", "Shanghai", "乌鲁木齐"};
    CSavedBlock b;
    b.city = texts[in(0, 5)];
    b.latDeg = in(kPanelLatDegrees.lo, kPanelLatDegrees.hi);
    b.latMin = b.latDeg == kPanelLatDegrees.hi ? 0 : in(0, 59);
    b.latSec = b.latDeg == kPanelLatDegrees.hi ? 0 : seconds();
    b.lonDeg = in(kPanelLonDegrees.lo, kPanelLonDegrees.hi);
    b.lonMin = b.lonDeg == kPanelLonDegrees.hi ? 0 : in(0, 59);
    b.lonSec = b.lonDeg == kPanelLonDegrees.hi ? 0 : seconds();
    b.year = in(1900, 2100);
    b.month = in(1, 12);
    b.day = in(1, 28);
    b.solarTerm = texts[in(0, 5)];
    b.startHour = in(0, 23);
    b.startMinute = in(0, 59);
    b.startSecond = in(0, 59);
    b.endHour = in(0, 23);
    b.endMinute = in(0, 59);
    b.endSecond = in(0, 59);
    b.minAltitudeOn = in(0, 1);
    b.minAltitude = std::uniform_real_distribution<double>(0, kPanelMaxMinAltitude)(random);
    b.unitMetre = in(0, 1);
    b.unitMillimetre = in(0, 1);
    b.continuous = in(0, 1);
    b.cumulative = in(0, 1);
    b.continuousStd = in(kPanelContinuousStd.lo, kPanelContinuousStd.hi);
    b.interval = in(kPanelInterval.lo, kPanelInterval.hi);
    b.beijingTime = in(0, 1);
    b.reserved = in(-1000, 1000);
    b.reservedText = texts[in(0, 5)];
    return b;
  }));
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
  const bool ok = ReadRbString(version, &rb) && version == m_strVersion && block.Load(rb) && block.ReadShownSeconds() &&
                  block.InRange();
  acutRelRb(chain);
  if (!ok) {
    TellNote("\n图中的参数记录kdtamber不能使用，面板参数未改变");
    return 0;
  }
  block.Give(*this);
  m_bSavedLoaded = 1;
  return 1;
}

int Ctamberdlg::ApplyLoadedParams() {
  // The controls' handlers stand still while the values go in, and work
  // again on every way out (a failure too).
  m_bLoading = 1;
  m_bReady = 0;
  KdFirstFailure steps;
  steps.Run([this] {
    PushSavedBlock();
    m_dMinAltitude = m_svMinAltitude;
    UpdateData(TRUE);
    RefreshNorthAngle();
  });
  m_bLoading = 0;
  m_bReady = 1;
  steps.Rethrow();
  return 1;
}

int Ctamberdlg::ReloadFromDrawing() {
  if (g_pMainDlg == nullptr || !LoadFromDrawing() || m_bSavedLoaded != 1) return 0;
  ApplyLoadedParams();
  UpdateData(FALSE);
  return 1;
}

void Ctamberdlg::OnReloadFromDrawing() { ReloadFromDrawing(); }
