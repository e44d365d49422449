/*
 * Moves the analysis parameters between the panel, a resbuf chain and readable text.
 * CaptureFromDialog fills the record, Write appends it to a chain, and Read takes it back through
 * ReadFields and then checks it with InPanelRange. The chain carries no field names, so the order
 * of calls in Write is the format and ReadFields has to repeat it exactly.
 */
#include "AnalysisParaRecord.h"

#include <cstdlib>

#include "DictStorage.h"
#include "MainDialog.h"

// Reset leaves the date-times alone, so they get their starting value here.
CAnalysisParaRecord::CAnalysisParaRecord()
    : m_date((DATE)0), m_timeStart((DATE)0), m_timeEnd((DATE)0) {
  Reset();
}

void CAnalysisParaRecord::Reset() {
  m_strCity.Empty();
  m_strSolarTerm.Empty();
  m_nLonDeg = m_nLonMin = 0;
  m_dLonSec = 0.0;
  m_nLatDeg = m_nLatMin = 0;
  m_dLatSec = 0.0;
  m_nBeijingTime = 0;
  m_nMinAltitudeOn = 0;
  m_dMinAltitude = 0.0;
  m_nUnitScale = 1;
  m_nStatMode = 1;
  m_nInterval = 5;
}

void CAnalysisParaRecord::CaptureFromDialog(Ctamberdlg* dlg) {
  if (dlg == nullptr) {
    Reset();
    return;
  }
  dlg->GetDlgItemText(IDC_CITY_NAME, m_strCity);
  m_strCity.Trim(' ');
  // GetDms needs somewhere to put the hemisphere, but the record does not keep it. The seconds
  // arrive as float and are widened to double.
  int hemisphere = 0;
  float seconds = 0;
  dlg->m_editLongitude.GetDms(&hemisphere, &m_nLonDeg, &m_nLonMin, &seconds);
  m_dLonSec = seconds;
  dlg->m_editLatitude.GetDms(&hemisphere, &m_nLatDeg, &m_nLatMin, &seconds);
  m_dLatSec = seconds;
  dlg->m_dtpDate.GetTime(m_date);
  m_strSolarTerm = dlg->m_strSolarTerm;
  m_nBeijingTime = dlg->m_bBeijingTime ? 1 : 0;
  dlg->m_dtpStart.GetTime(m_timeStart);
  dlg->m_dtpEnd.GetTime(m_timeEnd);
  m_nMinAltitudeOn = dlg->m_svMinAltitudeOn;
  m_dMinAltitude = dlg->m_svMinAltitude;
  m_nUnitScale = dlg->m_nUnitScale;
  // The panel's numbering is turned round: its mode 0 is stored as 1 (continuous), and any other
  // mode as 0 (cumulative).
  m_nStatMode = dlg->m_nStatMode == 0 ? 1 : 0;
  // Text that does not start with a number gives 0, a value InPanelRange accepts.
  m_nInterval = atoi((LPCSTR)dlg->m_strInterval);
}

// Fourteen single values and three date-times taking three items each make up the 23 items. Mode 1
// stores only the date and mode 2 only the time of day, so the other half is not restored by Read.
void CAnalysisParaRecord::Write(resbuf** chain) const {
  WriteRbString(m_strCity, chain);
  WriteRbInt(m_nLonDeg, chain);
  WriteRbInt(m_nLonMin, chain);
  WriteRbReal(m_dLonSec, chain);
  WriteRbInt(m_nLatDeg, chain);
  WriteRbInt(m_nLatMin, chain);
  WriteRbReal(m_dLatSec, chain);
  WriteRbDateTime(m_date, chain, 1);
  WriteRbString(m_strSolarTerm, chain);
  WriteRbInt(m_nBeijingTime, chain);
  WriteRbDateTime(m_timeStart, chain, 2);
  WriteRbDateTime(m_timeEnd, chain, 2);
  WriteRbInt(m_nMinAltitudeOn, chain);
  WriteRbReal(m_dMinAltitude, chain);
  WriteRbInt(m_nUnitScale, chain);
  WriteRbInt(m_nStatMode, chain);
  WriteRbInt(m_nInterval, chain);
}

namespace {

// What the panel's controls can hold: degrees, minutes and seconds of the
// location, the two flags, the minimum altitude, the unit scale and the
// interval edit's range (0 for an interval the panel defaulted since).
bool InPanelRange(const CAnalysisParaRecord& r) {
  auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  auto seconds = [](double s) { return s >= 0 && s < 60; };  // finite as read
  // The top degree is allowed only as a whole: with hi = 180, 180° 0' 0" passes and 180° 1' 0"
  // fails, while 179° 59' 59.9" passes.
  auto angle = [&](int deg, int min, double sec, int hi) {
    return in(deg, 0, hi) && in(min, 0, 59) && seconds(sec) && (deg < hi || (min == 0 && sec == 0));
  };
  return angle(r.m_nLonDeg, r.m_nLonMin, r.m_dLonSec, 180) && angle(r.m_nLatDeg, r.m_nLatMin, r.m_dLatSec, 90) &&
         in(r.m_nBeijingTime, 0, 1) && in(r.m_nMinAltitudeOn, 0, 1) && r.m_dMinAltitude >= 0 &&
         r.m_dMinAltitude <= 90 && (r.m_nUnitScale == 1 || r.m_nUnitScale == 1000) && in(r.m_nStatMode, 0, 1) &&
         in(r.m_nInterval, 0, 120);
}

}  // namespace

int CAnalysisParaRecord::Read(resbuf** cursor) {
  // The range check runs only when all items were read. The fields are filled while reading, so
  // after a 0 the record may hold a mix of old and new values and should not be used.
  return ReadFields(cursor) && InPanelRange(*this);
}

int CAnalysisParaRecord::ReadFields(resbuf** cursor) {
  // The && chain stops at the first item that fails, leaving the later fields untouched.
  return ReadRbString(m_strCity, cursor) && ReadRbInt(&m_nLonDeg, cursor) &&
         ReadRbInt(&m_nLonMin, cursor) && ReadRbReal(&m_dLonSec, cursor) &&
         ReadRbInt(&m_nLatDeg, cursor) && ReadRbInt(&m_nLatMin, cursor) &&
         ReadRbReal(&m_dLatSec, cursor) && ReadRbDateTime(m_date, cursor, 1) &&
         ReadRbString(m_strSolarTerm, cursor) && ReadRbInt(&m_nBeijingTime, cursor) &&
         ReadRbDateTime(m_timeStart, cursor, 2) && ReadRbDateTime(m_timeEnd, cursor, 2) &&
         ReadRbInt(&m_nMinAltitudeOn, cursor) && ReadRbReal(&m_dMinAltitude, cursor) &&
         ReadRbInt(&m_nUnitScale, cursor) && ReadRbInt(&m_nStatMode, cursor) &&
         ReadRbInt(&m_nInterval, cursor);
}

CString CAnalysisParaRecord::FormatText() const {
  CString text = "城市: " + m_strCity;
  CString part;
  // Each further line brings its break in front, which keeps the text free of one at the end.
  part.Format("\r\n经度: %3d 度 %d 分 %.3f 秒", m_nLonDeg, m_nLonMin, m_dLonSec);
  text += part;
  part.Format("\r\n纬度: %3d 度 %d 分 %.3f 秒", m_nLatDeg, m_nLatMin, m_dLatSec);
  text += part;
  text += m_date.Format("\r\n日期: %y-%m-%d");
  text += "\r\n节气: " + m_strSolarTerm;
  CString mark = m_nBeijingTime != 0 ? "(北京时)" : "(太阳时)";
  text += "\r\n开始时间" + mark + ": " + m_timeStart.Format("%H:%M:%S");
  text += "\r\n结束时间" + mark + ": " + m_timeEnd.Format("%H:%M:%S");
  part.Format("\r\n采样间隔(分钟): %d", m_nInterval);
  text += part;
  text += m_nUnitScale == 1 ? "\r\n图形单位: 米" : "\r\n图形单位: 毫米";
  text += m_nStatMode == 1 ? "\r\n统计方式: 连续" : "\r\n统计方式: 累计";
  // Only the value 1 prints the angle; 0 or anything else prints the line for no limit.
  if (m_nMinAltitudeOn == 1) {
    part.Format("\r\n最小有效太阳高度角(度): %.1f", m_dMinAltitude);
    text += part;
  } else {
    text += "\r\n最小有效太阳高度角:未限定";
  }
  return text;
}
