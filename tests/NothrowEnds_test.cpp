// A scan of the product's sources (the platform, the maker's libraries, the
// plug-in, the host, solarlib and cadpicker): no destructor throws, and no
// exception is let through a noexcept function. A destructor runs while a
// failure unwinds it and a noexcept function ends the process on what leaves
// it, so the body of either calls nothing that throws or sends a failure on
// (a file's or an archive's Close or Flush, a window message whose handler's
// failure goes on to its sender, a throw), itself or through a member of its
// own file, unless inside a try block with a catch (...). And nothing is
// declared noexcept(false). A plug-in destructor drops no failure unseen:
// its steps that may fail run through AtScopeEnd.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "SourceTokens.h"

namespace {

namespace fs = std::filesystem;
using source_scan::Token;

// Calls that throw, or pass on the failure of a handler they run: what a
// file or an archive flushes, the window messages sent at once and what sends
// them, the host's boxes, a failure thrown on.
const std::set<std::string> kThrowing = {
    "Close", "Flush", "Write", "WriteString", "Commit", "CommitNew", "SendMessage", "SendDlgItemMessage",
    "EnableWindow", "ShowWindow", "SetWindowText", "SetDlgItemText", "UpdateData", "AfxMessageBox", "MessageBox",
    "rethrow_exception", "Rethrow", "throw"};

bool Throwing(const std::string& name) { return kThrowing.count(name) > 0 || name.rfind("AfxThrow", 0) == 0; }

// The index of the mark closing the bracket opened at `open`.
size_t Closing(const std::vector<Token>& t, size_t open) {
  const std::string o = t[open].value, c = o == "{" ? "}" : o == "(" ? ")" : "]";
  int depth = 0;
  for (size_t i = open; i < t.size(); ++i) {
    if (t[i].kind != Token::Mark) continue;
    if (t[i].value == o) ++depth;
    if (t[i].value == c && --depth == 0) return i;
  }
  return t.size();
}

bool IsMark(const std::vector<Token>& t, size_t i, const char* m) {
  return i < t.size() && t[i].kind == Token::Mark && t[i].value == m;
}
bool IsWord(const std::vector<Token>& t, size_t i, const char* w) {
  return i < t.size() && t[i].kind == Token::Word && t[i].value == w;
}

// A body [begin, end): the calls (and throws) it makes outside a try block
// with a catch (...) among its handlers, each as (name, line). What is
// handed to a noexcept function (a step run under its own catch) is that
// function's: its arguments are passed over.
std::vector<std::pair<std::string, int>> UnguardedCalls(const std::vector<Token>& t, size_t begin, size_t end,
                                                        const std::set<std::string>& nothrow) {
  std::vector<std::pair<std::string, int>> calls;
  for (size_t i = begin; i < end; ++i) {
    if (t[i].kind == Token::Word && nothrow.count(t[i].value) && IsMark(t, i + 1, "(")) {
      i = Closing(t, i + 1);
      continue;
    }
    if (IsWord(t, i, "try") && IsMark(t, i + 1, "{")) {
      // try { ... } catch (...) { ... } ...: passed over when one handler takes all.
      size_t at = Closing(t, i + 1) + 1;
      bool all = false;
      while (IsWord(t, at, "catch") && IsMark(t, at + 1, "(")) {
        const size_t close = Closing(t, at + 1);
        all = all || (close == at + 5 && IsMark(t, at + 2, ".") && IsMark(t, at + 3, ".") && IsMark(t, at + 4, "."));
        at = IsMark(t, close + 1, "{") ? Closing(t, close + 1) + 1 : close + 1;
      }
      if (all) {
        i = at - 1;
        continue;
      }
    }
    if (t[i].kind != Token::Word) continue;
    if (t[i].value == "throw" || IsMark(t, i + 1, "(")) calls.push_back({t[i].value, t[i].line});
  }
  return calls;
}

struct Body {
  std::string kind;  // "destructor" or "noexcept"
  std::string name;
  size_t begin, end;  // inside the braces
  int line;
};

// The destructors and noexcept functions defined in a file, and every
// function body of the file by its name (members called from them).
void Bodies(const std::vector<Token>& t, std::vector<Body>& ends, std::map<std::string, std::vector<Body>>& all) {
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (!IsMark(t, i, "(") || i == 0 || t[i - 1].kind != Token::Word) continue;
    const size_t close = Closing(t, i);
    // Specifiers up to the body: const, noexcept, override, final, a
    // trailing return type is not used here; an initialiser list passed.
    size_t at = close + 1;
    bool isNoexcept = false;
    while (at < t.size() && t[at].kind == Token::Word &&
           (t[at].value == "const" || t[at].value == "noexcept" || t[at].value == "override" ||
            t[at].value == "final")) {
      if (t[at].value == "noexcept") {
        isNoexcept = !IsMark(t, at + 1, "(");
        if (IsMark(t, at + 1, "(")) at = Closing(t, at + 1);
      }
      ++at;
    }
    if (IsMark(t, at, ":") && !IsMark(t, at + 1, ":")) {
      // A constructor's initialisers: name(...) or name{...}, separated by commas.
      ++at;
      while (at < t.size() && !IsMark(t, at, "{")) {
        while (at < t.size() && !IsMark(t, at, "(") && !IsMark(t, at, "{")) ++at;
        if (at >= t.size()) break;
        at = Closing(t, at) + 1;
        if (IsMark(t, at, ",")) ++at;
        else break;
      }
    }
    if (!IsMark(t, at, "{")) continue;
    const std::string name = t[i - 1].value;
    static const std::set<std::string> kStatements = {"if", "for", "while", "switch", "catch", "return", "sizeof"};
    if (kStatements.count(name)) continue;
    const size_t end = Closing(t, at);
    const bool destructor = IsMark(t, i - 2, "~") && close == i + 1;
    Body b{destructor ? "destructor" : "noexcept", (destructor ? "~" : "") + name, at + 1, end, t[i - 1].line};
    all[name].push_back(b);
    if (destructor || isNoexcept) ends.push_back(b);
  }
}

// The names of the noexcept functions a file defines.
void NothrowNames(const std::vector<Token>& t, std::set<std::string>& names) {
  std::vector<Body> ends;
  std::map<std::string, std::vector<Body>> all;
  Bodies(t, ends, all);
  for (const Body& b : ends)
    if (b.kind == "noexcept") names.insert(b.name);
}

// "file:line: kind name calls X" for each call that may throw out of a
// destructor or a noexcept function, directly or through a function of the
// same file (whose body, when the file has it, tells instead of the list);
// and each noexcept(false). nothrow: the noexcept functions of the tree.
std::vector<std::string> Look(const std::string& rel, const std::vector<Token>& t,
                              const std::set<std::string>& nothrow) {
  std::vector<std::string> found;
  for (size_t i = 0; i + 3 < t.size(); ++i)
    if (IsWord(t, i, "noexcept") && IsMark(t, i + 1, "(") && IsWord(t, i + 2, "false"))
      found.push_back(rel + ":" + std::to_string(t[i].line) + ": noexcept(false)");
  std::vector<Body> ends;
  std::map<std::string, std::vector<Body>> all;
  Bodies(t, ends, all);
  for (const Body& b : ends) {
    for (const auto& [call, line] : UnguardedCalls(t, b.begin, b.end, nothrow)) {
      std::string via;
      if (call != b.name && all.count(call)) {
        for (const Body& callee : all.at(call))
          for (const auto& inner : UnguardedCalls(t, callee.begin, callee.end, nothrow))
            if (Throwing(inner.first) && via.empty()) via = call + " -> " + inner.first;
      } else if (Throwing(call)) {
        via = call;
      }
      if (!via.empty()) found.push_back(rel + ":" + std::to_string(line) + ": " + b.kind + " " + b.name + " calls " + via);
    }
  }
  return found;
}

// "file:line: destructor ~X drops a failure" for each catch (...) with an
// empty handler in a destructor: a step of a scope's end that failed is
// noted for the act around it (AtScopeEnd), never dropped unseen.
std::vector<std::string> Drops(const std::string& rel, const std::vector<Token>& t) {
  std::vector<std::string> found;
  std::vector<Body> ends;
  std::map<std::string, std::vector<Body>> all;
  Bodies(t, ends, all);
  for (const Body& b : ends) {
    if (b.kind != "destructor") continue;
    for (size_t i = b.begin; i + 6 < b.end; ++i)
      if (IsWord(t, i, "catch") && IsMark(t, i + 1, "(") && IsMark(t, i + 2, ".") && IsMark(t, i + 3, ".") &&
          IsMark(t, i + 4, ".") && IsMark(t, i + 5, ")") && IsMark(t, i + 6, "{") && IsMark(t, i + 7, "}"))
        found.push_back(rel + ":" + std::to_string(t[i].line) + ": destructor " + b.name + " drops a failure");
  }
  return found;
}

std::vector<std::string> ScanTree() {
  const fs::path root = fs::path(SourceFile("plugin")).parent_path();
  std::map<std::string, std::vector<Token>> files;
  for (const char* top : {"platform", "libs", "plugin", "host", "solarlib", "cadpicker"})
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / top))
      if (e.is_regular_file() && source_scan::Scanned(e.path()))
        files[fs::relative(e.path(), root).generic_string()] = source_scan::Tokens(source_scan::Read(e.path()));
  std::set<std::string> nothrow;
  for (const auto& [rel, tokens] : files) NothrowNames(tokens, nothrow);
  std::vector<std::string> found;
  for (const auto& [rel, tokens] : files) {
    const std::vector<std::string> f = Look(rel, tokens, nothrow);
    found.insert(found.end(), f.begin(), f.end());
    if (rel.rfind("plugin/", 0) == 0) {
      const std::vector<std::string> d = Drops(rel, tokens);
      found.insert(found.end(), d.begin(), d.end());
    }
  }
  return found;
}

}  // namespace

TEST(NothrowEnds, NoDestructorOrNoexceptFunctionLetsAFailureOut) {
  const std::vector<std::string> found = ScanTree();
  std::string list;
  for (const std::string& f : found) list += "\n  " + f;
  EXPECT_TRUE(found.empty()) << found.size()
                             << " destructors or noexcept functions that may let a failure out (make the call "
                                "throw nothing, call it on the ways out before, or take its failure in a "
                                "try with catch (...)), and plug-in destructors that drop a failure unseen "
                                "(run the step through AtScopeEnd, which fails the act around it):"
                             << list;
}

TEST(NothrowEnds, TheScanFindsEachWayOut) {
  const struct {
    const char* name;
    const char* source;
    std::vector<std::string> found;
  } cases[] = {
      {"an archive's destructor that closes, taking the framework's exceptions only",
       "CArchive::~CArchive() {\n  if (m_pFile) {\n    try {\n      Close();\n    } catch (CException* e) {\n"
       "      e->Delete();\n    }\n  }\n}",
       {"x.cpp:4: destructor ~CArchive calls Close"}},
      {"a local guard whose member sends a message",
       "void f() {\n  struct Back {\n    HWND h;\n    void Now() { ::EnableWindow(h, TRUE); }\n"
       "    ~Back() { Now(); }\n  } back{h};\n}",
       {"x.cpp:5: destructor ~Back calls Now -> EnableWindow"}},
      {"a noexcept function that throws", "void Tell() noexcept {\n  if (x) throw std::bad_alloc();\n}",
       {"x.cpp:2: noexcept Tell calls throw"}},
      {"noexcept(false)", "~A() noexcept(false) {}", {"x.cpp:1: noexcept(false)"}},
      {"a call taken by catch (...)", "~A() {\n  try {\n    Close();\n  } catch (...) {\n  }\n}", {}},
      {"a release that throws nothing", "~A() { Abort(); free(p); }", {}},
      {"a close of the same file that throws nothing", "void A::Close() { ::close(m_fd); }\n~A() { Close(); }", {}},
      {"a step handed to a noexcept guard",
       "template <class S> void AtScopeEnd(const S& s) noexcept {\n  try {\n    s();\n  } catch (...) {\n  }\n}\n"
       "~B() { AtScopeEnd([this] { w->ShowWindow(SW_SHOW); }); }",
       {}},
      {"a member of the same name elsewhere that does not throw",
       "void Now() { x = 1; }\n~A() { Now(); }", {}},
      {"a call in a throwing function that is no destructor", "void Save() { ar.Close(); }", {}},
      {"a constructor with initialisers", "A::A() : b(1), c{2} { Close(); }", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Token> tokens = source_scan::Tokens(c.source);
    std::set<std::string> nothrow;
    NothrowNames(tokens, nothrow);
    EXPECT_EQ(c.found, Look("x.cpp", tokens, nothrow));
  }
  // Failures a destructor drops.
  const struct {
    const char* source;
    std::vector<std::string> found;
  } drops[] = {
      {"~Restore() {\n  try {\n    Set1(snapshot);\n  } catch (...) {\n  }\n}",
       {"x.cpp:4: destructor ~Restore drops a failure"}},
      {"~A() {\n  try {\n    Close();\n  } catch (...) {\n    Note();\n  }\n}", {}},
      {"~B() { AtScopeEnd([this] { Set1(s); }); }", {}},
      {"void f() {\n  try {\n    g();\n  } catch (...) {\n  }\n}", {}},
  };
  for (const auto& d : drops) {
    SCOPED_TRACE(d.source);
    EXPECT_EQ(d.found, Drops("x.cpp", source_scan::Tokens(d.source)));
  }
}
