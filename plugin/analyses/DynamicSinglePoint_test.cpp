/*
 * Exercises the live single-point evaluation at four levels: the text routines and row record
 * alone, the input-point monitor fed by hand, Evaluate and the drag sampler called directly, and
 * whole picks run as a scripted command. Tests on the fixture share one object with a known sun
 * and one box, so the expected times can be worked out by hand. The code under test is reached
 * through the globals g_pDynamicSinglePoint and g_pSinglePointDlg, which makes the order of
 * creation and teardown matter. Results are read back from the object's fields, the drawing's TEXT
 * entity, the dialog's display box and the printed command output.
 */
#include "DynamicSinglePoint.h"

#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <string>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "SinglePointDlg.h"
#include "TestDrawing.h"
#include "UnitsAndPaths.h"
#include "accmd.h"
#include "acedads.h"
#include "acedhost.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

using namespace engine_test;

namespace {

// Under engine_test::FakeSun a box 20 wide and 100 high, 20 south of the
// origin, shades the origin from 10:30 to 14:00 (steps of 5 minutes from
// 08:00 to 16:00).

const char* kAllTexts = u8"累计日照:4:25\n\r(08:00 - 10:30 14:05 - 16:00)\n\r连续日照:2:30\n\r(08:00 - 10:30)";

// Converts GBK strings to UTF-8 so that they compare equal to the u8 literals used here.
std::string Utf8(const CString& gbk) { return headless::GbkToUtf8(std::string((const char*)gbk)); }

// Reads control 606 through the dialog pointer without a null check, so the dialog must be open.
std::string DisplayBox() {
  CString text;
  g_pSinglePointDlg->GetDlgItemText(606, text);
  return Utf8(text);
}

std::string DefaultBox(bool cumulative) {
  return std::string(u8"动态分析显示框\n\r") + (cumulative ? u8"光标处显示为累计日照" : u8"光标处显示为连续日照");
}

// A copy of the TEXT's properties, so that the entity is already closed when a test checks them.
// With exists false the other fields hold just their defaults.
struct TextState {
  bool exists = false;
  bool visible = false;
  std::string text;
  AcGePoint3d position;
  double height = 0;
};

// Answers exists = false for a null, invalid or erased id and for an entity that is not a TEXT,
// because the typed open then fails. The entity is closed before returning; left open for read, it
// would block the next write by the code under test.
TextState ReadText(AcDbObjectId id) {
  TextState s;
  AcDbText* t = nullptr;
  if (id.isNull() || !id.isValid() || id.isErased() || acdbOpenObject(t, id, AcDb::kForRead) != Acad::eOk)
    return s;
  s.exists = true;
  s.visible = t->visibility() == AcDb::kVisible;
  s.text = t->textStringConst();
  s.position = t->position();
  s.height = t->height();
  t->close();
  return s;
}

// A circle serves two purposes: an entity the TEXT changers must refuse, and a cheap valid id for
// row records.
AcDbObjectId AddCircle(double x) {
  AcDbObjectId id;
  EXPECT_EQ(Acad::eOk, AddToDb(new AcDbCircle(AcGePoint3d(x, 0, 0), AcGeVector3d::kZAxis, 1.0), id));
  return id;
}

bool Erased(AcDbObjectId id) { return id.isErased(); }

// Steps and a box record for an object made without the main panel.
void Prepare(CDynamicSinglePoint* obj) {
  // Minutes of the day on two clocks: 480 to 960 is 08:00 to 16:00, and the solar values run 15
  // minutes behind. A failed ASSERT in here leaves only this helper, not the test that called it.
  CPanelTimes panel;
  panel.nStartMinBj = 480, panel.nEndMinBj = 960;
  panel.nStartMinSolar = 465, panel.nEndMinSolar = 945;
  panel.dSunriseHour = 6.5, panel.dSunsetHour = 17.5;
  panel.strInterval = "5";
  ASSERT_TRUE(FillAnalysisParams(obj->m_params, panel, 1.0));
  // North along +Y, which puts the box at negative y on the south side of the origin.
  obj->m_params.m_dNorthAngle = M_PI / 2;
  CStepInputs in;
  in.nHour = 8;
  in.nPanelStartMinBj = 480, in.nPanelStartMinSolar = 465;
  FakeSun sun;
  // One test calls this helper twice on the same object, so old steps are dropped first.
  // m_buildings is not cleared here: a caller that repeats the call has to empty it or ends up
  // with two box records.
  obj->m_steps.RemoveAll();
  ASSERT_TRUE(BuildSolarStepTable(obj->m_params, in, sun, obj->m_steps));
  // The step count is held apart from the array and has to be set again whenever the table is
  // rebuilt.
  obj->m_nSteps = (int)obj->m_steps.GetSize();
  CBuildingRecord box;
  ASSERT_TRUE(box.ReadFromEntity(AddBox(-10, -30, 10, -20, 0, 100)));
  obj->m_buildings.Add(box);
}

// Calls the monitor as the host does for one input point.
void Monitor(CDynamicPointMonitor& m, const AcGePoint3d& raw, int history, const AcGePoint3d& osnap,
             bool computed = true) {
  bool append = false;
  char* tip = nullptr;
  AcArray<AcDbCustomOsnapMode*> modes;
  AcArray<AcDbObjectId> ids;
  AcArray<AcDbObjectIdArray> nested;
  AcArray<int> marks;
  AcArray<AcGeCurve3d*> paths;
  // The raw point stands in for each point argument except the snapped one, so a monitor that took
  // its snap position from the wrong argument would give a visibly different result.
  m.monitorInputPoint(append, tip, nullptr, nullptr, computed, history, raw, raw, raw, raw, osnap,
                      AcDb::OsnapMask(0), modes, AcDb::OsnapMask(0), modes, ids, nested, marks, ids,
                      nested, marks, paths, raw, nullptr);
  EXPECT_FALSE(append);
}

// The pick loop of a run, printing what every pick answered.
void PickCommand() {
  // Taken from the global because a command function receives no arguments.
  CDynamicSinglePoint* obj = g_pDynamicSinglePoint;
  for (;;) {
    AcGePoint3d pt;
    int status = obj->PickTestPoint(pt);
    // Printed before the loop decides to stop, so the status that ends the run appears in the
    // output too. The codes are 5100 RTNORM, 5000 RTNONE (Enter), -5005 RTKWORD and -5001 RTERROR.
    acutPrintf("\n<%d %g,%g,%g %s>", status, pt.x, pt.y, pt.z, (const char*)obj->m_strCumulative);
    if (status != RTNORM && status != RTKWORD) break;
  }
}

class DynamicSinglePointTest : public ::testing::Test {
 protected:
  // The host comes first because the dialog and the object work in its drawing. The object is
  // built under capture since its constructor prints errors when there is no main panel; Prepare
  // then supplies the parameters, steps and box it could not obtain.
  void SetUp() override {
    host_ = new kdhost::HostFixture();
    headless::BeginCapture();
    EXPECT_EQ(1, OpenSinglePointDlg());
    obj_ = new CDynamicSinglePoint;
    shown_ = headless::EndCapture();
    Prepare(obj_);
    acedRegCmds->addCommand("KD_DYNSP_TEST", "KDDYNPICK", "KDDYNPICK", ACRX_CMD_MODAL, PickCommand);
  }
  // Deletes through the global and not through obj_, since the global names whichever object is
  // current, or null. The dialog is checked because some tests close it themselves. The host goes
  // last, after everything that uses it.
  void TearDown() override {
    delete g_pDynamicSinglePoint;
    if (g_pSinglePointDlg != nullptr) CloseSinglePointDlg();
    acedRegCmds->removeGroup("KD_DYNSP_TEST");
    delete host_;
  }

  kdhost::HostFixture* host_ = nullptr;
  CDynamicSinglePoint* obj_ = nullptr;
  std::string shown_;
};

}  // namespace

// Codes are matched regardless of case ("M", "TL"), and the unlisted "ml" and "br" fall back to
// left on the baseline.
TEST(DynamicSinglePointText, AlignmentCodes) {
  kdhost::HostFixture host;
  struct Case {
    const char* code;
    AcDb::TextHorzMode h;
    AcDb::TextVertMode v;
  } cases[] = {
      {"", AcDb::kTextLeft, AcDb::kTextBase},      {"mc", AcDb::kTextCenter, AcDb::kTextVertMid},
      {"M", AcDb::kTextCenter, AcDb::kTextVertMid}, {"TL", AcDb::kTextLeft, AcDb::kTextTop},
      {"c", AcDb::kTextCenter, AcDb::kTextBottom},  {"ml", AcDb::kTextLeft, AcDb::kTextBase},
      {"br", AcDb::kTextLeft, AcDb::kTextBase},
  };
  for (const Case& c : cases) {
    AcDbObjectId id;
    ASSERT_EQ(RTNORM, MakeAlignedText(AcGePoint3d(3, 4, 5), "T", 2.5, 0.5, id, c.code)) << c.code;
    AcDbText* t = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(t, id, AcDb::kForRead));
    EXPECT_EQ(c.h, t->horizontalMode()) << c.code;
    EXPECT_EQ(c.v, t->verticalMode()) << c.code;
    // A left, baseline TEXT is placed by its position. With other alignments the alignment point
    // is the one that was set, and the position is derived from the text's extents.
    AcGePoint3d at = c.h == AcDb::kTextLeft && c.v == AcDb::kTextBase ? t->position() : t->alignmentPoint();
    EXPECT_EQ(AcGePoint3d(3, 4, 5), at) << c.code;
    EXPECT_DOUBLE_EQ(2.5, t->height());
    EXPECT_DOUBLE_EQ(0.5, t->rotation());
    EXPECT_STREQ("T", t->textStringConst());
    t->close();
  }
}

TEST(DynamicSinglePointText, ChangersRefuseWhatIsNotALiveText) {
  kdhost::HostFixture host;
  AcDbObjectId text, erased, circle = AddCircle(0);
  // "ml" falls back to left on the baseline, so position() later reads back exactly what
  // SetTextPosition wrote.
  ASSERT_EQ(RTNORM, MakeAlignedText(AcGePoint3d::kOrigin, " ", 1.0, 0, text, "ml"));
  ASSERT_EQ(RTNORM, MakeAlignedText(AcGePoint3d::kOrigin, " ", 1.0, 0, erased, "ml"));
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(ent, erased, AcDb::kForWrite));
  ent->erase();
  // Closed before the changers run, so that their refusal comes from the erased state and not from
  // an entity still open for write.
  ent->close();
  for (AcDbObjectId bad : {AcDbObjectId::kNull, erased, circle}) {
    EXPECT_FALSE(SetTextString(bad, "x"));
    EXPECT_FALSE(SetTextPosition(bad, AcGePoint3d(1, 1, 0)));
    EXPECT_FALSE(SetTextHeight(bad, 2));
    EXPECT_FALSE(SetTextVisibility(bad, 1));
  }
  EXPECT_TRUE(SetTextString(text, "5:30"));
  EXPECT_TRUE(SetTextPosition(text, AcGePoint3d(1, 2, 0)));
  EXPECT_TRUE(SetTextHeight(text, 7));
  EXPECT_TRUE(SetTextVisibility(text, 1));
  TextState s = ReadText(text);
  EXPECT_EQ("5:30", s.text);
  EXPECT_EQ(AcGePoint3d(1, 2, 0), s.position);
  EXPECT_DOUBLE_EQ(7, s.height);
  EXPECT_FALSE(s.visible);
  EXPECT_TRUE(SetTextVisibility(text, 0));
  EXPECT_TRUE(ReadText(text).visible);
}

TEST(DynamicSinglePointRow, ChecksFollowTheEntities) {
  kdhost::HostFixture host;
  CSinglePointRow row;
  EXPECT_EQ(-1, row.m_nNumber);
  EXPECT_FALSE(row.HasText());
  EXPECT_FALSE(row.HasMarker());
  AcDbObjectId text = AddCircle(0), marker = AddCircle(5);
  row.Set(7, text, marker);
  // Copied before the marker is erased: the copy carries ids, and HasMarker looks at the entity's
  // state at the moment of the call, so the later erasure shows in the copy too.
  CSinglePointRow copy = row;
  EXPECT_EQ(7, copy.m_nNumber);
  EXPECT_TRUE(copy.HasText());
  EXPECT_TRUE(copy.HasMarker());
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(ent, marker, AcDb::kForWrite));
  ent->erase();
  ent->close();
  EXPECT_TRUE(copy.HasText());
  EXPECT_FALSE(copy.HasMarker());
  copy.MakeEmpty();
  EXPECT_EQ(-1, copy.m_nNumber);
  EXPECT_FALSE(copy.HasText());
}

TEST(DynamicPointMonitor, SnappedPointFollowsTheInputHistory) {
  kdhost::HostFixture host;
  CDynamicPointMonitor m;
  AcGePoint3d out;
  // Before any input the monitor answers the origin as snapped.
  ASSERT_TRUE(m.GetSnappedPoint(out));
  EXPECT_EQ(AcGePoint3d::kOrigin, out);
  struct Step {
    AcGePoint3d raw;
    int history;
    AcGePoint3d osnap;
    bool computed;
    bool answers;
    AcGePoint3d snapped;
  } steps[] = {
      // The first point counts as snapped where it is, until the cursor moves.
      {{5, 5, 0}, 0, {}, true, true, {5, 5, 0}},
      {{6, 5, 0}, 0, {}, true, false, {}},
      // Snapped: the object point at z 0.
      {{7, 7, 0}, 0x80, {8, 8, 3}, true, true, {8, 8, 0}},
      // The cursor has not moved since the snap: the snapped point still holds.
      {{7, 7, 0}, 0, {}, true, true, {8, 8, 0}},
      // No point computed: nothing changes.
      {{50, 50, 0}, 0, {}, false, true, {8, 8, 0}},
      {{9, 9, 0}, 0x01, {}, true, false, {}},
  };
  // One monitor runs through the steps in order, each building on the state left by the one
  // before. After the snap at raw (7,7) an unmoved cursor keeps (8,8,0); the uncomputed (50,50)
  // would count as a move if it were not ignored; (9,9) is a move, and its history 0x01 is not the
  // snap bit 0x80.
  for (const Step& s : steps) {
    Monitor(m, s.raw, s.history, s.osnap, s.computed);
    ASSERT_EQ(s.answers, m.GetSnappedPoint(out)) << s.raw.x;
    if (s.answers) {
      EXPECT_EQ(s.snapped, out) << s.raw.x;
    }
  }
  // False means that no entity is withheld from object snapping.
  EXPECT_FALSE(m.excludeFromOsnapCalculation(AcArray<AcDbObjectId>(), 0));
}

TEST(DynamicSinglePointLife, WithoutPanelBoxesAndOneCurrentObject) {
  kdhost::HostFixture host;
  headless::BeginCapture();
  CDynamicSinglePoint* first = new CDynamicSinglePoint;
  std::string shown = headless::EndCapture();
  // Both failures are reported, yet construction completes: the object becomes current and has its
  // live text, but no steps.
  EXPECT_NE(std::string::npos, shown.find(u8"提取基础参数错误!")) << shown;
  EXPECT_NE(std::string::npos, shown.find(u8"设置太阳位置参数错误!")) << shown;
  EXPECT_EQ(first, g_pDynamicSinglePoint);
  EXPECT_EQ(0, first->m_nSteps);
  EXPECT_EQ(1, first->m_bLiveDisplay);
  EXPECT_EQ(0, first->m_bTextShown);
  TextState live = ReadText(first->m_idLiveText);
  ASSERT_TRUE(live.exists);
  EXPECT_EQ(" ", live.text);
  EXPECT_EQ(AcGePoint3d::kOrigin, live.position);
  EXPECT_DOUBLE_EQ(1.0, live.height);
  long length = 0;
  // The selection set holds the live text alone.
  ASSERT_EQ(RTNORM, acedSSLength(first->m_ssLiveText, &length));
  EXPECT_EQ(1, length);

  // A second object replaces the first, whose live text goes with it.
  AcDbObjectId firstText = first->m_idLiveText;
  headless::BeginCapture();
  CDynamicSinglePoint* second = new CDynamicSinglePoint;
  headless::EndCapture();
  EXPECT_TRUE(Erased(firstText));
  EXPECT_EQ(second, g_pDynamicSinglePoint);
  AcDbObjectId secondText = second->m_idLiveText;
  EXPECT_TRUE(ReadText(secondText).exists);
  second->EraseLiveText();
  EXPECT_TRUE(Erased(secondText));
  delete second;
  EXPECT_EQ(nullptr, g_pDynamicSinglePoint);
  // The destructor touches nothing of the drawing (a run that failed is undone
  // with its live text): the live text of an object deleted before the end
  // of its run stays.
  headless::BeginCapture();
  CDynamicSinglePoint* third = new CDynamicSinglePoint;
  headless::EndCapture();
  // The id is copied out because the object is gone by the time the drawing is checked.
  const AcDbObjectId thirdText = third->m_idLiveText;
  delete third;
  EXPECT_EQ(nullptr, g_pDynamicSinglePoint);
  EXPECT_TRUE(ReadText(thirdText).exists);
}

TEST_F(DynamicSinglePointTest, EvaluateFillsTextsLiveTextAndDisplayBox) {
  ASSERT_TRUE(obj_->Evaluate(AcGePoint3d(0, 0, 1.35)));
  // The lit runs are 08:00 to 10:30, 150 minutes, and 14:05 to 16:00, 115 minutes. Together they
  // make 265 minutes, 4:25, and the longer one gives 2:30.
  EXPECT_EQ("4:25", std::string(obj_->m_strCumulative));
  EXPECT_EQ("2:30", std::string(obj_->m_strLongest));
  EXPECT_EQ("(08:00 - 10:30 14:05 - 16:00)", std::string(obj_->m_strIntervals));
  EXPECT_EQ("(08:00 - 10:30)", std::string(obj_->m_strLongestRange));
  EXPECT_EQ(kAllTexts, DisplayBox());

  double view = 0;
  ASSERT_TRUE(GetSysVar("VIEWSIZE", view));
  // Drawing units per pixel, for a view 768 pixels high.
  double p = view / 768;
  TextState live = ReadText(obj_->m_idLiveText);
  EXPECT_TRUE(live.visible);
  EXPECT_EQ("4:25", live.text);
  // The text sits 10 pixels right of and above the point at z 0, although the point itself was
  // evaluated at 1.35.
  EXPECT_TRUE(live.position.isEqualTo(AcGePoint3d(10 * p, 10 * p, 0)));
  EXPECT_NEAR(15 * p, live.height, 1e-9);

  // Zoomed out: still 15 pixels high and 10 pixels off the cursor.
  host_->Run("zoom\nc\n0,0\n1536\n");
  ASSERT_TRUE(obj_->Evaluate(AcGePoint3d(0, 0, 1.35)));
  live = ReadText(obj_->m_idLiveText);
  // The view is now 1536 units high, so a pixel is 1536 / 768 = 2 units: the offset becomes 20 and
  // the height 30.
  EXPECT_TRUE(live.position.isEqualTo(AcGePoint3d(20, 20, 0)));
  EXPECT_NEAR(30, live.height, 1e-9);

  // A point above the box is lit the whole period.
  ASSERT_TRUE(obj_->Evaluate(AcGePoint3d(0, -25, 101)));
  EXPECT_EQ("8:00", std::string(obj_->m_strCumulative));
  EXPECT_EQ("(08:00 - 16:00)", std::string(obj_->m_strIntervals));
  EXPECT_EQ("(08:00 - 16:00)", std::string(obj_->m_strLongestRange));

  // The live text shows the longest run when the dialog says so.
  g_pSinglePointDlg->m_bShowCumulative = 0;
  ASSERT_TRUE(obj_->Evaluate(AcGePoint3d(0, 0, 1.35)));
  // The switch selects which of the two computed times the live text displays.
  EXPECT_EQ("2:30", ReadText(obj_->m_idLiveText).text);
}

// The margin is added once to the total and once to the longest run, not once per interval: 265 +
// 30 = 295 is 4:55 and 150 + 30 is 3:00. With -200 the total is 65, 1:05, while the longest run
// drops to zero and loses its range. With -300 both are zero and the intervals go as well. The
// interval times themselves do not shift.
TEST_F(DynamicSinglePointTest, SafetyMarginChangesOnlyTheTimes) {
  struct Case {
    int check, minutes;
    const char *cumulative, *longest, *intervals, *range;
  } cases[] = {
      {1, 30, "4:55", "3:00", "(08:00 - 10:30 14:05 - 16:00)", "(08:00 - 10:30)"},
      {0, 30, "4:25", "2:30", "(08:00 - 10:30 14:05 - 16:00)", "(08:00 - 10:30)"},
      {1, -200, "1:05", "0:00", "(08:00 - 10:30 14:05 - 16:00)", ""},
      {1, -300, "0:00", "0:00", "", ""},
  };
  for (const Case& c : cases) {
    g_pSinglePointDlg->m_bSafety = c.check;
    g_pSinglePointDlg->m_nSafetyMinutes = c.minutes;
    ASSERT_TRUE(obj_->Evaluate(AcGePoint3d(0, 0, 1.35)));
    EXPECT_EQ(c.cumulative, std::string(obj_->m_strCumulative)) << c.minutes;
    EXPECT_EQ(c.longest, std::string(obj_->m_strLongest)) << c.minutes;
    EXPECT_EQ(c.intervals, std::string(obj_->m_strIntervals)) << c.minutes;
    EXPECT_EQ(c.range, std::string(obj_->m_strLongestRange)) << c.minutes;
  }
}

// The margin's sum never wraps: whatever a margin, the minutes shown lie
// between 0 and the largest int.
TEST(SafetyMarginSum, NeverBelowZeroNorWrapping) {
  struct Case {
    int minutes, margin, sum;
  } cases[] = {{420, 30, 450},     {420, -420, 0},          {420, -421, 0},         {420, 1440, 1860},
               {0, -1440, 0},      {420, INT_MAX, INT_MAX}, {INT_MAX, 1, INT_MAX}, {420, INT_MIN, 0},
               {INT_MIN, -1, 0}};
  // The rows sit on both sides of each limit: 420 - 420 is exactly 0 and 420 - 421 is held there,
  // while INT_MAX + 1 stays at INT_MAX and INT_MIN - 1 gives 0.
  for (const Case& c : cases) EXPECT_EQ(c.sum, WithSafetyMargin(c.minutes, c.margin)) << c.minutes << " " << c.margin;
}

TEST_F(DynamicSinglePointTest, EvaluateNeedsRecordsAndTheDialog) {
  obj_->m_buildings.RemoveAll();
  EXPECT_FALSE(obj_->Evaluate(AcGePoint3d(0, 0, 1.35)));
  // A refused evaluation leaves the result texts as they were, here still empty, and does not show
  // the live text.
  EXPECT_EQ("", std::string(obj_->m_strCumulative));
  EXPECT_EQ(0, obj_->m_bTextShown);

  Prepare(obj_);
  ASSERT_TRUE(obj_->Evaluate(AcGePoint3d(0, 0, 1.35)));
  CloseSinglePointDlg();
  // This point would give 8:00 if it were evaluated, so the 4:25 still present shows that the call
  // changed nothing.
  EXPECT_FALSE(obj_->Evaluate(AcGePoint3d(0, -25, 101)));
  EXPECT_EQ("4:25", std::string(obj_->m_strCumulative));
}

TEST_F(DynamicSinglePointTest, DragFollowsSnapsAndTheDisplaySwitch) {
  ads_point p = {1000, 0.5, 0};
  ads_matrix m;
  // Snapped to the origin while the cursor is far east.
  Monitor(*obj_, AcGePoint3d(1000, 0.5, 0), 0x80, AcGePoint3d(0, 0, 7));
  // The matrix moves the text by the cursor, (1000, 0.5), while the evaluation uses the snapped
  // origin. The snap's own z of 7 is replaced by the test height 1.35.
  EXPECT_EQ(RTNORM, DynamicPointDragSampler(p, m));
  EXPECT_DOUBLE_EQ(1000, m[0][3]);
  EXPECT_DOUBLE_EQ(0.5, m[1][3]);
  EXPECT_DOUBLE_EQ(1, m[0][0]);
  EXPECT_DOUBLE_EQ(0, m[0][1]);
  EXPECT_EQ(AcGePoint3d(0, 0, 1.35), obj_->m_cursor);
  EXPECT_EQ("4:25", std::string(obj_->m_strCumulative));

  // Moving away without a snap evaluates the cursor itself.
  p[1] = 0;
  // The raw y differs from the 0.5 of the snapped input, so the old snap no longer holds.
  Monitor(*obj_, AcGePoint3d(1000, 0, 0), 0, AcGePoint3d());
  DynamicPointDragSampler(p, m);
  EXPECT_EQ(AcGePoint3d(1000, 0, 1.35), obj_->m_cursor);
  EXPECT_EQ("8:00", std::string(obj_->m_strCumulative));

  // Display off: the drag only moves the text.
  obj_->m_bLiveDisplay = 0;
  p[0] = 0;
  Monitor(*obj_, AcGePoint3d(0, 0, 0), 0, AcGePoint3d());
  DynamicPointDragSampler(p, m);
  EXPECT_DOUBLE_EQ(0, m[0][3]);
  // The origin would have given 4:25; the previous point and its 8:00 remain because nothing was
  // evaluated.
  EXPECT_EQ(AcGePoint3d(1000, 0, 1.35), obj_->m_cursor);
  EXPECT_EQ("8:00", std::string(obj_->m_strCumulative));
}

TEST_F(DynamicSinglePointTest, PickWithLiveDisplaySwitchedOff) {
  std::string out = host_->Run(
      "KDDYNPICK\n@drag 0,0\nD\n@drag 0,-25\n1000,0\n"
      "D\n@drag 0,0\n\n");
  // The first drag shows the live result; "D" hides it.
  EXPECT_NE(std::string::npos, out.find(u8"指定测试点:")) << out;
  EXPECT_NE(std::string::npos, out.find("<-5005 0,0,1.35 4:25>")) << out;
  // The drag with the display off changed nothing; the pick evaluated.
  EXPECT_NE(std::string::npos, out.find("<5100 1000,0,1.35 8:00>")) << out;
  // The second "D" only switches the display back on, so the point and time are still those of the
  // pick before it.
  EXPECT_NE(std::string::npos, out.find("<-5005 1000,0,1.35 8:00>")) << out;
  // Switched on again, the next drag shows the text; Enter ends.
  EXPECT_NE(std::string::npos, out.find("<5000 0,0,1.35 4:25>")) << out;
  TextState live = ReadText(obj_->m_idLiveText);
  EXPECT_TRUE(live.visible);
  EXPECT_EQ("4:25", live.text);
  // Enter returns the display box to its default text, while the live text stays in the drawing
  // with its last value until EraseLiveText removes it.
  EXPECT_EQ(DefaultBox(true), DisplayBox());
}

TEST_F(DynamicSinglePointTest, DisplayOffHidesTheTextAndShowsTheDefaultBox) {
  host_->Run("KDDYNPICK\n@drag 0,0\nD\n^C\n");
  EXPECT_EQ(0, obj_->m_bLiveDisplay);
  EXPECT_EQ(0, obj_->m_bTextShown);
  EXPECT_EQ(" ", std::string(obj_->m_strLiveText));
  EXPECT_FALSE(ReadText(obj_->m_idLiveText).visible);
  g_pSinglePointDlg->m_bShowCumulative = 0;
  // The display is still off from the first command because the switch lives in the object, not in
  // the command. The box's default wording follows the dialog's choice of the longest run.
  host_->Run("KDDYNPICK\n^C\n");
  EXPECT_EQ(DefaultBox(false), DisplayBox());
}

TEST_F(DynamicSinglePointTest, UndoErasesTheTopPointAndItsRow) {
  CSinglePointDlg* dlg = g_pSinglePointDlg;
  AcDbObjectId t3 = AddCircle(3), m3 = AddCircle(30), t4 = AddCircle(4), m4 = AddCircle(40);
  // A point consists of a list line and a row record that are added separately. New list lines go
  // in at the top, whereas records are appended at the end of m_rows.
  dlg->InsertResultRow(3);
  dlg->m_rows.Add(CSinglePointRow());
  dlg->m_rows[0].Set(3, t3, m3);
  dlg->InsertResultRow(4);
  dlg->m_rows.Add(CSinglePointRow());
  dlg->m_rows[1].Set(4, t4, m4);

  std::string out = host_->Run("KDDYNPICK\nU\n\n");
  EXPECT_TRUE(Erased(t4));
  EXPECT_TRUE(Erased(m4));
  EXPECT_FALSE(Erased(t3));
  ASSERT_EQ(1, dlg->m_rows.GetSize());
  EXPECT_EQ(3, dlg->m_rows[0].m_nNumber);
  ASSERT_EQ(1, dlg->m_list.GetItemCount());
  EXPECT_EQ("3", std::string(dlg->m_list.GetItemText(0, 0)));

  // A list row without a row record stays, and nothing is erased.
  dlg->InsertResultRow(9);
  host_->Run("KDDYNPICK\nU\n\n");
  EXPECT_EQ(2, dlg->m_list.GetItemCount());
  EXPECT_FALSE(Erased(t3));
  EXPECT_EQ(1, dlg->m_rows.GetSize());

  dlg->m_list.DeleteItem(0);
  out = host_->Run("KDDYNPICK\nU\nU\n\n");
  EXPECT_TRUE(Erased(t3));
  EXPECT_TRUE(Erased(m3));
  EXPECT_EQ(0, dlg->m_rows.GetSize());
  EXPECT_EQ(0, dlg->m_list.GetItemCount());
  EXPECT_NE(std::string::npos, out.find(u8"已回退至最后一步")) << out;
}

TEST_F(DynamicSinglePointTest, KeywordAfterTheDialogClosedEndsThePick) {
  CloseSinglePointDlg();
  std::string out = host_->Run("KDDYNPICK\nD\n");
  // -5001 is RTERROR. It ends the loop by itself, so the script needs no Enter, and the "D" is not
  // applied.
  EXPECT_NE(std::string::npos, out.find("<-5001 ")) << out;
  EXPECT_EQ(1, obj_->m_bLiveDisplay);
}

TEST_F(DynamicSinglePointTest, MillimetreDrawingPicksAtTheHeightInDrawingUnits) {
  int scale = 1000;
  SetPanelUnitScaleSource(&scale);
  headless::BeginCapture();
  obj_ = new CDynamicSinglePoint;
  headless::EndCapture();
  // The source points at a local variable, so it is withdrawn before that goes out of scope. The
  // object has already taken the scale at construction.
  SetPanelUnitScaleSource(nullptr);
  EXPECT_DOUBLE_EQ(1000, obj_->m_dUnitScale);
  std::string out = host_->Run("KDDYNPICK\n5,5\n\n");
  // 1.35 m times 1000 units per metre gives z 1350. Prepare was not run on this object, so the
  // expected text stops before the time.
  EXPECT_NE(std::string::npos, out.find("<5100 5,5,1350 ")) << out;
}
