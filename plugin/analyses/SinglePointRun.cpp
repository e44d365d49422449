#include "SinglePointRun.h"

#include <optional>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "AnalysisParams.h"
#include "AssayLog.h"
#include "BuildingRecord.h"
#include "DictStorage.h"
#include "DrawingRecords.h"
#include "DrawingRoutines.h"
#include "LayerTools.h"
#include "DocEvents.h"
#include "DynamicSinglePoint.h"
#include "LabelRecords.h"
#include "LineAnalysisFrame.h"
#include "MainDialog.h"
#include "ModuleResources.h"
#include "PanelHooks.h"
#include "SettingsFiles.h"
#include "ShowAtEnd.h"
#include "SinglePointDlg.h"
#include "TextSpec.h"
#include "TimeText.h"
#include "UnitsAndPaths.h"

#include <string>
#include "acedads.h"
#include "acutads.h"
#include "dbapserv.h"
#include "ActVars.h"
#include "razod60.h"
#include "Failure.h"
#include "CommandLine.h"

namespace {

// The run's picking state for the single-point window's close rule; also
// cleared when the run ends early.
struct RunActiveScope {
  RunActiveScope() { SetSinglePointRunActive(true); }
  ~RunActiveScope() { SetSinglePointRunActive(false); }
};

// The window is ready for "选点" again.
void ReleaseDialog() {
  if (g_pSinglePointDlg == nullptr) return;
  g_pSinglePointDlg->m_bPicking = 0;
  if (CWnd* pick = g_pSinglePointDlg->GetDlgItem(CSinglePointDlg::IDC_PICK))
    pick->EnableWindow(TRUE);
}

bool FileThere(const CString& path) { return access(KdPath(path).c_str(), F_OK) == 0; }

// The block file, or the DXF the host reads in its place.
bool BlockFileThere(const CString& dwg) {
  if (FileThere(dwg)) return true;
  return FileThere(dwg.Left(dwg.GetLength() - 4) + ".dxf");
}

// The drawing holds a marker of an earlier run.
bool DrawingHasMarkers() {
  resbuf* filter = acutBuildList(RTDXF0, "INSERT", 8, kSinglePointLayer, -3, 1001,
                                 kSinglePointApp, 0);
  ArxDbgSelSet set;
  ArxDbgSelSet::SelSetStatus status = set.allSelect(filter);
  acutRelRb(filter);
  return status == ArxDbgSelSet::kSelected && set.length() > 0;
}

// Marker and number text of point n at (x, y) raised to h metres. False when
// the marker was not made.
bool DrawPoint(int n, const AcGePoint3d& pt, double h, double u, const CString& markerArg,
               AcDbObjectId& markerId, AcDbObjectId& textId) {
  bool made;
  {
    ActVars vars;
    vars.Set("OSMODE", 0);
    AcDbObjectId before;
    GetLastEnt(before);
    {
      ActVars inserting;
      inserting.Set("INSUNITS", 6);  // metres: the block is not rescaled by unit conversion
      ads_point at = {pt.x, pt.y, 0.0};
      acedCommand(RTSTR, ".insert", RTSTR, (LPCSTR)markerArg, RTPOINT, at, RTREAL, 2.0 * u, RTREAL,
                  2.0 * u, RTREAL, 0.0, RTNONE);
    }
    made = GetLastEnt(markerId) && markerId != before;
    if (made) {
      ads_name ent;
      acdbGetAdsName(ent, markerId);
      ads_point base = {0.0, 0.0, 0.0}, to = {0.0, 0.0, h};
      acedCommand(RTSTR, ".move", RTENAME, ent, RTSTR, "", RT3DPOINT, base, RT3DPOINT, to, RTNONE);
    } else {
      markerId = AcDbObjectId::kNull;
    }
  }

  CString number;
  number.Format("%d", n);
  textId = AcDbObjectId::kNull;
  CString why;
  if (MakeCenteredText(AcGePoint3d(pt.x, pt.y, h), number, 1.5 * u, 0.0, &textId) == RTNORM &&
      !textId.isNull() && !KdWriteXdataItem(kSinglePointNumberRecord, textId, n, &why))
    TellFailure(PrintedText("\n编号文字<%s>的编号%d有误，未写入！(%s)", (LPCSTR)HandleText(textId), n, (LPCSTR)why));
  return made;
}

struct PeriodTexts {
  CString bjStart, bjEnd, span, solarStart, solarEnd;
  int spanMinutes = 0;
};

void WriteMarkerData(const AcDbObjectId& marker, int n, const CString& cell1, const CString& cell2,
                     const CString& cumulative, const PeriodTexts& period, bool solarTime) {
  if (marker.isNull()) return;
  SinglePointMarkerRecord r;
  r.cumulative = cell1;
  r.longest = cell2;
  r.unlit.Format("%d", UnlitMinutes(period.spanMinutes, cumulative));
  r.span = period.span;
  r.periodStart = solarTime ? period.solarStart : period.bjStart;
  r.periodEnd = solarTime ? period.solarEnd : period.bjEnd;
  r.basis = solarTime ? "TamberTime" : "BeiJingTime";
  r.number = n;
  CString why;
  if (!WriteSinglePointMarker(marker, r, &why)) TellFailure("\n" + why);
}

// First run: step table, obstructions, window. False when the run ends here
// (the layer is restored by the caller).
bool StartFirstRun(const CAnalysisParams& params, double u) {
  if (!BuildSolarStepTable(params, g_pMainDlg->m_solarSteps)) {
    TellFailure("\n 设置太阳位置参数错误!");
    return false;
  }
  HideMainPanelForRun();
  AcDbObjectIdArray ids;
  if (SelectObstructions("\n回车退出 / 请选择遮挡建筑物及屋顶:", params.m_bSimplifiedRoofs, ids) !=
      ArxDbgSelSet::kSelected) {
    ShowMainPanelAfterRun();
    return false;
  }
  g_pMainDlg->m_regionArray.FillFromEntities(ids);
  g_pMainDlg->m_dUnitsPerMm = u * 0.001;
  if (!OpenSinglePointDlg()) {
    ShowMainPanelAfterRun();
    return false;
  }
  g_pSinglePointDlg->m_obstructionIds = ids;
  return true;
}

// The picking loop: one marker, text and row per accepted pick.
void PickPoints(CDynamicSinglePoint& dyn, int& number, double u, const CString& markerArg,
                const PeriodTexts& period) {
  while (g_pSinglePointDlg != nullptr) {
    g_pSinglePointDlg->m_bPicking = 1;
    AcGePoint3d pt;
    int rc;
    do {
      rc = dyn.PickTestPoint(pt);
    } while (rc == RTKWORD);
    if (rc != RTNORM || g_pSinglePointDlg == nullptr) break;
    CSinglePointDlg* dlg = g_pSinglePointDlg;
    // A pick beyond the plan range is named by the number it would get and skipped.
    if (!CalcPointInRange(pt, number + 1)) continue;

    int n = ++number;
    SetSysVar("USERI1", n);
    // The height the pick was analysed at (the pick refuses an unusable one).
    const CString heightText = dyn.m_strTestHeight;
    const double h = dyn.m_dTestHeight;
    AcDbObjectId markerId, textId;
    DrawPoint(n, pt, h, u, markerArg, markerId, textId);

    int row = dlg->InsertResultRow(n);
    CSinglePointRow record;
    record.Set(n, textId, markerId);
    dlg->m_rows.Add(record);
    CString cell1 = dyn.m_strCumulative + dyn.m_strIntervals;
    CString cell2 = dyn.m_strLongest + dyn.m_strLongestRange;
    dlg->SetResultTexts(row, cell1, cell2, heightText);
    WriteMarkerData(markerId, n, cell1, cell2, dyn.m_strCumulative, period, dlg->m_bSolarTime == 1);
    dlg->SelectRow(row);
  }
}

}  // namespace

int UnlitMinutes(int span, const CString& cumulativeText) {
  int colon = cumulativeText.Find(':');
  if (colon < 0) return span;
  int minutes = atoi(cumulativeText.Left(colon)) * 60 + atoi(cumulativeText.Mid(colon + 1));
  return span - minutes;
}

namespace {

int RunSinglePoint() {
  // A later run goes on with the window's obstructions: only in its drawing.
  if (g_pSinglePointDlg != nullptr && WindowOnCurrentDrawing(g_pSinglePointDlg) == nullptr) return RTNORM;
  // The live text follows the cursor there and the undo erases markers.
  if (RefusedOnLockedLayer({kSinglePointLayer})) return RTNORM;
  RunActiveScope active;
  CAnalysisParams params;
  if (!GetAnalysisParams(params)) {
    TellFailure("\n 设置基础参数出错!");
    return RTNORM;
  }
  PeriodTexts period;
  period.bjStart = FormatMinutes(params.m_nStartMinBj);
  period.bjEnd = FormatMinutes(params.m_nEndMinBj);
  period.span = FormatMinutes(params.m_nSpan);
  period.solarStart = FormatMinutes(params.m_nStartMinSolar);
  period.solarEnd = FormatMinutes(params.m_nEndMinSolar);
  period.spanMinutes = params.m_nSpan;

  // The layer current before, back however the run ends.
  std::optional<ActVars> layerBack;
  layerBack.emplace();
  AddNewLayer(kSinglePointLayer, acdbHostApplicationServices()->workingDatabase());
  double u = GetUnitScale();

  if (g_pSinglePointDlg == nullptr) {
    if (!StartFirstRun(params, u)) {
      return RTNORM;
    }
  } else if (g_pSinglePointDlg->IsIconic()) {
    g_pSinglePointDlg->SetForegroundWindow();
    g_pSinglePointDlg->ShowWindow(SW_RESTORE);
  }
  CSinglePointDlg* dlg = g_pSinglePointDlg;
  // A run starts only at a test height it can use: an empty or unusable edit
  // is named and the run ends, never analysed as 0 m.
  CString heightText = SinglePointHeightText();
  double h = 0;
  if (!ReadTestHeight(heightText, h)) {
    RefuseTestHeight();
    ReleaseDialog();
    return RTNORM;
  }
  // Nor at a safety margin other than the one the window shows.
  if (!dlg->TakeSafetyMinutes(true)) {
    ReleaseDialog();
    return RTNORM;
  }
  AcDbHandleArray handles, related;
  IdArrToHandleArr(handles, dlg->m_obstructionIds);

  CString block = GetInstallPath() + kSinglePointBlock + ".dwg";
  if (!BlockFileThere(block)) {
    CString text;
    text.Format("\n 所需要的块文件不存在!\n%s", (LPCSTR)block);
    TellFailure(text);
    ReleaseDialog();
    return RTNORM;
  }
  CString markerArg = CString(kSinglePointBlock) + "=" + block;
  if (CWnd* pick = dlg->GetDlgItem(CSinglePointDlg::IDC_PICK)) pick->EnableWindow(FALSE);

  int number = 0;
  if (!DrawingHasMarkers()) {
    SetSysVar("USERI1", 0);
  } else {
    number = GetSysVar("USERI1");
  }

  const std::unique_ptr<CDynamicSinglePoint> dyn(new CDynamicSinglePoint());
  dyn->m_dTestHeight = h;
  dyn->m_strTestHeight = heightText;
  AcDbObjectIdArray buildingIds, roofIds;
  if (!SplitRoofEntities(dlg->m_obstructionIds, buildingIds, roofIds)) {
    TellFailure("\n提取建筑物参数错误，程序结束!");
    dyn->EraseLiveText();
    ShowMainPanelAfterRun();
    ReleaseDialog();
    return RTNORM;
  }
  for (int i = 0; i < buildingIds.length(); ++i) {
    CBuildingRecord b;
    if (b.ReadFromEntity(buildingIds[i])) dyn->m_buildings.Add(b);
  }
  for (int i = 0; i < roofIds.length(); ++i) {
    CRoofRecord r;
    if (r.ReadFromEntity(roofIds[i])) dyn->m_roofs.Add(r);
  }

  {
    ActVars picking;
    picking.Set("CMDECHO", 0);
    PickPoints(*dyn, number, u, markerArg, period);
  }
  dyn->EraseLiveText();
  layerBack.reset();

  // The log keeps the height as the window shows it now, or the last one the
  // run used when the edit holds none it can use.
  if (g_pSinglePointDlg != nullptr) dyn->TakeTestHeight();
  h = dyn->m_dTestHeight;
  if (g_pMainDlg != nullptr)
    LogPointAnalysis(handles, related, GetAssayKindName(1, ASSAY_POINT), g_pMainDlg, h);
  ReleaseDialog();
  return RTNORM;
}

}  // namespace

int RunSinglePointAnalysis() {
  PanelBackAtEnd back;
  // However the run ends (refused included), the window is ready for "选点"
  // again. A run that fails takes its window with it when it made it (no rows
  // of points the undo takes back are left to export); the panel is shown again.
  const AtEnd released([] { ReleaseDialog(); });
  const bool windowBefore = g_pSinglePointDlg != nullptr;
  try {
    return RunSinglePoint();
  } catch (...) {
    try {
      if (!windowBefore && g_pSinglePointDlg != nullptr)
        CloseSinglePointDlg();
      else if (!windowBefore)
        ShowMainPanelAfterRun();
    } catch (...) {  // the run's own failure is the one told
    }
    throw;
  }
}

void RegisterSinglePointWindow() {
  SetPanelBody(kBodySinglePoint, RunSinglePointAnalysis);
  RegisterDocWindow(kDocWndSinglePoint, [] { return (CWnd*)g_pSinglePointDlg; },
                    CloseSinglePointDlg);
}

namespace {
// The panel's "spfx" reaches the run, and the document events the window,
// as soon as this module is loaded.
struct AutoRegister {
  AutoRegister() { RegisterSinglePointWindow(); }
} g_autoRegister;
}  // namespace

bool WriteSinglePointMarker(const AcDbObjectId& marker, const SinglePointMarkerRecord& record, CString* why) {
  CString commitWhy;
  const bool written = KdWriteChecked<SinglePointMarkerRecord>(
      kSinglePointMarkerCodec, record,
      [&](const std::string& bytes, const KdRecordPass& pass) { return KdCommitAppItems(pass, marker, bytes, &commitWhy); },
      why);
  if (!written && why && !commitWhy.IsEmpty()) why->Format("%s: %s", kSinglePointMarkerCodec.name, (const char*)commitWhy);
  return written;
}
