// Texts are compared with the UTF-8 output, so their literals are u8.
// The main panel in cadhost: it opens when the plug-in loads; a script sets the
// place, the date and the times through its controls, and the guards of the
// single-point command commit them, derive the time window and hide the panel.
#include <gtest/gtest.h>

#include "Cadhost.h"

namespace {

const std::vector<std::string> kPlaceAndTimes = {
    "@dlg Ctamberdlg type 1021 \"31 14\"", "@dlg Ctamberdlg type 1023 121m28",
    "@dlg Ctamberdlg set 203 2003-01-20",
};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(PanelInCadhost, ScriptedParametersPassTheGuardsAndHideThePanel) {
  // Letters in the interval edit: the edit refuses them and the verb says so,
  // the script's one refused line (status 6).
  CadhostRun run = RunCadhost(With({"@dlg Ctamberdlg set 1020 abc"}, With(kPlaceAndTimes, {
                                                      "@dlg Ctamberdlg set 201 08:00:00",
                                                      "@dlg Ctamberdlg set 202 16:00:00",
                                                      "@dlg Ctamberdlg dump",
                                                      "(confirmtamberstart)",
                                                      "(checktamberpara)",
                                                      "@dlg Ctamberdlg dump",
                                                  })));
  ASSERT_EQ(6, run.exitCode) << run.output;
  EXPECT_NE(std::string::npos,
            run.output.find("@dlg Ctamberdlg set 1020 abc: control 1020 of Ctamberdlg shows \"10\" after typing \"abc\"\n"))
      << run.output;
  EXPECT_NE(std::string::npos, run.output.find("cadhost: 1 script line was refused")) << run.output;
  // The panel is there and visible until the guard hides it.
  size_t guard = run.output.find("(checktamberpara)");
  ASSERT_NE(std::string::npos, guard) << run.output;
  std::string before = run.output.substr(0, guard), after = run.output.substr(guard);
  EXPECT_NE(std::string::npos, before.find(u8"[window] Ctamberdlg \"Keldar日照分析\"\n")) << before;
  EXPECT_NE(std::string::npos, before.find("1021 Edit \"31:14:00.000\"\n")) << before;
  EXPECT_NE(std::string::npos, before.find("1023 Edit \"121:28:00.000\"\n")) << before;
  EXPECT_EQ(std::string::npos, run.output.find("[AutoCAD]")) << run.output;  // no message box
  // Committed: the panel is hidden.
  EXPECT_NE(std::string::npos, after.find(u8"[window] Ctamberdlg \"Keldar日照分析\" hidden")) << after;
}

TEST(PanelInCadhost, StartAfterEndIsRefusedWithTheMessage) {
  CadhostRun run = RunCadhost(With(kPlaceAndTimes, {
                                                      "@dlg Ctamberdlg set 201 16:00:00",
                                                      "@dlg Ctamberdlg set 202 08:00:00",
                                                      "(checktamberpara)",
                                                      "@dlg Ctamberdlg dump",
                                                  }));
  // A refusal: the line that asked for the check is a refused line.
  ASSERT_EQ(6, run.exitCode) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"开始时间应小于结束时间!")) << run.output;
  size_t guard = run.output.find("(checktamberpara)");
  ASSERT_NE(std::string::npos, guard);
  // Refused: the panel stays visible.
  EXPECT_EQ(std::string::npos, run.output.substr(guard).find(u8"Keldar日照分析\" hidden")) << run.output;
}

// After a run that left 32°03'27.5" N, 118°46'27.5" E in the install folder, an
// entry of degrees and minutes is the whole angle: the panel, the analysis
// log and the report show the seconds as 0, not the last run's.
TEST(PanelInCadhost, AnAngleEntryReplacesTheValueTheLastRunLeft) {
  CadhostRun first = RunCadhost({"@dlg Ctamberdlg set 1021 \"32 03 27.5\"", "@dlg Ctamberdlg set 1023 \"118 46 27.5\""});
  ASSERT_EQ(0, first.exitCode) << first.output;
  CadhostRun run = RunCadhost({"@dlg Ctamberdlg set 1021 \"39 54\"", "@dlg Ctamberdlg type 1023 \"116 23\"",
                               "@dlg Ctamberdlg dump",
                               "spfx", "ALL", "", "10,40", "", "@dlg CSinglePointDlg close",
                               "DISPHISTORY", "@dlg CTamberAllLogFileDlg click 490 0",
                               "@dlg CTamberAllLogFileDlg dump", "@dlg CTamberAllLogFileDlg close",
                               "tamberreport", "@dlg CReportDlg click 422", "@dlg CReportDlg dump",
                               "@dlg CReportDlg click IDCANCEL"},
                              {SourceFile("samples/site.dxf")}, "", true);
  ASSERT_EQ(0, run.exitCode) << run.output;
  for (const char* shown : {"1021 Edit \"39:54:00.000\"\n", "1023 Edit \"116:23:00.000\"\n",  // the panel
                            u8"经度: 116 度 23 分 0.000 秒", u8"纬度:  39 度 54 分 0.000 秒",  // the log
                            "237 Edit \"116:23:00.000\"\n", "238 Edit \"39:54:00.000\"\n"})   // the report
    EXPECT_NE(std::string::npos, run.output.find(shown)) << shown << "\n" << run.output;
}

// Entries as a person types them, after a run that left 32°03'27.5" N: field by
// field (the keys go on in the edit that has the focus, the seconds kept), and
// a field picked by its letter (the value shown is the value typed, not a
// refused line).
TEST(PanelInCadhost, EntriesTypedAsAPersonTypesThem) {
  struct Case {
    std::vector<std::string> lines;
    const char* shown;
  } cases[] = {
      {{"@dlg Ctamberdlg key d 1021", "@dlg Ctamberdlg key backspace", "@dlg Ctamberdlg type 1021 23",
        "@dlg Ctamberdlg key m", "@dlg Ctamberdlg key backspace", "@dlg Ctamberdlg type 1021 8"},
       "1021 Edit \"23:08:27.500\"\n"},
      {{"@dlg Ctamberdlg set 1021 39x30"}, "1021 Edit \"39:00:30.000\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    CadhostRun first = RunCadhost({"@dlg Ctamberdlg set 1021 \"32 03 27.5\""});
    ASSERT_EQ(0, first.exitCode) << first.output;
    CadhostRun run = RunCadhost(With(c.lines, {"@dlg Ctamberdlg dump"}), {}, "", true);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(c.shown)) << run.output;
  }
}
