// The multi-floor comparison windows' typed fields over two runs of cadhost:
// a spacing the file cannot keep is refused (one box a closing, the window
// open, the file untouched), the quit keeps the spacing saved before and
// saves the good values typed with it; the next start shows them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "TypedFieldsSupport.h"

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The text an edit shows in the window's last dump.
std::string Shown(const std::string& output, const std::string& window, int id) {
  const size_t dump = output.rfind("[window] " + window + " ");
  if (dump == std::string::npos) return "<no dump>";
  const std::string key = "\n  " + std::to_string(id) + " Edit \"";
  const size_t at = output.find(key, dump);
  if (at == std::string::npos) return "<no edit>";
  const size_t from = at + key.size();
  return output.substr(from, output.find('"', from) - from);
}

}  // namespace

TEST(CompareTypedFields, ARefusedSpacingNeverReplacesTheSavedOneAndTheNextStartShowsWhatWasKept) {
  const std::string box = u8"[AutoCAD] 采样间距应在0.1到10000之间,请重新输入!";
  const CadhostRun saved = RunCadhost({"@menu 32897", "@dlg CSetMLayParaDlg set 520 2.5",
                                       "@dlg CSetMLayParaDlg click 510"},
                                      {SourceFile("samples/site.dxf")});
  ASSERT_EQ(0, saved.exitCode) << saved.output;
  const std::string before = Bytes(saved.install + "smlp.dat");
  ASSERT_FALSE(before.empty());
  for (const char* spacing : {"0.05", "0.099", "0"}) {
    SCOPED_TRACE(spacing);
    // 关闭 and the close box each refuse it once and stay open; nothing is
    // written. Then 9 storeys typed, and the host quits with the window open.
    const CadhostRun refused = RunCadhost({"@menu 32897", std::string("@dlg CSetMLayParaDlg type 520 ") + spacing,
                                           "@dlg CSetMLayParaDlg click 510", "@dlg CSetMLayParaDlg close",
                                           "@dlg CSetMLayParaDlg dump", "@dlg CSetMLayParaDlg set 494 9"},
                                          {SourceFile("samples/site.dxf")}, "", true);
    EXPECT_EQ(2u, Count(refused.output, box)) << refused.output;
    EXPECT_EQ(spacing, Shown(refused.output, "CSetMLayParaDlg", 520)) << refused.output;
    EXPECT_TRUE(refused.output.find(std::string(u8"采样间距\"") + spacing + u8"\"不能保存,保留上次保存的值。") !=
                std::string::npos)
        << refused.output;
    // The next start: the spacing saved before, the storeys typed.
    const CadhostRun next = RunCadhost({"@menu 32897", "@dlg CSetMLayParaDlg dump"},
                                       {SourceFile("samples/site.dxf")}, "", true);
    EXPECT_EQ("2.5", Shown(next.output, "CSetMLayParaDlg", 520)) << next.output;
    EXPECT_EQ("9", Shown(next.output, "CSetMLayParaDlg", 494)) << next.output;
    std::ofstream(saved.install + "smlp.dat", std::ios::binary | std::ios::trunc) << before;
  }
  // The smallest spacing the file keeps is kept.
  RunCadhost({"@menu 32897", "@dlg CSetMLayParaDlg type 520 0.1", "@dlg CSetMLayParaDlg close"},
             {SourceFile("samples/site.dxf")}, "", true);
  const CadhostRun next = RunCadhost({"@menu 32897", "@dlg CSetMLayParaDlg dump"}, {SourceFile("samples/site.dxf")},
                                     "", true);
  EXPECT_EQ("0.1", Shown(next.output, "CSetMLayParaDlg", 520)) << next.output;
}

TEST(CompareTypedFields, ThePointWindowRefusesAStoreyCountOnceAndKeepsTheOthersTyped) {
  const CadhostRun first = RunCadhost({"TAMBERCMDPTCOMPARE", "@dlg CSetMLayParaPTDlg type 494 201",
                                       "@dlg CSetMLayParaPTDlg close", "@dlg CSetMLayParaPTDlg set 495 2.8",
                                       "@dlg CSetMLayParaPTDlg close"},
                                      {SourceFile("samples/site.dxf")});
  EXPECT_EQ(1u, Count(first.output, u8"[AutoCAD] 层数应在0到200之间,请重新输入")) << first.output;
  const CadhostRun next = RunCadhost({"TAMBERCMDPTCOMPARE", "@dlg CSetMLayParaPTDlg dump"},
                                     {SourceFile("samples/site.dxf")}, "", true);
  EXPECT_EQ("7", Shown(next.output, "CSetMLayParaPTDlg", 494)) << next.output;
  EXPECT_EQ("2.8", Shown(next.output, "CSetMLayParaPTDlg", 495)) << next.output;
}

namespace {

// The storey rows of the last dump of 修改参数 in the text: number, floor
// height, sill, absolute height.
std::vector<std::vector<double>> StoreyRows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  const size_t dump = text.rfind("[window] CMlayPara ");
  if (dump == std::string::npos) return rows;
  for (const std::string& line : typed::Lines(text.substr(dump))) {
    if (line.rfind("    ", 0) != 0) continue;
    std::vector<double> cells;
    double v = 0;
    for (const std::string& cell : typed::ListCells(line))
      if (typed::Number(cell, &v)) cells.push_back(v);
    if (cells.size() == 4) rows.push_back(cells);
  }
  return rows;
}

}  // namespace

// The storey table of 修改参数, in both windows: a cell edit is judged with
// its row's other value (the sill below the floor height), whichever cell is
// edited, and told once, whatever follows (确定, 取消, the close box, the
// analysis typed right after); 确定 keeps exactly what the table showed.
TEST(CompareTypedFields, TheStoreyTableKeepsEveryFloorAboveItsSillAndTellsARefusalOnce) {
  const struct {
    const char* title;
    const char* button;  // 修改参数
  } windows[] = {{"CSetMLayParaDlg", "606"}, {"CSetMLayParaPTDlg", "648"}};
  const struct {
    int row, column;
    const char* text;
    bool taken;
  } edits[] = {{1, 1, "0.5", false}, {1, 1, "0.9", false}, {1, 1, "3.5", true}, {2, 2, "3", false},
               {2, 2, "1.2", true},  {3, 1, "0", false},   {0, 1, "2.95", true}};
  const char* const routes[] = {"click IDOK", "click IDCANCEL", "close"};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.title);
    const std::string dlg = std::string("@dlg ") + w.title + " ";
    std::vector<std::string> script = {w.title == std::string("CSetMLayParaDlg") ? "@menu 32897" : "@menu 32898",
                                       dlg + "click " + w.button, "@dlg CMlayPara dump", "@dlg CMlayPara click IDCANCEL"};
    int marker = 0;
    for (const auto& e : edits)
      for (const char* route : routes) {
        script.push_back(typed::Marker(marker++));
        script.push_back(dlg + "click " + w.button);
        script.push_back("@dlg CMlayPara click 607 " + std::to_string(e.row) + " " + std::to_string(e.column));
        script.push_back(std::string("@dlg CMlayPara type 1001 ") + e.text);
        script.push_back("@dlg CMlayPara key enter");
        script.push_back(std::string("@dlg CMlayPara ") + route);
        script.push_back(dlg + "click 509");  // the analysis, right after
        script.push_back(dlg + "click " + w.button);
        script.push_back("@dlg CMlayPara dump");
        script.push_back("@dlg CMlayPara click IDCANCEL");
      }
    script.push_back(typed::Marker(marker));
    const CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")});
    std::vector<std::vector<double>> table = StoreyRows(run.output.substr(0, run.output.find("KDMARK0 dump")));
    ASSERT_GE(table.size(), 4u) << run.output;
    marker = 0;
    for (const auto& e : edits)
      for (const char* route : routes) {
        const std::string segment = typed::Between(run.output, marker++);
        const std::string label = std::string(e.text) + " in " + std::to_string(e.row) + "," +
                                  std::to_string(e.column) + " then " + route;
        const size_t told = Count(segment, u8"窗台高必须小于层高") + Count(segment, u8"层高必须为大于零的实数!");
        EXPECT_EQ(e.taken ? 0u : 1u, told) << label << "\n" << segment;
        if (e.taken && route == routes[0]) {
          const double v = std::stod(e.text), delta = v - table[e.row][e.column];
          table[e.row][e.column] = v;
          if (e.column == 1)
            for (size_t r = e.row + 1; r < table.size(); ++r) table[r][3] += delta;
          else
            table[e.row][3] += delta;
        }
        const std::vector<std::vector<double>> shown = StoreyRows(segment);
        ASSERT_EQ(table.size(), shown.size()) << label << "\n" << segment;
        for (size_t r = 0; r < table.size(); ++r) {
          EXPECT_LT(shown[r][2], shown[r][1]) << label << " row " << r;
          for (int c = 1; c < 4; ++c) EXPECT_NEAR(table[r][c], shown[r][c], 1e-6) << label << " row " << r;
        }
      }
  }
}
