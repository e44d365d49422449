// The window definition and lay-out windows through cadhost: what is typed by
// keys is what the next start shows, on every way out; a refused value keeps
// the window open (told once, naming the field) and starts no lay-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cadhost.h"
#include "WindowEditor.h"  // WindowGroup.h with the array of groups
#include "acedhost.h"
#include "razod60.h"

namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::vector<std::string> ScriptUpTo(std::vector<std::string> lines, const std::string& last) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == last) {
      lines.resize(i + 1);
      return lines;
    }
  ADD_FAILURE() << "no line " << last;
  return lines;
}

// The dump line of an edit: its id and the text it shows.
bool Shows(const std::string& out, int id, const std::string& text) {
  return out.find(std::to_string(id) + " Edit \"" + text + "\"") != std::string::npos;
}

// A sample script up to the line that opens its window.
std::vector<std::string> ScriptOf(const char* sample, const char* opening) {
  return ScriptUpTo(ReadLines(SourceFile(sample)), opening);
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

}  // namespace

// Each window with typed fields: a value accepted (taken as the cursor
// leaves for the drawing), then one its lay-out or analysis refuses whatever
// the other fields hold, typed into the same edit, then each route out (the
// quit; the close box, Esc, 退出 or the cursor leaving, then the quit): the
// refused value is named, never stored, and the next start shows the value
// accepted.
TEST(ModelWindowsInCadhost, AValueAcceptedOutlivesARefusedOneOnEveryRoute) {
  const struct {
    const char* window;
    std::vector<std::string> opening;
    const char* drawing;
    int edit;
    const char* accepted;
    const char* refused;
  } windows[] = {
      {"CWinDefineDlg", {"WINDEFINE", ""}, "samples/site.dxf", 213, "4", "3.0005"},
      {"CLayWindow", ScriptOf("samples/windows.scr", "bzch"), "samples/site.dxf", 213, "4", "3.0005"},
      {"CGdtsDlg", ScriptOf("samples/height.scr", "@menu 32845"), "samples/height-site.dxf", 602, "50", "0.05"},
      {"CGdtsDlg", ScriptOf("samples/height.scr", "@menu 32845"), "samples/height-site.dxf", 571, "90", "5000"},
      {"CWztsDlg", ScriptOf("samples/position-inference.scr", "jzwwzfx"), "samples/site.dxf", 597, "0.5",
       "0.0000001"},
  };
  const char* const routes[] = {nullptr, "@dlg W close", "@dlg W key escape", "@dlg W click 2", "@mouse 1020,760"};
  for (const auto& w : windows) {
    const std::string edit = std::to_string(w.edit);
    bool fresh = true;
    for (const char* route : routes) {
      SCOPED_TRACE(std::string(w.window) + " " + edit + " " + (route ? route : "the quit"));
      std::vector<std::string> lines = w.opening;
      std::vector<std::string> steps = {"@dlg W dump", "@dlg W set " + edit + " " + w.accepted, "@mouse 1020,760",
                                        "@dlg W set " + edit + " " + w.refused};
      if (route) steps.push_back(route);
      for (const std::string& line : steps) lines.push_back(Replaced(line, "@dlg W", std::string("@dlg ") + w.window));
      const CadhostRun run = RunCadhost(lines, {SourceFile(w.drawing)}, "", !fresh);
      if (!fresh) {
        EXPECT_TRUE(Shows(run.output, w.edit, w.accepted)) << run.output;  // the last run's
      }
      EXPECT_EQ(1, Count(run.output, "\"" + std::string(w.refused) + u8"\"未保存")) << run.output;
      fresh = false;
    }
    std::vector<std::string> dump = w.opening;
    dump.push_back(std::string("@dlg ") + w.window + " dump");
    const CadhostRun last = RunCadhost(dump, {SourceFile(w.drawing)}, "", true);
    EXPECT_TRUE(Shows(last.output, w.edit, w.accepted)) << w.window << last.output;
  }
}

// 定义窗户: a valid floor height, then 0 storeys and the close box: the window
// stays open, told once, and the file is not touched; quitting then saves
// the valid values (the refused storeys keep their last value). The width is
// typed by keys as a person types it.
TEST(ModelWindowsInCadhost, DefinitionWindowKeepsTypedValuesAcrossRuns) {
  const CadhostRun fresh = RunCadhost({""});
  std::remove((fresh.install + "defwindow.dat").c_str());
  const CadhostRun first = RunCadhost(
      {"WINDEFINE", "", "@dlg CWinDefineDlg set 213 2.5", "@dlg CWinDefineDlg set 215 1.05",
       "@dlg CWinDefineDlg set 212 0", "@dlg CWinDefineDlg close", "@dlg CWinDefineDlg dump"},
      {SourceFile("samples/site.dxf")}, "", true);
  EXPECT_EQ(6, first.exitCode) << first.output;  // the refused close
  EXPECT_EQ(1, Count(first.output, u8"层数: 请输入一个在 1 和 1000 之间的整数。")) << first.output;
  EXPECT_TRUE(Shows(first.output, 212, "0")) << first.output;  // still open, as typed
  EXPECT_TRUE(Shows(first.output, 215, "1.05")) << first.output;

  const CadhostRun next =
      RunCadhost({"WINDEFINE", "", "@dlg CWinDefineDlg dump", "@dlg CWinDefineDlg click IDCANCEL"},
                 {SourceFile("samples/site.dxf")}, "", true);
  EXPECT_EQ(0, next.exitCode) << next.output;
  EXPECT_TRUE(Shows(next.output, 213, "2.5")) << next.output;
  EXPECT_TRUE(Shows(next.output, 215, "1.05")) << next.output;
  EXPECT_TRUE(Shows(next.output, 212, "7")) << next.output;
}

// 布置窗户 (windows.scr up to the window): 0 storeys, then 任意布置: one box
// naming the field, a refused line, and no lay-out. Left open at quit, the
// valid values typed are what the next start shows.
TEST(ModelWindowsInCadhost, LayOutWindowRefusesToStartAndSavesAtQuit) {
  std::vector<std::string> script = ScriptUpTo(ReadLines(SourceFile("samples/windows.scr")), "bzch");
  const CadhostRun fresh = RunCadhost({""});
  std::remove((fresh.install + "WindowPara.dat").c_str());
  std::vector<std::string> first = script;
  for (const char* line : {"@dlg CLayWindow set 213 2.5", "@dlg CLayWindow set 215 1.05", "@dlg CLayWindow set 212 0",
                           "@dlg CLayWindow click 484", "@dlg CLayWindow set 212 4"})
    first.push_back(line);
  const CadhostRun run = RunCadhost(first, {SourceFile("samples/site.dxf")}, "", true);
  EXPECT_EQ(6, run.exitCode) << run.output;
  EXPECT_EQ(1, Count(run.output, u8"层数: 请输入一个在 1 和 1000 之间的整数。")) << run.output;
  EXPECT_EQ(1, Count(run.output, u8"请输入")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"选择窗户所在的建筑物")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"未保存")) << run.output;

  std::vector<std::string> second = script;
  second.push_back("@dlg CLayWindow dump");
  const CadhostRun next = RunCadhost(second, {SourceFile("samples/site.dxf")}, "", true);
  EXPECT_EQ(0, next.exitCode) << next.output;
  EXPECT_TRUE(Shows(next.output, 212, "4")) << next.output;
  EXPECT_TRUE(Shows(next.output, 213, "2.5")) << next.output;
  EXPECT_TRUE(Shows(next.output, 215, "1.05")) << next.output;
}

// 布置窗户: a length typed with more decimals than a window group's record
// keeps, or a floor height it would keep as 0, is refused by 任意布置, told
// once naming the field, and no window is laid; 退出 refuses it the same
// way, and the quit names it, never storing it. Typed with the decimals it
// keeps, the record the analysis reads holds each value typed, and the next
// start shows them.
TEST(ModelWindowsInCadhost, LaidOutLengthsAreStoredAsTypedOrRefused) {
  const std::vector<std::string> script =
      ScriptUpTo(ReadLines(SourceFile("samples/windows.scr")), "@dlg CLayWindow set 215 1.5");
  const struct {
    int edit;
    const char* text;
    const char* refusal;
  } refused[] = {
      {213, "2.9996", u8"层高最多三位小数!"},       {213, "0.0004", u8"层高必须大于零!"},
      {216, "0.4504", u8"室内外高差最多三位小数!"}, {214, "0.9996", u8"窗台高最多三位小数!"},
      {215, "1.5004", u8"窗宽最多三位小数!"},       {519, "1.8000000001", u8"窗高最多九位小数!"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    std::vector<std::string> lines = script;
    for (const std::string& line : {"@dlg CLayWindow set " + std::to_string(r.edit) + " " + r.text,
                                    std::string("@dlg CLayWindow click 484"), std::string("@dlg CLayWindow click 2")})
      lines.push_back(line);
    const CadhostRun run = RunCadhost(lines, {SourceFile("samples/site.dxf")});
    EXPECT_EQ(6, run.exitCode) << run.output;  // the refused clicks are refused lines
    EXPECT_EQ(2, Count(run.output, std::string("[AutoCAD] ") + r.refusal)) << run.output;
    EXPECT_EQ(1, Count(run.output, "\"" + std::string(r.text) + u8"\"未保存")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(u8"选择窗户所在的建筑物")) << run.output;
  }

  // Kept: each value typed with the decimals the record keeps.
  const struct {
    int edit;
    const char* text;
    double value;
  } kept[] = {{213, "2.999", 2.999}, {216, "0.451", 0.451}, {214, "0.999", 0.999},
              {215, "1.501", 1.501}, {519, "1.800000001", 1.800000001}};
  std::vector<std::string> lines = script;
  for (const auto& k : kept) lines.push_back("@dlg CLayWindow set " + std::to_string(k.edit) + " " + k.text);
  for (const char* line : {"@dlg CLayWindow click 484", "10,40", "15,40", "", "@dlg CLayWindow click 2", "chfx", "ALL",
                           "", "ALL", "", "@dlg CWindowAnalysisDlg click 4", "@dlg CWindowAnalysisDlg dump",
                           "@dlg CWindowAnalysisDlg close"})
    lines.push_back(line);
  const std::string saved = ::testing::TempDir() + "kd_laid_lengths.dxf";
  const CadhostRun run = RunCadhost(lines, {SourceFile("samples/site.dxf")}, saved);
  ASSERT_EQ(0, run.exitCode) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"最多")) << run.output;
  {
    kdhost::HostFixture host(saved);
    AcDbObjectIdArray blocks;
    GetObjIdArrOnLayer("KD_RZ_WINGRP", blocks, "INSERT");
    CArray<CWindowGroup, const CWindowGroup&> groups;
    ReadWindowGroups(blocks, groups);
    ASSERT_EQ(1, groups.GetSize());
    const CWindowGroup& g = groups[0];
    EXPECT_EQ(2.999, g.m_dFloorHeight);
    EXPECT_EQ(0.451, g.m_dHeightDiff);
    EXPECT_EQ(0.999, g.m_dSillHeight);
    EXPECT_EQ(1.501, g.m_dWindowWidth);
    EXPECT_EQ(1.800000001, g.m_dWindowHeight);
    // The analysis's storeys stand at the record's levels: storey 2's sill.
    EXPECT_DOUBLE_EQ(0.451 + 2.999 + 0.999, g.GetSillLevel(2));
  }
  std::vector<std::string> second = ScriptUpTo(script, "bzch");
  second.push_back("@dlg CLayWindow dump");
  const CadhostRun next = RunCadhost(second, {SourceFile("samples/site.dxf")}, "", true);
  EXPECT_EQ(0, next.exitCode) << next.output;
  for (const auto& k : kept) EXPECT_TRUE(Shows(next.output, k.edit, k.text)) << k.text << next.output;
}
