/*
 * Carries out the panel's commands and the functions called from Lisp. The analysis entries share
 * one path: Guard makes sure that the panel exists and the parameters pass, then RunPanelBody runs
 * the body chosen by a constant, while a local object sees to the panel's return. The Lisp
 * functions read their arguments with acedGetArgs and answer through the acedRet calls; their C++
 * return value is only a status. The panel is reached through the shared pointer g_pMainDlg, so
 * code that uses it directly has to come after a successful Guard or a null test.
 */
#include "PanelEntries.h"

#include <unistd.h>

#include <cmath>

#include "DocData.h"
#include "MainDialog.h"
#include "PanelBackAtIdle.h"
#include "ModuleResources.h"
#include "PanelHooks.h"
#include "ParameterChecks.h"
#include "UnitsAndPaths.h"
#include "acdb.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"
#include "dbmain.h"
#include "ActVars.h"
#include "razod60.h"
#include "Failure.h"

namespace {

const double kPi = 3.141592653589793;

// The analysis guard: confirmtamberstart, then checktamberpara.
bool Guard() { return confirmtamberstart() == RTNORM && checktamberpara() == RTNORM; }

void ShowPanelAgain() {
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL) g_pMainDlg->ShowAgain();
}

bool FileThere(const CString& path) { return access(KdPath(path).c_str(), F_OK) == 0; }

}  // namespace

// Works as a switch: a minimised panel is restored, a visible one hidden, a hidden one shown. A
// panel created by this same call skips the toggle, which would otherwise hide it again if
// creation had already shown it.
void RZ() {
  bool created = false;
  if (g_pMainDlg == nullptr) {
    if (!CreateMainDialog()) {
      TellFailure("Failed to create Tamberlux dialog box.\n");
      return;
    }
    created = true;
  }
  Ctamberdlg* panel = g_pMainDlg;
  ResourceScope resources;
  if (panel->IsIconic()) {
    panel->SetForegroundWindow();
    panel->ShowWindow(SW_RESTORE);
  } else if (!created) {
    panel->ShowWindow(panel->IsWindowVisible() ? SW_HIDE : SW_SHOW);
  }
}

// RTNORM means that g_pMainDlg can be used. A panel that already exists is left as it is, even
// when minimised; only one created here is restored.
int confirmtamberstart() {
  if (g_pMainDlg != nullptr) return RTNORM;
  if (!CreateMainDialog()) {
    TellFailure("Failed to create Tamberlux dialog box.\n");
    return 3;
  }
  if (g_pMainDlg->IsIconic()) {
    ResourceScope resources;
    g_pMainDlg->SetForegroundWindow();
    g_pMainDlg->ShowWindow(SW_RESTORE);
  }
  return RTNORM;
}

void YYFX() {
  // Declared ahead of Guard so that its destructor runs after the body has returned, and also when
  // Guard refuses. The analysis entries below keep this order.
  PanelBackAtEnd back;
  if (Guard()) RunPanelBody(kBodyShadowAnalysis);
}

void ABNROOFDIM() { RunPanelBody(kBodyRoofHeightLabels); }

void LOCMAPLINE() {
  PanelBackAtEnd back;
  if (Guard()) RunPanelBody(kBodyIsochroneSingleHour);
}

void PARTMAPLINE() {
  PanelBackAtEnd back;
  if (Guard()) RunPanelBody(kBodyIsochronesPartial);
}

void NEWTIMELINE() {
  PanelBackAtEnd back;
  if (Guard()) RunPanelBody(kBodyIsochronesAll);
}

void INSERTCOLOR() { RunPanelBody(kBodyLegend); }

void INSERTMEMO() { RunPanelBody(kBodyDrawingNotes); }

void DISPHISTORY() { RunPanelBody(kBodyLogChecklist); }

void SETMPOINTDIS() { RunPanelBody(kBodySystemSettings); }

// The guard of an outside routine: the panel comes back when the routine ends.
void YYFX2() {
  PanelBackAtIdle back;
  Guard();
}

int return_tamberdlg_jzwhigh() {
  ShowPanelAgain();
  return RTNORM;
}

int getpath() {
  acedRetStr(GetInstallPath());
  return RTNORM;
}

// Reorders a list of points that come in pairs (0 with 1, 2 with 3, and so on) by their place
// along the line of the first two, keeping each pair together. Sorting is done on projected
// copies, but the original points are returned. Three points or fewer go back unchanged.
int typtbpx() {
  resbuf* args = acedGetArgs();
  if (args == nullptr) return RTNORM;
  AcGePoint3dArray p;
  Resbuf2PtArray(args, p);
  int n = p.length();
  if (n <= 3) {
    resbuf* out = Pt3dArr2RbList(p);
    acedRetList(out);
    acutRelRb(out);
    return RTNORM;
  }
  AcGePoint3dArray q = p;
  for (int i = 2; i < n; ++i) q[i] = GetPrjPt(p[i], p[0], p[1]);
  // Keeps the projected points in input order, so that an index found in r is also the index of
  // the original in p.
  AcGePoint3dArray r = q;
  KdUtils::PtbSortX(q);
  // Equal x at both ends after the sort means a vertical line, where only y can order the points.
  if (q[0].x == q[n - 1].x) KdUtils::PtbSortY(q);
  int pos = 0;
  for (int i = 0; i < n; ++i)
    if (q[i] == p[0]) {
      pos = i;
      break;
    }
  // Starts from the end nearer to the first input point: with n = 6 and pos = 4, 2 < 4 and the
  // order is reversed.
  if (n - pos < pos) q.reverse();
  const AcGePoint3d used(11111.111, 11111.111, 11111.111);
  AcGePoint3dArray out;
  for (int i = 0; i < n; ++i) {
    int u = -1;
    for (int j = 0; j < n; ++j)
      if (r[j] == q[i]) {
        u = j;
        break;
      }
    if (u < 0) continue;
    // An odd count leaves the last point without a partner: it goes alone.
    int partner = (u % 2 == 1) ? u - 1 : u + 1;
    out.append(p[u]);
    // A point already output is overwritten, so that its partner's later turn in q finds no match
    // and is skipped. For u = 3 the partner is 2, for u = 4 it is 5.
    r[u] = used;
    if (partner < n) {
      out.append(p[partner]);
      r[partner] = used;
    }
  }
  resbuf* list = Pt3dArr2RbList(out);
  acedRetList(list);
  acutRelRb(list);
  return RTNORM;
}

// Highlights the picked entities one at a time and returns the first that the user accepts. Only
// an answer of N moves on; Enter counts as yes, and a cancel ends the loop with nil. Each entity
// is unhighlighted and closed before the answer is acted on.
int kdenthilight() {
  resbuf* args = acedGetArgs();
  if (args == nullptr || args->restype != RTPICKS) {
    ShowPanelAgain();
    return RTNORM;
  }
  long count = 0;
  acedSSLength(args->resval.rlname, &count);
  for (long i = 0; i < count; ++i) {
    ads_name ent;
    if (acedSSName(args->resval.rlname, i, ent) != RTNORM) continue;
    AcDbObjectId id;
    if (acdbGetObjectId(id, ent) != Acad::eOk) continue;
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    entity->highlight();
    char answer[64] = "";
    acedInitGet(0, "Y N");
    int rc = acedGetKword("\n高亮显示的是否是窗户所在的建筑物?(Y or N):<Y>", answer);
    entity->unhighlight();
    entity->close();
    if (rc == RTCAN) break;
    if (!(rc == RTNORM && (answer[0] == 'N' || answer[0] == 'n'))) {
      acedRetName(ent, RTENAME);
      return RTNORM;
    }
  }
  acedRetNil();
  return RTNORM;
}

// Expects an entity name followed by a short: 1 shows the entity, 0 hides it, and other values
// change nothing.
int kdvisib() {
  resbuf* args = acedGetArgs();
  if (args == nullptr || args->restype != RTENAME) {
    AfxMessageBox("没有传实体!", MB_OK | MB_ICONSTOP);
    ShowPanelAgain();
    return RTNORM;
  }
  resbuf* flag = args->rbnext;
  if (flag == nullptr || flag->restype != RTSHORT) {
    AfxMessageBox("没有传显示类型!", MB_OK | MB_ICONSTOP);
    ShowPanelAgain();
    return RTNORM;
  }
  AcDbObjectId id;
  if (acdbGetObjectId(id, args->resval.rlname) != Acad::eOk) return RTNORM;
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, id, AcDb::kForWrite) != Acad::eOk) return RTNORM;
  if (flag->resval.rint == 1 && entity->visibility() == AcDb::kInvisible)
    entity->setVisibility(AcDb::kVisible, true);
  else if (flag->resval.rint == 0 && entity->visibility() == AcDb::kVisible)
    entity->setVisibility(AcDb::kInvisible, true);
  entity->close();
  return RTNORM;
}

// The angle, in radians, is stored only when a short of 1 follows it; the panel comes back either
// way.
int return_tamberdlg_northang() {
  resbuf* args = acedGetArgs();
  if (args != nullptr && args->restype == RTREAL && args->rbnext != nullptr &&
      args->rbnext->restype == RTSHORT && args->rbnext->resval.rint == 1)
    g_DocDataManager.Current().m_dNorthAngle = args->resval.rreal;
  ShowPanelAgain();
  return RTNORM;
}

int c_bfx() {
  if (confirmtamberstart() == RTNORM) {
    ads_point pt;
    if (acedGetPoint(nullptr, "\n回车退出 / 请点取北方向标志放置点:", pt) == RTNORM) {
      double current = g_DocDataManager.Current().m_dNorthAngle;
      CString prompt;
      prompt.Format("\n请输入或点取北方向<%.3f(度)>:", current / kPi * 180);
      ads_real angle = 0;
      if (acedGetAngle(pt, prompt, &angle) == RTNORM) {
        CString install = GetInstallPath();
        CString file = install + "tamber_north_ang";
        if (!FileThere(file + ".dwg") && !FileThere(file + ".dxf")) {
          // Without the block file the old arrow stays.
          CString text;
          text.Format("找不到指北针图块文件%s.dwg，原指北针保持不变。", (const char*)file);
          AfxMessageBox(text, MB_OK | MB_ICONSTOP);
        } else {
          resbuf* filter = acutBuildList(RTDXF0, "INSERT", 2, "TAMBER_NORTH_ANG", RTNONE);
          ads_name old;
          // The old arrows are collected before the insert, because the new one matches the same
          // filter and would be erased with them.
          bool haveOld = acedSSGet("X", nullptr, nullptr, filter, old) == RTNORM;
          acutRelRb(filter);
          ActVars vars;
          vars.KeepSettings();
          double scale = GetUnitScale();
          ads_name before = {0, 0};
          bool hadLast = acdbEntLast(before) == RTNORM;
          // The name=path form makes INSERT take the block definition from the file.
          CString spec = "tamber_north_ang=" + file;
          {
            ActVars inserting;
            inserting.Set("INSUNITS", 6);
            // acedGetAngle gives radians and the command is given degrees: 1.5708 becomes 90.
            acedCommand(RTSTR, "_.insert", RTSTR, (const char*)spec, RT3DPOINT, pt, RTREAL, scale, RTREAL,
                        scale, RTREAL, angle * 180 / kPi, RTNONE);
          }
          ads_name after = {0, 0};
          // Success is judged by a new last entity in the drawing. In an empty drawing hadLast is
          // false, so any last entity counts as new.
          bool inserted = acdbEntLast(after) == RTNORM && !(hadLast && ads_name_equal(before, after));
          if (inserted) {
            // The new arrow is in place: the old ones go.
            if (haveOld) acedCommand(RTSTR, "_.erase", RTPICKS, old, RTSTR, "", RTNONE);
            g_DocDataManager.Current().m_dNorthAngle = angle;
          } else {
            AfxMessageBox("指北针插入失败，原指北针保持不变。", MB_OK | MB_ICONSTOP);
          }
          if (haveOld) acedSSFree(old);
        }
      }
    }
  }
  ShowPanelAgain();
  return RTNORM;
}

int c_ysb() {
  if (confirmtamberstart() == RTNORM) SendMsgToAutoCAD("(?settambercolor)\n");
  return RTNORM;
}

int c_spfx() {
  PanelBackAtEnd back;
  if (Guard()) RunPanelBody(kBodySinglePoint);
  return RTNORM;
}

int c_mpfx() {
  PanelBackAtEnd back;
  if (Guard()) {
    // The mode is written only after Guard, which ensures that the panel exists, and before the
    // body runs. c_dsx does the same with mode 2.
    g_pMainDlg->m_nAreaMode = 1;
    RunPanelBody(kBodyAreaAnalysis);
  }
  return RTNORM;
}

int c_psshow() {
  if (confirmtamberstart() == RTNORM) SendMsgToAutoCAD("(?mdfx_zsshow)\n");
  return RTNORM;
}

int c_pmshow() {
  if (confirmtamberstart() == RTNORM) SendMsgToAutoCAD("(?mdfx_sdshow)\n");
  return RTNORM;
}

int c_mlfx() {
  PanelBackAtEnd back;
  if (Guard()) RunPanelBody(kBodyLineAnalysis);
  return RTNORM;
}

int c_dsx() {
  PanelBackAtEnd back;
  if (Guard()) {
    g_pMainDlg->m_nAreaMode = 2;
    RunPanelBody(kBodyGridIsochrones);
  }
  return RTNORM;
}

int c_jzwgdfx() {
  PanelBackAtEnd back;
  if (!Guard()) return RTNORM;
  if (RunPanelBody(kBodyHeightInference) != RTNORM) {
    AfxMessageBox("启动对话框失败!", MB_OK | MB_ICONSTOP);
    ShowPanelAgain();
  }
  return RTNORM;
}

int c_jzwwzfx() {
  PanelBackAtEnd back;
  if (Guard()) RunPanelBody(kBodyPositionInference);
  return RTNORM;
}

int c_dywy() {
  acedGetArgs();  // read and ignored
  return RTNORM;
}

int tambertest() { return RTNORM; }

int GetTamberSca() {
  acedRetReal(GetUnitScale());
  return RTNORM;
}

int c_kdMSR() {
  PanelBackAtEnd back;
  // Here a refused guard is reported as RTERROR, while most analysis entries return RTNORM in that
  // case.
  if (!Guard()) return RTERROR;
  RunPanelBody(kBodyMaxShadowRange);
  return RTNORM;
}

int c_SubtractShadow() {
  PanelBackAtEnd back;
  if (!Guard()) return RTERROR;
  RunPanelBody(kBodyShadowDifference);
  return RTNORM;
}

// Like YYFX2, this only runs the guard and leaves the panel's return to the idle call; the status
// is RTNORM whatever Guard answers.
int c_kdMSR2() {
  PanelBackAtIdle back;
  Guard();
  return RTNORM;
}

int c_mlfxn() {
  PanelBackAtEnd back;
  if (Guard()) RunPanelBody(kBodyTimeBoundary);
  return RTNORM;
}
