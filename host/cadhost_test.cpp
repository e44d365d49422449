// cadhost end to end: a plug-in module loaded with dlopen, a script with
// commands, a typed form, a host command inserting a block file, and the
// saved drawing read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

#include "dbents.h"
#include "dbmain.h"
#include "dbsymtb.h"
#include "DxfCheck.h"

namespace {

// The build folder: KD_BUILD_DIR, else two levels above this test program
// (<build>/host/cadhost_test).
std::string BuildDir() {
  const char* d = std::getenv("KD_BUILD_DIR");
  if (d && *d) return d;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  std::string path(self, static_cast<size_t>(n));
  for (int i = 0; i < 2; ++i) path = path.substr(0, path.find_last_of('/'));
  return path;
}

std::string RunCommand(const std::string& command, int& status) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  std::string out;
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  status = pclose(pipe);
  return out;
}

std::string Temp(const std::string& name) { return ::testing::TempDir() + name; }

int CountType(AcDbDatabase& db, const char* type) {
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return -1;
  int n = 0;
  for (AcDbObjectId id : ms->entityIds()) {
    AcDbEntity* e = nullptr;
    if (id.isErased() || acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
    if (std::string(e->dxfName()) == type) ++n;
    e->close();
  }
  ms->close();
  return n;
}

class Cadhost : public ::testing::Test {
 protected:
  void SetUp() override {
    cadhost = BuildDir() + "/host/cadhost";
    plugin = BuildDir() + "/host/cadhost_testplugin.so";
    if (!std::ifstream(cadhost).good() || !std::ifstream(plugin).good()) GTEST_SKIP() << "not built";
  }
  // Runs the script's text with the test plug-in (and the options given);
  // answers what was shown, the exit status in `status`.
  std::string RunScript(const std::string& text, int& status, const std::string& options = "") {
    const std::string script = Temp("hosttest_script.scr");
    std::ofstream(script) << text;
    std::string shown = RunCommand(cadhost + " --registry " + Temp("hosttest_reg.txt") + " --plugin " + plugin +
                                       options + " --script " + script,
                                   status);
    status = WEXITSTATUS(status);
    return shown;
  }
  std::string cadhost, plugin;
};

TEST_F(Cadhost, RunsAScriptWithAPluginAndSaves) {
  // A block file: a circle.
  std::string block = Temp("hosttest_blk.dxf");
  {
    AcDbDatabase db(true, true);
    auto* c = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 1.0);
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
    ms->appendAcDbEntity(c);
    ms->close();
    c->close();
    ASSERT_EQ(Acad::eOk, db.dxfOut(block.c_str()));
  }
  std::string script = Temp("hosttest.scr");
  std::string out = Temp("hosttest_out.dxf");
  std::remove(out.c_str());
  {
    std::ofstream s(script);
    s << "; a line, a greeting, a block, an error\n"
      << "tdraw\n0,0\n30,40\n"
      << u8"(greet \"世界\")\n"
      << "-insert\nblk=" << block << "\n5,5\n2\n\n0\n"
      << "nosuch\n"
      << "tdraw\n1,1\n^C\n";
  }
  int status = 0;
  std::string shown = RunCommand(cadhost + " --registry " + Temp("hosttest_reg.txt") + " --plugin " + plugin +
                                     " --script " + script + " --save " + out,
                                 status);
  // The unknown command is the script's one refused line: status 6 and the count.
  EXPECT_EQ(6, WEXITSTATUS(status)) << shown;
  EXPECT_NE(std::string::npos, shown.find("cadhost: 1 script line was refused")) << shown;
  for (const char* text : {"[init]", "[load dwg]", u8"命令: tdraw", u8"终点: 30,40", u8"已画线。", u8"你好 世界", "T",
                           u8"未知命令“nosuch”", u8"*取消*", "[unload dwg]", "[prequit]", "[quit]", "[unload app]"})
    EXPECT_NE(std::string::npos, shown.find(text)) << text << "\n" << shown;
  EXPECT_LT(shown.find("[prequit]"), shown.find("[unload dwg]"));
  EXPECT_LT(shown.find("[unload dwg]"), shown.find("[quit]"));
  EXPECT_LT(shown.find("[quit]"), shown.find("[unload app]"));

  AcDbDatabase saved(false, true);
  ASSERT_EQ(Acad::eOk, saved.dxfIn(out.c_str())) << saved.lastDxfError();
  EXPECT_EQ(1, CountType(saved, "LINE"));
  EXPECT_EQ(1, CountType(saved, "INSERT"));

  EXPECT_EQ("", KdDxfCheck(out));
}

TEST_F(Cadhost, BadArgumentsAndMissingFilesChangeNothing) {
  int status = 0;
  std::string out = Temp("hosttest_untouched.dxf");
  std::remove(out.c_str());
  std::string shown = RunCommand(cadhost + " --script /nonexistent/x.scr --save " + out, status);
  EXPECT_EQ(4, WEXITSTATUS(status)) << shown;
  EXPECT_FALSE(std::ifstream(out).good());
  shown = RunCommand(cadhost + " --open /nonexistent/site.dxf --save " + out, status);
  EXPECT_EQ(3, WEXITSTATUS(status)) << shown;
  EXPECT_NE(std::string::npos, shown.find("site.dxf")) << shown;
  shown = RunCommand(cadhost + " --plugin /nonexistent/x.so", status);
  EXPECT_EQ(2, WEXITSTATUS(status)) << shown;
}

// The plug-in named as the usage line writes it: a name without a folder is
// the file of that name in the current folder, a relative path is taken from
// the current folder, an absolute one as it is.
TEST_F(Cadhost, PluginNameIsAFileOfTheCurrentFolder) {
  const std::string build = BuildDir();
  const std::string script = Temp("hosttest_plugin.scr");
  std::ofstream(script) << "tdraw\n0,0\n1,1\n";
  struct Case {
    std::string folder, plugin;
    int status;
  } cases[] = {
      {build + "/host", "cadhost_testplugin.so", 0},
      {build + "/host", "./cadhost_testplugin.so", 0},
      {build, "host/cadhost_testplugin.so", 0},
      {"/", plugin, 0},
      {build, "cadhost_testplugin.so", 2},  // not in this folder
  };
  for (const Case& c : cases) {
    int status = 0;
    std::string shown = RunCommand("cd '" + c.folder + "' && '" + cadhost + "' --registry " + Temp("hosttest_reg.txt") +
                                       " --plugin '" + c.plugin + "' --script " + script,
                                   status);
    EXPECT_EQ(c.status, WEXITSTATUS(status)) << c.folder << " " << c.plugin << "\n" << shown;
    EXPECT_EQ(c.status == 0, shown.find(u8"已画线。") != std::string::npos) << c.plugin << "\n" << shown;
  }
}

// Bad usage: the message names what was wrong, then the usage; exit 1.
TEST_F(Cadhost, BadUsageIsNamed) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"", "usage: cadhost"},
      {" --bogus", "cadhost: unknown option --bogus\nusage: cadhost"},
      {" --save", "cadhost: option --save needs a value\nusage: cadhost"},
      {" site.dxf", "cadhost: unexpected argument site.dxf\nusage: cadhost"},
  };
  for (const Case& c : cases) {
    int status = 0;
    std::string shown = RunCommand(cadhost + c.args, status);
    EXPECT_EQ(1, WEXITSTATUS(status)) << c.args << "\n" << shown;
    EXPECT_EQ(0u, shown.find(c.message)) << c.args << "\n" << shown;
  }
}

// A registry that names no install folder, a missing one or one without the
// shipped files: one line naming the registry file and the folder, before any
// command runs; the script still runs.
TEST_F(Cadhost, RegistryWithoutAUsableInstallFolderIsNamedAtLoad) {
  std::string folder = Temp("hosttest_install/");
  std::string cmd = "rm -rf " + folder + " && mkdir -p " + folder + " && cd " + folder +
                    " && touch citypos.dat lockpara.dat kdwinm.dxf kdwinmm.dxf sptamber.dxf tamber_north_ang.dxf"
                    " tln.dxf TriAngle.dxf";
  ASSERT_EQ(0, std::system(cmd.c_str()));
  std::string script = Temp("hosttest_reg.scr");
  std::ofstream(script) << "tdraw\n0,0\n1,1\n";
  struct Case {
    std::string registryText, expected;
  } cases[] = {
      {"", "names no install folder: add a line \"Path\"=\"/path/to/install/\" under "
           "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]"},
      {"\"Path\"=\"/nonexistent/kd/\"\n", "names the install folder /nonexistent/kd/, which does not exist"},
      {"\"Path\"=\"" + folder + "\"\n", "names the install folder " + folder + ", which lacks tuqian.dxf"},
  };
  for (const Case& c : cases) {
    std::string registry = Temp("hosttest_badreg.txt");
    std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n" << c.registryText;
    int status = 0;
    std::string shown =
        RunCommand(cadhost + " --registry " + registry + " --plugin " + plugin + " --script " + script, status);
    EXPECT_EQ(0, WEXITSTATUS(status)) << shown;
    std::string line = "cadhost: registry " + registry + " " + c.expected + "\n";
    size_t at = shown.find(line);
    EXPECT_NE(std::string::npos, at) << shown;
    EXPECT_LT(at, shown.find("[init]")) << shown;
    EXPECT_NE(std::string::npos, shown.find(u8"已画线。")) << shown;
  }
  // A complete folder: no line.
  std::ofstream(folder + "tuqian.dxf") << "";
  std::string registry = Temp("hosttest_goodreg.txt");
  std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n\"Path\"=\"" << folder << "\"\n";
  int status = 0;
  std::string shown = RunCommand(cadhost + " --registry " + registry + " --plugin " + plugin + " --script " + script, status);
  EXPECT_EQ(std::string::npos, shown.find("cadhost: registry")) << shown;
}

// Without --registry the file is the user's (XDG_CONFIG_HOME, else HOME):
// the first start finds none, the plug-in makes it with empty keys, and the
// line says so after the load; the next start finds it naming no folder.
TEST_F(Cadhost, AMissingRegistryFileIsNamedWithWhatBecameOfIt) {
  const std::string config = Temp("hosttest_config");
  ASSERT_EQ(0, std::system(("rm -rf " + config).c_str()));
  const std::string script = Temp("hosttest_first.scr");
  std::ofstream(script) << "tdraw\n0,0\n1,1\n";
  const std::string how = "add a line \"Path\"=\"/path/to/install/\" under [HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]";
  struct Case {
    std::string env, file;
  } cases[] = {
      {"XDG_CONFIG_HOME=" + config + "/xdg", config + "/xdg/kdtamber/registry.txt"},
      {"-u XDG_CONFIG_HOME HOME=" + config + "/home", config + "/home/.config/kdtamber/registry.txt"},
  };
  for (const Case& c : cases) {
    const std::string command =
        "env -u KDTAMBER_REGISTRY " + c.env + " " + cadhost + " --plugin " + plugin + " --script " + script;
    int status = 0;
    std::string shown = RunCommand(command, status);
    EXPECT_EQ(0, WEXITSTATUS(status)) << shown;
    const std::string created = "cadhost: registry " + c.file +
                                " did not exist: the plug-in created it with empty keys, so it names no install "
                                "folder: " + how + " in it, or give cadhost --registry FILE\n";
    EXPECT_NE(std::string::npos, shown.find(created)) << c.env << "\n" << shown;
    EXPECT_GT(shown.find(created), shown.find("[init]")) << shown;
    EXPECT_EQ(std::string::npos, shown.find(c.file + " names")) << shown;
    std::ifstream made(c.file);
    std::string text((std::istreambuf_iterator<char>(made)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]")) << text;

    shown = RunCommand(command, status);
    const std::string again = "cadhost: registry " + c.file + " names no install folder: " + how + "\n";
    EXPECT_NE(std::string::npos, shown.find(again)) << shown;
    EXPECT_LT(shown.find(again), shown.find("[init]")) << shown;
    EXPECT_EQ(std::string::npos, shown.find("did not exist")) << shown;
  }
}

// Boxes and dialogs print their transcript on lines of their own, also right
// after what was typed at the command line.
TEST_F(Cadhost, BoxesAndDialogsStartOnALineOfTheirOwn) {
  struct Case {
    const char* script;
    const char* shown;
  } cases[] = {
      {"TWARN\n", u8"命令: TWARN\n[测试] 请注意\n"},
      {"@file a.txt\nTSAVE\n", u8"命令: TSAVE\n[file dialog]"},
  };
  for (const Case& c : cases) {
    int status = 0;
    std::string shown = RunScript(c.script, status);
    EXPECT_NE(std::string::npos, shown.find(c.shown)) << c.script << shown;
  }
}

// Refused lines are counted whatever refused them; the run goes on; exit 6.
TEST_F(Cadhost, RefusedLinesAreCountedAndGiveStatus6) {
  struct Case {
    const char* script;
    const char* count;
  } cases[] = {
      {"nosuch\ntdraw\n0,0\n1,1\n", "1 script line was refused"},
      {"tdraw\nabc\n0,0\n1,1\n", "1 script line was refused"},                // a point prompt
      {"@nosuchverb\n@dlg NoWindow dump\ntdraw\n0,0\n1,1\n", "2 script lines were refused"},
  };
  for (const Case& c : cases) {
    int status = 0;
    std::string shown = RunScript(c.script, status);
    EXPECT_EQ(6, status) << c.script << shown;
    EXPECT_NE(std::string::npos, shown.find(std::string("cadhost: ") + c.count + "\n")) << c.script << shown;
    EXPECT_NE(std::string::npos, shown.find(u8"已画线。")) << c.script << shown;
  }
}

// Message boxes with the error icon are failures: counted, named in the last
// lines, exit 7 (6 when lines were refused as well); other boxes are not.
TEST_F(Cadhost, FailureBoxesAreNamedAndGiveStatus7) {
  struct Case {
    const char* script;
    int status;
    int boxes;
  } cases[] = {
      {"TWARN\ntdraw\n0,0\n1,1\n", 0, 0},
      {"TFAIL\ntdraw\n0,0\n1,1\n", 7, 1},
      {"TFAIL\nTWARN\nTFAIL\n", 7, 2},
      {"TFAIL\nnosuch\n", 6, 1},
  };
  for (const Case& c : cases) {
    int status = 0;
    std::string shown = RunScript(c.script, status);
    EXPECT_EQ(c.status, status) << c.script << shown;
    const std::string named = u8"cadhost:   [测试] 写入失败\n";
    size_t at = shown.find(named), count = 0;
    for (size_t p = at; p != std::string::npos; p = shown.find(named, p + 1)) ++count;
    EXPECT_EQ((size_t)c.boxes, count) << c.script << shown;
    if (c.boxes == 0) continue;
    EXPECT_NE(std::string::npos, shown.find(c.boxes == 1 ? "cadhost: 1 failure box was shown:\n"
                                                         : "cadhost: 2 failure boxes were shown:\n"))
        << shown;
    EXPECT_TRUE(shown.size() >= named.size() && shown.compare(shown.size() - named.size(), named.size(), named) == 0)
        << "the boxes are named in the last lines:\n" << shown;
  }
}

// A script's answer belongs to the line after it: left over once that line has
// run, it is refused and dropped, so no later dialog takes it.
TEST_F(Cadhost, AnswersThatNoBoxTookAreRefusedAndDropped) {
  struct Case {
    const char* script;
    const char* saved;     // what TSAVE printed last
    const char* refused;   // "" none
  } cases[] = {
      {"@file a.txt\nTSAVE\n", "a.txt", ""},
      {"@answer yes\n@file a.txt\nTSAVE\n", "a.txt", "@answer yes: no message box took this answer"},
      {"@file a.txt\ntdraw\n0,0\n1,1\nTSAVE\n", u8"未保存", "@file a.txt: no file dialog took this answer"},
      {"@file a.txt\nTWARN\n@file b.txt\nTSAVE\n", "b.txt", "@file a.txt: no file dialog took this answer"},
      {"tdraw\n0,0\n1,1\n@folder /tmp\n", u8"已画线。", "@folder /tmp: no folder picker took this answer"},
  };
  for (const Case& c : cases) {
    int status = 0;
    std::string shown = RunScript(c.script, status);
    EXPECT_NE(std::string::npos, shown.find(c.saved)) << c.script << shown;
    EXPECT_EQ(std::string::npos, shown.find(u8"保存到 " + std::string(c.saved) + "\n保存到")) << c.script << shown;
    if (*c.refused) {
      EXPECT_EQ(6, status) << c.script << shown;
      EXPECT_NE(std::string::npos, shown.find(c.refused)) << c.script << shown;
      EXPECT_NE(std::string::npos, shown.find("cadhost: 1 script line was refused")) << c.script << shown;
    } else {
      EXPECT_EQ(0, status) << c.script << shown;
    }
  }
}

// The pick box follows the view the drawing was saved with, not its extents:
// a drawing that grew far away picks as before; "@zoom" changes the view. A
// pick that took an entity the filter refuses says so.
TEST_F(Cadhost, PickBoxKeepsTheDrawingsViewAndFilteredPicksAreTold) {
  auto run = [&](const std::string& script, const std::string& open, const std::string& save) {
    int status = 0;
    std::string shown = RunScript(script, status,
                                  (open.empty() ? "" : " --open " + open) + (save.empty() ? "" : " --save " + save));
    EXPECT_EQ(0, status) << script << shown;
    return shown;
  };
  const std::string base = Temp("hosttest_pick_base.dxf"), grown = Temp("hosttest_pick_grown.dxf");
  // A line 10 long seen whole: a view 7.5 high, a pick box of 3 x 7.5 / 768.
  run("tdraw\n0,0\n10,0\n@zoom e\n", "", base);
  std::string shown = run("tdraw\n10000,10000\n10010,10000\n(getvar \"VIEWSIZE\")\n", base, grown);
  EXPECT_NE(std::string::npos, shown.find("\n7.5\n")) << shown;
  shown = run("(getvar \"VIEWSIZE\")\nTSEL\n5,0.02\n\nTSEL\n5,2\n^C\n@zoom 0.01\nTSEL\n5,2\n\n", grown, "");
  EXPECT_NE(std::string::npos, shown.find("\n7.5\n")) << shown;
  const size_t first = shown.find(u8"选中 1 条直线"), cancelled = shown.find(u8"指定对角点: *取消*");
  EXPECT_NE(std::string::npos, first) << shown;
  EXPECT_NE(std::string::npos, cancelled) << shown;   // 2 off the line: no pick at that view
  EXPECT_NE(std::string::npos, shown.find(u8"选中 1 条直线", cancelled)) << shown;   // zoomed out 100 times

  // A circle drawn over the line: the pick takes the topmost, which the filter refuses.
  shown = run("circle\n5,0.51\n0.5\nTSEL\n5,0.005\n\n", base, "");
  EXPECT_NE(std::string::npos, shown.find(u8"找到 1 个，1 个被过滤掉")) << shown;
  EXPECT_NE(std::string::npos, shown.find(u8"选中 0 条直线")) << shown;
}

}  // namespace

// A stepped worker goes no further than the script lets it: the host's own
// loop between lines and verbs delivers none of its posts, "@pump until"
// delivers them one at a time until the list holds the lines asked for.
TEST_F(Cadhost, SteppedWorkerStopsWhereThePumpUntilLeftIt) {
  const std::string script =
      "@workers step\n"
      "TWORK\n"
      "@pump until TWork 100 lines 3\n"
      "; the host's loop, a verb and a command that takes a while pass its posts over\n"
      "@hover 0,0\n"
      "TWAIT\n"
      "@dlg TWork dump\n"
      "@pump until TWork 100 lines 5\n"
      "@dlg TWork dump\n";
  // Closed while stepping (the window's own loop delivers what its worker
  // waits with), or left open when the script ends (stepping ends with it).
  for (const char* end : {"@dlg TWork close\n", "", "@dlg TWork close\n", ""}) {
    int status = 0;
    std::string shown = RunScript(script + end, status);
    EXPECT_EQ(0, status) << shown;
    const size_t three = shown.find("100 ListBox \"\" items=3 ");
    EXPECT_NE(std::string::npos, three) << shown;
    EXPECT_NE(std::string::npos, shown.find("100 ListBox \"\" items=5 ", three)) << shown;
  }
}

// The calendar clock stands where "@clock" pins it, local times in the zone
// given (else the machine's), until "@clock free"; bad lines are refused.
TEST_F(Cadhost, ClockVerbPinsTheCalendarTime) {
  int status = 0;
  std::string shown = RunScript(
      "@clock 2027-01-20 09:30:00 +08:00\nTNOW\n@clock 2027-01-20 09:30:00 Z\nTNOW\n"
      "@clock 2027-02-30 00:00:00\n@clock tomorrow\n@clock free\nTNOW\n"
      "@workers maybe\n@pump until NoWindow 100 lines 1\n@pump until\n",
      status);
  EXPECT_EQ(6, status) << shown;
  const size_t first = shown.find(u8"现在 2027-01-20 09:30:00");
  EXPECT_NE(std::string::npos, first) << shown;
  const size_t utc = shown.find(u8"现在 2027-01-20 09:30:00", first + 1);
  EXPECT_NE(std::string::npos, utc) << shown;  // the same wall time, now in UTC
  EXPECT_EQ(std::string::npos, shown.find(u8"现在 2027-01-20 09:30:00", utc + 1)) << shown;  // free again
  for (const char* refused : {"@clock 2027-02-30 00:00:00: usage: @clock", "@clock tomorrow: usage: @clock",
                              "@workers maybe: usage: @workers step|free",
                              "@pump until NoWindow 100 lines 1: @pump until: no open window \"NoWindow\"",
                              "@pump until: @pump until: usage:"})
    EXPECT_NE(std::string::npos, shown.find(refused)) << refused << "\n" << shown;
  EXPECT_NE(std::string::npos, shown.find("cadhost: 5 script lines were refused")) << shown;
}
