// Typed spacings that would lay more points than a run holds: each sample
// script with one answer changed, run with the host's memory bounded, ends
// with its message before anything is laid instead of running out of memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

// The lines of a sample script up to the answer after the comment that
// starts with last, the answer after the comment that starts with prompt
// replaced.
std::vector<std::string> ScriptWithAnswer(const std::string& name, const std::string& prompt,
                                          const std::string& answer, const std::string& last) {
  const std::vector<std::string> lines = ReadLines(SourceFile("samples/" + name));
  std::vector<std::string> out;
  bool replaced = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    out.push_back(lines[i]);
    const bool isPrompt = lines[i].rfind("; " + prompt, 0) == 0;
    const bool isLast = lines[i].rfind("; " + last, 0) == 0;
    if (isPrompt || isLast) {
      out.push_back(isPrompt ? answer : i + 1 < lines.size() ? lines[i + 1] : "");
      replaced = replaced || isPrompt;
      ++i;
    }
    if (isLast) break;
  }
  EXPECT_TRUE(replaced) << name << " " << prompt;
  return out;
}

TEST(TypedBounds, ASpacingThatWouldLayTooManyPointsIsRefused) {
  const struct {
    const char* script;
    const char* prompt;  // the comment before the answer changed
    const char* answer;
    const char* last;    // the comment before the run's last answer
  } cases[] = {
      // 4e10 columns cast to int, and 1.8e10 rows laid
      {"isochrones.scr", u8"采样点间距(米)<1>:", "1e-9", u8"等时线阶差（分钟）<60>:"},
      // 7.2e14 points laid one by one
      {"area.scr", u8"采样点间距(米)<1.0>:", "0.000001", u8"回车分析"},
      // 1e8 points along the outline
      {"along-line.scr", u8"采样点间距(米)<1.0>:", "0.000001", u8"回车分析"},
      // 1.8e7 rows of 4e7 columns, on the facade and on the wall
      {"facade.scr", u8"输入网格间距(米)<1>:", "0.000001", u8"输入网格间距(米)<1>:"},
      {"facade-isochrones.scr", u8"输入网格间距(米)<1>:", "0.000001", u8"等时线阶差(分钟)<60>:"},
      // a wall of 1e300 m
      {"facade.scr", u8"输入投影壁顶标高(米)<18>:", "1e300", u8"输入网格间距(米)<1>:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " " + c.prompt + " " + c.answer);
    const std::vector<std::string> script = ScriptWithAnswer(c.script, c.prompt, c.answer, c.last);
    const CadhostRun run = RunCadhostLimited(script, {SourceFile("samples/site.dxf")}, 3ull << 30);
    EXPECT_EQ(0, run.exitCode) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    EXPECT_NE(std::string::npos, run.output.find(u8"采样点间距过小或分析范围过大，采样点多于100万个，程序退出!"));
  }
}

}  // namespace
