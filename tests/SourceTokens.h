// The tokens of the project's C++ sources, for the checks of the source text
// (label "source"): names, text literals and single marks, comments and
// character literals left out.
#pragma once

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace source_scan {

struct Token {
  enum Kind { Word, Text, Mark } kind;
  std::string value;  // a text literal as written between its quotes
  int line;
};

inline std::vector<Token> Tokens(const std::string& s) {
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

// A file's text.
inline std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A source of the product: a C++ file, not a test's or a benchmark's.
inline bool Scanned(const std::filesystem::path& p) {
  const std::string name = p.filename().string();
  const std::string ext = p.extension().string();
  if (ext != ".cpp" && ext != ".h") return false;
  for (const std::string skip : {"_test.cpp", "_bench.cpp", "_bench.h", "TestSupport.h", "Testing.h"})
    if (name.size() >= skip.size() && name.compare(name.size() - skip.size(), std::string::npos, skip) == 0)
      return false;
  return true;
}

}  // namespace source_scan
