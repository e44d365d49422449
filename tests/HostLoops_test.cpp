// Every loop that takes script lines stands on something: a modal dialog on
// itself and the window that opened it, a prompt or a drag on its command and
// drawing. Inside each, the document verbs are refused and told, and the loop
// goes on; the window that opened a modal dialog cannot be closed under it.
// The end of the script inside a loop cancels it as Esc would: the host ends
// with its own status (6, the refused lines) and saves the drawing it had.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

// A loop opened by a line of a sample script, and what is done inside it.
struct Loop {
  const char* kind;
  const char* after;               // the sample's line after which it opens ("": where the loop before left)
  std::vector<std::string> lines;  // opens it when `after` is ""; then the document verbs follow
  const char* told;                // why the verbs are refused
  std::vector<std::string> more;   // after the verbs, still inside the loop
  size_t moreRefused;              // lines of `more` refused
};

const char* const kDialog = u8"对话框打开时不能切换或关闭图形";
const char* const kCommand = u8"命令进行中，不能切换或关闭图形";

std::vector<std::string> DocumentVerbs() {
  return {"@close", "@new", "@open " + SourceFile("samples/height-site.dxf"), "@doc 1"};
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The sample cut after `last`, with each loop's lines placed (the loops in
// the sample's order).
std::vector<std::string> WithLoops(const char* sample, const std::vector<Loop>& loops, const std::string& last) {
  std::vector<std::string> lines = ReadLines(SourceFile(sample));
  const auto end = std::find(lines.begin(), lines.end(), last);
  EXPECT_NE(lines.end(), end) << last;
  if (end != lines.end()) lines.erase(end + 1, lines.end());
  auto at = lines.begin();
  for (const Loop& loop : loops) {
    std::vector<std::string> in = loop.lines;
    for (const std::string& v : DocumentVerbs()) in.push_back(v);
    in.insert(in.end(), loop.more.begin(), loop.more.end());
    if (*loop.after) {
      at = std::find(at, lines.end(), loop.after);
      EXPECT_NE(lines.end(), at) << loop.after;
      if (at == lines.end()) return lines;
      ++at;
    }
    at = lines.insert(at, in.begin(), in.end()) + in.size();
  }
  return lines;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each loop told each verb once with its reason; the run refused exactly
// those lines, ended with status 6 and saved the drawing it worked on.
void Check(const CadhostRun& run, const std::vector<Loop>& loops, const std::string& saved, const char* layer) {
  for (const char* told : {kDialog, kCommand}) {
    size_t n = 0;
    for (const Loop& loop : loops) n += std::string(loop.told) == told;
    for (const std::string& verb : DocumentVerbs())
      EXPECT_EQ(n, Count(run.output, verb + ": " + told)) << verb << " " << told << "\n" << run.output;
  }
  size_t refused = 0;
  for (const Loop& loop : loops) refused += DocumentVerbs().size() + loop.moreRefused;
  EXPECT_NE(std::string::npos, run.output.find("cadhost: " + std::to_string(refused) + " script lines were refused"))
      << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"没有打开的图形")) << run.output;
  EXPECT_EQ(6, run.exitCode) << run.output;
  ASSERT_TRUE(std::filesystem::exists(saved)) << run.output;
  EXPECT_EQ("", DxfCheck(saved));
  // The drawing the sample worked on, with what it drew before the end.
  EXPECT_NE(std::string::npos, FileText(saved).find(layer)) << layer;
}

// The storey dialog (a member of the comparison window, opened by its
// button at the idle prompt) with the script ending inside it: the window
// that holds it can neither be closed nor used while it runs.
TEST(HostLoops, StoreyDialogOfTheComparisonWindow) {
  const std::vector<Loop> loops = {
      {"modal dialog of a modeless window", "@dlg CSetMLayParaDlg dblclick 104 0", {"@dlg CSetMLayParaDlg click 606"},
       kDialog,
       {"@dlg CSetMLayParaDlg close", "@dlg CSetMLayParaDlg click 510", "@dlg CMlayPara dump"}, 2},
  };
  const std::vector<std::string> script =
      WithLoops("samples/multifloor.scr", loops, "@dlg CSetMLayParaDlg dblclick 104 0");
  const CadhostRun run = RunCadhost(script, {SourceFile("samples/height-site.dxf"), SourceFile("samples/site.dxf")},
                                    "out.dxf");
  Check(run, loops, run.install + "../out.dxf", "KD_RZ_JZBG");
  EXPECT_NE(std::string::npos, run.output.find("@dlg CSetMLayParaDlg close: CSetMLayParaDlg is disabled"))
      << run.output;
  // The dialog went on after every refused line.
  EXPECT_NE(std::string::npos, run.output.find("[window] CMlayPara ")) << run.output;
}

// A modal dialog opened from the panel's menu at the idle prompt, one opened
// by a modeless window (its parent cannot be used under it), one inside a
// command, the selection prompt of a command and its drag, where the script
// ends.
TEST(HostLoops, DialogsPromptsAndDragOfTheSinglePointRun) {
  const std::vector<Loop> loops = {
      {"modal dialog from a menu", "@menu 32870", {}, kDialog, {}, 0},
      {"modal dialog of a modeless window", "SetMPointDis", {"@dlg CSelDis click 520"}, kDialog,
       {"@dlg CSelDis click IDCANCEL", "@dlg CRoofModeNoteDlg click IDCANCEL"}, 1},
      {"modal dialog of a command", "@dlg CSelDis click IDOK", {"INSERTMEMO"}, kDialog,
       {"@dlg CAnaDescDlg click IDCANCEL"}, 0},
      {"selection prompt", "spfx", {}, kCommand, {}, 0},
      {"drag prompt", "", {"ALL", "", "@drag 20,40"}, kCommand, {"10,40", "@drag 30,40"}, 0},
  };
  const std::vector<std::string> script = WithLoops("samples/single-point.scr", loops, "spfx");
  const CadhostRun run = RunCadhost(script, {SourceFile("samples/height-site.dxf"), SourceFile("samples/site.dxf")},
                                    "out.dxf");
  Check(run, loops, run.install + "../out.dxf", "KD_RZ_SFX");
}

}  // namespace
