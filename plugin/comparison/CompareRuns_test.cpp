// The multi-floor comparison runs, comparison points and tables in-process:
// every value against the engine's own point test, numbering and labels,
// the refusals, the point modes, point placement and the drawn table.
#include "CompareRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BuildingNames.h"
#include "TimeText.h"
#include "CompareSelection.h"
#include "CompareTable.h"
#include "CompareTestSupport.h"
#include "ObstructionTestSupport.h"
#include "dbents.h"

using namespace compare_test;
using namespace engine_test;
using analyses_test::LogCount;

namespace {

// Longest lit run (continuous mode) of each point, by the engine's own
// point test over the obstructions.
std::vector<int> Reference(const AcDbObjectIdArray& obstructions, const std::vector<AcGePoint3d>& at) {
  std::vector<int> out;
  for (const auto& values : analyses_test::EngineReference(obstructions, at)) out.push_back(values.second);
  return out;
}

struct Label {
  std::string text;
  AcGePoint3d at;
  double height;
};

std::vector<Label> Labels(const char* layer) {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer(layer, ids, "TEXT");
  std::vector<Label> out;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbText* t = nullptr;
    if (acdbOpenObject(t, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    out.push_back({headless::GbkToUtf8(t->textStringConst()), t->alignmentPoint(), t->height()});
    t->close();
  }
  return out;
}

class CompareRunsTest : public CompareHostTest {
 protected:
  CompareRunsTest() : CompareHostTest("mlcmprun") {}

  // The facade line y = 0 from x 0 to 20 with an existing building far
  // south-east and a proposed one just south of it.
  void Scene(double u = 1) {
    existing_ = AddBox(30 * u, -40 * u, 40 * u, -30 * u, 0, 20);
    proposed_ = AddBox(0, -20 * u, 20 * u, -10 * u, 0, 12);
    line_ = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(20 * u, 0, 0), 0, "0");
  }
  // The line window with the scene's selections, storeys and spacing.
  CSetMLayParaDlg* LineWindow(bool existing, bool proposed, int storeys, double spacing) {
    CSetMLayParaDlg* dlg = OpenLine();
    if (dlg == nullptr) return nullptr;
    if (existing) dlg->m_existingIds.append(existing_);
    if (proposed) dlg->m_proposedIds.append(proposed_);
    dlg->m_nExistingCount = dlg->m_existingIds.length();
    dlg->m_nProposedCount = dlg->m_proposedIds.length();
    dlg->m_dSpacing = spacing;
    dlg->UpdateData(FALSE);
    Leave(dlg, 494, std::to_string(storeys).c_str());
    Select("(SETMLAYPARASEL 6)", "1,1", "2,-1");
    return dlg;
  }
  AcDbObjectId existing_, proposed_, line_;
};

TEST(CompareTexts, LitIntervalsAndLongestRun) {
  CSamplePoint p;
  EXPECT_EQ("", [&] { CString s; FormatLitIntervals(p, s); return std::string(s); }());
  EXPECT_EQ("", [&] { CString s; FormatLongestRun(p, s); return std::string(s); }());
  CMinutePair early(480, 545), late(600, 960);
  p.m_litIntervals.Add(early);
  p.m_litIntervals.Add(late);
  p.m_nTotalLit = 425;
  p.m_nLongestLit = 360;
  p.m_longest = CMinutePair(600, 960);
  CString all, longest;
  FormatLitIntervals(p, all);
  FormatLongestRun(p, longest);
  EXPECT_EQ("(08:00 - 09:05 10:00 - 16:00)", std::string(all));
  EXPECT_EQ("(10:00 - 16:00)", std::string(longest));
  CStringArray texts;
  EXPECT_EQ(0, AppendString(texts, "a"));
  EXPECT_EQ(1, AppendString(texts, "b"));
}

TEST(CompareIncidence, OnlyPointsWithADirectionAndAnAngle) {
  const double pi = 3.14159265358979323846, deg = pi / 180;
  struct Case {
    double azimuth, direction, minAngle;
    bool shaded;
  } cases[] = {
      {0.05, -1.0, 10 * deg, false},          // no direction
      {0.05, 0.0, 0.0, false},                // no minimum angle
      {0.05, 0.0, 10 * deg, true},            // 2.9 degrees off the facade
      {pi / 2, 0.0, 10 * deg, false},         // square to it
      {pi - 0.05, 0.0, 10 * deg, true},       // along it the other way
      {20 * deg, 0.0, 10 * deg, false},
      {-0.05 + 2 * pi, 0.0, 10 * deg, true},  // fmod of the magnitude
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shaded, IsBelowMinIncidence(c.azimuth, c.direction, c.minAngle)) << c.azimuth << " " << c.direction;
}

TEST_F(CompareRunsTest, StepMinutesRoundAndOnlyChosenPointsAreTested) {
  // A 12 m building 10 m south of the points; the sun due south at 45 degrees.
  const AcDbObjectId box = AddBox(-10, -20, 10, -10, 0, 12);
  CBuildingRecordArray buildings;
  CBuildingRecord record;
  ASSERT_TRUE(record.ReadFromEntity(box));
  buildings.Add(record);
  CSolarStepArray steps;
  for (double minute : {480.4, 485.5, 490.49}) {
    CSolarStep step;
    step.m_dShadowAzimuth = 3.14159265358979323846 / 2;
    step.m_dCotAltitude = 1;
    step.m_dAltitude = 3.14159265358979323846 / 4;
    step.m_dMinute = minute;
    steps.Add(step);
  }
  CSamplePointArray points;
  CSamplePoint chosen, other;
  chosen.m_pt = AcGePoint3d(0, 0, 0);
  other.m_pt = AcGePoint3d(1, 0, 0);
  other.m_nIndex = 1;
  other.m_shadedMinutes.Add(1);  // emptied by the pass
  points.Add(chosen);
  points.Add(other);
  int ticks = 0;
  ShadeStoreyPass(points, [](const CSamplePoint& p) { return p.m_nIndex != 1; }, 1.0, buildings, CRoofRecordArray(),
                  steps, 0.0, [&] { ++ticks; });
  ASSERT_EQ(3, points[0].m_shadedMinutes.GetSize());
  EXPECT_EQ(480, points[0].m_shadedMinutes[0]);
  EXPECT_EQ(486, points[0].m_shadedMinutes[1]);
  EXPECT_EQ(490, points[0].m_shadedMinutes[2]);
  EXPECT_EQ(0, points[1].m_shadedMinutes.GetSize());
  EXPECT_EQ(3, ticks);
  // Above the building's reach the point is lit.
  ShadeStoreyPass(points, [](const CSamplePoint&) { return true; }, 12.5, buildings, CRoofRecordArray(), steps, 0.0,
                  nullptr);
  EXPECT_EQ(0, points[0].m_shadedMinutes.GetSize());
}

// The pass as it was before the engine's bulk run: every record asked at
// every step for every chosen point. Counts what decided each shaded
// point-step, so the site can be seen to exercise every case.
struct PlainCounts {
  int incidenceOnly = 0, roofOnly = 0, buildingOnly = 0, pointsWithTwoBuildings = 0;
};
void PlainStoreyPass(CSamplePointArray& points, const std::function<bool(const CSamplePoint&)>& chosen, double z,
                     const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                     const CSolarStepArray& steps, double minIncidenceRad, PlainCounts& counts) {
  for (INT_PTR i = 0; i < points.GetSize(); ++i) {
    CSamplePoint& p = points[i];
    p.m_shadedMinutes.RemoveAll();
    if (!chosen(p)) continue;
    const AcGePoint3d at(p.m_pt.x, p.m_pt.y, z);
    std::vector<bool> shaders(buildings.GetSize(), false);
    for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
      const bool grazing = IsBelowMinIncidence(steps[s].m_dShadowAzimuth, p.m_dDirection, minIncidenceRad);
      bool building = false, roof = false;
      for (INT_PTR b = 0; b < buildings.GetSize(); ++b)
        if (buildings[b].IsPointShaded(at, steps[s])) building = true, shaders[b] = true;
      for (INT_PTR r = 0; r < roofs.GetSize(); ++r) roof = roof || roofs[r].IsPointShaded(at, steps[s]);
      if (grazing || building || roof) p.m_shadedMinutes.Add((int)(steps[s].m_dMinute + 0.5));
      counts.incidenceOnly += grazing && !building && !roof;
      counts.roofOnly += roof && !building && !grazing;
      counts.buildingOnly += building && !roof && !grazing;
    }
    counts.pointsWithTwoBuildings += std::count(shaders.begin(), shaders.end(), true) >= 2;
  }
}

std::vector<int> Minutes(const CSamplePoint& p) {
  return std::vector<int>(p.m_shadedMinutes.GetData(), p.m_shadedMinutes.GetData() + p.m_shadedMinutes.GetSize());
}

// Boxes south of a row of facade points, a sloped roof face over one and a
// ridge line over another; points at five storeys with and without a facade
// direction, some not chosen; step minutes with fractions to round.
TEST(CompareStoreyPass, EqualsThePlainPassAtEveryStoreyAndStep) {
  using obstruction_test::BoxRecord;
  const double pi = 3.14159265358979323846;
  CBuildingRecordArray buildings;
  buildings.Add(BoxRecord(1, -30, -25, -10, -15, 0, 12));
  buildings.Add(BoxRecord(2, 10, -30, 30, -20, 0, 15));
  buildings.Add(BoxRecord(3, 45, -45, 60, -35, 0, 30));
  buildings.Add(BoxRecord(4, -70, -40, -55, -30, 3, 18));
  CRoofRecordArray roofs;
  {
    CRoofRecord face;
    face.m_bLine = 0;
    for (const AcGePoint3d& v : {AcGePoint3d(10, -30, 15), AcGePoint3d(30, -30, 15), AcGePoint3d(30, -20, 20),
                                 AcGePoint3d(10, -20, 20), AcGePoint3d(10, -30, 15)})
      face.m_points.append(v);
    face.m_circle = ShadowCircle(face.m_points);
    roofs.Add(face);
    CRoofRecord ridge;
    ridge.m_bLine = 1;
    ridge.m_points.append(AcGePoint3d(45, -40, 36));
    ridge.m_points.append(AcGePoint3d(60, -40, 36));
    ridge.m_dRoofLevel = 30;
    ridge.m_circle = ShadowCircle(ridge.m_points);
    roofs.Add(ridge);
  }
  CSolarStepArray steps;
  obstruction_test::WinterSteps(480, 960, 5, steps);
  const double fractions[] = {0.0, 0.5, 0.49, 0.3};
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) steps[s].m_dMinute += fractions[s % 4];
  CSamplePointArray points;
  const double directions[] = {-1.0, pi / 2, pi / 3, 0.0};
  for (int i = 0; i < 40; ++i) {
    CSamplePoint p;
    p.m_pt = AcGePoint3d(-80 + 3.5 * i, i % 3 == 0 ? 0.0 : -2.0, 0);
    p.m_dDirection = directions[i % 4];
    p.m_nIndex = i;
    p.m_shadedMinutes.Add(7);  // emptied by the pass, chosen or not
    points.Add(p);
  }
  auto chosen = [](const CSamplePoint& p) { return p.m_nIndex % 5 != 4; };
  PlainCounts counts;
  for (double z : {1.0, 6.0, 11.0, 16.0, 21.0}) {
    SCOPED_TRACE(z);
    CSamplePointArray want, got;
    want.Copy(points);
    got.Copy(points);
    PlainStoreyPass(want, chosen, z, buildings, roofs, steps, 15 * pi / 180, counts);
    int ticks = 0;
    ShadeStoreyPass(got, chosen, z, buildings, roofs, steps, 15 * pi / 180, [&] { ++ticks; });
    EXPECT_EQ(steps.GetSize(), ticks);
    for (INT_PTR i = 0; i < points.GetSize(); ++i) EXPECT_EQ(Minutes(want[i]), Minutes(got[i])) << i;
  }
  // Every way a step gets shaded occurs on this site.
  EXPECT_GT(counts.incidenceOnly, 0);
  EXPECT_GT(counts.roofOnly, 0);
  EXPECT_GT(counts.buildingOnly, 0);
  EXPECT_GT(counts.pointsWithTwoBuildings, 0);
}

TEST_F(CompareRunsTest, LineRunEqualsTheEngineAndNumbersOn) {
  for (double u : {1.0, 1000.0}) {
    SCOPED_TRACE(u);
    Run({"@new"});
    g_pMainDlg->m_nUnitScale = (int)u;
    ASSERT_EQ(RTNORM, CheckPanelQuietly());
    Scene(u);
    CSetMLayParaDlg* dlg = LineWindow(true, true, 5, 5);
    ASSERT_NE(nullptr, dlg);
    const int logs = LogCount("多层沿线比较");
    Run({"TAMBERCMDLINECOMPAREANALYZE"});
    const CCompareRecordArray& r = dlg->m_results;
    ASSERT_EQ(5, r.GetSize());
    EXPECT_EQ(logs + 1, LogCount("多层沿线比较"));
    AcDbObjectIdArray after, before;
    after.append(existing_);
    after.append(proposed_);
    before.append(existing_);
    const double heights[] = {1.35, 4.35, 7.35, 10.35, 13.35};
    for (int k = 0; k < 5; ++k) {
      std::vector<AcGePoint3d> at;
      for (INT_PTR i = 0; i < r.GetSize(); ++i) at.emplace_back(r[i].position.x, r[i].position.y, u * heights[k]);
      const std::vector<int> a = Reference(after, at), b = Reference(before, at);
      for (INT_PTR i = 0; i < r.GetSize(); ++i) {
        ASSERT_EQ(5, r[i].afterValues.GetSize());
        ASSERT_EQ(5, r[i].beforeValues.GetSize());
        EXPECT_EQ(a[i], r[i].afterValues[k]) << i << " " << k;
        EXPECT_EQ(b[i], r[i].beforeValues[k]) << i << " " << k;
      }
    }
    // Above the 12 m building the top storey keeps the whole day; the ground
    // floor behind it loses sun.
    EXPECT_EQ(480, r[2].afterValues[4]);
    EXPECT_LT(r[2].afterValues[0], r[2].beforeValues[0]);
    EXPECT_EQ(r[0].sourceId, line_);
    // Labels 1..5 at the points, 0.3 x spacing high, on their layer.
    std::vector<Label> labels = Labels("KD_RZ_DIMLINECMP");
    ASSERT_EQ(5u, labels.size());
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(std::to_string(i + 1), labels[i].text);
      EXPECT_NEAR(1.5 * u, labels[i].height, 1e-9);
      EXPECT_NEAR(r[i].position.x, labels[i].at.x, 1e-9);
    }
    EXPECT_EQ(4, dlg->m_grid.GetHeaderCtrl()->GetItemCount());
    EXPECT_EQ(5, dlg->m_grid.GetRootCount());
    // The second run numbers on from the largest label.
    Run({"TAMBERCMDLINECOMPAREANALYZE"});
    EXPECT_EQ(6, dlg->m_results[0].number);
    int largest = 0;
    GetMaxNumberLabel("KD_RZ_DIMLINECMP", &largest);
    EXPECT_EQ(10, largest);
    CloseLineCompareDlg();
  }
}

TEST_F(CompareRunsTest, LineRunWithOneBuildingSetRunsOnePass) {
  Scene();
  CSetMLayParaDlg* dlg = LineWindow(true, false, 2, 10);
  ASSERT_NE(nullptr, dlg);
  dlg->m_bShowPeriods = 1;
  dlg->UpdateData(FALSE);
  Run({"TAMBERCMDLINECOMPAREANALYZE"});
  ASSERT_EQ(3, dlg->m_results.GetSize());
  EXPECT_EQ(2, dlg->m_results[0].afterValues.GetSize());
  EXPECT_EQ(0, dlg->m_results[0].beforeValues.GetSize());
  EXPECT_EQ(0, dlg->m_results[0].beforeTexts.GetSize());
  EXPECT_EQ((std::vector<std::string>{u8"层(绝对高) ● 编号", u8"日照(小时)"}), Headers(dlg->m_grid));
  const std::vector<Row> rows = GridRows(dlg->m_grid);
  ASSERT_EQ(8u, rows.size());
  EXPECT_EQ((Row{"F1(1.35): "}), rows[0]);
  // Continuous mode: the longest run and its interval.
  const CCompareRecord& r = dlg->m_results[0];
  CString value;
  FormatMinutesClock(value, r.afterValues[0]);
  EXPECT_EQ((Row{"  1", U(value + r.afterTexts[0])}), rows[1]);
  EXPECT_EQ('(', r.afterTexts[0][0]);
}

TEST_F(CompareRunsTest, ProgressRangeIsNotCutTo16Bits) {
  g_pMainDlg->m_strInterval = "1";
  g_pMainDlg->UpdateData(FALSE);
  ASSERT_EQ(RTNORM, CheckPanelQuietly());
  Scene();
  CSetMLayParaDlg* dlg = LineWindow(true, true, 70, 20);
  ASSERT_NE(nullptr, dlg);
  Run({"TAMBERCMDLINECOMPAREANALYZE"});
  ASSERT_EQ(2, dlg->m_results.GetSize());
  const int steps = (int)analyses_test::PanelSteps().GetSize();
  int low = -1, high = -1;
  dlg->m_progress.GetRange(low, high);
  EXPECT_EQ(0, low);
  EXPECT_EQ(2 * steps * 70, high);
  EXPECT_GT(high, 65535);
  EXPECT_FALSE(dlg->m_progress.IsWindowVisible());
  EXPECT_TRUE(dlg->GetDlgItem(CCompareDlgBase::IDC_ANALYSE)->IsWindowVisible());
}

TEST_F(CompareRunsTest, LineRunRefusalsChangeNothing) {
  Scene();
  CSetMLayParaDlg* dlg = OpenLine();
  ASSERT_NE(nullptr, dlg);
  std::string out = Run({"TAMBERCMDLINECOMPAREANALYZE"});
  EXPECT_TRUE(Has(out, u8"请选择现状建筑物或拟建建筑物中的一种！")) << out;
  dlg->m_existingIds.append(existing_);
  dlg->m_nExistingCount = 1;
  out = Run({"TAMBERCMDLINECOMPAREANALYZE"});
  EXPECT_TRUE(Has(out, u8"请定义分析沿线!")) << out;
  Run({"DEFINEMLAYPARABUILD", "C", "1,1", "2,-1", ""});
  out = Run({"TAMBERCMDLINECOMPAREANALYZE"});
  EXPECT_TRUE(Has(out, u8"请选择要分析沿线!")) << out;
  dlg->m_lineIds.append(existing_);
  dlg->m_nLineCount = 1;
  out = Run({"TAMBERCMDLINECOMPAREANALYZE"});
  EXPECT_TRUE(Has(out, u8"选择的分析沿线都未定义，请重新选择分析沿线!")) << out;
  EXPECT_EQ(0, dlg->m_lineIds.length());
  EXPECT_EQ("0", Text(dlg, 500));
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(0, dlg->m_results.GetSize());
  EXPECT_EQ(0, LogCount("多层沿线比较"));
  // A spacing outside its limits, or one the 20 m line gives no point at,
  // is named, not taken for a unit mismatch.
  dlg->m_lineIds.append(line_);
  const struct {
    double spacing;
    const char* message;
    int logged;  // the run's log entries after it
  } spacings[] = {{0.0, u8"采样间距应在0.1到10000之间,请重新输入!", 0},
                  {0.05, u8"采样间距应在0.1到10000之间,请重新输入!", 0},
                  {10000, u8"\n采样点间距(10000米)大于线长(20米)，没有得到计算点!", 1}};
  for (const auto& s : spacings) {
    dlg->m_dSpacing = s.spacing;
    out = Run({"TAMBERCMDLINECOMPAREANALYZE"});
    EXPECT_TRUE(Has(out, s.message)) << out;
    EXPECT_FALSE(Has(out, u8"请检查图形单位")) << out;
    EXPECT_EQ(0, dlg->m_results.GetSize());
    EXPECT_EQ(s.logged, LogCount("多层沿线比较"));
  }
  dlg->m_dSpacing = 1.0;
  // A defined line without heights gives records without values.
  Run({"TAMBERCMDLINECOMPAREANALYZE"});
  ASSERT_GT(dlg->m_results.GetSize(), 0);
  EXPECT_EQ(0, dlg->m_results[0].afterValues.GetSize());
}

TEST_F(CompareRunsTest, PointRunModesAndValues) {
  Scene();
  CSetMLayParaPTDlg* dlg = OpenPoint();
  ASSERT_NE(nullptr, dlg);
  Leave(dlg, 494, "3");
  dlg->SetPoint(7, AcDbObjectId(), 10, 0);
  std::string out = Run({"TAMBERCMDPTCOMPAREANALYZE"});
  EXPECT_TRUE(Has(out, u8"请选择建筑物!")) << out;
  struct Case {
    bool existing, proposed;
    int columns;
  } cases[] = {{true, false, 2}, {false, true, 2}, {true, true, 4}};
  for (const Case& c : cases) {
    dlg->m_existingIds.setLogicalLength(0);
    dlg->m_proposedIds.setLogicalLength(0);
    if (c.existing) dlg->m_existingIds.append(existing_);
    if (c.proposed) dlg->m_proposedIds.append(proposed_);
    Run({"@dlg CSetMLayParaPTDlg click 509"});
    ASSERT_EQ(1, dlg->m_results.GetSize());
    const CCompareRecord& r = dlg->m_results[0];
    EXPECT_EQ(7, r.number);
    ASSERT_EQ(3, r.afterValues.GetSize());
    ASSERT_EQ(3, r.beforeValues.GetSize());
    AcDbObjectIdArray after, before;
    if (c.existing) {
      after.append(existing_);
      before.append(existing_);
    }
    if (c.proposed) after.append(proposed_);
    for (int k = 0; k < 3; ++k) {
      const std::vector<AcGePoint3d> at = {AcGePoint3d(10, 0, dlg->m_storeyRows[k].m_dAbsHeight)};
      EXPECT_EQ(Reference(after, at)[0], r.afterValues[k]) << k;
      // Without obstructions the before pass is lit the whole span.
      EXPECT_EQ(before.length() ? Reference(before, at)[0] : 480, r.beforeValues[k]) << k;
    }
    EXPECT_EQ(c.columns, dlg->m_grid.GetHeaderCtrl()->GetItemCount());
    EXPECT_EQ("  7", GridRows(dlg->m_grid)[1][0]);
    if (c.columns == 2) {
      EXPECT_EQ(c.proposed ? 1 : 2, dlg->m_nSingleScheme);
    }
  }
  EXPECT_EQ(3, LogCount("多层单点比较"));
  // No storeys: records without values.
  Leave(dlg, 494, "0");
  Run({"TAMBERCMDPTCOMPAREANALYZE"});
  EXPECT_EQ(0, dlg->m_results[0].afterValues.GetSize());
}

// 2501 points at 200 storeys in two passes: 1000400 point-storeys, refused
// before anything is logged; the last results stay.
TEST_F(CompareRunsTest, PointRunBeyondTheCapIsRefusedBeforeTheRun) {
  Scene();
  CSetMLayParaPTDlg* dlg = OpenPoint();
  ASSERT_NE(nullptr, dlg);
  Leave(dlg, 494, "200");
  dlg->m_existingIds.append(existing_);
  dlg->m_proposedIds.append(proposed_);
  for (int i = 1; i <= 2501; ++i) dlg->SetPoint(i, AcDbObjectId(), i * 0.01, 0);
  const std::string out = Run({"TAMBERCMDPTCOMPAREANALYZE"});
  EXPECT_TRUE(Has(out, u8"计算点过多：点数×楼层数×方案数多于100万个，请减少点数或楼层数!")) << out;
  EXPECT_FALSE(Has(out, u8"正在分析")) << out;
  EXPECT_EQ(0, dlg->m_results.GetSize());
  EXPECT_EQ(0, LogCount("多层单点比较"));
  EXPECT_TRUE(dlg->IsWindowVisible());
}

TEST_F(CompareRunsTest, PointsAreNumberedAndPickedAgain) {
  CSetMLayParaPTDlg* dlg = OpenPoint();
  ASSERT_NE(nullptr, dlg);
  std::string out = Run({"INSERTCMPPT", "10,5", "20,5", "30,5", "40,5", ""});
  ASSERT_EQ(4, dlg->m_points.GetSize()) << out;
  std::vector<Label> labels = Labels("KD_RZ_DCDDCMP");
  ASSERT_EQ(4u, labels.size());
  EXPECT_EQ("1", labels[0].text);
  EXPECT_NEAR(1.5, labels[0].height, 1e-12);
  EXPECT_EQ("4", labels[3].text);
  CCmpPt read;
  ASSERT_TRUE(ReadCmpPtXdata(dlg->m_points[3].m_idSource, read));
  EXPECT_EQ(4, read.number);
  EXPECT_EQ(7, read.storeyCount);
  CString item;
  ASSERT_TRUE(GetXdata(dlg->m_points[0].m_idSource, kCmpPtApp, 20000, 1000, item));
  EXPECT_EQ("1|7|3.000|0.450|0.900", std::string(item));
  EXPECT_EQ("(40.000, 5.000)", U(dlg->m_listPoints.GetItemText(0, 1)));
  EXPECT_EQ(4, LargestComparisonPointNumber());
  // Block 4 erased: the next point takes 4 again and moves the window's 4.
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(ent, dlg->m_points[3].m_idSource, AcDb::kForWrite));
  ent->erase();
  ent->close();
  Run({"INSERTCMPPT", "50,6", ""});
  ASSERT_EQ(4, dlg->m_points.GetSize());
  EXPECT_EQ(50.0, dlg->m_points[3].m_pt.x);
  EXPECT_EQ("(50.000, 6.000)", U(dlg->m_listPoints.GetItemText(0, 1)));
  // S: existing points handed to a fresh window keep their numbers.
  ClosePointCompareDlg();
  dlg = OpenPoint();
  ASSERT_NE(nullptr, dlg);
  out = Run({"INSERTCMPPT", "S", "C", "15,4", "35,6", "", ""});
  ASSERT_EQ(2, dlg->m_points.GetSize()) << out;
  EXPECT_EQ(2, dlg->m_points[0].m_nIndex);
  EXPECT_EQ(3, dlg->m_points[1].m_nIndex);
  EXPECT_TRUE(dlg->IsWindowVisible());
}

TEST_F(CompareRunsTest, DamagedPointsAreSkippedAndEscEndsTheCommand) {
  CSetMLayParaPTDlg* dlg = OpenPoint();
  ASSERT_NE(nullptr, dlg);
  Run({"INSERTCMPPT", "10,5", "20,5", ""});
  ASSERT_EQ(2, dlg->m_points.GetSize());
  const AcDbObjectId damaged = dlg->m_points[0].m_idSource;
  ASSERT_TRUE(SetXdata(damaged, kCmpPtApp, 20000, 1000, "1|2000000000|3.000|0.450|0.900"));
  ClosePointCompareDlg();
  dlg = OpenPoint();
  ASSERT_NE(nullptr, dlg);
  // S over both: the damaged one is named and skipped, the other taken.
  std::string out = Run({"INSERTCMPPT", "S", "C", "5,4", "25,6", "", ""});
  EXPECT_TRUE(Has(out, u8"位于(10.000,5.000)的多层点数据无效,已跳过!")) << out;
  ASSERT_EQ(1, dlg->m_points.GetSize()) << out;
  EXPECT_EQ(2, dlg->m_points[0].m_nIndex);
  // Its number no longer counts: the next point is 3.
  EXPECT_EQ(2, LargestComparisonPointNumber());
  // One Esc at the selection after S ends the command: the window is back
  // and its button types the command again.
  for (const char* esc : {"^C", "C\n5,4\n^C"}) {
    SCOPED_TRACE(esc);
    std::vector<std::string> lines = {"INSERTCMPPT", "S"};
    std::string rest = esc;
    for (size_t at; (at = rest.find('\n')) != std::string::npos; rest = rest.substr(at + 1))
      lines.push_back(rest.substr(0, at));
    lines.push_back(rest);
    out = Run(lines);
    EXPECT_TRUE(dlg->IsWindowVisible()) << out;
    out = Run({"@dlg CSetMLayParaPTDlg click 508", "30,5", ""});
    EXPECT_FALSE(Has(out, "@dlg")) << out;
  }
  ASSERT_EQ(3, dlg->m_points.GetSize());
  EXPECT_EQ(4, dlg->m_points[2].m_nIndex);
}

TEST_F(CompareRunsTest, AFailedInsertNumbersNothing) {
  CSetMLayParaPTDlg* dlg = OpenPoint();
  ASSERT_NE(nullptr, dlg);
  const AcDbObjectId older = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 0, "0");
  std::remove((install_ + "SCMPtamber.dxf").c_str());
  const std::string out = Run({"INSERTCMPPT", "10,5", ""});
  EXPECT_TRUE(Has(out, u8"插入比较点失败!")) << out;
  EXPECT_EQ(0, dlg->m_points.GetSize());
  CCmpPt read;
  EXPECT_FALSE(ReadCmpPtXdata(older, read));
  EXPECT_TRUE(Labels("KD_RZ_DCDDCMP").empty());
}

TEST_F(CompareRunsTest, PointRecordWritesAnswerTheirResult) {
  CCmpPt pt;
  pt.number = 6;
  pt.storeyCount = 7;
  pt.storeyHeight = 3.0;
  pt.xdataApp = kCmpPtApp;
  pt.entityId = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 0, "0");
  EXPECT_TRUE(WriteCmpPtXdata(pt, 1));
  CCmpPt read;
  ASSERT_TRUE(ReadCmpPtXdata(pt.entityId, read));
  EXPECT_EQ(7, read.number);
  // An erased entity takes no record: the write says so.
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(ent, pt.entityId, AcDb::kForWrite));
  ent->erase();
  ent->close();
  EXPECT_FALSE(WriteCmpPtXdata(pt, 1));
  pt.entityId = AcDbObjectId();
  EXPECT_FALSE(WriteCmpPtXdata(pt, 1));
}

TEST(CompareTableRules, HoursAndColours) {
  struct Case {
    const char* text;
    int hour;
  } cases[] = {{" 5:30(08:00 - 13:30)", 5}, {"10:05", 10}, {" 0:00", 0}, {"24:00", 24}};
  for (const Case& c : cases) EXPECT_EQ(c.hour, HourOfTimeText(c.text)) << c.text;
  CUIntArray colours;
  for (int h = 0; h < 24; ++h) colours.Add(h == 0 ? 254 : 100 + h);
  EXPECT_EQ(105, HourColour(colours, 5));
  EXPECT_EQ(254, HourColour(colours, 0));
  EXPECT_EQ(123, HourColour(colours, 24));  // a whole day or more: the last colour
  EXPECT_EQ(0, HourColour(colours, -1));
  // The deciding value: the "after" column of four, the only one of two.
  EXPECT_EQ(3, CompareTableRowHour({"1", " 8:00", " 3:10", " 4:50"}, 4));
  EXPECT_EQ(7, CompareTableRowHour({"1", " 7:10(08:00 - 15:10)"}, 2));
  EXPECT_EQ(-1, CompareTableRowHour({"1", " 7:10"}, 4));
}

TEST_F(CompareRunsTest, TableGeometryAndRowColours) {
  CSetMLayParaPTDlg* dlg = OpenPoint();
  ASSERT_NE(nullptr, dlg);
  CCompareRecord a, b;
  a.number = 1;
  b.number = 2;
  a.beforeValues.Add(600);
  a.afterValues.Add(330);
  b.beforeValues.Add(605);
  b.afterValues.Add(605);
  for (CCompareRecord* r : {&a, &b}) {
    r->beforeTexts.Add("");
    r->afterTexts.Add("");
  }
  dlg->m_results.Add(a);
  dlg->m_results.Add(b);
  dlg->RefillGrid(true);
  ASSERT_EQ(1, dlg->m_grid.GetRootCount());
  g_pMainDlg->m_dTextHeight = 2;
  g_pMainDlg->m_dTitleTextHeight = 4;
  Run({"MPTDLGDRAWTABLE", "100,200"});
  EXPECT_TRUE(dlg->IsWindowVisible());
  CGridTable data;
  ReadGridTable(dlg->m_grid, data);
  const std::vector<int> w = GridTableWidths(data);
  int total = 0;
  for (int v : w) total += v;
  const double h = 2;
  std::vector<Label> texts = Labels("KD_RZ_DCDDCMP");
  ASSERT_EQ(1u + 4 + 8 + 1, texts.size());  // title, header, two rows, root
  EXPECT_NEAR(100 + total * h / 2, texts[0].at.x, 1e-9);
  EXPECT_NEAR(200 + 1.25 * 4, texts[0].at.y, 1e-9);
  EXPECT_NEAR(4, texts[0].height, 1e-9);
  // Row 1, column 0: shifted by the merged cell's half; y below row 1's top.
  EXPECT_EQ("1", texts[5].text);
  EXPECT_NEAR(100 + (w[0] / 2.0) * h + 5 * h, texts[5].at.x, 1e-9);
  EXPECT_NEAR(200 - 1.6 * h - 0.8 * h, texts[5].at.y, 1e-9);
  // The root text in the middle of its two rows.
  EXPECT_EQ("F1:(1.35) ", texts.back().text);
  EXPECT_NEAR(100 + 5 * h, texts.back().at.x, 1e-9);
  EXPECT_NEAR(200 - 3 * 1.6 * h + 2 * 0.8 * h, texts.back().at.y, 1e-9);
  // Row colours by the hour of the "after" value (no colour file: hour h).
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_DCDDCMP", ids, "TEXT");
  int colour = -1;
  GetEntData(ids[5], 62, colour);
  EXPECT_EQ(5, colour);
  GetEntData(ids[9], 62, colour);
  EXPECT_EQ(10, colour);
  // Lines: 4 horizontal, 2 merged-cell sides, 5 column edges, 1 closing.
  AcDbObjectIdArray lines;
  GetObjIdArrOnLayer("KD_RZ_DCDDCMP", lines, "LINE");
  EXPECT_EQ(12, lines.length());
  // An empty grid draws nothing.
  dlg->m_grid.DeleteAll();
  Run({"MPTDLGDRAWTABLE", "0,0"});
  GetObjIdArrOnLayer("KD_RZ_DCDDCMP", lines, "LINE");
  EXPECT_EQ(12, lines.length());
}

}  // namespace
