// An answer a prompt refuses and asks again for is a refused script line,
// whether the host refuses it or the plug-in: a sample script with refused
// answers put before one of its own answers says so, ends with the refused
// lines' status 6, and goes on with the good answer to the very drawing the
// sample saves.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

// The sample's lines, the refused answers put before the answer that follows
// the first comment starting with prompt (or the first line that is prompt);
// its drawing saved to path.
std::vector<std::string> WithRefusedAnswers(const std::string& name, const std::string& prompt,
                                            const std::vector<std::string>& refused, const std::string& path) {
  std::vector<std::string> out;
  bool put = false;
  for (const std::string& line : ReadLines(SourceFile("samples/" + name))) {
    out.push_back(line);
    if (!put && (line.rfind("; " + prompt, 0) == 0 || line == prompt)) {
      out.insert(out.end(), refused.begin(), refused.end());
      put = true;
    }
  }
  EXPECT_TRUE(put) << name << " has no prompt " << prompt;
  out.push_back("@save " + path);
  return out;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Tail(const std::string& out) { return out.substr(out.size() > 3000 ? out.size() - 3000 : 0); }

TEST(AskedAgain, EveryAnswerAskedAgainIsARefusedLineAndTheRunGoesOn) {
  const struct {
    const char* script;
    const char* prompt;               // the comment before the sample's own answer
    std::vector<std::string> refused;  // answers put before it, each asked again
    const char* told;                 // the line the refusal shows
  } cases[] = {
      // the host's prompts: mlfx's spacing takes no zero and no negative
      {"along-line.scr", u8"采样点间距(米)<1.0>:", {"0"}, u8"值必须非零。"},
      {"along-line.scr", u8"采样点间距(米)<1.0>:", {"-2"}, u8"值必须为正。"},
      {"along-line.scr", u8"采样点间距(米)<1.0>:", {"0", "-2", "0"}, u8"值必须非零。"},
      // the plug-in's own: mlfx's plane height, and the typed sizes
      {"along-line.scr", u8"受影面高度(米)<1.35>:", {"5000"}, u8"受影面高度应在0到1000米之间,请重新输入!"},
      {"area.scr", u8"受影面高度(米)<1.35>:", {"5000", "-1"}, u8"受影面高度应在0到1000米之间,请重新输入!"},
      {"isochrones.scr", u8"采样点间距(米)<1>:", {"20000"}, u8"间距应大于0且不大于10000米,请重新输入!"},
      {"facade.scr", u8"输入投影壁顶标高(米)<18>:", {"1e300"}, u8"高度和标高不能大于10000000米!"},
      // a building pick on nothing, then on the block's height label
      {"windows.scr", u8"回车结束 / 选择窗户所在的建筑物:", {"20,46", "12,42"}, u8"未选中指定实体，请重选!"},
  };
  std::map<std::string, std::string> saved;  // each sample's own drawing
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " " + c.prompt + " " + c.refused.front());
    const std::string good = ::testing::TempDir() + "kd_asked_again_good.dxf";
    if (!saved.count(c.script)) {
      std::remove(good.c_str());
      const CadhostRun run = RunCadhost(WithRefusedAnswers(c.script, c.prompt, {}, good),
                                        {SourceFile("samples/site.dxf")});
      ASSERT_EQ(0, run.exitCode) << Tail(run.output);
      saved[c.script] = FileBytes(good);
      ASSERT_FALSE(saved[c.script].empty());
    }
    const std::string again = ::testing::TempDir() + "kd_asked_again.dxf";
    std::remove(again.c_str());
    const CadhostRun run = RunCadhost(WithRefusedAnswers(c.script, c.prompt, c.refused, again),
                                      {SourceFile("samples/site.dxf")});
    EXPECT_EQ(6, run.exitCode) << Tail(run.output);
    EXPECT_NE(std::string::npos, run.output.find(c.told)) << Tail(run.output);
    const size_t n = c.refused.size();
    const std::string count =
        "cadhost: " + std::to_string(n) + (n == 1 ? " script line was refused" : " script lines were refused");
    EXPECT_NE(std::string::npos, run.output.find(count)) << Tail(run.output);
    EXPECT_TRUE(FileBytes(again) == saved[c.script]) << "the drawing differs from the sample's own";
  }
}

// A transparent command typed at a drag (spfx's test point) or a selection
// (jzg's outlines) runs there and the prompt asks again: the sample goes on to
// its own drawing, nothing refused.
TEST(AskedAgain, ATransparentCommandRunsAtADragAndASelection) {
  const struct {
    const char* script;
    const char* prompt;
    const char* drawing;
  } cases[] = {
      {"single-point.scr", u8"回退U / 动态开关D / 指定测试点:", "site.dxf"},
      {"make-site.scr", "jzg", "site-outlines.dxf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string own = ::testing::TempDir() + "kd_transparent_own.dxf";
    const std::string with = ::testing::TempDir() + "kd_transparent.dxf";
    std::remove(own.c_str());
    std::remove(with.c_str());
    const std::string drawing = SourceFile(std::string("samples/") + c.drawing);
    const CadhostRun first = RunCadhost(WithRefusedAnswers(c.script, c.prompt, {}, own), {drawing});
    ASSERT_EQ(0, first.exitCode) << Tail(first.output);
    const CadhostRun run = RunCadhost(WithRefusedAnswers(c.script, c.prompt, {"'TCGL"}, with), {drawing});
    EXPECT_EQ(0, run.exitCode) << Tail(run.output);
    EXPECT_NE(std::string::npos, run.output.find(">>TCGL")) << Tail(run.output);
    EXPECT_TRUE(FileBytes(with) == FileBytes(own)) << "the drawing differs from the sample's own";
  }
}

// LINE takes U (its last segment undone) and asks again after a wrong point,
// also the command a window types while it waits (the layer manager's 关闭选中层).
TEST(AskedAgain, LineTakesUndoAndAsksAgainAfterAWindowsCommand) {
  const CadhostRun run = RunCadhost({"TCGL", "LINE", "100,100", "105,100", "U", "110,100",
                                     "@dlg CLayerMgrDlg click 268", "110,110", ""},
                                    {SourceFile("samples/site.dxf")});
  EXPECT_EQ(6, run.exitCode) << Tail(run.output);
  EXPECT_NE(std::string::npos, run.output.find("cadhost: 1 script line was refused")) << Tail(run.output);
  EXPECT_NE(std::string::npos, run.output.find(u8"需要点或选项关键字。")) << Tail(run.output);
  EXPECT_EQ(std::string::npos, run.output.find(u8"未知命令")) << Tail(run.output);
}

}  // namespace
