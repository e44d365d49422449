/*
 * Shows the sunlight hours at the cursor while the user looks for a test point. The constructor
 * makes a text entity, a selection set holding it and the step table, then publishes the object in
 * g_pDynamicSinglePoint, where the drag callback finds it. PickTestPoint drags the set; on each
 * move the sampler takes the snapped cursor and the typed height and calls Evaluate, which tests
 * m_buildings and m_roofs and passes its texts to UpdateDisplay. Those two arrays must be filled
 * before the drag, and EraseLiveText called before destruction, because the destructor leaves the
 * drawing alone.
 */
#include "DynamicSinglePoint.h"

#include "Refusal.h"

#include <afxcmn.h>
#include <afxwin.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "SinglePointDlg.h"
#include "LitIntervals.h"
#include "TimeText.h"
#include "TypedValues.h"
#include "UnitsAndPaths.h"
#include "acapdoc.h"
#include "acdocman.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbsymtb.h"
#include "razod60.h"
#include "CommandLine.h"

// Set as the constructor's last step and cleared by the destructor of the object it points to. It
// is the drag callback's only way to the object, as the callback receives just a point and a
// matrix.
CDynamicSinglePoint* g_pDynamicSinglePoint = nullptr;

namespace {

const int kResultList = 279;
const int kDisplayBox = 606;
const int kTestHeightEdit = 278;

// ---- What the single-point dialog offers ----

CSinglePointDlg* Dialog() { return g_pSinglePointDlg; }

// The pointer can be set while the window does not exist, so both are checked before a control is
// reached.
bool DialogOpen() { return g_pSinglePointDlg != nullptr && ::IsWindow(g_pSinglePointDlg->GetSafeHwnd()); }

CListCtrl* ResultList() {
  if (!DialogOpen()) return nullptr;
  return static_cast<CListCtrl*>(Dialog()->GetDlgItem(kResultList));
}


bool ShowsCumulative() { return DialogOpen() && Dialog()->m_bShowCumulative != 0; }

void SetDisplayBox(const CString& text) {
  if (DialogOpen()) Dialog()->SetDlgItemText(kDisplayBox, text);
}

// An erased object keeps its id, so a text the user deleted is caught only by the isErased test.
bool Usable(AcDbObjectId id) { return !id.isNull() && id.isValid() && !id.isErased(); }

bool EraseEntity(AcDbObjectId id) {
  if (!Usable(id)) return false;
  AcDbEntity* ent = nullptr;
  if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk || ent == nullptr) return false;
  ent->erase();
  ent->close();
  return true;
}

// Opens a TEXT for write; null when the id is unusable or not a TEXT.
AcDbText* OpenText(AcDbObjectId id) {
  if (!Usable(id)) return nullptr;
  AcDbEntity* ent = nullptr;
  if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk || ent == nullptr) return nullptr;
  AcDbText* text = AcDbText::cast(ent);
  // Another kind of entity must be closed here, because the caller gets null and could not close
  // it.
  if (text == nullptr) ent->close();
  return text;
}

// Minutes of the day to a clock text: 495 / 60 = 8 and 495 % 60 = 15 give "08:15".
CString Clock(int minutes) {
  CString s;
  s.Format("%02d:%02d", minutes / 60, minutes % 60);
  return s;
}

}  // namespace

// ---- CSinglePointRow ----

void CSinglePointRow::MakeEmpty() {
  m_nNumber = -1;
  m_idText = AcDbObjectId::kNull;
  m_idMarker = AcDbObjectId::kNull;
}

void CSinglePointRow::Set(int number, AcDbObjectId textId, AcDbObjectId markerId) {
  m_nNumber = number;
  m_idText = textId;
  m_idMarker = markerId;
}

void CSinglePointRow::Assign(const CSinglePointRow& other) {
  m_nNumber = other.m_nNumber;
  m_idText = other.m_idText;
  m_idMarker = other.m_idMarker;
}

// Asks the drawing each time: a row keeps its id after the text is erased, yet answers false.
bool CSinglePointRow::HasText() const { return Usable(m_idText); }

bool CSinglePointRow::HasMarker() const { return Usable(m_idMarker); }

// ---- CDynamicPointMonitor ----

CDynamicPointMonitor::CDynamicPointMonitor()
    : m_pDocument(acDocManager != nullptr ? acDocManager->curDocument() : nullptr),
      m_bFirstCall(1),
      m_bCursorMoved(1),
      m_lastRaw(AcGePoint3d::kOrigin),
      m_bSnapped(1),
      m_snapped(AcGePoint3d::kOrigin) {
  // The manager holds a bare pointer to this object from here on, so the object has to stay in
  // place until the destructor removes it.
  if (m_pDocument != nullptr && m_pDocument->inputPointManager() != nullptr)
    m_pDocument->inputPointManager()->addPointMonitor(this);
}

CDynamicPointMonitor::~CDynamicPointMonitor() {
  // Uses the document stored at construction, since another one may be current by the time the
  // monitor goes.
  if (m_pDocument != nullptr && m_pDocument->inputPointManager() != nullptr)
    m_pDocument->inputPointManager()->removePointMonitor(this);
}

Acad::ErrorStatus CDynamicPointMonitor::monitorInputPoint(
    bool&, char*&, AcGiViewportDraw*, AcApDocument*, bool pointComputed, int history,
    const AcGePoint3d&, const AcGePoint3d& rawPoint, const AcGePoint3d&, const AcGePoint3d&,
    const AcGePoint3d& osnappedPoint, AcDb::OsnapMask, const AcArray<AcDbCustomOsnapMode*>&,
    AcDb::OsnapMask, const AcArray<AcDbCustomOsnapMode*>&, const AcArray<AcDbObjectId>&,
    const AcArray<AcDbObjectIdArray>&, const AcArray<int>&, const AcArray<AcDbObjectId>&,
    const AcArray<AcDbObjectIdArray>&, const AcArray<int>&, const AcArray<AcGeCurve3d*>&,
    const AcGePoint3d&, const char*) {
  if (!pointComputed) return Acad::eOk;
  // The first call seeds both points, so the comparison below starts from a real cursor position
  // and not from the origin.
  if (m_bFirstCall) {
    m_lastRaw = rawPoint;
    m_snapped = rawPoint;
    m_bFirstCall = 0;
  }
  // With this bit set the snap point is stored with z = 0, along with the raw cursor position it
  // was found at.
  if (history & 0x80) {
    m_snapped = AcGePoint3d(osnappedPoint.x, osnappedPoint.y, 0.0);
    m_bSnapped = 1;
    m_lastRaw = rawPoint;
  } else {
    m_bSnapped = 0;
    // m_lastRaw stays as it was, so this asks whether the cursor has left the place of the last
    // snap and not whether it moved since the last call.
    m_bCursorMoved = rawPoint != m_lastRaw ? 1 : 0;
  }
  return Acad::eOk;
}

bool CDynamicPointMonitor::excludeFromOsnapCalculation(const AcArray<AcDbObjectId>&, int) { return false; }

bool CDynamicPointMonitor::GetSnappedPoint(AcGePoint3d& out) const {
  // A snap point holds while the snap is active and, after it ends, as long as the cursor rests
  // where it was. Only unsnapped and moved together give it up.
  if (!m_bSnapped && m_bCursorMoved) return false;
  out = m_snapped;
  return true;
}

// ---- CDynamicSinglePoint ----

CDynamicSinglePoint::CDynamicSinglePoint()
    : m_cursor(AcGePoint3d::kOrigin),
      m_textOffset(AcGePoint3d::kOrigin),
      m_bLiveDisplay(1),
      m_bTextShown(0),
      m_nSteps(0),
      m_nEvalFlag(0),
      m_nStepMinute(0),
      m_dViewSize(0.0),
      m_dUnitsPerPixel(0.0),
      m_screenSize(0.0, 0.0),
      m_dUnitScale(1.0),
      m_dTestHeight(1.35),
      m_strTestHeight("1.35") {
  // A zero name means there is no selection set; the catch block, EraseLiveText and the destructor
  // all test for it before freeing.
  m_ssLiveText[0] = m_ssLiveText[1] = 0;
  m_entLiveText[0] = m_entLiveText[1] = 0;

  MakeAlignedText(AcGePoint3d::kOrigin, " ", 1.0, 0.0, m_idLiveText, "ml");
  if (!m_idLiveText.isNull()) acdbGetAdsName(m_entLiveText, m_idLiveText);
  // With two null names the call creates an empty set; the next one adds the text to that same
  // set.
  acedSSAdd(nullptr, nullptr, m_ssLiveText);
  try {
    if (!m_idLiveText.isNull()) acedSSAdd(m_entLiveText, m_ssLiveText, m_ssLiveText);
    m_steps.RemoveAll();
    m_buildings.RemoveAll();
    m_roofs.RemoveAll();

    // Neither failure stops the construction: the user is told and the object is still made. A
    // failed step table is emptied, so Evaluate then has no step to test.
    if (!GetAnalysisParams(m_params)) AfxMessageBox("提取基础参数错误!", MB_OK | MB_ICONSTOP);
    if (!BuildSolarStepTable(m_params, m_steps)) {
      m_steps.RemoveAll();
      AfxMessageBox("设置太阳位置参数错误!", MB_OK | MB_ICONSTOP);
    }
    m_dUnitScale = GetUnitScale();
    m_nSteps = (int)m_steps.GetSize();

    // At most one object is current. The old one's text is erased first because its destructor
    // would leave it in the drawing; that destructor also clears the global, which is set to the
    // new object afterwards.
    if (g_pDynamicSinglePoint != nullptr && g_pDynamicSinglePoint != this) {
      g_pDynamicSinglePoint->EraseLiveText();
      delete g_pDynamicSinglePoint;
    }
  } catch (...) {  // no destructor runs: what is made so far goes here
    if (m_ssLiveText[0] != 0 || m_ssLiveText[1] != 0) acedSSFree(m_ssLiveText);
    throw;
  }
  // The current one only once made whole: a half-made one is never left there.
  g_pDynamicSinglePoint = this;
}

void CDynamicSinglePoint::EraseLiveText() {
  if (m_ssLiveText[0] == 0 && m_ssLiveText[1] == 0) return;
  EraseSs(m_ssLiveText);
  acedSSFree(m_ssLiveText);
  // Zeroing the name makes a second call do nothing and keeps the destructor from freeing the set
  // twice.
  m_ssLiveText[0] = m_ssLiveText[1] = 0;
}

// Nothing of the drawing is touched here: the run erases the live text
// (EraseLiveText), and a run that failed is undone with it.
CDynamicSinglePoint::~CDynamicSinglePoint() {
  if (m_ssLiveText[0] != 0 || m_ssLiveText[1] != 0) acedSSFree(m_ssLiveText);
  m_buildings.RemoveAll();
  m_roofs.RemoveAll();
  m_steps.RemoveAll();
  // Left alone when another object has become the current one.
  if (g_pDynamicSinglePoint == this) g_pDynamicSinglePoint = nullptr;
}

int CDynamicSinglePoint::ReadKeyword(CString& out) {
  char buf[140] = "";
  // Gives the keyword behind an RTKWORD answer, so it has to come before any other input call.
  int status = acedGetInput(buf);
  out = buf;
  return status;
}

int CDynamicSinglePoint::PickTestPoint(AcGePoint3d& out) {
  ads_point pt = {0, 0, 0};
  // Keywords apply to the next input call only, hence they are set again for every pick.
  acedInitGet(0, "U D");
  int status = acedDragGen(m_ssLiveText, "\n回退U / 动态开关D / 指定测试点:", 0, DynamicPointDragSampler, pt);
  // Until a point is accepted, the caller gets the last cursor position, also after a keyword or a
  // cancel.
  out = m_cursor;
  switch (status) {
    case RTKWORD: {
      CString keyword;
      ReadKeyword(keyword);
      // Both keywords need the dialog; if it closed during the drag, RTERROR tells the caller so.
      if (!DialogOpen()) return RTERROR;
      if (keyword.CompareNoCase("U") == 0) {
        CListCtrl* list = ResultList();
        if (list == nullptr || list->GetItemCount() == 0) {
          TellNote("\n已回退至最后一步");
          break;
        }
        // U takes back the first list row. Its number, not its position, finds the stored row, so
        // the list and m_rows need not share an order; without a match nothing is removed.
        int number = atoi(list->GetItemText(0, 0));
        CSinglePointDlg* dlg = Dialog();
        for (int i = 0; i < (int)dlg->m_rows.GetSize(); ++i) {
          if (dlg->m_rows[i].m_nNumber != number) continue;
          const CSinglePointRow& row = dlg->m_rows[i];
          if (row.HasText()) EraseEntity(row.m_idText);
          if (row.HasMarker()) EraseEntity(row.m_idMarker);
          // The row reference is dead after this, and the indexes have shifted, so the loop ends
          // right away.
          dlg->m_rows.RemoveAt(i);
          list->DeleteItem(0);
          break;
        }
      } else if (keyword.CompareNoCase("D") == 0) {
        m_bLiveDisplay = m_bLiveDisplay ? 0 : 1;
        if (!m_bLiveDisplay) {
          // Called with the flag already off, which makes UpdateDisplay hide the text.
          UpdateDisplay(m_strLiveText);
          SetDisplayBox(DynamicDisplayDefaultText());
        }
      }
      break;
    }
    case RTNORM:
      // A point is analysed at a height the run can use: an emptied or
      // unusable edit is named and the picking stops, never read as 0 m.
      if (!TakeTestHeight()) {
        SetDisplayBox(DynamicDisplayDefaultText());
        RefuseTestHeight();
        // Turns the accepted point into an end of picking, so the caller does not record a result
        // for it.
        status = RTNONE;
        break;
      }
      // So is the safety margin: the one the window shows, or none.
      if (Dialog() != nullptr && !Dialog()->TakeSafetyMinutes(true)) {
        SetDisplayBox(DynamicDisplayDefaultText());
        status = RTNONE;
        break;
      }
      // The z comes from the typed height and never from the pick: 1.5 m at a unit scale of 1000
      // gives 1500.
      m_cursor = AcGePoint3d(pt[0], pt[1], m_dTestHeight * m_dUnitScale);
      out = m_cursor;
      // Needed even after a live drag: with the live display off the sampler evaluates nothing,
      // and the results would belong to an earlier point.
      Evaluate(m_cursor);
      break;
    case RTNONE:
    case RTCAN:
      SetDisplayBox(DynamicDisplayDefaultText());
      break;
    default:
      break;
  }
  return status;
}

bool CDynamicSinglePoint::Evaluate(const AcGePoint3d& point) {
  // On a false answer the result texts of the previous point stay as they are, so callers should
  // not take them for this one.
  if (!DialogOpen() || (m_buildings.GetSize() == 0 && m_roofs.GetSize() == 0)) return false;
  // Beyond the plan limit no hours: the pick's run names the point.
  if (!PlanPointInRange(point)) return false;
  m_sample.m_pt = point;
  m_sample.m_shadedMinutes.RemoveAll();
  // What shaded the last step often shades the next, so the last building and roof that did are
  // asked first. This saves tests without changing the outcome, since one shading record is enough
  // for a step.
  int cachedBuilding = -1, cachedRoof = -1;
  const int buildings = (int)m_buildings.GetSize(), roofs = (int)m_roofs.GetSize();
  for (int s = 0; s < (int)m_steps.GetSize(); ++s) {
    const CSolarStep& step = m_steps[s];
    // Rounds to the nearest minute: 480.4 becomes 480 and 480.6 becomes 481.
    m_nStepMinute = (int)(step.m_dMinute + 0.5);
    m_nEvalFlag = 0;
    if (cachedBuilding >= 0 && m_buildings[cachedBuilding].IsPointShaded(point, step)) m_nEvalFlag = 1;
    if (!m_nEvalFlag && cachedRoof >= 0 && m_roofs[cachedRoof].IsPointShaded(point, step)) m_nEvalFlag = 1;
    for (int i = 0; !m_nEvalFlag && i < buildings; ++i) {
      // Already asked for this step above.
      if (i == cachedBuilding) continue;
      if (m_buildings[i].IsPointShaded(point, step)) {
        cachedBuilding = i;
        m_nEvalFlag = 1;
      }
    }
    for (int i = 0; !m_nEvalFlag && i < roofs; ++i) {
      if (i == cachedRoof) continue;
      if (m_roofs[i].IsPointShaded(point, step)) {
        cachedRoof = i;
        m_nEvalFlag = 1;
      }
    }
    if (m_nEvalFlag) m_sample.m_shadedMinutes.Add(m_nStepMinute);
  }
  ComputeLitIntervals(m_params, m_steps, m_sample);

  int total = m_sample.m_nTotalLit, longest = m_sample.m_nLongestLit;
  // The margin changes only the two totals; the intervals are shown as computed and may therefore
  // not add up to the total beside them.
  if (Dialog()->m_bSafety) {
    total = WithSafetyMargin(total, Dialog()->m_nSafetyMinutes);
    longest = WithSafetyMargin(longest, Dialog()->m_nSafetyMinutes);
  }
  m_strCumulative = FormatMinutes(total);
  m_strLongest = FormatMinutes(longest);
  m_strIntervals.Empty();
  // Tested after the margin, so a total brought below one minute shows no intervals even if some
  // were found.
  if (total >= 1) {
    CString list;
    for (int i = 0; i < (int)m_sample.m_litIntervals.GetSize(); ++i) {
      const CMinutePair& pair = m_sample.m_litIntervals[i];
      list += Clock(pair.m_nStart) + " - " + Clock(pair.m_nEnd) + " ";
    }
    // Drops the blank after the last pair, giving for example "(08:00 - 09:30 10:15 - 16:00)".
    list.TrimRight();
    m_strIntervals = "(" + list + ")";
  }
  m_strLongestRange.Empty();
  if (longest >= 1)
    m_strLongestRange = "(" + Clock(m_sample.m_longest.m_nStart) + " - " + Clock(m_sample.m_longest.m_nEnd) + ")";

  // The text at the cursor has room for one value, chosen by the dialog's option; the display box
  // gets both.
  m_strLiveText = ShowsCumulative() ? m_strCumulative : m_strLongest;
  UpdateDisplay(m_strLiveText);
  return true;
}

void CDynamicSinglePoint::UpdateDisplay(const char*) {
  if (!m_bLiveDisplay) {
    // Hides the text once; later calls with the display off find m_bTextShown at 0 and return.
    if (m_bTextShown && Usable(m_idLiveText)) {
      m_strLiveText = " ";
      m_bTextShown = 0;
      // Here 1 means invisible; the 0 further down shows the text again.
      SetTextVisibility(m_idLiveText, 1);
    }
    return;
  }
  if (!m_bTextShown) {
    SetTextVisibility(m_idLiveText, 0);
    m_bTextShown = 1;
  }
  // Read on every update so that the text keeps its size on screen through a zoom. A view 600
  // units high on 800 pixels gives 0.75 units per pixel, hence an offset of 7.5 and a text height
  // of 11.25.
  GetSysVar("VIEWSIZE", m_dViewSize);
  AcGePoint3d screen;
  GetSysVar("SCREENSIZE", screen);
  m_screenSize = AcGePoint2d(screen.x, screen.y);
  m_dUnitsPerPixel = m_screenSize.y > 0 ? m_dViewSize / m_screenSize.y : 0.0;
  const double p = m_dUnitsPerPixel;
  // An offset from the origin, not from the cursor: the drag matrix moves the text from there to
  // the cursor, so it appears 10 pixels up and to the right of it.
  m_textOffset = AcGePoint3d(10 * p, 10 * p, 0.0);
  SetTextPosition(m_idLiveText, m_textOffset);
  SetTextString(m_idLiveText, m_strLiveText);
  SetTextHeight(m_idLiveText, 15 * p);
  SetDisplayBox(CString("累计日照:") + m_strCumulative + "\n\r" + m_strIntervals + "\n\r" + "连续日照:" +
                m_strLongest + "\n\r" + m_strLongestRange);
}

int DynamicPointDragSampler(ads_point point, ads_matrix matrix) {
  // An identity matrix with the cursor in its last column, that is, a pure translation of the
  // dragged set. It is filled even when the live display is off.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix[i][j] = i == j ? 1.0 : 0.0;
  matrix[0][3] = point[0];
  matrix[1][3] = point[1];
  matrix[2][3] = point[2];
  CDynamicSinglePoint* self = g_pDynamicSinglePoint;
  if (self != nullptr && self->m_bLiveDisplay) {
    self->m_cursor = AcGePoint3d(point[0], point[1], self->m_cursor.z);
    AcGePoint3d snapped;
    if (self->GetSnappedPoint(snapped)) self->m_cursor = snapped;
    self->TakeTestHeight();   // the live display keeps the last usable height
    // Set after the snap, because taking the snapped point overwrites z as well.
    self->m_cursor.z = self->m_dTestHeight * self->m_dUnitScale;
    self->Evaluate(self->m_cursor);
  }
  return RTNORM;
}

const char kTestHeightRefused[] = "测试点高应在0到8848米之间,请重新输入!";

CString SinglePointHeightText() {
  CSinglePointDlg* dlg = g_pSinglePointDlg;
  if (dlg == nullptr) return "1.35";
  // The edit is read directly when it exists, so typing counts at once; otherwise the dialog's
  // stored text serves, and without a dialog the fixed default.
  if (!::IsWindow(dlg->GetSafeHwnd()) || dlg->GetDlgItem(kTestHeightEdit) == nullptr) return dlg->m_strTestHeight;
  CString text;
  dlg->GetDlgItemText(kTestHeightEdit, text);
  return text;
}

// These limits are repeated in the refusal text above; change both together.
bool ReadTestHeight(const CString& text, double& metres) { return KdReadTypedDouble(text, 0, 8848, metres); }

void RefuseTestHeight() {
  TellRefusal(kTestHeightRefused, {});
  CSinglePointDlg* dlg = g_pSinglePointDlg;
  if (dlg == nullptr || !::IsWindow(dlg->GetSafeHwnd())) return;
  if (CWnd* edit = dlg->GetDlgItem(kTestHeightEdit)) {
    // Puts the focus on the edit with its whole content selected, so the next typing replaces the
    // refused value.
    dlg->GotoDlgCtrl(edit);
    static_cast<CEdit*>(edit)->SetSel(0, -1);
  }
}

bool CDynamicSinglePoint::TakeTestHeight() {
  const CString text = SinglePointHeightText();
  double metres = 0;
  // Leaves before either member is written, so height and text remain a matching pair from the
  // last usable input.
  if (!ReadTestHeight(text, metres)) return false;
  m_dTestHeight = metres;
  m_strTestHeight = text;
  return true;
}

CString DynamicDisplayDefaultText() {
  return CString("动态分析显示框") + "\n\r" + (ShowsCumulative() ? "光标处显示为累计日照" : "光标处显示为连续日照");
}

// ---- Text routines ----

int MakeAlignedText(const AcGePoint3d& pos, const char* text, double height, double rotation,
                    AcDbObjectId& outId, const char* alignment) {
  // Stays null on every failed return, so callers can test the id instead of the result code.
  outId = AcDbObjectId::kNull;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbText* t = new AcDbText;
  t->setDatabaseDefaults(db);
  CString code = alignment != nullptr ? alignment : "";
  code.MakeLower();
  // The default for codes not matched below, among them the live text's "ml": left and baseline.
  AcDb::TextHorzMode h = AcDb::kTextLeft;
  AcDb::TextVertMode v = AcDb::kTextBase;
  if (code == "mc" || code == "m") {
    h = AcDb::kTextCenter;
    v = AcDb::kTextVertMid;
  } else if (code == "tl") {
    v = AcDb::kTextTop;
  } else if (code == "c") {
    h = AcDb::kTextCenter;
    v = AcDb::kTextBottom;
  }
  t->setHorizontalMode(h);
  t->setVerticalMode(v);
  t->setPosition(pos);
  // Other justifications are placed by the alignment point; for left and baseline text the
  // position alone counts.
  if (h != AcDb::kTextLeft || v != AcDb::kTextBase) t->setAlignmentPoint(pos);
  t->setHeight(height);
  t->setRotation(rotation);
  t->setTextString(text != nullptr ? text : "");  // shown only

  AcDbObjectId style;
  AcDbTextStyleTable* table = nullptr;
  bool found = false;
  if (db != nullptr && db->getTextStyleTable(table, AcDb::kForRead) == Acad::eOk && table != nullptr) {
    found = table->getAt("Standard", style) == Acad::eOk;
    table->close();
  }
  if (!found) {
    // The text is not in a database yet, so it still has to be deleted here.
    delete t;
    return RTERROR;
  }
  t->setTextStyle(style);
  TransformToWcs(t, db);
  // Once added, the text belongs to the database; only a failed add leaves it to be deleted.
  if (AddToDb(t, outId, db) != Acad::eOk) {
    delete t;
    outId = AcDbObjectId::kNull;
    return RTERROR;
  }
  return RTNORM;
}

bool SetTextString(AcDbObjectId id, const char* text) {
  AcDbText* t = OpenText(id);
  if (t == nullptr) return false;
  t->setTextString(text != nullptr ? text : "");  // shown only
  t->close();
  return true;
}

bool SetTextPosition(AcDbObjectId id, const AcGePoint3d& pos) {
  AcDbText* t = OpenText(id);
  if (t == nullptr) return false;
  // Moves left and baseline text, such as the live one; text with another justification follows
  // its alignment point, which is not changed here.
  t->setPosition(pos);
  t->close();
  return true;
}

bool SetTextHeight(AcDbObjectId id, double height) {
  AcDbText* t = OpenText(id);
  if (t == nullptr) return false;
  t->setHeight(height);
  t->close();
  return true;
}

bool SetTextVisibility(AcDbObjectId id, int visibility) {
  AcDbText* t = OpenText(id);
  if (t == nullptr) return false;
  // Only 1 hides the text; every other value shows it.
  t->setVisibility(visibility == 1 ? AcDb::kInvisible : AcDb::kVisible);
  t->close();
  return true;
}
