/*
 * Draws either a block of notes or a colour legend at a point the user picks. Each command stops
 * without the main panel, sets its variables and layer through a local ActVars, and multiplies its
 * sizes by UnitFactor. The notes are placed row by row from the text heights, with the results
 * beside the measured width of their label. The legend is inserted as a block and exploded, then
 * its pieces are recoloured and moved to the legend layer.
 */
#include "DrawingNotes.h"

#include <cmath>
#include <cstring>

#include "AsyDlg.h"
#include "DrawingRoutines.h"
#include "MainDialog.h"
#include "SettingsFiles.h"
#include "EntityHelpers.h"
#include "LayerTools.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbents.h"
#include "radove60.h"
#include "ActVars.h"
#include "razod60.h"
#include "Failure.h"

using namespace drawing_notes;

namespace {

// Only a unit scale of exactly 1000 gives 1000; other values, or no panel, count as 1.
double UnitFactor() { return g_pMainDlg != nullptr && g_pMainDlg->m_nUnitScale == 1000 ? 1000.0 : 1.0; }

void Text(const AcGePoint3d& at, const CString& text, double height, AcDbObjectId* out = nullptr) {
  AcDbObjectId id;
  MakeText(at, text, height, 0.0, id);
  if (out != nullptr) *out = id;
}

// The block file, or the DXF the host reads in its place.
bool BlockFileThere(const CString& dwg) {
  if (FileExist(dwg)) return true;
  // The last four characters are cut, so the path must end in a three-letter extension: tln.dwg
  // becomes tln.dxf.
  return FileExist(dwg.Left(dwg.GetLength() - 4) + ".dxf") != 0;
}

// The colour group of a data list; false when the list has none (BYLAYER).
bool ListColour(const resbuf* data, int& colour) {
  for (const resbuf* rb = data; rb != nullptr; rb = rb->rbnext)
    if (rb->restype == 62) {
      colour = rb->resval.rint;
      return true;
    }
  return false;
}

bool IsHatch(const resbuf* data) {
  for (const resbuf* rb = data; rb != nullptr; rb = rb->rbnext)
    if (rb->restype == 0) return rb->resval.rstring != nullptr && strcmp(rb->resval.rstring, "HATCH") == 0;
  return false;
}

bool IsType(const ads_name ent, const char* type) {
  CString t;
  return GetEntData(ent, 0, t) && t.CompareNoCase(type) == 0;
}

}  // namespace

int GetTextBoxWidth(ads_name text, double& width) {
  width = 0;
  resbuf* data = acdbEntGet(text);
  if (data == nullptr) return 0;
  ads_point lowerLeft, upperRight;
  int rc = acedTextBox(data, lowerLeft, upperRight);
  // Released before rc is checked, so a failed measurement does not leak the list.
  acutRelRb(data);
  if (rc != RTNORM) return 0;
  width = std::fabs(upperRight[0] - lowerLeft[0]);
  return 1;
}

void AddTextNearPoint(CString text, const AcGePoint3d& p, AcDbObjectId& id, double h) {
  id = AcDbObjectId();
  AcDbText* t = new AcDbText;
  t->setDatabaseDefaults();
  // With h = 2 the text starts 3 to the right of p and 0.5 above it, at z = 0 whatever p.z is.
  t->setPosition(AcGePoint3d(p.x + 1.5 * h, p.y + 0.25 * h, 0));
  t->setHeight(h);
  t->setRotation(0);
  t->setTextString(text);  // shown only
  // The database owns the text once it is added; after a failure it is still ours to delete.
  if (AddToDb(t, id) != Acad::eOk) {
    delete t;
    id = AcDbObjectId();
  }
}

void InsertDrawingNotes() {
  Ctamberdlg* panel = g_pMainDlg;
  if (panel == nullptr) return;
  ActVars vars;
  vars.Set("CMDECHO", 0);
  MakePanelTextStyleCurrent();
  vars.UseLayer(kNotesLayer);

  double f = UnitFactor();
  double hb = f * panel->m_dTextHeight;
  double ht = f * panel->m_dTitleTextHeight;

  CAnaDescDlg dlg(NULL);
  // Asked before the point, so cancelling either one leaves nothing drawn.
  if (dlg.DoModal() != IDOK) return;
  ads_point pick;
  if (acedGetPoint(NULL, "\n请点取插入点：", pick) != RTNORM) return;
  AcGePoint3d p(pick[0], pick[1], pick[2]);

  Text(p, "图面说明", ht);
  // Rows count down from y0, 1.5 text heights apart: with ht = 5 and hb = 3, y0 is 7.5 below the
  // point and row 6 another 27 below that.
  double y0 = p.y - 1.5 * ht;
  const CString lines[7] = {
      CString("分析软件:") + kProductTitle + "版",
      "计算依据：" + dlg.m_strCalcBasis,
      "基础资料：" + dlg.m_strBasicData,
      "分析日照标准日：" + dlg.m_strStandardDay,
      "现状情况：" + dlg.m_strSituation,
      "所处位置：" + dlg.m_strLocation,
      "分析结果：",
  };
  AcDbObjectId resultLabel;
  for (int i = 0; i < 7; ++i)
    Text(AcGePoint3d(p.x, y0 - 1.5 * hb * i, p.z), lines[i], hb, i == 6 ? &resultLabel : nullptr);

  double w = 0;
  ads_name label;
  if (!resultLabel.isNull() && acdbGetAdsName(label, resultLabel) == Acad::eOk)
    GetTextBoxWidth(label, w);

  CString result = dlg.m_strResult;
  result.Trim();
  if (!result.IsEmpty()) {
    CStringArray parts;
    Str2StrArr(result, parts, '\n');
    // Part 0 shares row 6 with the label, starting 1.2 label widths to the right of p.x. The row
    // comes from j, so a blank line is not drawn but still keeps its gap.
    for (int j = 0; j < parts.GetSize(); ++j) {
      CString line = parts[j];
      line.Trim();
      if (line.IsEmpty()) continue;
      Text(AcGePoint3d(p.x + 1.2 * w, y0 - 1.5 * hb * (j + 6), p.z), line, hb);
    }
  }
}

void InsertLegend() {
  if (g_pMainDlg == nullptr) return;
  // The legend is exploded and its pieces recoloured there.
  if (RefusedOnLockedLayer({kLegendLayer})) return;
  ActVars vars;
  vars.Set("CMDECHO", 0);
  vars.UseLayer(kLegendLayer);
  // The arguments answer the -STYLE prompts in order, so none can be dropped: name, font, height 0
  // (not fixed), width factor 1, oblique angle 0, then N to backwards and upside-down.
  acedCommand(RTSTR, "-STYLE", RTSTR, kLegendStyle, RTSTR, "Arial", RTREAL, 0.0, RTREAL, 1.0,
              RTSHORT, 0, RTSTR, "N", RTSTR, "N", RTNONE);
  double f = UnitFactor();

  ads_point p;
  if (acedGetPoint(NULL, "\n请点取插入点：", p) != RTNORM) return;
  CString folder = GetInstallPath();
  CString path = ConfirmBackslash(folder) + kLegendFile;
  if (!BlockFileThere(path)) {
    CString text;
    text.Format("\n未找到所需文件，操作失败!\n%s\n", (LPCSTR)path);
    TellFailure(text);
    return;
  }

  ads_name before;
  bool hadLast = acdbEntLast(before) == RTNORM;
  {
    ActVars inserting;
    inserting.Set("INSUNITS", 6);
    // The name=path form makes INSERT read the file again even when the drawing already holds a
    // block tln.
    CString form = CString("tln=") + path;
    acedCommand(RTSTR, ".insert", RTSTR, (const char*)form, RTPOINT, p, RTREAL, f, RTREAL, f,
                RTREAL, 0.0, RTNONE);
  }

  // Only the new legend insert is exploded: when the insertion made nothing,
  // the drawing's last entity is someone else's and stays as it is.
  ads_name insert;
  if (acdbEntLast(insert) != RTNORM || (hadLast && insert[0] == before[0] && insert[1] == before[1]) ||
      !IsType(insert, "INSERT")) {
    return;
  }
  ads_name ss, pieces;
  acedSSAdd(insert, NULL, ss);
  if (!ExplodeSelection(ss, pieces, insert)) return;

  CUIntArray colours;
  // Entries 0 to 8 are read below, so the list needs at least nine.
  LoadHourColours(colours);
  long count = 0;
  acedSSLength(pieces, &count);
  for (long i = 0; i < count; ++i) {
    ads_name piece;
    if (acedSSName(pieces, i, piece) != RTNORM) continue;
    resbuf* data = acdbEntGet(piece);
    if (data == nullptr) continue;
    int c = 0;
    // A hatch without a colour of its own is not recoloured. Both checks read data, so they come
    // before its release.
    bool recolour = IsHatch(data) && ListColour(data, c);
    acutRelRb(data);
    if (recolour) {
      // Colours 1 to 8 are taken as hours, so 3 becomes colours[3]; others, such as 9, fall back
      // to colours[0].
      int hour = c >= 1 && c <= 8 ? c : 0;
      SetEntData(piece, 62, (int)colours[hour]);
    }
    SetEntData(piece, 8, kLegendLayer);
  }
  acedSSFree(pieces);
}

// InsertLegend reports no result, so RTNORM is returned even after a cancelled pick.
int RunInsertLegend() {
  InsertLegend();
  return RTNORM;
}

int RunInsertDrawingNotes() {
  InsertDrawingNotes();
  return RTNORM;
}
