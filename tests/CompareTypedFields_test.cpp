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
