// The 3D simulation in cadhost: samples/simulation.scr on samples/site.dxf
// opens the window, imports the scene, moves the time bar, plays, zooms and
// pans, shows two buildings, saves a picture, a picture per step and a video.
// The files are read back with ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "KdDirs.h"
#include "OutsideProgram.h"

namespace {

std::string SimSource(const std::string& name) { return std::string(std::getenv("KD_SOURCE_DIR")) + "/" + name; }

// The sample script with its output folder "sim-out" moved to out.
std::vector<std::string> SimScript(const std::string& out) {
  std::vector<std::string> lines;
  std::ifstream in(SimSource("samples/simulation.scr"));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t at = line.find("sim-out");
    if (at != std::string::npos) line.replace(at, 7, out);
    lines.push_back(line);
  }
  return lines;
}

std::vector<unsigned char> SimRead(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

std::string SimShell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

unsigned SimU32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((unsigned)b[at + 3] << 24);
}

bool SimExists(const std::string& p) { return std::ifstream(p).good(); }

}  // namespace

TEST(SimulationInCadhost, PicturesAndVideoOfTheSampleSite) {
  const std::string out = ::testing::TempDir() + "kd_simulation";
  SimShell("rm -rf '" + out + "' && mkdir -p '" + out + "/steps'");
  CadhostRun run = RunCadhost(SimScript(out), {SimSource("samples/site.dxf")});
  ASSERT_EQ(0, run.exitCode) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("@dlg")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("@mouse")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"未知命令")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"[AutoCAD] 抓图完成!")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"[图形打包] 生成AVI文件完毕!")) << run.output;

  // The series: one picture a step, 8-00.bmp .. 16-00.bmp.
  std::vector<std::string> names;
  for (int m = 480; m <= 960; m += 10) names.push_back(std::to_string(m / 60) + "-" + (m % 60 < 10 ? "0" : "") +
                                                       std::to_string(m % 60) + ".bmp");
  ASSERT_EQ(49u, names.size());
  for (const std::string& n : names) EXPECT_TRUE(SimExists(out + "/steps/" + n)) << n;
  EXPECT_EQ("49\n", SimShell("ls '" + out + "/steps' | wc -l"));

  // Every picture: the header and the pixels; outside readers open it.
  std::vector<unsigned char> pic = SimRead(out + "/picture.bmp");
  ASSERT_GT(pic.size(), 54u);
  EXPECT_EQ('B', pic[0]);
  EXPECT_EQ('M', pic[1]);
  unsigned w = SimU32(pic, 18), h = SimU32(pic, 22);
  EXPECT_EQ(0u, w % 4);
  EXPECT_EQ(54u + w * h * 3, SimU32(pic, 2));
  EXPECT_EQ(pic.size(), SimU32(pic, 2));
  EXPECT_EQ(54u, SimU32(pic, 10));
  EXPECT_EQ(40u, SimU32(pic, 14));
  EXPECT_EQ(1, pic[26]);
  EXPECT_EQ(24, pic[28]);
  for (size_t i = 30; i < 54; ++i) EXPECT_EQ(0, pic[i]) << i;
  // The pictures ffmpeg cannot decode, on its standard output; what it says on
  // standard error only explains a failure.
  const KdOutsideRun decoded = KdRunOutside("for f in '" + out + "'/picture.bmp '" + out + "'/steps/*.bmp; do "
                                            "ffmpeg -nostdin -v error -i \"$f\" -f null - || echo \"$f\"; done");
  EXPECT_EQ("", decoded.out) << decoded.Report();
  // The single picture is 10:00, the thirteenth step.
  EXPECT_EQ(SimRead(out + "/steps/10-00.bmp"), pic);
  EXPECT_NE(SimRead(out + "/steps/8-00.bmp"), pic);

  // The video: rawvideo bgr24 at 20 frames a second, 49 frames, 2.45 s.
  const std::string avi = out + "/day.avi";
  const KdOutsideRun probed = KdRunOutside("ffprobe -v error -show_entries stream=codec_name,pix_fmt,r_frame_rate,"
                                           "nb_frames,duration,width,height -of default=nw=1 '" + avi + "'");
  const std::string& probe = probed.out;
  EXPECT_NE(std::string::npos, probe.find("codec_name=rawvideo")) << probed.Report();
  EXPECT_NE(std::string::npos, probe.find("pix_fmt=bgr24")) << probed.Report();
  EXPECT_NE(std::string::npos, probe.find("r_frame_rate=20/1")) << probed.Report();
  EXPECT_NE(std::string::npos, probe.find("nb_frames=49")) << probed.Report();
  EXPECT_NE(std::string::npos, probe.find("duration=2.45")) << probed.Report();
  EXPECT_NE(std::string::npos, probe.find("width=" + std::to_string(w))) << probed.Report();
  unsigned vh = h / 4 * 4;
  EXPECT_NE(std::string::npos, probe.find("height=" + std::to_string(vh))) << probed.Report();
  // Frames k decoded equal the pictures of step k (their bottom rows: the video's height is rounded down).
  for (int k : {0, 12, 48}) {
    const std::string raw = out + "/frame.bgr";
    SimShell("ffmpeg -nostdin -v error -y -i '" + avi + "' -vf 'select=eq(n\\," + std::to_string(k) +
             "),vflip' -frames:v 1 -f rawvideo -pix_fmt bgr24 '" + raw + "'");
    std::vector<unsigned char> frame = SimRead(raw), bmp = SimRead(out + "/steps/" + names[k]);
    ASSERT_EQ((size_t)w * vh * 3, frame.size()) << k;
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), bmp.begin() + 54)) << k;
  }
  // Different steps show different shadows.
  EXPECT_NE(SimRead(out + "/steps/8-00.bmp"), SimRead(out + "/steps/16-00.bmp"));
}

TEST(SimulationInCadhost, CancelledDialogsAndUnwritablePlacesLeaveNoFile) {
  const std::string out = ::testing::TempDir() + "kd_simulation_bad";
  // A folder where one picture's name is taken by a folder.
  SimShell("rm -rf '" + out + "' && mkdir -p '" + out + "/steps/8-00.bmp'");
  const std::string missing = out + "/no-such-folder";
  std::vector<std::string> script = SimScript(out);
  std::vector<std::string> lines;
  for (const std::string& l : script) {
    if (l.rfind("@popup", 0) == 0 || l.rfind("@file", 0) == 0 || l.rfind("@folder", 0) == 0) continue;
    if (l.find("click 613") != std::string::npos || l.find("click 614") != std::string::npos) continue;
    if (l.find("close") != std::string::npos) continue;
    lines.push_back(l);
  }
  for (const char* l : {"@popup 376", "@file cancel", "@dlg CSimulationDlg click 613", "@popup 378",
                        "@folder cancel", "@dlg CSimulationDlg click 613", "@file cancel",
                        "@dlg CSimulationDlg click 614"})
    lines.push_back(l);
  lines.push_back("@popup 376");
  lines.push_back("@file " + missing + "/one.bmp");
  lines.push_back("@dlg CSimulationDlg click 613");
  lines.push_back("@popup 378");
  lines.push_back("@folder " + out + "/steps");
  lines.push_back("@dlg CSimulationDlg click 613");
  lines.push_back("@file " + missing + "/day.avi");
  lines.push_back("@dlg CSimulationDlg click 614");
  lines.push_back("@dlg CSimulationDlg close");
  CadhostRun run = RunCadhost(lines, {SimSource("samples/site.dxf")});
  EXPECT_EQ(7, run.exitCode) << run.output;  // failure boxes were shown
  EXPECT_NE(std::string::npos, run.output.find("cadhost: 3 failure boxes were shown:")) << run.output;
  EXPECT_EQ("steps\n", SimShell("ls -A '" + out + "'"));
  EXPECT_EQ("49\n", SimShell("ls '" + out + "/steps' | wc -l"));
  // Each failure in the user's language, naming the file or folder.
  for (const std::string& text :
       {u8"无法写入图片文件 " + missing + u8"/one.bmp !",
        u8"抓图完成, 1 张图片未能写入文件夹 " + out + u8"/steps :\n8-00.bmp\n[确定]",
        u8"无法写入视频文件 " + missing + u8"/day.avi :\n无法创建文件: 文件夹不存在或不可写。"})
    EXPECT_NE(std::string::npos, run.output.find(text)) << text << "\n" << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("AVI Engine")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("disk error")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"生成AVI文件完毕")) << run.output;
}

// The picture per step with one allocation failing part way through it: the
// folder keeps the earlier series whole or holds the new one whole, never
// pictures of both.
TEST(SimulationInCadhost, AFailedSeriesKeepsTheEarlierPictures) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep their own allocator";
#endif
  const std::string out = ::testing::TempDir() + "kd_simulation_series";
  const std::string preload = "LD_PRELOAD=" + KdShellQuoted(KdBuildDir() + "/tests/libfailing_new_preload.so");
  std::vector<std::string> names;
  for (int m = 480; m <= 960; m += 10) names.push_back(std::to_string(m / 60) + "-" + (m % 60 < 10 ? "0" : "") +
                                                       std::to_string(m % 60) + ".bmp");
  // The sample up to the series, its click between `before` and `after`.
  auto script = [&](const std::string& before, const std::string& after) {
    std::vector<std::string> lines;
    for (const std::string& l : SimScript(out)) {
      if (l.rfind("@file " + out + "/day.avi", 0) == 0) break;
      if (l == "@popup 378") lines.push_back(before);  // the answers it queues go with the click
      lines.push_back(l);
      if (l == "@dlg CSimulationDlg click 613" && lines[lines.size() - 2].rfind("@folder", 0) == 0)
        lines.push_back(after);
    }
    lines.push_back("@dlg CSimulationDlg close");
    return lines;
  };
  const std::string earlier = "an earlier picture";
  auto lay = [&] {
    SimShell("rm -rf '" + out + "' && mkdir -p '" + out + "/steps'");
    for (const std::string& n : names) std::ofstream(out + "/steps/" + n, std::ios::binary) << earlier;
  };
  lay();
  const CadhostRun counted =
      RunCadhostThrough(preload, script("@failalloc count", "@failalloc count"), {SimSource("samples/site.dxf")});
  ASSERT_EQ(0, counted.exitCode) << counted.output;
  // The second count: the series' allocations.
  const std::string mark = "failalloc: ";
  const size_t at = counted.output.rfind(mark, counted.output.find("failalloc: at exit") - 1);
  ASSERT_NE(std::string::npos, at) << counted.output;
  const long count = std::stol(counted.output.substr(at + mark.size()));
  ASSERT_LT(100, count) << counted.output;
  for (long n : {count / 5, 2 * count / 5, 4 * count / 5}) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
    lay();
    const CadhostRun run = RunCadhostThrough(
        preload, script("@failalloc " + std::to_string(n), "@failalloc off"), {SimSource("samples/site.dxf")});
    EXPECT_NE(std::string::npos, run.output.find(u8"内存不足")) << run.output;
    int kept = 0, made = 0;
    for (const std::string& name : names) {
      const std::vector<unsigned char> bytes = SimRead(out + "/steps/" + name);
      if (std::string(bytes.begin(), bytes.end()) == earlier)
        ++kept;
      else if (bytes.size() > 54 && bytes[0] == 'B' && bytes[1] == 'M' && SimU32(bytes, 2) == bytes.size())
        ++made;
    }
    EXPECT_TRUE(kept == 49 || made == 49) << kept << " earlier, " << made << " new\n" << run.output;
    EXPECT_EQ("49\n", SimShell("ls -A '" + out + "/steps' | wc -l")) << SimShell("ls -A '" + out + "/steps'");
  }
}
