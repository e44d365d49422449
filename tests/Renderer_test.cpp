// The 3D windows in cadhost when the renderer cannot have what it would
// take: no thread able to start (the GL layer's test switch, or a limit of
// one process for an unprivileged user), and a memory limit after the
// envelope search stopped at its budget; and the host the first process of
// its PID namespace. Nothing waits forever or aborts,
// the pictures are those drawn with threads, the windows close.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "KdDirs.h"

namespace {

std::string Dir() { return ::testing::TempDir(); }

// An environment variable set for the life of the scope.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~EnvScope() { unsetenv(name_); }
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  const char* name_;
};

// A folder's mode changed for the life of the scope.
class ModeScope {
 public:
  ModeScope(const std::string& path, mode_t mode) : path_(path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && chmod(path.c_str(), mode) == 0) old_ = st.st_mode & 07777;
  }
  ~ModeScope() {
    if (old_ != mode_t(-1)) chmod(path_.c_str(), old_);
  }
  ModeScope(const ModeScope&) = delete;
  ModeScope& operator=(const ModeScope&) = delete;

 private:
  std::string path_;
  mode_t old_ = mode_t(-1);
};

// What starts cadhost as an unprivileged user held to one process: the user
// itself, or, as root (whom no process limit holds), nobody through setpriv,
// the run's folder handed to it first (cadhost writes there). "" with why
// where no such user can be taken.
std::string OneProcessLauncher(std::string& why) {
  if (std::system("prlimit --version >/dev/null 2>&1") != 0) {
    why = "no prlimit";
    return "";
  }
  const std::string limit = "prlimit --nproc=1 --";
  if (geteuid() != 0) return limit;
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr || nobody->pw_uid == 0) {
    why = "run as root, and no unprivileged user nobody to run as";
    return "";
  }
  if (std::system("setpriv --version >/dev/null 2>&1") != 0) {
    why = "run as root, and no setpriv to run as nobody";
    return "";
  }
  const std::string owner = std::to_string(nobody->pw_uid) + ":" + std::to_string(nobody->pw_gid);
  const std::string as = "setpriv --reuid=" + std::to_string(nobody->pw_uid) +
                         " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups --";
  const std::string reach = "test -x " + KdShellQuoted(CadhostPath()) + " && test -r " +
                            KdShellQuoted(PluginPath()) + " && test -r " +
                            KdShellQuoted(SourceFile("samples/site.dxf")) + " && test -x " + KdShellQuoted(Dir());
  if (std::system((as + " sh -c " + KdShellQuoted(reach)).c_str()) != 0) {
    why = "run as root, and nobody cannot reach cadhost, the plug-in, the samples or " + Dir();
    return "";
  }
  return "chown -R " + owner + " . && " + as + " " + limit;
}

// A sample script with the folders and files it names moved: sim-out to out,
// project.dat to project.
std::vector<std::string> Sample(const std::string& name, const std::string& out, const std::string& project) {
  std::vector<std::string> lines = ReadLines(SourceFile(name));
  for (std::string& line : lines) {
    const size_t at = line.find("sim-out");
    if (at != std::string::npos) line.replace(at, 7, out);
    if (line == "@file project.dat") line = "@file " + project;
  }
  return lines;
}

std::vector<std::string> Joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A fresh output folder of the simulation, with its steps folder.
std::string SimOut(const std::string& name) {
  const std::string out = Dir() + name;
  std::system(("rm -rf '" + out + "' && mkdir -p '" + out + "/steps'").c_str());
  return out;
}

std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The simulation's picture, its 49 step pictures and its video are the same
// in both folders.
void ExpectSamePictures(const std::string& a, const std::string& b) {
  std::vector<std::string> files = {"picture.bmp", "day.avi"};
  for (int m = 480; m <= 960; m += 10)
    files.push_back("steps/" + std::to_string(m / 60) + "-" + (m % 60 < 10 ? "0" : "") + std::to_string(m % 60) + ".bmp");
  for (const std::string& f : files) {
    const std::string first = Bytes(a + "/" + f);
    EXPECT_FALSE(first.empty()) << f;
    EXPECT_TRUE(first == Bytes(b + "/" + f)) << f;
  }
}

void ExpectCleanRun(const CadhostRun& run) {
  ASSERT_EQ(0, run.exitCode) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
  for (const char* refused : {"@dlg", "@pump", "@mouse", u8"未知命令"})
    EXPECT_EQ(std::string::npos, run.output.find(refused)) << refused << "\n" << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"[图形打包] 生成AVI文件完毕!")) << run.output;
}

}  // namespace

// The layer told that no thread can start: the simulation, the envelope
// window (its run, preview, export and import) and the plot-ratio window
// after an import draw without renderer threads, with the same pictures.
TEST(RendererInCadhost, NoThreadAbleToStartByTheSwitchGivesTheSamePictures) {
  const std::string threaded = SimOut("kd_render_threaded"), none = SimOut("kd_render_none");
  const std::string project = Dir() + "kd_render_project.dat";
  std::remove(project.c_str());
  const CadhostRun reference =
      RunCadhost(Sample("samples/simulation.scr", threaded, project), {SourceFile("samples/site.dxf")});
  ExpectCleanRun(reference);

  CadhostRun run;
  {
    EnvScope failing("KD_GL_FAIL_THREAD_START", "1");
    run = RunCadhost(Joined({Sample("samples/simulation.scr", none, project),
                             Sample("samples/envelope.scr", none, project),
                             Sample("samples/plotratio.scr", none, project)}),
                     {SourceFile("samples/site.dxf")});
  }
  ExpectCleanRun(run);
  EXPECT_NE(std::string::npos, run.output.find(u8"[file dialog] Open \"导入工程\"")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("[window] CPlotRatioDlg")) << run.output;
  ExpectSamePictures(threaded, none);
  std::remove(project.c_str());
}

// For real: an unprivileged user held to one process (run as root, the user
// nobody), so that no renderer's process can start. No renderer runs in the
// host: the simulation's and the volume preview's commands are refused with
// 内存不足, nothing is drawn or written, and the host runs the script to its end.
TEST(RendererInCadhost, OneProcessForTheUserRefusesTheViewsAndTheHostGoesOn) {
  // The test's folder (private to its user) passable by nobody while it runs.
  ModeScope passable(Dir(), 0711);
  std::string why;
  const std::string launcher = OneProcessLauncher(why);
  if (launcher.empty()) GTEST_SKIP() << why;
  const std::string none = SimOut("kd_render_none");
  const std::string project = Dir() + "kd_render_project.dat";
  std::remove(project.c_str());
  if (geteuid() == 0) {
    // What the run as nobody writes or rewrites.
    const std::string owner = "chown -R nobody " + KdShellQuoted(none);
    ASSERT_EQ(0, std::system(owner.c_str())) << owner;
  }
  const CadhostRun run = RunCadhostThrough(launcher,
                                           Joined({Sample("samples/simulation.scr", none, project),
                                                   Sample("samples/plotratio.scr", none, project)}),
                                           {SourceFile("samples/site.dxf")});
  const std::string tail = run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
  // Boxes shown and the windows' lines refused: no signal, the script's end reached.
  EXPECT_TRUE(run.exitCode == 6 || run.exitCode == 7) << run.exitCode << "\n" << tail;
  for (const char* box : {u8"内存不足，命令 C:KDEMLUATOR 已中止。", u8"内存不足，命令 C:CALVOLUME 已中止。"})
    EXPECT_NE(std::string::npos, run.output.find(box)) << box << "\n" << tail;
  EXPECT_NE(std::string::npos, run.output.find("failure boxes were shown")) << tail;
  for (const char* f : {"picture.bmp", "day.avi", "steps/8-00.bmp"})
    EXPECT_TRUE(Bytes(none + "/" + f).empty()) << f;
  std::remove(project.c_str());
}

// The host the first process of a PID namespace, as in a container: its
// renderers are its own children, not orphans. The simulation draws its
// picture, its steps and its video as started by a shell.
TEST(RendererInCadhost, TheHostAsTheFirstProcessOfItsNamespaceDraws) {
  const std::string pid1 = "unshare -p -f --mount-proc";
  if (std::system((pid1 + " true >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "unshare refused: a PID namespace needs root or CAP_SYS_ADMIN here";
  const std::string out = SimOut("kd_render_first");
  const std::string project = Dir() + "kd_render_first_project.dat";
  std::remove(project.c_str());
  const CadhostRun run =
      RunCadhostThrough(pid1, Sample("samples/simulation.scr", out, project), {SourceFile("samples/site.dxf")});
  ExpectCleanRun(run);
  for (const char* f : {"picture.bmp", "day.avi", "steps/8-00.bmp", "steps/16-00.bmp"})
    EXPECT_FALSE(Bytes(out + "/" + f).empty()) << f;
  std::remove(project.c_str());
}

// The renderer's process failing while the simulation draws (killed, an
// allocation failing inside it from a point on, no answer in time): the host
// goes on to the script's end; a picture or the video whose rendering failed
// is not written, its failure told once with 内存不足: in its act, or by an
// act before it that lost the renderer with no whole frame drawn since, and
// then not again (every renderer short from the same point: one box in the
// whole run); every file written is the reference's.
TEST(RendererInCadhost, ARendererThatFailsLosesItsPicturesNeverTheHost) {
  const std::string reference = SimOut("kd_render_reference");
  const std::string project = Dir() + "kd_render_project.dat";
  ExpectCleanRun(RunCadhost(Sample("samples/simulation.scr", reference, project), {SourceFile("samples/site.dxf")}));
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    std::vector<std::string> refused;  // files the failure leaves unwritten
    bool oneBox = false;               // the whole run shows one failure box
  };
  const Case cases[] = {
      // Lost before the picture: the picture is drawn on a new context (whose
      // renderer is killed again within the video).
      {{{"KD_RENDER_KILLED", "100"}}, {"day.avi"}},
      {{{"KD_RENDER_KILLED", "900"}}, {"day.avi"}},
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      {{{"KD_RENDER_FAIL_ALLOC", "20000"}, {"KD_RENDER_FAIL_STAYS", "1"}}, {"picture.bmp", "day.avi"}, true},
#endif
      // The wait bounds a hang, not a slow machine: the frames before the
      // 900th must all come back within it.
      {{{"KD_RENDER_HANG", "900"}, {"KD_GL_RENDER_TIMEOUT", "20"}}, {"day.avi"}},
  };
  for (const Case& c : cases) {
    const std::string out = SimOut("kd_render_failing");
    std::vector<std::unique_ptr<EnvScope>> env;
    for (const auto& [name, value] : c.env) env.push_back(std::make_unique<EnvScope>(name, value));
    const CadhostRun run = RunCadhost(Sample("samples/simulation.scr", out, project), {SourceFile("samples/site.dxf")});
    env.clear();
    const std::string tail = run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    // Exit 7: failure boxes were shown, the host ran to the end.
    EXPECT_EQ(7, run.exitCode) << c.env[0].first << "\n" << tail;
    EXPECT_NE(std::string::npos, run.output.find(u8"内存不足")) << tail;
    for (const char* refused : {"@dlg", "@pump", "@mouse", u8"未知命令"})
      EXPECT_EQ(std::string::npos, run.output.find(refused)) << refused << "\n" << tail;
    for (const std::string& f : c.refused) {
      EXPECT_TRUE(Bytes(out + "/" + f).empty()) << c.env[0].first << " " << f;
      // Refused with 内存不足 before the next act.
      const size_t asked = run.output.find("-> " + out + "/" + f);
      ASSERT_NE(std::string::npos, asked) << f << "\n" << tail;
      const std::string after = run.output.substr(asked, run.output.find("[popup menu]", asked) - asked);
      std::string act = after.substr(0, after.find("[file dialog]", 1));
      act = act.substr(0, act.find("\ncadhost: "));  // the boxes' list at the end
      EXPECT_NE(std::string::npos, run.output.substr(0, asked + act.size()).find(u8"内存不足"))
          << c.env[0].first << " " << f << "\n" << tail;
      // One failure, one message.
      EXPECT_EQ(std::string::npos, act.find(u8"内存不足", act.find(u8"内存不足") + 1))
          << c.env[0].first << " " << f << "\n" << act;
    }
    if (c.oneBox) {
      EXPECT_NE(std::string::npos, run.output.find("cadhost: 1 failure box was shown")) << tail;
    }
    std::vector<std::string> files = {"picture.bmp", "day.avi"};
    for (int m = 480; m <= 960; m += 10)
      files.push_back("steps/" + std::to_string(m / 60) + "-" + (m % 60 < 10 ? "0" : "") + std::to_string(m % 60) +
                      ".bmp");
    for (const std::string& f : files) {
      const std::string written = Bytes(out + "/" + f);
      EXPECT_TRUE(written.empty() || written == Bytes(reference + "/" + f)) << c.env[0].first << " " << f;
    }
  }
  std::remove(project.c_str());
}

// No free file descriptor as the video is asked for (the failing allocator's
// @failfiles): the video is refused by that cause, once, and not written.
TEST(RendererInCadhost, NoFreeDescriptorForTheVideoIsToldByItsCause) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the failing allocator's verbs are left out of the sanitizer builds";
#else
  const std::string out = SimOut("kd_render_no_descriptor");
  const std::string project = Dir() + "kd_render_project.dat";
  std::vector<std::string> script;
  for (const std::string& line : Sample("samples/simulation.scr", out, project)) {
    if (line == "@file " + out + "/day.avi") script.push_back("@failfiles on");
    script.push_back(line);
    if (line == "@dlg CSimulationDlg click 614") script.push_back("@failfiles off");
  }
  const std::string preload = "LD_PRELOAD=" + KdShellQuoted(KdBuildDir() + "/tests/libfailing_new_preload.so");
  const CadhostRun run = RunCadhostThrough(preload, script, {SourceFile("samples/site.dxf")});
  const std::string tail = run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
  EXPECT_EQ(7, run.exitCode) << tail;
  const std::string told = u8"无法写入视频文件 " + out + u8"/day.avi :\n无法创建文件: 打开的文件太多。";
  const size_t at = run.output.find(told);
  EXPECT_NE(std::string::npos, at) << tail;
  EXPECT_EQ(std::string::npos, run.output.find(told, at + 1)) << tail;
  EXPECT_EQ(std::string::npos, run.output.find(u8"文件夹不存在或不可写")) << tail;
  EXPECT_TRUE(Bytes(out + "/day.avi").empty());
  std::remove(project.c_str());
#endif
}

// The envelope window's preview with its renderer killed as it takes its
// third message (each window's renderer alike): every preview is refused with
// 内存不足, the windows go on and close, and the project written is the
// reference's.
TEST(RendererInCadhost, AKilledPreviewRendererLeavesTheEnvelopeWindowWorking) {
  const std::string reference = Dir() + "kd_render_envelope_reference.dat", failing = Dir() + "kd_render_envelope.dat";
  std::remove(reference.c_str());
  std::remove(failing.c_str());
  const CadhostRun plain =
      RunCadhost(Sample("samples/envelope.scr", Dir(), reference), {SourceFile("samples/site.dxf")});
  ASSERT_EQ(0, plain.exitCode) << plain.output.substr(plain.output.size() > 4000 ? plain.output.size() - 4000 : 0);
  CadhostRun run;
  {
    EnvScope killed("KD_RENDER_KILLED", "3");
    run = RunCadhost(Sample("samples/envelope.scr", Dir(), failing), {SourceFile("samples/site.dxf")});
  }
  const std::string tail = run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
  EXPECT_EQ(7, run.exitCode) << tail;
  EXPECT_NE(std::string::npos, run.output.find(u8"内存不足，三维预览未能显示!")) << tail;
  for (const char* refused : {"@dlg", "@pump", u8"未知命令"})
    EXPECT_EQ(std::string::npos, run.output.find(refused)) << refused << "\n" << tail;
  EXPECT_FALSE(Bytes(reference).empty());
  EXPECT_TRUE(Bytes(reference) == Bytes(failing));
  std::remove(reference.c_str());
  std::remove(failing.c_str());
}

namespace {

// A project of one generation of nx x ny square cells of 0.5 m on one plot.
void WriteBigProject(const std::string& path, int nx, int ny) {
  std::ofstream out(path, std::ios::binary);
  const double side = 0.5, w = nx * side, h = ny * side;
  char line[256];
  std::snprintf(line, sizeof line, "#BASE|0.000000|0.000000|%f|%f|30.000000|0\r\n", w, h);
  out << line << "#INTERFACE|1|1|1|0.500000|120|0\r\n#PLOTCOUNT|1\r\n#PTARRBEGIN\r\n";
  std::snprintf(line, sizeof line, "4|30|0#0|%g#0|%g#%g|0#%g\r\n", w, w, h, h);
  out << line << "#PTARREND\r\n#TAMBERBEGIN\r\n1#1#480#0.5\r\n#TAMBEREND\r\n"
      << "#WINBEGIN|12|20|3|0|10\r\n480|600\r\n#WINEND\r\n#PTBEGIN\r\n";
  const int n = nx * ny;
  for (int i = 0; i < n; ++i) {
    const double x = (i % nx) * side, y = (i / nx) * side;
    std::snprintf(line, sizeof line, "%g#%g*%g#%g*%g#%g*%g#%g", x, y, x + side, y, x + side, y + side, x, y + side);
    out << line << (i % 5 == 4 || i == n - 1 ? "\r\n" : "|");
  }
  out << "#PTEND\r\n#PLOTBEGIN|1\r\n";
  for (int i = 0; i < n; ++i) out << "30#" << 3 + i % 20 << (i % 20 == 19 || i == n - 1 ? "\r\n" : "|");
  out << "#PLOTEND\r\n";
}

}  // namespace

// The renderer program missing: the GL layer names it in one box, and the
// 3D simulation (its frames, picture, step pictures and video) and the
// envelope window's preview (its set-up, an import shown) end their acts
// without another; the run ends with that failure, nothing written.
TEST(RendererInCadhost, AMissingRendererIsNamedOnceByTheLayerAlone) {
  const std::string missing = Dir() + "kd_render_no_such_program";
  std::remove(missing.c_str());
  const std::string out = SimOut("kd_render_missing");
  const std::string project = Dir() + "kd_render_missing.dat", imported = Dir() + "kd_render_missing_small.dat";
  std::remove(project.c_str());
  WriteBigProject(imported, 2, 2);
  const std::vector<std::string> scripts[] = {
      Sample("samples/simulation.scr", out, project),
      {"calvolume", "@file " + imported, "@dlg CEnvelopeDlg click 541", "@timer", "@dlg CEnvelopeDlg close"}};
  for (const std::vector<std::string>& script : scripts) {
    CadhostRun run;
    {
      EnvScope renderer("KD_RENDER_PROGRAM", missing.c_str());
      run = RunCadhost(script, {SourceFile("samples/site.dxf")});
    }
    const std::string tail = run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    EXPECT_EQ(7, run.exitCode) << script[0] << "\n" << tail;
    EXPECT_NE(std::string::npos, run.output.find(u8"cadhost: 1 failure box was shown:\ncadhost:   [ERROR] 无法启动“" +
                                                 missing + u8"” (找不到程序)。\n"))
        << script[0] << "\n" << tail;
    for (const char* told : {"Can't", u8"无法写入", u8"抓图完成", u8"抓图未完成", u8"内存不足", "@dlg", "@pump", "@mouse", "failures were told"})
      EXPECT_EQ(std::string::npos, run.output.find(told)) << script[0] << ": " << told << "\n" << tail;
  }
  for (const char* f : {"picture.bmp", "day.avi", "steps/8-00.bmp"}) EXPECT_TRUE(Bytes(out + "/" + f).empty()) << f;
  std::remove(imported.c_str());
}

// The renderer's libraries load with the first 3D view, not with the plug-in:
// under a limit that leaves no room for them the plug-in loads and the
// script runs.
TEST(RendererInCadhost, ThePlugInLoadsUnderALimitBelowTheRenderersLibraries) {
  const CadhostRun run = RunCadhostLimited({"(+ 1 2)"}, {SourceFile("samples/site.dxf")}, 150ull << 20);
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("(+ 1 2)\n3\n")) << run.output;
}

// Under an address-space limit of 800 MB the envelope search stops at its
// budget and previews its best generation; the window is idle and closes,
// and the drawing is saved. An imported generation too big for a preview
// (100,000 cells, some 320 MB) is told and not drawn, and the window closes.
TEST(RendererInCadhost, EnvelopeStoppedAtItsBudgetPreviewsUnderAMemoryLimit) {
  const std::string saved = Dir() + "kd_render_saved.dxf";
  std::remove(saved.c_str());
  std::vector<std::string> script = ReadLines(SourceFile("samples/envelope.scr"));
  script.erase(std::find(script.begin(), script.end(), "@dlg CEnvelopeDlg click 526"), script.end());
  script.insert(script.end(), {"@dlg CEnvelopeDlg set 584 0.5", "@dlg CEnvelopeDlg click 526",
                               "@pump until CEnvelopeDlg 526 enabled", "@timer", "@dlg CEnvelopeDlg dump",
                               "@dlg CEnvelopeDlg choose 530 #0", "@timer", "@dlg CEnvelopeDlg close",
                               "@save " + saved});
  CadhostRun run;
  {
    EnvScope budget("KD_ENVELOPE_BUDGET", "1000000");
    run = RunCadhostLimited(script, {SourceFile("samples/site.dxf")}, 800ull << 20);
  }
  ASSERT_EQ(0, run.exitCode) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
  EXPECT_NE(std::string::npos, run.output.find(u8"记录的各代已达上限(977 KB)，推算已停止。")) << run.output;
  for (const char* refused : {"@dlg", "@pump", "@save"})
    EXPECT_EQ(std::string::npos, run.output.find(refused)) << refused << "\n" << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"  526 Button \"分析\"\n")) << run.output;
  EXPECT_EQ("", DxfCheck(saved));
  std::remove(saved.c_str());

  const std::string big = Dir() + "kd_render_big.dat";
  WriteBigProject(big, 400, 250);
  run = RunCadhostLimited({"calvolume", "@file " + big, "@dlg CEnvelopeDlg click 541", "@timer",
                           "@dlg CEnvelopeDlg dump", "@dlg CEnvelopeDlg close"},
                          {SourceFile("samples/site.dxf")}, 800ull << 20);
  std::remove(big.c_str());
  // Exit 7: the one failure box, the refused preview's.
  ASSERT_EQ(7, run.exitCode) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
  EXPECT_NE(std::string::npos, run.output.find("cadhost: 1 failure box was shown")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"三维预览所需内存过多：第1代的100000个网格需要约321 MB")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("@dlg")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"  526 Button \"分析\"\n")) << run.output;
}
