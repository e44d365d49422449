// A scan of the plug-in and the maker's libraries: every command-line text
// that tells a refusal (an empty selection, nothing in the drawing, an input
// refused or out of bounds) goes through the one refusal path, TellRefusal,
// AskAgain or TellNothingSelected (plugin/host/Refusal.h), so the script line
// that started the act counts as refused; every one that tells a failure (an
// act that could not be done) goes through TellFailure (plugin/host/Failure.h),
// so the run ends with the failure status. acutPrintf is for the rest: notes,
// progress, results and prompts, the texts with such words among them named
// below.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

namespace fs = std::filesystem;

// Words a refusal's text holds.
const char* const kRefusalWords[] = {u8"没有", u8"没选", u8"未选", u8"请选择", u8"无效", u8"不能", u8"必须", u8"太小", u8"太低",
                                     u8"太短", u8"过小", u8"过多", u8"多于", u8"不合法", u8"超出", u8"已达", u8"无法", u8"不满足",
                                     u8"不存在", u8"找不到", u8"不在"};

// Words a failure's text holds.
const char* const kFailureWords[] = {u8"错误", u8"失败", u8"中止", u8"出错", u8"异常"};

// Texts printed with acutPrintf that hold such a word and are no refusal, as
// written in the source, each with why.
const std::map<std::string, std::string> kNotRefusals = {
    // Notes: the run goes on without what they name.
    {u8R"(\n%s<%s>的%s超出±%.0f米，数据有误，已跳过！)", "a building left out, the run goes on"},
    {u8R"(\n%s<%s>的平面坐标超出±%.0f，数据有误，已跳过！)", "a building left out, the run goes on"},
    {u8R"(\n计算点<%d>超出可计算的范围，已跳过！)", "a point left out, the run goes on"},
    {u8R"(\n计算点%s%s共%d个超出可计算的范围，已跳过！)", "points left out, the run goes on"},
    {u8R"(\n位于(%.3f,%.3f)的多层点数据无效,已跳过!)", "a point left out, the run goes on"},
    {u8R"(\n实体不能修改标高!)", "an entity whose elevation stays, its caller goes on"},
    {u8R"(\n共选择%d个窗户，%d个不在列表中!)", "windows left out, the table drawn for the others"},
    {u8R"(\n有<%d>个实体无法取得数据!)", "entities left out, the others taken"},
    {u8R"(\n文件%s不能使用，将使用默认值\n)", "a settings file read as its defaults, the act goes on"},
    {u8R"(\n图中的参数记录kdtamber不能使用，面板参数未改变)", "the drawing's record left, the panel keeps its values"},
    {u8R"(\n%s: %s\"%s\"不能保存,保留上次保存的值。)", "a value not kept by a way out that cannot stay open"},
    // A result: the run ends whole with nothing lit to draw.
    {u8R"(\n分析时段内太阳始终在地平线以下，各处日照均为0，没有等时线可绘制。)", "the run's result"},
    // A prompt.
    {u8R"(\n请选择需要升降的三维屋顶(或立壁)：)", "the prompt of the selection after it"},
    // A failure told before the run's failure box.
    {u8R"(数据不足或等时线不存在!)", "told before the run's failure box"},
};

// Texts printed with acutPrintf that hold a failure word and are no failure
// of the act, as written in the source, each with why.
const std::map<std::string, std::string> kNotFailures = {
    {u8R"(\n 警告: 提取异型屋顶参数出错!)", "a warning: the run goes on without the irregular roofs"},
    {u8R"(\n创建字体失败!)", "a note: the text is made in the current style"},
    {u8R"(发生错误,程序中止!)", "the wall pick cancelled or taking no wall part: the person's act"},
    {u8R"(\n%s: 错误状态 %d)", "the library's status line; its caller tells what became of the act"},
};

struct Token {
  enum Kind { Word, Text, Mark } kind;
  std::string value;  // a text literal as written between its quotes
  int line;
};

// The tokens of C++ source: names, text literals and single marks; comments
// and character literals left out.
std::vector<Token> Tokens(const std::string& s) {
  std::vector<Token> out;
  int line = 1;
  size_t i = 0;
  auto advance = [&](size_t to) {
    for (; i < to && i < s.size(); ++i)
      if (s[i] == '\n') ++line;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (s.compare(i, 2, "//") == 0) {
      advance(s.find('\n', i) == std::string::npos ? s.size() : s.find('\n', i));
    } else if (s.compare(i, 2, "/*") == 0) {
      const size_t end = s.find("*/", i + 2);
      advance(end == std::string::npos ? s.size() : end + 2);
    } else if (c == '"' || c == '\'') {
      const int at = line;
      size_t j = i + 1;
      while (j < s.size() && s[j] != c) j += s[j] == '\\' ? 2 : 1;
      if (c == '"') out.push_back({Token::Text, s.substr(i + 1, j - i - 1), at});
      advance(j + 1);
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      size_t j = i;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
      const std::string name = s.substr(i, j - i);
      if (j < s.size() && s[j] == '"' && !name.empty() && name.back() == 'R') {
        // A raw literal R"d(...)d".
        const size_t open = s.find('(', j);
        const std::string close = ")" + s.substr(j + 1, open - j - 1) + "\"";
        const size_t end = s.find(close, open);
        const int at = line;
        out.push_back({Token::Text, s.substr(open + 1, end - open - 1), at});
        advance(end == std::string::npos ? s.size() : end + close.size());
      } else {
        out.push_back({Token::Word, name, line});
        advance(j);
      }
    } else {
      if (!std::isspace(static_cast<unsigned char>(c))) out.push_back({Token::Mark, std::string(1, c), line});
      advance(i + 1);
    }
  }
  return out;
}

// Named texts: "kName = "..." ...;" and "kName[] = "...";".
void AddConstants(const std::vector<Token>& t, std::map<std::string, std::string>& constants) {
  for (size_t i = 0; i + 2 < t.size(); ++i) {
    if (t[i].kind != Token::Word || t[i].value.size() < 2 || t[i].value[0] != 'k' ||
        !std::isupper(static_cast<unsigned char>(t[i].value[1])))
      continue;
    size_t j = i + 1;
    if (t[j].value == "[" && j + 1 < t.size() && t[j + 1].value == "]") j += 2;
    if (j >= t.size() || t[j].value != "=") continue;
    std::string text;
    bool whole = false;
    for (++j; j < t.size() && t[j].kind == Token::Text; ++j) {
      text += t[j].value;
      whole = true;
    }
    if (whole && j < t.size() && t[j].value == ";") constants[t[i].value] = text;
  }
}

struct Printed {
  int line;
  std::string text;
};

// The texts each acutPrintf call prints: its literals (adjacent ones joined)
// and the named texts it prints.
std::vector<Printed> PrintedTexts(const std::vector<Token>& t, const std::map<std::string, std::string>& constants) {
  std::vector<Printed> out;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].kind != Token::Word || t[i].value != "acutPrintf" || t[i + 1].value != "(") continue;
    int depth = 0;
    std::string joined;
    for (size_t j = i + 1; j < t.size(); ++j) {
      if (t[j].kind == Token::Text) {
        joined += t[j].value;
        continue;
      }
      if (!joined.empty()) out.push_back({t[i].line, joined});
      joined.clear();
      if (t[j].kind == Token::Word && constants.count(t[j].value)) out.push_back({t[i].line, constants.at(t[j].value)});
      if (t[j].value == "(") ++depth;
      if (t[j].value == ")" && --depth == 0) break;
    }
  }
  return out;
}

bool HoldsAWord(const std::string& text, const char* const* words, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (text.find(words[i]) != std::string::npos) return true;
  return false;
}

struct Tally {
  std::vector<std::string> findings;        // refusals printed
  std::vector<std::string> failures;        // failures printed
  std::map<std::string, int> notRefusals;   // each listed text, times met
  std::map<std::string, int> notFailures;
};

void Look(const std::string& rel, const std::vector<Printed>& printed, Tally& tally) {
  for (const Printed& p : printed) {
    const std::string at = rel + ":" + std::to_string(p.line) + ": " + p.text;
    if (HoldsAWord(p.text, kRefusalWords, std::size(kRefusalWords))) {
      if (kNotRefusals.count(p.text))
        ++tally.notRefusals[p.text];
      else
        tally.findings.push_back(at);
    }
    if (HoldsAWord(p.text, kFailureWords, std::size(kFailureWords))) {
      if (kNotFailures.count(p.text))
        ++tally.notFailures[p.text];
      else
        tally.failures.push_back(at);
    }
  }
}

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Scanned(const fs::path& p) {
  const std::string name = p.filename().string();
  const std::string ext = p.extension().string();
  if (ext != ".cpp" && ext != ".h") return false;
  for (const std::string skip : {"_test.cpp", "_bench.cpp", "_bench.h", "TestSupport.h", "Testing.h"})
    if (name.size() >= skip.size() && name.compare(name.size() - skip.size(), std::string::npos, skip) == 0)
      return false;
  return true;
}

Tally ScanTree() {
  const fs::path root = fs::path(SourceFile("plugin")).parent_path();
  std::map<std::string, std::vector<Token>> files;
  for (const char* top : {"plugin", "libs"})
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / top))
      if (e.is_regular_file() && Scanned(e.path()))
        files[fs::relative(e.path(), root).generic_string()] = Tokens(Read(e.path()));
  std::map<std::string, std::string> constants;
  for (const auto& f : files) AddConstants(f.second, constants);
  Tally tally;
  for (const auto& f : files) Look(f.first, PrintedTexts(f.second, constants), tally);
  return tally;
}

}  // namespace

TEST(RefusalTexts, EveryCommandLineRefusalGoesThroughTheRefusalPath) {
  const Tally tally = ScanTree();
  std::string list;
  for (const std::string& f : tally.findings) list += "\n  " + f;
  EXPECT_TRUE(tally.findings.empty())
      << tally.findings.size() << " refusals printed with acutPrintf (tell them with TellRefusal, AskAgain or "
      << "TellNothingSelected of plugin/host/Refusal.h; list a text that is no refusal in kNotRefusals):" << list;
  // A listed text the tree no longer prints is taken off the list.
  for (const auto& n : kNotRefusals) EXPECT_EQ(1u, tally.notRefusals.count(n.first)) << "not printed: " << n.first;
}

TEST(RefusalTexts, EveryCommandLineFailureGoesThroughTellFailure) {
  const Tally tally = ScanTree();
  std::string list;
  for (const std::string& f : tally.failures) list += "\n  " + f;
  EXPECT_TRUE(tally.failures.empty())
      << tally.failures.size() << " failures printed with acutPrintf (tell them with TellFailure of "
      << "plugin/host/Failure.h; list a text that is no failure in kNotFailures):" << list;
  for (const auto& n : kNotFailures) EXPECT_EQ(1u, tally.notFailures.count(n.first)) << "not printed: " << n.first;
}

TEST(RefusalTexts, TheScanFindsEachIdiom) {
  const struct {
    const char* name;
    const char* source;
    std::vector<std::string> found;
    std::vector<std::string> failures = {};
  } cases[] = {
      {"a literal", u8"  acutPrintf(\"\\n没有选择遮挡建筑物!\");\n", {u8"x.cpp:1: \\n没有选择遮挡建筑物!"}},
      {"a format over two lines", u8"x();\nacutPrintf(\"\\n%s编号已达%d,\"\n  \"不能再增加!\", a,\n b);",
       {u8"x.cpp:2: \\n%s编号已达%d,不能再增加!"}},
      {"either of two", u8"acutPrintf(ok ? \"\\n完成\" : \"\\n当前图没有阴影线!\");", {u8"x.cpp:1: \\n当前图没有阴影线!"}},
      {"a named text", u8"const char kNone[] = \"\\n无效输入!\";\nvoid f() { acutPrintf(\"%s\", kNone); }",
       {u8"x.cpp:2: \\n无效输入!"}},
      {"a named text through a pointer", u8"const char* const kNone = \"请选择\" \"建筑物\";\nacutPrintf(kNone);",
       {u8"x.cpp:2: 请选择建筑物"}},
      {"a call within the arguments", u8"acutPrintf(\"%s%d\", Name(\"无效\"), (int)n);", {u8"x.cpp:1: 无效"}},
      {"a listed note", u8"acutPrintf(\"\\n计算点<%d>超出可计算的范围，已跳过！\", n);", {}},
      {"no refusal word", u8"acutPrintf(\"\\n正在分析，请等候......\");", {}},
      {"the refusal path", u8"TellRefusal(\"没有选择遮挡建筑物!\");\nAskAgain(\"无效输入!\");", {}},
      {"a comment", u8"// acutPrintf(\"\\n没有选择遮挡建筑物!\");\n/* acutPrintf(\"无效\"); */", {}},
      {"a character literal", u8"if (c == '\"') acutPrintf(\"\\n完成\");", {}},
      {"a failure", u8"acutPrintf(\"\\n插入比较点失败!\");", {}, {u8"x.cpp:1: \\n插入比较点失败!"}},
      {"a named failure", u8"const char kAbort[] = \"\\n提取建筑物参数错误，程序结束!\";\nacutPrintf(kAbort);", {},
       {u8"x.cpp:2: \\n提取建筑物参数错误，程序结束!"}},
      {"a failure that is a refusal too", u8"acutPrintf(\"\\n创建图层错误，程序无法继续!\");",
       {u8"x.cpp:1: \\n创建图层错误，程序无法继续!"}, {u8"x.cpp:1: \\n创建图层错误，程序无法继续!"}},
      {"a listed warning", u8"acutPrintf(\"\\n 警告: 提取异型屋顶参数出错!\");", {}},
      {"the failure path", u8"TellFailure(\"\\n插入比较点失败!\");", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Token> tokens = Tokens(c.source);
    std::map<std::string, std::string> constants;
    AddConstants(tokens, constants);
    Tally tally;
    Look("x.cpp", PrintedTexts(tokens, constants), tally);
    EXPECT_EQ(c.found, tally.findings);
    EXPECT_EQ(c.failures, tally.failures);
  }
}
