/*
 * Labels picked isochrones with their duration. RunIsochroneLabels loops over pick, reading of the
 * stored minutes, placing point and drawing; a line without usable minutes sends the user back to
 * the pick. IsochroneLabelGeometry turns the two points into a leader with a horizontal shelf and
 * a text position above it.
 */
#include "IsochroneLabels.h"

#include <cmath>

#include "AskAgain.h"
#include "DrawingRoutines.h"
#include "MainDialog.h"
#include "ResultLineRecords.h"
#include "TextSpec.h"
#include "TimeText.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "ActVars.h"
#include "razod60.h"

namespace {

const char* const kIsoLayer = "KD_RZ_SML";
const char* const kLabelLayer = "KD_RZ_DIMSML";

void ToAds(const AcGePoint3d& p, ads_point out) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

}  // namespace

void IsochroneLabelGeometry(const AcGePoint3d& p, const AcGePoint3d& q, double u, AcGePoint3d& r,
                            AcGePoint3d& t) {
  ads_point a, b;
  ToAds(p, a);
  ToAds(q, b);
  const double angle = acutAngle(a, b);
  // The shelf continues away from p: left when the leader points left, otherwise right, exact
  // verticals included. With u = 1, q = (10, 10) and angle 0.5, r is (15, 10) and t is (12.5,
  // 11.2).
  const double shelf = (angle > M_PI / 2 && angle < 3 * M_PI / 2) ? M_PI : 0.0;
  r = Polar(q, shelf, 5 * u);
  t = Polar(GetMidPt(q, r), M_PI / 2, 1.2 * u);
}

KdRecordRead GetIsochroneMinutes(const AcDbObjectId& id, int& minutes, CString* stored) {
  return ReadIsochroneMinutes(id, minutes, nullptr, stored);
}

void RunIsochroneLabels() {
  CKDEntsel pick;
  pick.SetPrompt("\n回车退出 / 回退一步U / 选择要标注的日照等时线:");
  pick.SetType("*POLYLINE,LINE");
  pick.SetLayer(kIsoLayer);
  pick.SetApp(kIsochroneTotalRecord.app);
  pick.SetKeyword("U");
  const double u = GetUnitScale();
  // The text height comes from the panel, so without it the command ends before changing any
  // variable.
  Ctamberdlg* panel = g_pMainDlg;
  if (panel == nullptr) return;

  ActVars vars;
  MakePanelTextStyleCurrent();
  const double h = u * panel->m_dTextHeight;
  vars.UseLayer(kLabelLayer);
  vars.Keep({"PICKBOX"});
  vars.Set("APERTURE", GetSysVar("PICKBOX"));
  KdUndoInit();

  for (;;) {
    const int rc = PickAskingAgain(pick);
    if (rc == 2) {
      KdUndoStep();
      continue;
    }
    if (rc != 1) break;
    int minutes = 0;
    CString stored;
    const KdRecordRead read = GetIsochroneMinutes(pick.m_id, minutes, &stored);
    if (read == KdRecordRead::Missing) {
      AskAgain();
      continue;
    }
    if (read == KdRecordRead::Damaged) {
      CString text;
      text.Format("该等时线的时长 %s 分钟不在 0 ~ %d 之内，未标注。", (LPCSTR)stored, kMaxIsochroneMinutes);
      AskAgain(text);
      continue;
    }

    const AcGePoint3d p = pick.m_pt;
    ads_point base, result;
    ToAds(p, base);
    int got;
    {
      ActVars placing;
      // With running object snaps off, the label point is not pulled onto nearby geometry.
      placing.Set("OSMODE", 0);
      got = acedGetPoint(base, "\n回车取消 / 点取标注位置:", result);
    }
    // Cancelling returns to the pick before the undo group opens, so no empty step is left.
    if (got != RTNORM) continue;
    const AcGePoint3d q(result[0], result[1], result[2]);

    AcGePoint3d r, t;
    IsochroneLabelGeometry(p, q, u, r, t);
    // 256 is ByLayer and remains when the line carries no colour of its own.
    int colour = 256;
    GetEntData(pick.m_id, 62, colour);
    const CString text = FormatMinutes(minutes);
    KdUndoBegin();
    AcDbObjectId id;
    MakeLine(p, q, id);
    MakeLine(q, r, id);
    MakeCenteredTextOnLayer(t, text, h, 0.0, colour, nullptr);
    KdUndoEnd();
  }
}
