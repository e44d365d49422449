// Settings files written by the windows through cadhost, as a user leaves
// them: what a window would save and its reader refuse keeps the window open
// with the field selected and writes nothing; what it saves reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "LayWindowDlg.h"
#include "PlotRatioDlg.h"
#include "SettingsFiles.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a sample script up to and with the first line equal to last.
std::vector<std::string> ScriptUpTo(std::vector<std::string> lines, const std::string& last) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == last) {
      lines.resize(i + 1);
      return lines;
    }
  ADD_FAILURE() << "no line " << last;
  return lines;
}

// The script lines cadhost printed (a refused one each): only the refused
// commit, or none.
std::vector<std::string> PrintedScriptLines(const std::string& output) {
  std::vector<std::string> lines;
  for (size_t at = output.find("@dlg"); at != std::string::npos; at = output.find("@dlg", at + 1))
    lines.push_back(output.substr(at, output.find(':', at) - at));
  return lines;
}

}  // namespace

// envelope.scr, then plotratio.scr up to the plot-ratio window, on an install
// folder holding a colour table doubled (two BEGIN lines, bands 1-33 twice).
// The table is refused whole (defaults, told) and saved back with 33 bands; a
// storey of 0.5 m typed and the window closed: the window's message, the
// window stays open and volume.dat keeps what it held; 3 m saves.
TEST(SettingsCodecsInCadhost, PlotRatioStoreyAndDoubledColourTable) {
  const std::string project = ::testing::TempDir() + "kd_codecs_project.dat";
  std::remove(project.c_str());
  const CadhostRun fresh = RunCadhost({""});
  std::string doubled;
  for (int copy = 0; copy < 2; ++copy) {
    doubled += "BEGIN|100.000000|3.000000\r\n";
    for (int i = 1; i <= 33; ++i)
      doubled += "COLORBEGIN|" + std::to_string(i) + "|" + (i < 33 ? "3" : "4") + "|" + std::to_string(1 + 5 * (i - 1)) + "\r\n";
  }
  std::ofstream(fresh.install + "colorDef.dat", std::ios::binary) << doubled;
  std::remove((fresh.install + "volume.dat").c_str());

  std::vector<std::string> script = SampleScriptAnsweringFiles("samples/envelope.scr", project);
  std::vector<std::string> ratio = ScriptUpTo(ReadLines(SourceFile("samples/plotratio.scr")), "@dlg CEnvelopeDlg click 546");
  for (std::string& line : ratio)
    if (line == "@file project.dat") line = "@file " + project;
  script.insert(script.end(), ratio.begin(), ratio.end());
  for (const char* line : {"@dlg CPlotRatioDlg type 519 0.5", "@dlg CPlotRatioDlg close", "@dlg CPlotRatioDlg dump",
                           "@dlg CPlotRatioDlg set 519 3", "@dlg CPlotRatioDlg close", "@dlg CEnvelopeDlg close"})
    script.push_back(line);
  const CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")}, "", true);
  EXPECT_EQ(6, run.exitCode) << run.output;  // the refused close
  EXPECT_EQ(std::vector<std::string>{"@dlg CPlotRatioDlg close"}, PrintedScriptLines(run.output)) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"层高应在1到10000米之间，请重新输入！")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"colorDef.dat不能使用，将使用默认值")) << run.output;

  CPlotRatioSettings volume;
  CString why;
  ASSERT_TRUE(kVolumeCodec.parse(FileBytes(run.install + "volume.dat"), volume, why)) << (const char*)why;
  EXPECT_EQ(3.0, volume.storey);
  ColorDefTable table;
  ASSERT_TRUE(kColorDefCodec.parse(FileBytes(run.install + "colorDef.dat"), table, why)) << (const char*)why;
  EXPECT_EQ(33u, table.bands.size());
}

// windows.scr up to its lay-out window: 0 storeys typed and 退出. The
// exchange refuses it (its message), the window stays open and writes
// nothing; the quit then saves the other values typed, the storeys keeping
// their last good value. With 6 storeys 退出 saves a file the next opening
// takes.
TEST(SettingsCodecsInCadhost, LayOutWindowRefusesZeroStoreysBeforeSaving) {
  std::vector<std::string> script = ScriptUpTo(ReadLines(SourceFile("samples/windows.scr")), "@dlg CLayWindow set 215 1.5");
  const CadhostRun fresh = RunCadhost({""});
  std::remove((fresh.install + "WindowPara.dat").c_str());
  for (const char* line : {"@dlg CLayWindow set 212 0", "@dlg CLayWindow click IDCANCEL", "@dlg CLayWindow dump"})
    script.push_back(line);
  const CadhostRun refused = RunCadhost(script, {SourceFile("samples/site.dxf")}, "", true);
  EXPECT_EQ(6, refused.exitCode) << refused.output;
  EXPECT_EQ(std::vector<std::string>{"@dlg CLayWindow click IDCANCEL"}, PrintedScriptLines(refused.output))
      << refused.output;
  EXPECT_NE(std::string::npos, refused.output.find(u8"层数: 请输入一个在 1 和 1000 之间的整数。")) << refused.output;
  CLayWindowSettings atQuit;
  CString whyNot;
  ASSERT_TRUE(kWindowParaCodec.parse(FileBytes(refused.install + "WindowPara.dat"), atQuit, whyNot))
      << (const char*)whyNot << refused.output;
  EXPECT_EQ(2, atQuit.params.m_nFloorCount);  // the last good value, never 0
  EXPECT_EQ(1.5, atQuit.params.m_dWindowWidth);

  script.push_back("@dlg CLayWindow set 212 6");
  script.push_back("@dlg CLayWindow click IDCANCEL");
  const CadhostRun saved = RunCadhost(script, {SourceFile("samples/site.dxf")}, "", true);
  EXPECT_EQ(std::vector<std::string>{"@dlg CLayWindow click IDCANCEL"}, PrintedScriptLines(saved.output))
      << saved.output;  // the first 退出, refused
  CLayWindowSettings v;
  CString why;
  ASSERT_TRUE(kWindowParaCodec.parse(FileBytes(saved.install + "WindowPara.dat"), v, why)) << (const char*)why;
  EXPECT_EQ(6, v.params.m_nFloorCount);
  EXPECT_EQ(std::string::npos, saved.output.find(u8"WindowPara.dat不能使用")) << saved.output;
}
