// A scan of the plug-in and the maker's libraries: every text printed on the
// command line goes through a function that names its kind, so nothing can
// tell a refusal or a failure without its count. A refusal goes through
// TellRefusal, AskAgain or TellNothingSelected (plugin/host/Refusal.h), so the
// script line that started the act counts as refused; a failure through
// TellFailure (plugin/host/Failure.h), so the run ends with the failure status;
// notes, progress, results and prompts through TellNote, TellProgress,
// TellResult and TellPrompt (libs/razod60/CommandLine.h). The host's print
// (acutPrintf) and its kin appear only in the files that define those kinds.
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
using source_scan::Read;
using source_scan::Scanned;
using source_scan::Token;
using source_scan::Tokens;

// What prints on the command line (or on standard output, which cadhost
// shows as it) without saying what it tells.
const std::set<std::string> kBarePrints = {"acutPrintf", "acedPrompt", "printf", "vprintf", "puts",
                                           "putchar",    "cout"};

// The files that define the kinds, the only ones that print bare.
const char* const kKindFiles[] = {"plugin/host/Refusal.cpp", "libs/razod60/CommandLine.cpp"};

struct Found {
  std::vector<std::string> bare;  // "file:line: name" of each bare print
  std::set<std::string> kindFiles;  // the kind files met, each with a print
};

bool IsKindFile(const std::string& rel) {
  for (const char* k : kKindFiles)
    if (rel == k) return true;
  return false;
}

void Look(const std::string& rel, const std::vector<Token>& tokens, Found& found) {
  for (const Token& t : tokens) {
    if (t.kind != Token::Word || !kBarePrints.count(t.value)) continue;
    if (IsKindFile(rel))
      found.kindFiles.insert(rel);
    else
      found.bare.push_back(rel + ":" + std::to_string(t.line) + ": " + t.value);
  }
}

Found ScanTree() {
  const fs::path root = fs::path(SourceFile("plugin")).parent_path();
  Found found;
  for (const char* top : {"plugin", "libs"})
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / top))
      if (e.is_regular_file() && Scanned(e.path()))
        Look(fs::relative(e.path(), root).generic_string(), Tokens(Read(e.path())), found);
  return found;
}

}  // namespace

TEST(RefusalTexts, EveryCommandLineTextGoesThroughItsKind) {
  const Found found = ScanTree();
  std::string list;
  for (const std::string& f : found.bare) list += "\n  " + f;
  EXPECT_TRUE(found.bare.empty())
      << found.bare.size() << " bare prints (tell the text by its kind: TellRefusal, AskAgain or "
      << "TellNothingSelected of plugin/host/Refusal.h, TellFailure of plugin/host/Failure.h, or TellNote, "
      << "TellProgress, TellResult, TellPrompt of libs/razod60/CommandLine.h):" << list;
  // The kinds' own files still print: the list names where they are.
  for (const char* k : kKindFiles) EXPECT_EQ(1u, found.kindFiles.count(k)) << "no print in " << k;
}

TEST(RefusalTexts, TheScanFindsEachBarePrint) {
  const struct {
    const char* name;
    const char* file;
    const char* source;
    std::vector<std::string> bare;
  } cases[] = {
      {"a print", "x.cpp", u8"  acutPrintf(\"\\n没有选择遮挡建筑物!\");\n", {"x.cpp:1: acutPrintf"}},
      {"a print over two lines", "x.cpp", u8"x();\nacutPrintf(\n  \"\\n%s编号已达%d\", a);", {"x.cpp:2: acutPrintf"}},
      {"the host's global name", "x.cpp", "::acutPrintf(\"%s\", t);", {"x.cpp:1: acutPrintf"}},
      {"a print taken as a pointer", "x.cpp", "auto p = &acutPrintf;", {"x.cpp:1: acutPrintf"}},
      {"the host's prompt", "x.cpp", "acedPrompt(\"\\n完成\");", {"x.cpp:1: acedPrompt"}},
      {"standard output", "x.cpp", "printf(\"a\");\nstd::cout << 1;\nputs(\"b\");",
       {"x.cpp:1: printf", "x.cpp:2: cout", "x.cpp:3: puts"}},
      {"each kind", "x.cpp",
       u8"TellRefusal(\"没有\");\nTellFailure(\"失败\");\nTellNote(\"%d\", n);\nTellResult(\"完成\");", {}},
      {"a comment", "x.cpp", u8"// acutPrintf(\"\\n没有选择遮挡建筑物!\");\n/* acutPrintf(\"无效\"); */", {}},
      {"a text", "x.cpp", "TellNote(\"acutPrintf(\\\"x\\\")\");", {}},
      {"a longer name", "x.cpp", "std::snprintf(b, n, \"%d\", 1); MyacutPrintf(1);", {}},
      {"a kind file", "libs/razod60/CommandLine.cpp", "acutPrintf(\"%s\", t);", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Found found;
    Look(c.file, Tokens(c.source), found);
    EXPECT_EQ(c.bare, found.bare);
  }
}
