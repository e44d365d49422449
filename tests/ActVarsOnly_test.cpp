// A scan of the plug-in: a variable a person sets for himself (CMDECHO,
// OSMODE, ORTHOMODE, PICKBOX, APERTURE, CLAYER, CELTYPE, ANGDIR, INSUNITS) is
// changed for an act only through ActVars (plugin/host/ActVars.h), which puts
// it back when the act's scope ends, however it ends; never by hand (the
// maker's Set0/Set1 and SaveVar/RestoreVar pairs, SetSysVar or acedSetVar of
// such a variable), whose put-back a return, a refusal or Esc passes by.
// TEXTSTYLE is not among them: the panel's text style is made current for the
// texts the system writes and stays so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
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

const std::set<std::string> kHandPairs = {"Set0", "Set1", "SaveVar", "RestoreVar"};
const std::set<std::string> kSetters = {"SetSysVar", "acedSetVar"};
const std::set<std::string> kPersonsVariables = {"CMDECHO", "OSMODE", "ORTHOMODE", "PICKBOX", "APERTURE",
                                                 "CLAYER",  "CELTYPE", "ANGDIR",   "INSUNITS"};

// Files that may set them, each for its reason.
const struct {
  const char* file;
  const char* reason;
} kAllowed[] = {
    {"plugin/host/ActVars.cpp", "ActVars itself"},
    {"plugin/host/TextSpec.cpp", "EnsureLinetype makes the linetype current (CELTYPE) by its own rule"},
};

bool Allowed(const std::string& rel) {
  for (const auto& a : kAllowed)
    if (rel == a.file) return true;
  return false;
}

// Test code sets the variables a test starts from.
bool IsTestCode(const std::string& rel) {
  return rel.find("_test.cpp") != std::string::npos || rel.find("TestSupport") != std::string::npos;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::toupper(c); });
  return s;
}

// "file:line: what" of each change by hand in the tokens of one file.
void Look(const std::string& rel, const std::vector<Token>& tokens, std::vector<std::string>& found) {
  if (Allowed(rel) || IsTestCode(rel)) return;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind != Token::Word || tokens[i + 1].kind != Token::Mark || tokens[i + 1].value != "(") continue;
    std::string what;
    if (kHandPairs.count(t.value)) {
      what = t.value;
    } else if (kSetters.count(t.value) && i + 2 < tokens.size()) {
      const Token& name = tokens[i + 2];
      if (name.kind != Token::Text)
        what = t.value + " of a variable not named";
      else if (kPersonsVariables.count(Upper(name.value)))
        what = t.value + " " + Upper(name.value);
    }
    if (!what.empty()) found.push_back(rel + ":" + std::to_string(t.line) + ": " + what);
  }
}

}  // namespace

TEST(ActVarsOnly, ThePersonsVariablesChangeOnlyThroughActVars) {
  const fs::path root = fs::path(SourceFile("plugin")).parent_path();
  std::vector<std::string> found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / "plugin"))
    if (e.is_regular_file() && Scanned(e.path()))
      Look(fs::relative(e.path(), root).generic_string(), Tokens(Read(e.path())), found);
  std::string list;
  for (const std::string& f : found) list += "\n  " + f;
  EXPECT_TRUE(found.empty()) << found.size()
                             << " changes by hand (set them through an ActVars of the act: Quiet, Set, "
                                "UseLayer, Keep; StayOn for a layer its rule leaves current):"
                             << list;
  // Each file allowed still sets one: the list names where they are.
  for (const auto& a : kAllowed) {
    std::vector<std::string> own;
    const std::vector<Token> tokens = Tokens(Read(root / a.file));
    for (size_t i = 0; i + 2 < tokens.size(); ++i)
      if (kSetters.count(tokens[i].value) && tokens[i + 1].value == "(") own.push_back(a.file);
    EXPECT_FALSE(own.empty()) << a.file << " (" << a.reason << ") sets none: drop it from the list";
  }
}

TEST(ActVarsOnly, TheScanFindsEachChangeByHand) {
  const struct {
    const char* name;
    const char* file;
    const char* source;
    std::vector<std::string> found;
  } cases[] = {
      {"the maker's pairs", "plugin/x.cpp",
       "CString layer = Set0();\nSet1(layer);\nconst CString s = SaveVar();\nRestoreVar(s);",
       {"plugin/x.cpp:1: Set0", "plugin/x.cpp:2: Set1", "plugin/x.cpp:3: SaveVar", "plugin/x.cpp:4: RestoreVar"}},
      {"a person's variable set", "plugin/x.cpp",
       "SetSysVar(\"OSMODE\", 0);\nSetSysVar(\"clayer\", (LPCSTR)layer);\nacedSetVar(\"CMDECHO\", &rb);\n"
       "SetSysVar(\n  \"INSUNITS\", insunits);",
       {"plugin/x.cpp:1: SetSysVar OSMODE", "plugin/x.cpp:2: SetSysVar CLAYER", "plugin/x.cpp:3: acedSetVar CMDECHO",
        "plugin/x.cpp:4: SetSysVar INSUNITS"}},
      {"a variable by a name not written out", "plugin/x.cpp", "SetSysVar(name, 1);",
       {"plugin/x.cpp:1: SetSysVar of a variable not named"}},
      {"through ActVars", "plugin/x.cpp",
       "ActVars vars;\nvars.Quiet();\nvars.Set(\"APERTURE\", GetSysVar(\"PICKBOX\"));\nvars.UseLayer(\"KD_RZ_SFX\");", {}},
      {"the panel's text style and other variables", "plugin/x.cpp",
       "SetSysVar(\"TEXTSTYLE\", style);\nSetSysVar(\"USERS1\", t);\nGetSysVar(\"OSMODE\");", {}},
      {"a comment and a text", "plugin/x.cpp", "// Set0();\nTellNote(\"SetSysVar(\\\"OSMODE\\\", 0)\");", {}},
      {"ActVars itself and test code", "plugin/host/ActVars.cpp", "SetSysVar(name, value);", {}},
      {"test code", "plugin/model/WindowDefine_test.cpp", "SetSysVar(\"OSMODE\", 7);", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> found;
    Look(c.file, Tokens(c.source), found);
    EXPECT_EQ(c.found, found);
  }
}
