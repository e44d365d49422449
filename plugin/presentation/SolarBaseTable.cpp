/*
 * Turns the solar steps of an analysis run into a text table and opens it in Notepad. The command
 * checks the panel input, builds the steps, asks for a pole height and fills the header from the
 * panel and the run parameters. The table formatter then joins the header lines with one row per
 * step, and the writer stores the text under a free numbered name. Formatting works only on its
 * arguments, while the command reads the shared main dialog.
 */
#include "SolarBaseTable.h"

#include <climits>
#include <cmath>

#include "TypedSizes.h"
#include "AnalysisParams.h"
#include "FileBeside.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "ParameterChecks.h"
#include "TamberTime.h"
#include "UnitsAndPaths.h"
#include "WorkFiles.h"
#include "WorkFolder.h"
#include "acedads.h"
#include "vuruve60.h"
#include "Failure.h"

namespace {

const double kPi = 3.14159265358979323846;

// Width counts bytes, so a two-byte GBK character uses two columns. Text already at or over the
// width comes back uncut and pushes later columns right.
CString PadRight(CString text, int width) {
  while (text.GetLength() < width) text += ' ';
  return text;
}

CString AngleText(double degrees) {
  CTamberTime t;
  t.SetTime(degrees);
  return t.FormatAngle(true);
}

CString ClockText(int minuteOfDay, int second) {
  CTamberTime t(minuteOfDay / 60, minuteOfDay % 60, second);
  return t.FormatTime(false);
}

}  // namespace

// A is 270 degrees minus the shadow azimuth and is not wrapped: azimuth 0 gives 270, -90 degrees
// gives 360. SA is the opposite direction, so A = 270 gives 450, wrapped to 90.
CString FormatSolarBaseRow(const CSolarStep& step, int startSecBj, double poleHeight) {
  double a = (kPi / 2 - step.m_dShadowAzimuth) * 180.0 / kPi + 180.0;
  double h = 90.0 - step.m_dAltitude * 180.0 / kPi;
  double sa = a + 180.0;
  if (sa >= 360.0) sa -= 360.0;
  CString length;
  length.Format("%.3f", poleHeight * step.m_dCotAltitude);
  // The cast drops the fraction of a minute: 720.9 becomes 720, shown as 12:00.
  return PadRight(ClockText((int)step.m_dMinute, startSecBj), 8) + PadRight(AngleText(a), 16) +
         PadRight(AngleText(h), 16) + PadRight(AngleText(sa), 16) + PadRight(length, 16);
}

CString FormatSolarBaseTable(const CSolarBaseHeader& hd, const CSolarStepArray& steps) {
  CStringArray lines;
  CString s;
  s.Format("经度：%d°%d′%.3f″", hd.nLonDeg, hd.nLonMin, hd.dLonSec);
  lines.Add(s);
  s.Format("纬度：%d°%d′%.3f″", hd.nLatDeg, hd.nLatMin, hd.dLatSec);
  lines.Add(s);
  s.Format("分析日：%d年%d月%d日", hd.nYear, hd.nMonth, hd.nDay);
  lines.Add(s);
  lines.Add(CString("分析时段(北京时间)：") + ClockText(hd.nStartMinBj, hd.nStartSecBj) + " - " +
            ClockText(hd.nEndMinBj, hd.nStartSecBj));
  s.Format("节气：%s", (LPCSTR)hd.strSolarTerm);
  lines.Add(s);
  s.Format("杆高(m)：%.3f", hd.dPoleHeight);
  lines.Add(s);
  lines.Add("T -- 时刻(北京时间)");
  lines.Add("h -- 天顶角");
  lines.Add("A -- 太阳方位角");
  lines.Add("SA -- 投影方向角");
  lines.Add("L -- 影长(m)");
  lines.Add("T       A            h            SA           L      ");
  for (INT_PTR i = 0; i < steps.GetSize(); ++i)
    lines.Add(FormatSolarBaseRow(steps[i], hd.nStartSecBj, hd.dPoleHeight));
  CString text;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) text += lines[i] + "\n\n";
  return text;
}

bool WriteSolarBaseDataFile(const CString& folder, const CString& text, CString& path) {
  auto nameOf = [&](int i) {
    CString name;
    // The folder and name are joined with no separator, so folder must already end in one.
    name.Format("%stamberData%d.txt", (LPCSTR)folder, i);
    return name;
  };
  CTakenName taken;  // goes unless the table is written whole over it
  const int number = taken.Take(nameOf, 1, INT_MAX);
  // Set before the first failure return so the caller can name the path in its message.
  path = taken.Path();
  if (number <= 0) return false;
  // output: read by other programs; written whole over the name taken
  CFileBeside file(path);
  if (file.Open(CFile::typeText)) file.WriteString(text);
  // Success rests on Commit; returning before Keep lets the taken name go.
  if (!file.Commit()) return false;
  taken.Keep();
  return true;
}

void RunSolarBaseData() {
  PanelBackAtEnd back;
  if (confirmtamberstart() != RTNORM || checktamberpara() != RTNORM) return;
  CAnalysisParams params;
  if (!GetAnalysisParams(params)) {
    TellFailure("\n 设置基础参数出错!");
    return;
  }
  CSolarStepArray steps;
  if (!BuildSolarStepTable(params, steps)) {
    TellFailure("\n 设置太阳位置参数错误!");
    return;
  }
  double pole = 1.0;
  // A pole has a height above 0, a level as the pole shadows take it.
  if (GetTypedReal(TypedSize::kLevel, "\n输入杆高(m)<1.0>:", pole, RSG_NOZERO | RSG_NONEG) == RTCAN)
    return;  // Esc: nothing written

  CSolarBaseHeader hd;
  int hemisphere = 0;
  float seconds = 0;
  g_pMainDlg->m_editLongitude.GetDms(&hemisphere, &hd.nLonDeg, &hd.nLonMin, &seconds);
  hd.dLonSec = seconds;
  g_pMainDlg->m_editLatitude.GetDms(&hemisphere, &hd.nLatDeg, &hd.nLatMin, &seconds);
  hd.dLatSec = seconds;
  hd.nYear = g_pMainDlg->m_date.GetYear();
  hd.nMonth = g_pMainDlg->m_date.GetMonth();
  hd.nDay = g_pMainDlg->m_date.GetDay();
  hd.nStartMinBj = params.m_nStartMinBj;
  hd.nEndMinBj = params.m_nEndMinBj;
  hd.nStartSecBj = params.m_nStartSecBj;
  hd.strSolarTerm = g_pMainDlg->m_strSolarTerm;
  hd.dPoleHeight = pole;

  // The folder is made only after the prompt, so Esc leaves the disk untouched.
  CString folder = WorkFolderPath(GetInstallPath());
  if (!EnsureWorkFolder(folder)) return;
  CString path;
  if (!WriteSolarBaseDataFile(folder, FormatSolarBaseTable(hd, steps), path)) {
    AfxMessageBox("无法写入文件 " + path + " !", MB_OK | MB_ICONSTOP);
    return;
  }
  CmdExec("notepad.exe " + path);
}
