// The window elevation drawing: its sizes, the columns and storeys drawn from
// a window analysis window, the millimetre drawing and the ways out.
#include "WindowElevation.h"

#include "WindowTableTestSupport.h"

using namespace windraw_test;

namespace {

TEST(WindowElevationRules, Sizes) {
  struct Case {
    double h, g, h1, h2, h3;
  } cases[] = {
      {2.5, 50, 4, 18, 9},
      {3.0, 60, 4, 21, 10},
      {0.6, 12, 0, 4, 2},  // below 0.625 the gap vanishes
  };
  for (const Case& c : cases) {
    CWindowElevationSizes s = WindowElevationSizes(c.h);
    EXPECT_EQ(c.g, s.m_dColumnPitch) << c.h;
    EXPECT_EQ(c.h1, s.m_dGap) << c.h;
    EXPECT_EQ(c.h2, s.m_dRectHeight) << c.h;
    EXPECT_EQ(c.h3, s.m_dHalfRect) << c.h;
  }
}

// Opens an analysis window with known groups and cell texts. The tests then change single options
// and run the command on it.
class WindowElevationTest : public WindowDrawTest {
 protected:
  WindowElevationTest() : WindowDrawTest("winelev") {}
  // C1 with two storeys (storey 2 is 2 m wide), C2 with one; h = 2.5.
  CWindowAnalysisDlg* OpenTwoGroups() {
    AddWindowGroup(1, 0, 2);
    AddWindowGroup(2, 30, 1);
    CWindowAnalysisDlg* dlg = Open();
    if (dlg == nullptr) return nullptr;
    g_pMainDlg->m_dTextHeight = 2.5;
    // Unit scale 1 keeps the metre layout; the millimetre test overrides it after opening.
    g_pMainDlg->m_nUnitScale = 1;
    dlg->m_bSolarTime = 0;
    dlg->m_nCumulative = 1;
    dlg->m_bShowSpans = 1;
    for (INT_PTR i = 0; i < dlg->m_windows.GetSize(); ++i) {
      // The group is found by its number, so the fixture does not rely on the order of m_windows.
      if (dlg->m_windows[i].m_nNumber != 1) continue;
      CWindowGroupFloor f;
      // Only storey 2 gets a record of its own. Storey 1 has none and shows the group's 1.5 m
      // width.
      f.m_nFloor = 2;
      f.m_dFloorHeight = 3.0;
      f.m_dSillHeight = 0.9;
      f.m_dWindowWidth = 2.0;
      f.m_dWindowHeight = 1.5;
      dlg->m_windows[i].m_floors.Add(f);
    }
    // The three rows cover a lit time, an empty result and a zero result, which give the colours
    // 2, 0 and 254 expected below.
    SetTexts(0, 0, "", "", "2:05(10:00 - 12:05)");
    SetTexts(0, 1, "", "", "");
    SetTexts(1, 0, "", "", "0");
    return dlg;
  }
};

// Expected text with its position in the metre layout and its colour; scaled drawings derive their
// positions from the same table.
struct Want {
  const char* text;
  double x, y;
  int colour;
};

void ExpectTexts(const std::vector<Drawn>& all, const std::vector<Want>& want, double scale) {
  for (const Want& w : want) {
    const Drawn* t = FindText(all, w.text);
    // A text that is not found ends this helper only; the calling test carries on with its own
    // checks.
    ASSERT_NE(nullptr, t) << w.text;
    // Scaling is about the first column's origin (20, 0): at 1000 the second column's x = 70
    // becomes 20 + 50 x 1000 = 50020.
    const double x = 20 + (w.x - 20) * scale, y = w.y * scale;
    EXPECT_TRUE(Near(t->pts[0], x, y)) << w.text << " " << t->pts[0].x << "," << t->pts[0].y;
    EXPECT_EQ(w.colour, t->colour) << w.text;
  }
}

// Positions follow from h = 2.5 and a pick at 0,0. Storey 2 repeats the offsets 9, 13 and 17 from
// its start at 30, giving 39, 43 and 47. Its time is empty and so is not listed. The caption has
// no colour set on it and reads 256, by layer.
const std::vector<Want> kTexts = {
    {u8"(累计日照时间、北京时、左右端)", 20, -5, 256},
    {"2:05(10:00 - 12:05)", 20, 0, 2},
    {u8"窗宽: 1.5", 20, 9, 2},
    {u8"窗台高:1.2", 20, 13, 2},
    {"C1-1", 20, 17, 2},
    {u8"窗宽: 2", 20, 39, 0},
    {u8"窗台高:4.2", 20, 43, 0},
    {"C1-2", 20, 47, 0},
    {"0", 70, 0, 254},
    {"C2-1", 70, 17, 254},
};

TEST_F(WindowElevationTest, ColumnsOfStoreys) {
  CWindowAnalysisDlg* dlg = OpenTwoGroups();
  ASSERT_NE(nullptr, dlg);
  CString before;
  // The current layer is noted because the command switches to its own and must give the old one
  // back.
  GetSysVar("clayer", before);
  std::string out = Run({"WINANAVDRAW", "0,0"});
  EXPECT_TRUE(Has(out, u8"请点取窗户立面图左下角:")) << out;
  EXPECT_TRUE(dlg->IsWindowVisible());
  std::vector<Drawn> all = DrawnOnLayer();
  ExpectTexts(all, kTexts, 1);
  // The caption and four texts for each of three storeys; the empty time of C1-2 is counted too.
  EXPECT_EQ(13, Count(all, "text"));
  // Rectangles: 15 x 18 for 1.5 m, 20 wide for the override; pitch 30.
  std::vector<const Drawn*> rects;
  for (const Drawn& d : all)
    if (d.kind == "pline") rects.push_back(&d);
  ASSERT_EQ(3u, rects.size());
  EXPECT_TRUE(rects[0]->closed);
  // Points 0 and 2 are the lower left and upper right corners: 20 - 7.5 = 12.5 and 20 + 7.5 =
  // 27.5, from y 4 to 4 + 18.
  EXPECT_TRUE(Near(rects[0]->pts[0], 12.5, 4));
  EXPECT_TRUE(Near(rects[0]->pts[2], 27.5, 22));
  EXPECT_EQ(2, rects[0]->colour);
  EXPECT_TRUE(Near(rects[1]->pts[0], 10, 34));
  EXPECT_TRUE(Near(rects[1]->pts[2], 30, 52));
  EXPECT_EQ(0, rects[1]->colour);
  // Column two stands at 20 + 50 = 70, less 7.5 for half of its 1.5 m window.
  EXPECT_TRUE(Near(rects[2]->pts[0], 62.5, 4));
  CString layer;
  GetSysVar("clayer", layer);
  EXPECT_EQ(std::string((LPCSTR)before), std::string((LPCSTR)layer));
  ExpectSavesClean(host_, "kd_window_elevation");
}

TEST_F(WindowElevationTest, SpansOffShowsDurations) {
  CWindowAnalysisDlg* dlg = OpenTwoGroups();
  ASSERT_NE(nullptr, dlg);
  dlg->m_bShowSpans = 0;
  // Switching the result kind as well checks the caption's other wording in the same run.
  dlg->m_nCumulative = 0;
  Run({"WINANAVDRAW", "0,0"});
  std::vector<Drawn> all = DrawnOnLayer();
  EXPECT_NE(nullptr, FindText(all, "2:05"));
  EXPECT_EQ(nullptr, FindText(all, "2:05(10:00 - 12:05)"));
  EXPECT_NE(nullptr, FindText(all, u8"(最大连续日照时间、北京时、左右端)"));
}

TEST_F(WindowElevationTest, MillimetreDrawingScalesAboutTheFirstColumn) {
  CWindowAnalysisDlg* dlg = OpenTwoGroups();
  ASSERT_NE(nullptr, dlg);
  g_pMainDlg->m_nUnitScale = 1000;
  Run({"WINANAVDRAW", "0,0"});
  std::vector<Drawn> all = DrawnOnLayer();
  ExpectTexts(all, kTexts, 1000);
  for (const Drawn& d : all)
    if (d.kind == "pline") {
      // The corner lies 7.5 left of the fixed point, so it lands 7500 left of it, while x = 20
      // itself does not move.
      EXPECT_TRUE(Near(d.pts[0], 20 + (12.5 - 20) * 1000, 4000));
      break;
    }
}

TEST_F(WindowElevationTest, NoPointDrawsNothing) {
  CWindowAnalysisDlg* dlg = OpenTwoGroups();
  ASSERT_NE(nullptr, dlg);
  CString before;
  GetSysVar("clayer", before);
  // The empty answer ends the point prompt without a point. Nothing may be drawn, and both the
  // window and the current layer must come back.
  Run({"WINANAVDRAW", ""});
  EXPECT_TRUE(DrawnOnLayer().empty());
  EXPECT_TRUE(dlg->IsWindowVisible());
  CString layer;
  GetSysVar("clayer", layer);
  EXPECT_EQ(std::string((LPCSTR)before), std::string((LPCSTR)layer));
}

}  // namespace
