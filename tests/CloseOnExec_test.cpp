// A scan of the system's sources (target source_check_test, label source):
// every descriptor the system opens is closed on exec, so that a program
// started meanwhile (the renderer, the spreadsheet writer, by another
// thread) keeps none of them. A call that opens one without it fails: fopen
// without "e" in its mode, open or openat without O_CLOEXEC, socket or
// socketpair without SOCK_CLOEXEC, pipe (pipe2 with O_CLOEXEC), dup, dup2
// onto other than a standard descriptor, F_DUPFD, the file streams (their
// descriptors are not), mkstemp, tmpfile, popen, creat, accept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

namespace fs = std::filesystem;

bool Scanned(const fs::path& p) {
  const std::string name = p.filename().string(), ext = p.extension().string();
  if (ext != ".cpp" && ext != ".h" && ext != ".c") return false;
  for (const char* skip : {"_test.cpp", "_bench.cpp", "_bench.h", "TestSupport.h", "Testing.h", "OfficeFileChecks.h"})
    if (name.size() >= std::string(skip).size() &&
        name.compare(name.size() - std::string(skip).size(), std::string::npos, skip) == 0)
      return false;
  return true;
}

// The text without its comments, lines kept.
std::string Code(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, 2, "//") == 0) {
      i = s.find('\n', i);
      if (i == std::string::npos) break;
    } else if (s.compare(i, 2, "/*") == 0) {
      const size_t end = s.find("*/", i + 2);
      for (size_t k = i; k < std::min(end, s.size()); ++k)
        if (s[k] == '\n') out += '\n';
      i = end == std::string::npos ? s.size() : end + 2;
    } else if (s[i] == '"') {  // a literal whole, so "//" inside it stays
      size_t j = i + 1;
      while (j < s.size() && s[j] != '"' && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      out.append(s, i, j + 1 - i);
      i = j + 1;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// The arguments of the call whose name ends at at: the text between its
// parentheses.
std::string Arguments(const std::string& code, size_t at) {
  const size_t open = code.find('(', at);
  int depth = 0;
  for (size_t i = open; i < code.size(); ++i) {
    if (code[i] == '(') ++depth;
    if (code[i] == ')' && --depth == 0) return code.substr(open + 1, i - open - 1);
  }
  return code.substr(open + 1);
}

// A call (its arguments) that opens a descriptor not closed on exec; empty
// when it is one that is.
std::string Finding(const std::string& call, const std::string& statement) {
  static const std::regex literal("\"([^\"\\\\]|\\\\.)*\"");
  if (statement.find_first_not_of(" \t\n") == std::string::npos && call != "tmpfile")
    return "";  // no argument: a routine of that name, no descriptor
  if (call == "fopen") {
    // Every mode it may take: a literal holding "e".
    const size_t comma = statement.find(',');
    const std::string modes = comma == std::string::npos ? "" : statement.substr(comma);
    int count = 0;
    for (std::sregex_iterator it(modes.begin(), modes.end(), literal), end; it != end; ++it, ++count)
      if (it->str().find('e') == std::string::npos) return "fopen without \"e\"";
    return count == 0 ? "fopen with a mode not written out" : "";
  }
  if (call == "open" || call == "openat" || call == "pipe2" || call == "dup3")
    return statement.find("O_CLOEXEC") == std::string::npos ? call + " without O_CLOEXEC" : "";
  if (call == "socket" || call == "socketpair")
    return statement.find("SOCK_CLOEXEC") == std::string::npos ? call + " without SOCK_CLOEXEC" : "";
  if (call == "dup2")
    return std::regex_search(statement, std::regex(",\\s*[012]\\s*$")) ? "" : "dup2 onto another";
  return call;  // never closed on exec
}

std::vector<std::string> ScanTree(const fs::path& root) {
  static const std::regex call(
      "(^|[^\\w.>:]|::)(fopen|open|openat|socket|socketpair|pipe|pipe2|dup|dup2|dup3|mkstemp|tmpfile|popen|creat|"
      "accept)\\s*\\(|F_DUPFD\\b|std::[io]?fstream\\b");
  std::vector<std::string> findings;
  for (const char* top : {"platform", "libs", "solarlib", "plugin", "host", "cadpicker"}) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / top)) {
      if (!e.is_regular_file() || !Scanned(e.path())) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream whole;
      whole << in.rdbuf();
      const std::string code = Code(whole.str());
      for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it) {
        const size_t at = (size_t)it->position() + (*it)[1].length();
        const std::string name = (*it)[2].matched ? (*it)[2].str() : it->str().substr((*it)[1].length());
        // A declaration of a routine of that name ("Status open(...)") opens nothing.
        const size_t lineStart = code.rfind('\n', at) + 1;
        static const std::regex declared("[\\w>&*]\\s+$");
        const std::string before = code.substr(lineStart, at - lineStart);
        if ((*it)[2].matched && std::regex_search(before, declared) &&
            !std::regex_search(before, std::regex("\\breturn\\s+$")))
          continue;
        const std::string statement = (*it)[2].matched ? Arguments(code, at) : std::string(" ");
        const std::string why = (*it)[2].matched ? Finding(name, statement) : name;
        if (why.empty()) continue;
        const int line = 1 + (int)std::count(code.begin(), code.begin() + (long)at, '\n');
        findings.push_back(fs::relative(e.path(), root).generic_string() + ":" + std::to_string(line) + ": " +
                           why + ((*it)[2].matched ? ": " + name + "(" + statement.substr(0, statement.find('\n')) + ")" : ""));
      }
    }
  }
  return findings;
}

TEST(CloseOnExec, EveryDescriptorOfTheSystemIsClosedOnExec) {
  const std::vector<std::string> findings = ScanTree(fs::path(SourceFile("plugin")).parent_path());
  std::string listed;
  for (const std::string& f : findings) listed += f + "\n";
  EXPECT_TRUE(findings.empty()) << listed;
}

// The scan's own cases: each idiom on a line of its own.
TEST(CloseOnExec, TheScanTellsEachIdiom) {
  const struct {
    const char* statement;
    bool found;
  } cases[] = {
      {"fopen(p, \"rbe\")", false},    {"fopen(p, \"rb\")", true},
      {"fopen(p, x ? \"wbxe\" : \"wbe\")", false}, {"fopen(p, x ? \"wbx\" : \"wbe\")", true},
      {"fopen(p, mode)", true},        {"open(p, O_RDONLY | O_CLOEXEC)", false},
      {"open(p, O_RDONLY)", true},     {"socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv)", false},
      {"socket(AF_UNIX, SOCK_STREAM, 0)", true}, {"pipe2(fds, O_CLOEXEC)", false},
      {"pipe(fds)", true},             {"dup(fd)", true},
      {"dup2(2, 1)", false},           {"dup2(fd, 7)", true},
      {"std::ifstream in(p)", true},   {"fcntl(fd, F_DUPFD, 10)", true},
      {"fcntl(fd, F_DUPFD_CLOEXEC, 10)", false}, {"tmpfile()", true},
      {"x.open(p)", false},            {"posix_spawn_file_actions_addopen(&a, 1, \"/dev/null\", O_WRONLY, 0)", false},
  };
  const fs::path root = fs::path(testing::TempDir()) / "kd_cloexec_scan";
  fs::remove_all(root);
  for (const char* top : {"platform", "libs", "solarlib", "plugin", "host", "cadpicker"}) fs::create_directories(root / top);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    std::ofstream(root / "plugin" / "x.cpp") << "void f() {\n  " << c.statement << ";  // a \"//\" note\n}\n";
    EXPECT_EQ(c.found ? 1u : 0u, ScanTree(root).size());
  }
  fs::remove_all(root);
}

}  // namespace
