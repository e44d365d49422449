/*
 * Gives unnamed buildings numbered names in a fixed reading order and draws their labels, with a
 * dialog that collects the start name and the choice between all and related buildings. Both
 * naming routes pass through NameBuildingsInOrder, which sorts a copy of the records and writes
 * each name to the drawing by object id. The label step reads the names back from the drawing, so
 * it has to run after the writing.
 */
#include "BuildingNaming.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "BuildingNames.h"
#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "ActVars.h"
#include "razod60.h"

using engine_names::kBuildingLayer;

namespace {

// The cancel button has no handler here: IDCANCEL goes to CDialog, so m_bCancelled keeps the true
// set by the constructor.
const AFX_DLGITEM kTipItems[] = {
    DLG_LTEXT("图中存在未命名的建筑物，是否使用程序自动命名？\n\n建筑物名称：建筑物起始名称，程序将按从上到下，从左到右的顺序命名，如A-1,A-2...。\n命名全部：命名所有建筑物。\n命名相关：命名所有与本次分析相关的建筑物。",
              CZdfxTipDlg::IDC_TEXT, 7, 7, 159, 58, 0),
    DLG_LTEXT("建筑物名称：", -1, 7, 72, 48, 8, 0),
    DLG_EDITTEXT(CZdfxTipDlg::IDC_START, 56, 70, 40, 12, ES_AUTOHSCROLL),
    DLG_PUSHBUTTON("命名全部", CZdfxTipDlg::IDC_NAME_ALL, 7, 84, 48, 12, 0),
    DLG_PUSHBUTTON("命名相关", CZdfxTipDlg::IDC_NAME_RELATED, 62, 84, 48, 12, 0),
    DLG_PUSHBUTTON("取消", IDCANCEL, 118, 84, 48, 12, 0),
};

const AFX_DLGTEMPLATE kTipTemplate = {
    CZdfxTipDlg::IDD, "Keldar提示", 0, 0, 173, 99,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "Microsoft Sans Serif", 9, 0,
    DLG_ITEMS(kTipItems)};

void RegisterTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTipTemplate);
}

struct NamingKey {
  double x, y;
};

NamingKey KeyOf(const CBuildingRecord& r) {
  // Lowest x and lowest y are taken separately, so the key need not be a vertex: (3,1), (0,2),
  // (1,0) gives (0,0). An empty outline also gives (0,0).
  NamingKey k{0, 0};
  for (int i = 0; i < r.m_outline.length(); ++i) {
    if (i == 0 || r.m_outline[i].x < k.x) k.x = r.m_outline[i].x;
    if (i == 0 || r.m_outline[i].y < k.y) k.y = r.m_outline[i].y;
  }
  return k;
}

bool OnBuildingLayer(AcDbObjectId id) {
  CString layer;
  return GetLayerFromObjId(id, layer) && layer.CompareNoCase(kBuildingLayer) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CZdfxTipDlg, CDialog)
  ON_BN_CLICKED(IDC_NAME_ALL, OnNameAll)
  ON_BN_CLICKED(IDC_NAME_RELATED, OnNameRelated)
END_MESSAGE_MAP()

CZdfxTipDlg::CZdfxTipDlg(CWnd* pParent)
    : CDialog(IDD, pParent), m_strStartName("A"), m_bCancelled(true), m_bRelatedOnly(true) {
  RegisterTemplate();
}

void CZdfxTipDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_START, m_strStartName);
}

BOOL CZdfxTipDlg::OnInitDialog() {
  // Set before the base call, whose data exchange copies it into the edit box.
  m_strStartName = DefaultStartName();
  CDialog::OnInitDialog();
  SetScriptName("CZdfxTipDlg");
  return TRUE;
}

void CZdfxTipDlg::OnNameAll() { Choose(false); }

void CZdfxTipDlg::OnNameRelated() { Choose(true); }

// The choice stands only once the start name was read whole: a read that
// failed (memory running short throws) leaves the window cancelled.
void CZdfxTipDlg::Choose(bool relatedOnly) {
  if (!UpdateData(TRUE)) return;
  m_bRelatedOnly = relatedOnly;
  m_bCancelled = false;
  EndDialog(IDOK);
}

bool IsBuildingNameUsed(const CBuildingRecordArray& records, const CString& name) {
  for (INT_PTR i = 0; i < records.GetSize(); ++i)
    if (records[i].m_strName.CompareNoCase(name) == 0) return true;
  return false;
}

namespace {

// True when the keys hold no NaN or infinity and no two lowest points lie
// level within 1e-7 without being equal: then the adjacent exchanges order
// by y descending, equal y by x ascending, a strict weak order that a
// stable sort gives as well.
bool LevelsApart(const std::vector<NamingKey>& keys) {
  std::vector<double> ys;
  ys.reserve(keys.size());
  for (const NamingKey& k : keys) {
    // Checked before the sort below, since a NaN would break the ordering std::sort relies on.
    if (!std::isfinite(k.x) || !std::isfinite(k.y)) return false;
    ys.push_back(k.y);
  }
  // Once sorted, the closest levels are neighbours, so comparing adjacent pairs is enough. Levels
  // 0 and 0.5e-7 fail; 0, 50 and 50 pass.
  std::sort(ys.begin(), ys.end());
  for (size_t i = 1; i < ys.size(); ++i)
    if (ys[i] != ys[i - 1] && ys[i] - ys[i - 1] < 1e-7) return false;
  return true;
}

}  // namespace

void SortBuildingsForNaming(CBuildingRecordArray& records, bool plain) {
  const INT_PTR n = records.GetSize();
  std::vector<NamingKey> keys((size_t)n);
  for (INT_PTR i = 0; i < n; ++i) keys[i] = KeyOf(records[i]);
  // Only indices are moved while sorting; the records are copied once the order is settled.
  std::vector<INT_PTR> order((size_t)n);
  for (INT_PTR i = 0; i < n; ++i) order[i] = i;
  if (!plain && LevelsApart(keys)) {
    std::stable_sort(order.begin(), order.end(), [&](INT_PTR a, INT_PTR b) {
      return keys[a].y > keys[b].y || (keys[a].y == keys[b].y && keys[a].x < keys[b].x);
    });
  } else {
    // Being level within 1e-7 is not transitive, so the result can depend on the sequence of
    // exchanges and std::stable_sort must not be given this test. For (10, 0.5e-7) before (0, 0)
    // the y difference is under 1e-7 and 0 < 10, so they swap.
    for (INT_PTR pass = 1; pass < n; ++pass)
      for (INT_PTR i = 0; i + 1 <= n - pass; ++i) {
        const NamingKey& a = keys[order[i]];
        const NamingKey& b = keys[order[i + 1]];
        if (a.y < b.y || (a.y - b.y < 1e-7 && b.x < a.x)) std::swap(order[i], order[i + 1]);
      }
  }
  CBuildingRecordArray sorted;
  sorted.SetSize(n);
  for (INT_PTR i = 0; i < n; ++i) sorted[i] = records[order[i]];
  records.Copy(sorted);
}

CString StartNameOf(const CString& name) {
  int dash = name.Find('-');
  return dash < 0 ? name : name.Left(dash);
}

CString DefaultStartName() {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer(kBuildingLayer, ids);
  for (int i = 0; i < ids.length(); ++i) {
    CString name;
    if (!ReadBuildingName(ids[i], name) || name.IsEmpty() || name == " ") continue;
    return StartNameOf(name);
  }
  return "A";
}

void NameBuildingsInOrder(CBuildingRecordArray unnamed, const CBuildingRecordArray& inUse,
                          const CString& start, AcDbObjectIdArray& named) {
  SortBuildingsForNaming(unnamed);
  // The names in use, equal as IsBuildingNameUsed finds them (case aside).
  const auto noCase = [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; };
  std::set<CString, decltype(noCase)> used(noCase);
  for (INT_PTR i = 0; i < inUse.GetSize(); ++i) used.insert(inUse[i].m_strName);
  // The counter runs on across buildings, so no number is tried twice and new names need not be
  // added to the set. With a-1 and A-3 in use and start A, three buildings get A-2, A-4 and A-5.
  int counter = 0;
  for (INT_PTR i = 0; i < unnamed.GetSize(); ++i) {
    CString name;
    do {
      name.Format("%s-%d", (const char*)start, ++counter);
    } while (used.count(name) > 0);
    // Only the drawing gets the name; the caller's records keep their old m_strName until they are
    // read again.
    WriteBuildingName(unnamed[i].m_id, name);
    named.append(unnamed[i].m_id);
  }
}

// The collection is not filtered: a record in it that already has a name is renamed, so callers
// pass unnamed ones only.
void NameRelatedBuildings(const CBuildingRecordArray& collection, const CBuildingRecordArray& all,
                          const CString& start) {
  AcDbObjectIdArray named;
  NameBuildingsInOrder(collection, all, start, named);
  DrawBuildingNameLabels(named);
}

void NameAllBuildings(const CBuildingRecordArray& all, const CString& start) {
  CBuildingRecordArray unnamed, namedOnes;
  AcDbObjectIdArray everyone, named;
  // Only an empty name counts as unnamed here; a single blank, which DefaultStartName skips, goes
  // with the named ones.
  for (INT_PTR i = 0; i < all.GetSize(); ++i) {
    (all[i].m_strName.IsEmpty() ? unnamed : namedOnes).Add(all[i]);
    everyone.append(all[i].m_id);
  }
  NameBuildingsInOrder(unnamed, namedOnes, start, named);
  DrawBuildingNameLabels(everyone);
}

void DrawBuildingNameLabels(const AcDbObjectIdArray& ids) {
  if (ids.isEmpty()) return;
  ActVars vars;
  vars.Quiet();
  {
    ActVars made;  // the label layer made; the current one stays
    made.UseLayer(building_names::kNameLabelLayer);
  }
  MakePanelTextStyleCurrent();
  for (int i = 0; i < ids.length(); ++i) {
    CString name;
    if (!OnBuildingLayer(ids[i]) || !ReadBuildingName(ids[i], name) || name.IsEmpty()) continue;
    // No search is made for an earlier label, so labelling the same building again adds another
    // one.
    MakeNameLabel(ids[i]);
  }
}
