// Keys a number edit refuses, typed through cadhost as a person types them:
// each refused key is told ("[beep]"), the edit keeps the text it had before
// that key, and a `set` whose value the edit does not show is a refused line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

struct Keys {
  const char* window;
  const char* control;
  const char* typed;
  const char* shown;  // what the edit keeps
  int beeps;
};

// The multi-floor line window's storey count (whole), control hours (0 to 10)
// and spacing; the city entry's degrees and minutes.
const Keys kMultiFloor[] = {
    {"CSetMLayParaDlg", "494", "5.5", "55", 1},
    {"CSetMLayParaDlg", "521", "11", "1", 1},
    {"CSetMLayParaDlg", "520", "1e-7", "17", 2},
};
const Keys kCity[] = {
    {"CCityInputDlg", "230", "181", "18", 1},
    {"CCityInputDlg", "231", "9.5", "9", 2},   // 95 is past 90 too
    {"CCityInputDlg", "232", "60", "6", 1},
    {"CCityInputDlg", "233", "-5", "5", 1},
};

void Check(const CadhostRun& run, const std::vector<Keys>& rows) {
  int beeps = 0;
  for (const Keys& k : rows) {
    beeps += k.beeps;
    const std::string refused = std::string("control ") + k.control + " of " + k.window + " shows \"" + k.shown +
                                "\" after typing \"" + k.typed + "\"";
    EXPECT_NE(std::string::npos, run.output.find(refused)) << refused << "\n" << run.output;
  }
  EXPECT_EQ((size_t)beeps, Count(run.output, "[beep]")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("cadhost: " + std::to_string(rows.size()) + " script lines were refused"))
      << run.output;
  EXPECT_EQ(6, run.exitCode) << run.output;
}

TEST(RefusedKeys, MultiFloorWindowTellsEachKeyAndCountsTheLine) {
  // The sample up to its storey fields: the window open with its buildings
  // and line chosen, so that a filter (and with it the control hours) can be.
  std::vector<std::string> script = ReadLines(SourceFile("samples/multifloor.scr"));
  const auto end = std::find(script.begin(), script.end(), "@dlg CSetMLayParaDlg check 574 1");
  ASSERT_NE(script.end(), end);
  script.erase(end, script.end());
  script.push_back(u8"@dlg CSetMLayParaDlg choose 579 建后不满足");
  std::vector<Keys> rows(std::begin(kMultiFloor), std::end(kMultiFloor));
  for (const Keys& k : rows) script.push_back(std::string("@dlg ") + k.window + " set " + k.control + " " + k.typed);
  // A value the edit takes is no refused line and beeps not.
  script.push_back("@dlg CSetMLayParaDlg set 494 3");
  script.push_back("@dlg CSetMLayParaDlg dump");
  const CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")});
  Check(run, rows);
}

TEST(RefusedKeys, CityEntryTellsEachKeyAndCountsTheLine) {
  std::vector<std::string> script = {"@dlg Ctamberdlg click 226", u8"@dlg CCityDlg choose 227 \"河 北\"",
                                      "@dlg CCityDlg click 32803"};
  std::vector<Keys> rows(std::begin(kCity), std::end(kCity));
  for (const Keys& k : rows) script.push_back(std::string("@dlg ") + k.window + " set " + k.control + " " + k.typed);
  script.push_back("@dlg CCityInputDlg set 230 116");
  script.push_back("@dlg CCityInputDlg click IDCANCEL");
  script.push_back("@dlg CCityDlg click IDCANCEL");
  const CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")});
  Check(run, rows);
}

}  // namespace
