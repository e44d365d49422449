// Every refusal is told once and counts the script line that started the act
// as refused, whatever route started it: a command typed, a LISP call, a menu
// item, a window's button. Each run ends with the refused lines' status 6 and
// one refused line, the act's own. A selection or pick cancelled (Esc) tells
// its line and refuses nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "acedhost.h"
#include "razod60.h"

namespace {

// The single-point sample's settings of the panel: its lines before spfx.
std::vector<std::string> PanelSet() {
  std::vector<std::string> lines = ReadLines(SourceFile("samples/single-point.scr"));
  lines.erase(std::find(lines.begin(), lines.end(), "spfx"), lines.end());
  return lines;
}

// The site after the single-point sample (its results on KD_RZ_SFX), saved
// with KD_RZ_SFX locked; made once.
const std::string& LockedResults() {
  static std::string locked;
  if (!locked.empty()) return locked;
  const std::string analysed = ::testing::TempDir() + "kd_refusals_analysed.dxf";
  std::vector<std::string> script = ReadLines(SourceFile("samples/single-point.scr"));
  script.push_back("@save " + analysed);
  const CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")});
  EXPECT_EQ(0, run.exitCode) << run.output;
  locked = ::testing::TempDir() + "kd_refusals_locked.dxf";
  kdhost::HostFixture host(analysed);
  EXPECT_TRUE(CKDLayer::SetIsLocked("KD_RZ_SFX", true));
  host.Run({"@save " + locked});
  return locked;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const std::string kSfxLocked = u8"图层KD_RZ_SFX已锁定，命令未执行！";
const std::string kInterval = u8"分析采样间隔应在1分钟和120分钟之间。";
const std::string kNoObstructions = u8"没有选择遮挡建筑物!";

TEST(Refusals, EachIsToldOnceAndCountsTheActsLineWhateverItsRoute) {
  const struct Case {
    const char* name;
    bool lockedResults;               // on the analysed site with KD_RZ_SFX locked
    std::vector<std::string> before;  // after the panel's settings
    std::vector<std::string> act;     // the refused act's lines
    std::string told;
    bool refused = true;              // false: told, and no refusal (a cancel)
  } cases[] = {
      // The panel refuses its analysis interval 0.
      {"interval, typed", false, {"@dlg Ctamberdlg set 1020 0"}, {"spfx"}, kInterval},
      {"interval, LISP", false, {"@dlg Ctamberdlg set 1020 0"}, {"(c:spfx)"}, kInterval},
      {"interval, menu", false, {"@dlg Ctamberdlg set 1020 0"}, {"@menu 32840"}, kInterval},
      {"interval, window lay-out", false, {"@dlg Ctamberdlg set 1020 0"}, {"bzch"}, kInterval},
      // The minimum altitude emptied while switched on.
      {"altitude, typed", false,
       {"@dlg Ctamberdlg check 439 1", "@dlg Ctamberdlg set 268 \"\""}, {"spfx"},
       u8"有效太阳高度角（度）: 请输入一个在 0 和 90 之间的数字。"},
      {"altitude, menu", false,
       {"@dlg Ctamberdlg check 439 1", "@dlg Ctamberdlg set 268 \"\""}, {"@menu 32840"},
       u8"有效太阳高度角（度）: 请输入一个在 0 和 90 之间的数字。"},
      // The result layer locked: refused before the analysis starts.
      {"result layer, typed", true, {}, {"spfx"}, kSfxLocked},
      {"result layer, LISP", true, {}, {"(c:spfx)"}, kSfxLocked},
      {"result layer, menu", true, {}, {"@menu 32840"}, kSfxLocked},
      // A write refused on the locked layer inside the command, which is undone.
      {"clear, typed", true, {}, {"kdClear", "S", "ALL", ""}, kSfxLocked},
      {"clear, LISP", true, {}, {"(c:kdClear)", "S", "ALL", ""}, kSfxLocked},
      {"clear, menu", true, {}, {"@menu 32909", "S", "ALL", ""}, kSfxLocked},
      // The report window's 存入文件 refuses a standard of 0 minutes.
      {"report standard, button", false,
       {"tamberreport", "@dlg CReportDlg set 357 100001", "@dlg CReportDlg set 367 100002",
        "@dlg CReportDlg click 422", "@dlg CReportDlg set 244 1.35", "@dlg CReportDlg set 243 0"},
       {"@dlg CReportDlg click 420"}, u8"控制标准不合法!"},
      // A host edit typed skips the objects on the locked layer.
      {"erase, typed", true, {}, {"ERASE", "ALL", ""}, u8"对象在锁定的图层上。"},
      {"mirror, typed", true, {}, {"MIRROR", "ALL", "", "0,-100", "100,-100", "N"}, u8"对象在锁定的图层上。"},
      // A selection ended with nothing selected ends the analysis; Esc there
      // is no refusal.
      {"empty selection, typed", false, {}, {"yyfx", ""}, kNoObstructions},
      {"empty selection, LISP", false, {}, {"(c:kdMSR)", ""}, kNoObstructions},
      {"empty selection, menu", false, {}, {"@menu 32839", ""}, kNoObstructions},
      {"selection cancelled", false, {}, {"yyfx", "^C"}, kNoObstructions, false},
      {"wall points cancelled", false, {}, {"LMAREAPT", "ALL", "", "^C"}, u8"没有选择投影壁,程序退出!", false},
      {"wall points ended", false, {}, {"LMAREAPT", "ALL", "", ""}, u8"没有选择投影壁,程序退出!"},
      // A pick of one entity ended with nothing picked; Esc there is no refusal.
      {"wall pick ended", false, {}, {"mlfxn", ""}, u8"发生错误,程序中止!"},
      {"wall pick cancelled", false, {}, {"mlfxn", "^C"}, u8"发生错误,程序中止!", false},
      {"boundary pick ended", false, {}, {"mpfx", "ALL", "", "2", "X", ""}, u8"出现不可处理的结果，程序结束!"},
      {"boundary pick cancelled", false, {}, {"mpfx", "ALL", "", "2", "X", "^C"}, u8"出现不可处理的结果，程序结束!",
       false},
      // A host variable LISP cannot set.
      {"host variable, LISP", false, {}, {"(setvar \"NOSUCHVAR\" 1)"}, u8"AutoCAD 变量设置被拒绝: \"NOSUCHVAR\""},
      // Nothing in the drawing for the command.
      {"no shadows, typed", false, {}, {"smshow"}, u8"当前图没有阴影线!"},
      {"no shadows, LISP", false, {}, {"(c:smshow)"}, u8"当前图没有阴影线!"},
  };
  std::set<std::vector<std::string>> setUps;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string drawing = c.lockedResults ? LockedResults() : SourceFile("samples/site.dxf");
    std::vector<std::string> script = PanelSet();
    script.insert(script.end(), c.before.begin(), c.before.end());
    // Nothing refused before the act but a value the panel drops when the
    // host quits (told on its own line).
    std::vector<std::string> key = script;
    key.push_back(drawing);
    if (setUps.insert(key).second) {
      const CadhostRun setUp = RunCadhost(script, {drawing});
      const bool dropped = setUp.output.find(u8"不能使用，保存原值") != std::string::npos;
      ASSERT_EQ(dropped ? 6 : 0, setUp.exitCode) << setUp.output;
    }
    script.insert(script.end(), c.act.begin(), c.act.end());
    const CadhostRun run = RunCadhost(script, {drawing});
    EXPECT_EQ(c.refused ? 6 : 0, run.exitCode) << run.output;
    EXPECT_EQ(1u, Count(run.output, c.told)) << run.output;
    EXPECT_EQ(c.refused, run.output.find("cadhost: 1 script line was refused") != std::string::npos) << run.output;
  }
}

// A refused analysis that changed nothing leaves no step: the U after it
// undoes the LINE drawn before it, not an empty step named after it.
TEST(Refusals, ARefusedCommandLeavesNoStepForU) {
  std::vector<std::string> script = PanelSet();
  const std::vector<std::string> act = {"LINE", "200,200", "210,210", "", "spfx", "ALL", "", "10,40", "", "U"};
  script.insert(script.end(), act.begin(), act.end());
  const CadhostRun run = RunCadhost(script, {LockedResults()});
  EXPECT_EQ(1u, Count(run.output, kSfxLocked)) << run.output;
  const size_t u = run.output.rfind(u8"命令: U\n");
  ASSERT_NE(std::string::npos, u) << run.output;
  EXPECT_EQ(u8"命令: U\nLINE\n", run.output.substr(u, std::string(u8"命令: U\nLINE\n").size())) << run.output;
}

}  // namespace
