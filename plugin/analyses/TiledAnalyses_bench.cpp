// The other analyses on tiled sites (not run by ctest): samples/site.dxf
// copied N x N times (kdbench::WriteTiledSite), then, in cadhost end to end,
// each whole sample: along-line (mlfx), area (mpfx), obstruction (Zdfx), the
// 3D simulation (kdEmluator) and the envelope (calvolume). The samples' picks
// are at the original site's coordinates, in the 0,0 tile. Prints the seconds
// of each run less the time to open the site and set the panel ("load"), and
// for each size the ratio to the size before (4 x the buildings from 10 x 10
// to 20 x 20).
//
//   plugin_analyses_bench [--limit S] [--only NAME,NAME] [--repeat R] [--keep] [--build DIR]
//                         [N ...]                          (default 10 20)
//
// NAME is a sample's file name less .scr (along-line, area, obstruction,
// simulation, envelope). --repeat R runs each R times and takes the least
// time of the load and of the sample (default 1). A run longer than the limit (default 900 s) is
// stopped and shown as ">S". --keep leaves the drawings, run.scr and the
// install copy in the program's folder under /tmp (to rerun cadhost under
// perf). Uses the build's cadhost, plug-in and install folder (scripts/build
// kdtamber cadhost kd_install first).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TiledSite_bench.h"

namespace {

const std::string kSource = KD_SOURCE_DIR_VALUE;

struct Sample {
  std::string name;
  std::string command;             // the first line after the panel
  std::vector<std::string> panel;  // the lines before it
  std::vector<std::string> all;
};

Sample Read(const std::string& name, const std::string& command) {
  Sample s{name, command, {}, kdbench::Lines(kSource + "/samples/" + name + ".scr")};
  for (const std::string& line : s.all) {
    if (line == command) break;
    s.panel.push_back(line);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const kdbench::Options o = kdbench::ReadOptions(argc, argv, KD_BUILD_DIR_VALUE);
  const std::vector<std::string>& only = o.only;

  std::vector<Sample> samples = {Read("along-line", "mlfx"), Read("area", "mpfx"),
                                 Read("obstruction", "Zdfx"), Read("simulation", "kdEmluator"),
                                 Read("envelope", "LINE")};
  if (!only.empty())
    samples.erase(std::remove_if(samples.begin(), samples.end(),
                                 [&](const Sample& s) {
                                   return std::find(only.begin(), only.end(), s.name) == only.end();
                                 }),
                  samples.end());

  const std::string dir = "/tmp/kdtamber_analyses_bench_" + std::to_string(getpid());
  kdbench::MakeRunFolder(o.build, dir);

  kdbench::Table table(o.limit);
  for (int n : o.sizes) {
    const std::string drawing = dir + "/site-" + std::to_string(n) + ".dxf";
    const int entities = kdbench::WriteTiledSite(kSource + "/samples/site.dxf", n, drawing);
    const std::string site = std::to_string(n) + "x" + std::to_string(n);
    for (const Sample& sample : samples) {
      const double load = kdbench::LeastTime(o, dir, drawing, sample.panel);
      const double total = kdbench::LeastTime(o, dir, drawing, sample.all);
      char note[32];
      std::snprintf(note, sizeof note, "   (load %.2f)", load);
      table.Row(site, entities, sample.name, total < 0 ? -1 : std::max(0.0, total - load), note);
    }
    table.EndSize(n);
  }
  kdbench::EndRuns(o.keep, dir);
  return 0;
}
