/*
 * Gives the outlines on the building layer unique names, draws text labels showing those names,
 * and places running number labels at picked points. Names and numbers are kept in extended data
 * through the record helpers, and the drawn text merely shows them. NameBuildings goes from a
 * selection to a naming mode, stores the names and then labels the same outlines, whereas
 * LabelBuildingNames labels what is already stored. Storing comes before labelling, because
 * MakeNameLabel reads the name back from the outline. PlaceBuildingNumbers keeps no counter of its
 * own and asks GetMaxNumberLabel again before each label.
 */
#include "BuildingNames.h"

#include <cstdlib>

#include "AskAgain.h"
#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "IdIndex.h"
#include "MainDialog.h"
#include "ModelRecords.h"
#include "OutlineTests.h"
#include "Refusal.h"
#include "StoreyLimits.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "ActVars.h"
#include "razod60.h"
#include "CommandLine.h"

using namespace engine_names;
using namespace building_names;

namespace {

// Creates the layer when the drawing lacks it; the current layer stays.
void EnsureLayer(const char* name) {
  // Has to be a named object that lives past AddNewLayer: it holds the current layer and puts it
  // back when the function ends.
  ActVars current;
  AddNewLayer(name);
}

// Selection filter for line work on the building layer; the pattern *PolyLine takes in both
// LWPOLYLINE and POLYLINE. The caller owns the list and releases it with acutRelRb.
resbuf* OutlineFilter() {
  return acutBuildList(RTDXF0, "LINE,ARC,CIRCLE,*PolyLine", 8, kBuildingLayer, RTNONE);
}

// The ids of all minus the ones to leave out.
AcDbObjectIdArray Without(const AcDbObjectIdArray& all, const AcDbObjectIdArray& out) {
  AcDbObjectIdArray rest;
  // Indexed once, so the loop looks each id up instead of walking the whole second array; the
  // order of the first array is kept.
  const CIdIndex left(out);
  for (int i = 0; i < all.length(); ++i)
    if (!left.Contains(all[i])) rest.append(all[i]);
  return rest;
}

// Reads the names from the drawing at the time of the call, so a name written a moment ago already
// counts. The comparison ignores case: B-2 is in use when another building is called b-2.
bool NameInUse(const AcDbObjectIdArray& others, const CString& name) {
  return MatchBuildingName(others, name, ReadBuildingName);
}

// Automatic names prefix-1, prefix-2 ... skipping names the others hold.
void NameAutomatically(const AcDbObjectIdArray& outlines, const AcDbObjectIdArray& others,
                       const CString& prefix) {
  // The counter runs on across all outlines and never restarts. That alone keeps the new names
  // apart from each other, since the outlines being named are not among the others. With b-2 held
  // elsewhere, three outlines and prefix B get B-1, B-3 and B-4.
  int k = 0;
  for (int i = 0; i < outlines.length(); ++i) {
    CString name;
    do {
      ++k;
      name.Format("%s-%d", (const char*)prefix, k);
    } while (NameInUse(others, name));
    WriteBuildingName(outlines[i], name);
  }
}

// One outline after the other; false when the user cancelled.
bool NameOneByOne(const AcDbObjectIdArray& outlines, const AcDbObjectIdArray& all) {
  for (int i = 0; i < outlines.length(); ++i) {
    AcDbObjectId outline = outlines[i];
    AcDbObjectIdArray self;
    self.append(outline);
    // Only the outline itself is left out, so it may keep its own name, while names given earlier
    // in this loop and names of outlines still to come are refused.
    AcDbObjectIdArray others = Without(all, self);
    HighLight(outline);
    CString name;
    if (!ReadBuildingName(outline, name)) name = "A";
    CString prompt = "\n输入建筑物编号(字母或数字) <" + name + ">:";
    for (;;) {
      // The first argument 1 of acedGetString lets the answer contain blanks, so only Enter ends
      // it; the outer blanks are trimmed below.
      char answer[512] = {0};
      // Cancelling must take the highlight off before leaving. Names already written to earlier
      // outlines stay.
      if (acedGetString(1, prompt, answer) != RTNORM) {
        UnHighLight(outline);
        return false;
      }
      // An empty answer keeps the name shown in the prompt. After a refusal that is the refused
      // name, so a bare Enter is refused again until another name is typed.
      if (answer[0] != '\0') name = answer;
      name.Trim();
      if (!NameInUse(others, name)) break;
      prompt = CString("\n输入建筑物编号已存在，请重新输入") + "<" + name + ">:";
      AskAgain();
    }
    WriteBuildingName(outline, name);
    UnHighLight(outline);
  }
  return true;
}

// Name labels of the outlines with the panel's text style; object snap off
// meanwhile.
void LabelOutlines(const AcDbObjectIdArray& outlines) {
  ActVars vars;
  // Object snap could otherwise pull the computed label centres to nearby geometry.
  vars.Set("OSMODE", 0);
  EnsureLayer(kNameLabelLayer);
  MakePanelTextStyleCurrent();
  for (int i = 0; i < outlines.length(); ++i) MakeNameLabel(outlines[i]);
}

}  // namespace

// The codec carries the range, so a number outside 1..kMaxPointNumber is reported as damaged on
// reading rather than returned.
const KdXdataItem<int> kNumberTextRecord = {kNumberApp, kTextKey, 1000,
                                            KdWholeNumberCodec<1, kMaxPointNumber>(kNumberApp)};

bool WriteNumberMark(AcDbObjectId text, int number) {
  CString why;
  if (KdWriteXdataItem(kNumberTextRecord, text, number, &why)) return true;
  TellRecordNotWritten(text, "编号文字", "编号", why);
  return false;
}

// A damaged record is treated like a missing one. The name is touched only on success, so the
// caller's default or empty string survives a failure.
bool ReadBuildingName(AcDbObjectId outline, CString& name) {
  std::string text;
  if (KdReadXdataItem(kBuildingNameRecord, outline, text) != KdRecordRead::Read) return false;
  name = text.c_str();
  return true;
}

bool WriteBuildingName(AcDbObjectId outline, const char* name) {
  CString why;
  if (KdWriteXdataItem(kBuildingNameRecord, outline, std::string(name), &why)) return true;
  TellRecordNotWritten(outline, "建筑物", "名称", why);
  return false;
}

// Blanks go first, because a dash followed by a blank is not yet the last character: " B- "
// becomes "B-" and then "B". The dashes go because NameAutomatically adds its own, which gives B-1
// instead of B--1.
CString NamePrefix(const CString& typed) {
  CString prefix = typed;
  prefix.Trim();
  prefix.TrimRight('-');
  return prefix;
}

bool MakeNameLabel(AcDbObjectId outline, AcDbObjectId* textOut) {
  // Cleared up front, so the caller sees a null id on each failing path.
  if (textOut) *textOut = AcDbObjectId();
  AcGePoint3dArray pts;
  if (!GetEntPtb(outline, pts) || pts.length() == 0) return false;
  // The centre is that of the box around the points, not their average, so many points on one side
  // do not pull the label over. A box from (0,0) to (20,10) gives (10,5).
  double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
  for (int i = 1; i < pts.length(); ++i) {
    if (pts[i].x < x0) x0 = pts[i].x;
    if (pts[i].x > x1) x1 = pts[i].x;
    if (pts[i].y < y0) y0 = pts[i].y;
    if (pts[i].y > y1) y1 = pts[i].y;
  }
  double elevation = 0;
  if (!GetEntData(outline, 38, elevation)) elevation = 0;
  CString name;
  // The result is ignored on purpose: an outline without a name leaves the string empty and still
  // gets a label.
  ReadBuildingName(outline, name);
  double height = (g_pMainDlg ? g_pMainDlg->m_dTextHeight : 2.5) * GetUnitScale();
  AcDbObjectId text;
  AcGePoint3d at((x0 + x1) / 2, (y0 + y1) / 2, elevation);
  if (!MakeText(at, name, height, 0.0, text, "mc")) return false;
  SetLayer(text, kNameLabelLayer);
  if (textOut) *textOut = text;
  return true;
}

// The largest value is tracked with a separate flag, and out stays untouched when 0 is returned.
// PlaceBuildingNumbers relies on this: its largest stays 0 and the first label becomes 1.
int GetMaxNumberLabel(const char* layer, int* out) {
  AcDbObjectIdArray texts;
  GetObjIdArrOnLayer(layer, texts, "TEXT");
  bool found = false;
  int best = 0;
  for (int i = 0; i < texts.length(); ++i) {
    // The record's number counts, whatever the text shows now.
    int n = 0;
    CString why;
    const KdRecordRead read = KdReadXdataItem(kNumberTextRecord, texts[i], n, &why);
    // Plain text without a record on the same layer is no number label and is passed over
    // silently, whereas a damaged record is reported.
    if (read == KdRecordRead::Missing) continue;
    if (read == KdRecordRead::Damaged) {
      TellNote("\n编号文字<%s>的编号数据有误，已跳过！(%s)", (LPCSTR)HandleText(texts[i]), (LPCSTR)why);
      continue;
    }
    if (!found || n > best) best = n;
    found = true;
  }
  if (!found) return 0;
  if (out) *out = best;
  return 1;
}

int NameBuildings() {
  ActVars vars;
  vars.Set("CMDECHO", 0);
  ArxDbgSelSet ss;
  resbuf* filter = OutlineFilter();
  ArxDbgSelSet::SelSetStatus st = ss.userSelect("选取建筑物:", "", filter);
  // Released right after the selection, before the status is tested, so the early return does not
  // leak the list.
  acutRelRb(filter);
  if (st != ArxDbgSelSet::kSelected) {
    return 0;
  }
  AcDbObjectIdArray picked, reversed, outlines;
  ss.asArray(picked);
  for (int i = picked.length() - 1; i >= 0; --i) reversed.append(picked[i]);
  JoinSs(reversed, outlines);

  enum { kOneByOne, kAutomatic, kNone } mode = kOneByOne;
  CString prefix = "A";
  // A single outline skips the mode question and goes straight to the name prompt, where its
  // present name is offered as default.
  if (outlines.length() != 1) {
    // RSG_OTHER lets text that is no keyword through, so a prefix such as f2 can be typed at the
    // same prompt as E and F. The comparisons below take the whole answer, so f2 is a prefix and
    // not the choice F.
    acedInitGet(RSG_OTHER, "E F");
    char answer[512] = {0};
    int rc = acedGetKword("退出 E/分别定义 F/ 输入建筑物编号(字母或数字)<A>:", answer);
    CString typed = answer;
    if (rc == RTCAN || (rc == RTNORM && typed.CompareNoCase("E") == 0)) {
        return 0;
    }
    if (rc == RTNORM && typed.CompareNoCase("F") == 0) {
      mode = kOneByOne;
    } else if (rc == RTNORM) {
      mode = kAutomatic;
      prefix = NamePrefix(typed);
    } else if (rc == RTNONE) {
      // Enter alone keeps the prefix A set above.
      mode = kAutomatic;
    } else {
      // Any other result code leaves the names as they are; the labels are still drawn below.
      mode = kNone;
    }
  }

  AcDbObjectIdArray all;
  GetObjIdArrOnLayer(kBuildingLayer, all);
  if (mode == kAutomatic) {
    // The picked outlines are left out of the others because their old names are about to be
    // overwritten: naming the same buildings again with prefix A can reuse A-1.
    NameAutomatically(outlines, Without(all, outlines), prefix);
  } else if (mode == kOneByOne && !NameOneByOne(outlines, all)) {
    return 0;
  }
  LabelOutlines(outlines);
  return 0;
}

// Labels the selected outlines without changing a name. Unlike NameBuildings it sets up the layer
// and text style itself and does not go through LabelOutlines.
int LabelBuildingNames() {
  ActVars vars;
  vars.Quiet();
  EnsureLayer(kNameLabelLayer);
  ArxDbgSelSet ss;
  resbuf* filter = OutlineFilter();
  ArxDbgSelSet::SelSetStatus st = ss.userSelect("选取要标注的建筑外轮廓线:", "", filter);
  acutRelRb(filter);
  if (st == ArxDbgSelSet::kSelected) {
    AcDbObjectIdArray ids;
    ss.asArray(ids);
    MakePanelTextStyleCurrent();
    for (int i = 0; i < ids.length(); ++i) MakeNameLabel(ids[i]);
  }
  return 0;
}

void PlaceBuildingNumbers() {
  ActVars vars;
  vars.KeepSettings();
  vars.Quiet();
  double u = GetUnitScale();
  // The circle below is drawn by a command and lands on the current layer, so the number layer
  // must be current before the loop starts.
  vars.UseLayer(kNumberLayer);
  vars.Set("APERTURE", GetSysVar("PICKBOX"));
  MakePanelTextStyleCurrent();

  ads_point pt;
  while (acedGetPoint(nullptr, "\n请输入建筑物编号放置点: ", pt) == RTNORM) {
    // Read anew for each point, so the label placed in the previous pass is counted. The limit is
    // tested before anything is drawn, so no circle is left without a number.
    int largest = 0;
    if (GetMaxNumberLabel(kNumberLayer, &largest) && largest >= kMaxPointNumber) {
      CString text;
      text.Format("建筑物编号已达%d,不能再增加!", (int)kMaxPointNumber);
      TellRefusal(text);
      break;
    }
    int n = largest + 1;
    // The sizes follow the unit scale: at scale 1000 the radius is 4000 and the text height 5000.
    acedCommand(RTSTR, "_circle", RT3DPOINT, pt, RTREAL, 4 * u, RTNONE);
    CString number;
    number.Format("%d", n);
    AcDbObjectId text;
    MakeCenteredText(AcGePoint3d(pt[0], pt[1], pt[2]), number, 5 * u, 6.283185, &text);
    // The mark is what makes the next pass count this label; without it the same number would come
    // up again.
    if (!text.isNull()) WriteNumberMark(text, n);
  }
}
