/*
 * Tests the label texts, the texts written to the drawing and the hour-class stretches. Sample
 * points go in with chosen durations; written labels are read back from the database along with
 * their extended data, and legends come back as point numbers and UTF-8 texts. The panel pointer
 * is shared global state: unless a test sets it, the total is the duration used.
 */
#include "LitLabels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acdb.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "dbmain.h"
#include "LabelRecords.h"
#include "MainDialog.h"
#include "headless.h"
#include "razod60.h"

namespace {
// The height 7 is there to show that labels are written at height 0, whatever the point's own
// height.
CSamplePoint Point(double x, double y, int total, int longest = 0) {
  CSamplePoint p;
  p.m_pt = AcGePoint3d(x, y, 7);
  p.m_nTotalLit = total;
  p.m_nLongestLit = longest;
  return p;
}

struct Label {
  std::string text;
  int colour, total, longest;
  AcGePoint3d pos;
};

// Walks the whole drawing, so labels from earlier calls in the same test count too. On a failed
// open, continue jumps to the loop condition, which moves on to the next entity.
std::vector<Label> Labels() {
  std::vector<Label> out;
  ads_name e;
  if (acdbEntNext(nullptr, e) != RTNORM) return out;
  do {
    AcDbObjectId id;
    acdbGetObjectId(id, e);
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
    if (AcDbText* t = AcDbText::cast(ent)) {
      // The minutes start at -1 so that missing extended data cannot pass for a stored 0.
      Label l{t->textStringConst(), t->colorIndex(), -1, -1, t->alignmentPoint()};
      KdReadXdataItem(kLitTotalRecord, id, l.total);
      KdReadXdataItem(kLitLongestRecord, id, l.longest);
      out.push_back(l);
    }
    ent->close();
  } while (acdbEntNext(e, e) == RTNORM);
  return out;
}

// A registered command function takes no arguments, so its input has to sit in globals.
CArray<CSamplePoint> g_points;
CEngineUIntArray g_colours;
void WriteLabelsCommand() { WriteLitTimeLabels(g_points, g_colours, 2.5, CAnalysisParams()); }
}  // namespace

TEST(LitLabels, LabelTexts) {
  struct Case {
    int minutes;
    bool simple;
    const char* text;
  } cases[] = {{130, true, "2"},      {179, true, "2+"},     {150, true, "2+"},
               {29, true, "0"},       {45, false, "00:45"},  {187, false, "03:07"},
               {765, false, "12:45"}, {600, false, "10:00"}, {0, false, "00:00"}};
  for (const Case& c : cases)
    EXPECT_STREQ(c.text, FormatLitTimeLabel(c.minutes, c.simple)) << c.minutes;
}

TEST(LitLabels, WritesColouredTextsWithMinutesUntilBreak) {
  kdhost::HostFixture host;
  g_points.RemoveAll();
  g_points.Add(Point(1, 2, 45, 30));
  g_points.Add(Point(5, 2, 130, 100));
  g_points.Add(Point(9, 2, 600, 600));  // beyond the colours: the last one
  g_colours.RemoveAll();
  g_colours.Add(1), g_colours.Add(2), g_colours.Add(3);

  headless::BeginCapture();
  CAnalysisParams params;
  params.m_bSimpleDisplay = false;
  WriteLitTimeLabels(g_points, g_colours, 2.5, params);
  std::string shown = headless::EndCapture();
  EXPECT_NE(std::string::npos, shown.find(u8"正在输出结果...")) << shown;
  std::vector<Label> labels = Labels();
  ASSERT_EQ(3u, labels.size());
  // The colour index is the whole hours of the total: 45 minutes picks the first colour, 130 the
  // third, and 600 would be index 10, held to the last index 2.
  struct Want {
    const char* text;
    int colour, total, longest;
  } want[] = {{"00:45", 1, 45, 30}, {"02:10", 3, 130, 100}, {"10:00", 3, 600, 600}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(want[i].text, labels[i].text);
    EXPECT_EQ(want[i].colour, labels[i].colour);
    EXPECT_EQ(want[i].total, labels[i].total);
    EXPECT_EQ(want[i].longest, labels[i].longest);
    EXPECT_TRUE(labels[i].pos.isEqualTo(AcGePoint3d(g_points[i].m_pt.x, 2, 0)));
  }

  // A break waiting when the command computes ends the loop at once.
  acedRegCmds->addCommand("KD_LABEL_TEST", "KDLABELTEST", "KDLABELTEST", ACRX_CMD_MODAL,
                          WriteLabelsCommand);
  // The break is found before the first point is written, so the count stays at 3. The run without
  // it adds three more labels, giving 6.
  host.Run(std::vector<std::string>{"KDLABELTEST", "@BREAK"});
  EXPECT_EQ(3u, Labels().size());
  host.Run(std::vector<std::string>{"KDLABELTEST"});
  EXPECT_EQ(6u, Labels().size());
}

namespace {
struct Stretches {
  std::vector<double> xs;
  std::vector<std::string> texts;
};

// The x of each point is its number from 1, so boundaries can be read as point numbers. The stale
// text must be gone afterwards, which shows that texts are replaced.
Stretches Legend(const std::vector<int>& durations) {
  CArray<CSamplePoint> pts;
  for (size_t i = 0; i < durations.size(); ++i) pts.Add(Point(double(i + 1), 0, durations[i]));
  AcGePoint3dArray boundary;
  CStringArray texts;
  texts.Add("stale");
  BuildHourClassLegendTexts(pts, boundary, texts);
  Stretches s;
  for (int i = 0; i < boundary.length(); ++i) s.xs.push_back(boundary[i].x);
  for (int i = 0; i < texts.GetSize(); ++i) s.texts.push_back(headless::GbkToUtf8((const char*)texts[i]));
  return s;
}
}  // namespace

// In the rising case 70, 75, 130 closes class 1 at point 3, where class 2 begins; the last drop
// from 200 to 190 stays in class 3 and closes nothing. Negative minutes count as class 0.
TEST(LitLabels, HourClassStretches) {
  struct Case {
    const char* name;
    std::vector<int> durations;
    std::vector<double> xs;  // point numbers, from 1
    std::vector<std::string> texts;
  } cases[] = {
      {"rising", {70, 75, 130, 200, 190}, {1, 3, 4, 5}, {u8"满足1小时", u8"满足2小时", u8"满足3小时"}},
      {"all class 0", {10, 0, -5, 59}, {1, 4}, {u8">=0小时"}},
      // Falling: a step down closes at the earlier point; the first one falls
      // on the start, already a boundary, so the class-3 stretch gives no text.
      {"falling", {200, 130, 70}, {1, 2, 3}, {u8"满足2小时", u8"满足1小时"}},
      {"single point", {90}, {1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stretches s = Legend(c.durations);
    EXPECT_EQ(c.xs, s.xs);
    EXPECT_EQ(c.texts, s.texts);
  }
}

TEST(LitLabels, DurationFollowsThePanelStatisticsMode) {
  CSamplePoint p = Point(0, 0, 300, 120);
  EXPECT_EQ(300, GetLitDuration(p));  // no panel: total
  Ctamberdlg dlg;
  g_pMainDlg = &dlg;
  dlg.m_nStatMode = 0;  // continuous
  EXPECT_EQ(120, GetLitDuration(p));
  dlg.m_nStatMode = 1;  // cumulative
  EXPECT_EQ(300, GetLitDuration(p));
  // The dialog is local, so the pointer must be cleared before it is destroyed or later tests
  // would read a dead object.
  g_pMainDlg = nullptr;
}
