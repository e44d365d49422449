// Typed spacings that would lay more points than a run holds: each sample
// script with one answer changed, run with the host's memory bounded, ends
// with its message before anything is laid instead of running out of memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

struct Answer {
  std::string prompt;  // the comment before the answer changed
  std::string lines;   // its new answer lines, '\n' between them
};

// The lines of a sample script up to the answer after the comment that
// starts with last, the answer after each comment that starts with a given
// prompt replaced (the first such comment of each).
std::vector<std::string> ScriptWithAnswers(const std::string& name, const std::vector<Answer>& answers,
                                           const std::string& last) {
  const std::vector<std::string> lines = ReadLines(SourceFile("samples/" + name));
  std::vector<std::string> out;
  std::vector<bool> replaced(answers.size(), false);
  for (size_t i = 0; i < lines.size(); ++i) {
    out.push_back(lines[i]);
    size_t which = answers.size();
    for (size_t a = 0; a < answers.size() && which == answers.size(); ++a)
      if (!replaced[a] && lines[i].rfind("; " + answers[a].prompt, 0) == 0) which = a;
    const bool isLast = lines[i].rfind("; " + last, 0) == 0;
    if (which < answers.size()) {
      std::string rest = answers[which].lines;
      for (size_t at; (at = rest.find('\n')) != std::string::npos; rest = rest.substr(at + 1))
        out.push_back(rest.substr(0, at));
      out.push_back(rest);
      replaced[which] = true;
      ++i;
    } else if (isLast) {
      out.push_back(i + 1 < lines.size() ? lines[i + 1] : "");
      ++i;
    }
    if (isLast) break;
  }
  for (size_t a = 0; a < answers.size(); ++a) EXPECT_TRUE(replaced[a]) << name << " " << answers[a].prompt;
  return out;
}

std::vector<std::string> ScriptWithAnswer(const std::string& name, const std::string& prompt,
                                          const std::string& answer, const std::string& last) {
  return ScriptWithAnswers(name, {{prompt, answer}}, last);
}

std::string Tail(const std::string& out) { return out.substr(out.size() > 3000 ? out.size() - 3000 : 0); }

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
      // a wall of 1e7 m, the highest a level may be typed
      {"facade.scr", u8"输入投影壁顶标高(米)<18>:", "10000000", u8"输入网格间距(米)<1>:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " " + c.prompt + " " + c.answer);
    const std::vector<std::string> script = ScriptWithAnswer(c.script, c.prompt, c.answer, c.last);
    const CadhostRun run = RunCadhostLimited(script, {SourceFile("samples/site.dxf")}, 3ull << 30);
    EXPECT_EQ(6, run.exitCode) << Tail(run.output);  // the spacing's refusal is a refused line
    EXPECT_NE(std::string::npos, run.output.find(u8"采样点间距过小或分析范围过大，采样点多于100万个，程序退出!"));
  }
}

TEST(TypedBounds, EachAxisOfAFlatAreaIsCountedOnItsOwn) {
  // A rectangle of no height: no node, but a billion (1e-6) or a trillion
  // (1e-9, beyond int) columns walked before saying so.
  for (const char* spacing : {"0.000001", "1e-9"}) {
    SCOPED_TRACE(spacing);
    const std::vector<std::string> script = ScriptWithAnswers(
        "area.scr", {{u8"采样点间距(米)<1.0>:", spacing}, {u8"回车退出 / 另一角点:", "1000,20"}}, u8"回车分析");
    const CadhostRun run = RunCadhostLimited(script, {SourceFile("samples/site.dxf")}, 3ull << 30);
    EXPECT_EQ(6, run.exitCode) << Tail(run.output);
    EXPECT_NE(std::string::npos, run.output.find(u8"采样点间距过小或分析范围过大，采样点多于100万个，程序退出!"))
        << Tail(run.output);
    EXPECT_EQ(std::string::npos, run.output.find(u8"没有得到计算点")) << Tail(run.output);
  }
}

TEST(TypedBounds, ASizeBeyondItsBoundIsAskedAgain) {
  const struct {
    const char* script;
    const char* prompt;  // the comment before the answer changed
    const char* answer;  // the refused answer, then one taken
    const char* refusal;
    const char* last;    // the comment before the run's last answer
  } cases[] = {
      // labels sized to infinity: the drawing could not be saved
      {"facade-isochrones.scr", u8"输入网格间距(米)<1>:", "1e308\n1", u8"间距应大于0且不大于10000米,请重新输入!",
       u8"等时线阶差(分钟)<60>:"},
      {"facade-isochrones.scr", u8"输入顶标高(米)<18>", "1e308\n18", u8"高度和标高不能大于10000000米!",
       u8"等时线阶差(分钟)<60>:"},
      // a wall of 1e300 m
      {"facade.scr", u8"输入投影壁顶标高(米)<18>:", "1e300\n18", u8"高度和标高不能大于10000000米!",
       u8"输入网格间距(米)<1>:"},
      // a 309-digit plane height in the log and the next prompt
      {"area.scr", u8"受影面高度(米)<1.35>:", "1e308\n1.35", u8"受影面高度应在0到1000米之间,请重新输入!",
       u8"回车分析"},
      {"isochrones.scr", u8"受影面高度(米)<1.35>:", "1e308\n1.35", u8"受影面高度应在0到1000米之间,请重新输入!",
       u8"等时线阶差（分钟）<60>:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " " + c.prompt);
    std::vector<std::string> script = ScriptWithAnswer(c.script, c.prompt, c.answer, c.last);
    const std::string saved = ::testing::TempDir() + "kd_typed_bounds.dxf";
    std::remove(saved.c_str());
    script.push_back("@save " + saved);
    const CadhostRun run = RunCadhostLimited(script, {SourceFile("samples/site.dxf")}, 3ull << 30);
    EXPECT_EQ(6, run.exitCode) << Tail(run.output);   // the refused answer is a refused line
    EXPECT_NE(std::string::npos, run.output.find(c.refusal)) << Tail(run.output);
    EXPECT_EQ(std::string::npos, run.output.find("10000000000000000000000")) << Tail(run.output);
    EXPECT_EQ(std::string::npos, run.output.find("is not finite")) << Tail(run.output);
    EXPECT_EQ("", DxfCheck(saved));
  }
}

}  // namespace
