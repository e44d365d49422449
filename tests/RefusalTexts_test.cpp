// A scan of the plug-in and the maker's libraries: every text printed on the
// command line goes through a function that names its kind, so nothing can
// tell a refusal or a failure without its count. A refusal goes through
// TellRefusal, AskAgain or TellNothingSelected (plugin/host/Refusal.h), so the
// script line that started the act counts as refused; a failure through
// TellFailure (plugin/host/Failure.h), so the run ends with the failure status;
// notes, progress, results and prompts through TellNote, TellProgress,
// TellResult and TellPrompt (libs/razod60/CommandLine.h). The host's print
// (acutPrintf) and its kin appear only in the files that define those kinds.
// A box names its kind by its type: a failure's stop icon (counted), a
// question's buttons (the answer chooses), a note's information icon; a
// refusal's box is TellRefusal's. A note or progress line whose text tells a
// failure ("失败", "出错", "错误") is a failure's (a warning, "警告", goes on).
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
const std::set<std::string> kBarePrints = {"acutPrintf", "acedPrompt", "printf", "vprintf",  "puts",   "putchar",
                                           "cout",       "cerr",       "clog",   "wcout",    "wcerr",  "_tprintf",
                                           "wprintf",    "_putts",     "_putws", "putwchar", "perror"};
// Writers of a stream or a descriptor that print bare when given standard
// output or error.
const std::set<std::string> kStreamWrites = {"fprintf", "vfprintf", "fputs", "fputc", "putc", "fwrite", "fwprintf"};
const std::set<std::string> kStandardStreams = {"stdout", "stderr"};
const std::set<std::string> kDescriptorWrites = {"write", "writev"};
const std::set<std::string> kStandardDescriptors = {"1", "2", "STDOUT_FILENO", "STDERR_FILENO"};
// Message boxes and the types that say their kind.
const std::set<std::string> kBoxes = {"AfxMessageBox", "MessageBox", "MessageBoxA", "MessageBoxW"};
const std::set<std::string> kBoxKinds = {"MB_ICONSTOP",   "MB_ICONERROR",  "MB_ICONHAND",         "MB_ICONINFORMATION",
                                         "MB_ICONASTERISK", "MB_YESNO",    "MB_YESNOCANCEL",      "MB_OKCANCEL",
                                         "MB_RETRYCANCEL",  "MB_ABORTRETRYIGNORE", "MB_CANCELTRYCONTINUE"};
// Lines that count in nothing, and the words of a failure their text must not tell.
const std::set<std::string> kUncountedLines = {"TellNote", "TellProgress", "TellResult", "TellPrompt"};
const char* const kFailureWords[] = {u8"失败", u8"出错", u8"错误", "failed", "error", "Error"};
const char* const kWarning = u8"警告";

// The files that define the kinds, the only ones that print bare.
const char* const kKindFiles[] = {"plugin/host/Refusal.cpp", "libs/razod60/CommandLine.cpp"};
// The maker's box passes its caller's type on (its callers are looked at).
const char* const kBoxWrappers[] = {"libs/dezad60/dezad60.h", "libs/dezad60/Controls.cpp"};

struct Found {
  std::vector<std::string> bare;  // "file:line: name" of each bare print
  std::set<std::string> kindFiles;  // the kind files met, each with a print
};

bool IsKindFile(const std::string& rel) {
  for (const char* k : kKindFiles)
    if (rel == k) return true;
  return false;
}

// The tokens of a call's arguments: from the mark after tokens[i] when it
// opens one, to its closing mark; none when tokens[i] is no call.
std::vector<Token> Arguments(const std::vector<Token>& tokens, size_t i) {
  std::vector<Token> out;
  if (i + 1 >= tokens.size() || tokens[i + 1].kind != Token::Mark || tokens[i + 1].value != "(") return out;
  int depth = 0;
  for (size_t j = i + 1; j < tokens.size(); ++j) {
    if (tokens[j].kind == Token::Mark && tokens[j].value == "(") ++depth;
    if (tokens[j].kind == Token::Mark && tokens[j].value == ")" && --depth == 0) break;
    if (j > i + 1) out.push_back(tokens[j]);
  }
  return out;
}

bool AnyWordOf(const std::vector<Token>& args, const std::set<std::string>& words) {
  for (const Token& a : args)
    if (a.kind == Token::Word && words.count(a.value)) return true;
  return false;
}

// What a token starts that prints or shows without its kind, or empty.
std::string Unkinded(const std::string& rel, const std::vector<Token>& tokens, size_t i) {
  const Token& t = tokens[i];
  if (t.kind != Token::Word) return std::string();
  if (kBarePrints.count(t.value)) return t.value;
  if (kStreamWrites.count(t.value) && AnyWordOf(Arguments(tokens, i), kStandardStreams)) return t.value;
  if (kDescriptorWrites.count(t.value)) {
    const std::vector<Token> args = Arguments(tokens, i);
    if (!args.empty() && args[0].kind == Token::Word && kStandardDescriptors.count(args[0].value)) return t.value;
  }
  if (kBoxes.count(t.value)) {
    for (const char* w : kBoxWrappers)
      if (rel == w) return std::string();
    const std::vector<Token> args = Arguments(tokens, i);
    if (!args.empty() && !AnyWordOf(args, kBoxKinds)) return t.value + " without its kind";
  }
  if (kUncountedLines.count(t.value))
    for (const Token& a : Arguments(tokens, i)) {
      if (a.kind != Token::Text || a.value.find(kWarning) != std::string::npos) continue;
      for (const char* w : kFailureWords)
        if (a.value.find(w) != std::string::npos) return t.value + " telling a failure";
    }
  return std::string();
}

void Look(const std::string& rel, const std::vector<Token>& tokens, Found& found) {
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string what = Unkinded(rel, tokens, i);
    if (what.empty()) continue;
    if (IsKindFile(rel))
      found.kindFiles.insert(rel);
    else
      found.bare.push_back(rel + ":" + std::to_string(tokens[i].line) + ": " + what);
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
      {"standard error and wide prints", "x.cpp", "std::cerr << e;\n_tprintf(_T(\"a\"));\nstd::clog << 1;",
       {"x.cpp:1: cerr", "x.cpp:2: _tprintf", "x.cpp:3: clog"}},
      {"a stream write to standard output or error", "x.cpp",
       "fprintf(stdout, \"%d\", n);\nfputs(t,\n  stderr);\nfprintf(f, \"%d\", n);\nfwrite(b, 1, n, out);",
       {"x.cpp:1: fprintf", "x.cpp:2: fputs"}},
      {"a descriptor write to standard output", "x.cpp",
       "write(1, b, n);\n::write(STDERR_FILENO, b, n);\nwrite(fd, b, n);\nm_file.write(b, 1);",
       {"x.cpp:1: write", "x.cpp:2: write"}},
      {"a box without its kind", "x.cpp",
       u8"AfxMessageBox(\"推算精度太小\");\nMessageBox(\"完毕!\", \"图形打包\");\n"
       u8"AfxMessageBox(t, MB_ICONEXCLAMATION);\n::MessageBox(NULL, t, c, MB_OK);",
       {"x.cpp:1: AfxMessageBox without its kind", "x.cpp:2: MessageBox without its kind",
        "x.cpp:3: AfxMessageBox without its kind", "x.cpp:4: MessageBox without its kind"}},
      {"boxes of their kinds", "x.cpp",
       u8"AfxMessageBox(\"失败\", MB_OK | MB_ICONSTOP);\nAfxMessageBox(q, MB_YESNO | MB_ICONQUESTION);\n"
       u8"MessageBox(\"完成!\", \"提示\", MB_ICONINFORMATION);\nTellRefusal(t, {MB_ICONEXCLAMATION});",
       {}},
      {"a box passed on by the maker's library", "libs/dezad60/Controls.cpp",
       "int CRnvLib::AfxMessageBox(LPCSTR t, UINT type) { return ::AfxMessageBox(t, type); }", {}},
      {"a note or progress telling a failure", "x.cpp",
       u8"TellNote(\"\\n%s: 错误状态 %d\", r, es);\nTellProgress(\"\\n创建字体失败!\");\n"
       u8"TellNote(\n  \"\\nopen entity failed\");\nTellNote(\"\\n 警告: 提取异型屋顶参数出错!\");\n"
       u8"TellFailure(\"\\n创建字体失败!\");",
       {"x.cpp:1: TellNote telling a failure", "x.cpp:2: TellProgress telling a failure",
        "x.cpp:3: TellNote telling a failure"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Found found;
    Look(c.file, Tokens(c.source), found);
    EXPECT_EQ(c.bare, found.bare);
  }
}
