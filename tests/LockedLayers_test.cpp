// Each sample analysis run a second time with its result layers locked: its
// results are those of a second run on unlocked layers, or the command
// refuses, naming the locked layer, and the drawing stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "acedhost.h"
#include "dbents.h"
#include "razod60.h"

namespace {

struct Sample {
  const char* name;
  const char* script;
  const char* drawing;
  double shift;  // the site moved by (shift, shift) first
  std::vector<std::string> after = {};  // typed after the sample's script
  const char* stopAt = nullptr;         // the sample's script ends before this line
};

void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

const Sample kSamples[] = {
    {"single_point", "samples/single-point.scr", "samples/site.dxf", 0},
    {"along_line", "samples/along-line.scr", "samples/site.dxf", 0},
    {"area", "samples/area.scr", "samples/site.dxf", 0},
    {"facade", "samples/facade.scr", "samples/site.dxf", 0},
    {"windows", "samples/windows.scr", "samples/site.dxf", 0},
    {"isochrones", "samples/isochrones.scr", "samples/site.dxf", 0},
    {"facade_isochrones", "samples/facade-isochrones.scr", "samples/site.dxf", 0},
    {"shadows", "samples/shadows.scr", "samples/site.dxf", 0},
    {"shadows_far", "samples/shadows.scr", "samples/site.dxf", 100000},
    {"multifloor", "samples/multifloor.scr", "samples/site.dxf", 0},
    {"obstruction", "samples/obstruction.scr", "samples/site.dxf", 0},
    {"position", "samples/position-inference.scr", "samples/site.dxf", 0},
    {"height", "samples/height.scr", "samples/height-site.dxf", 0},
    // The plots defined, before the search and its outputs.
    {"envelope_plots", "samples/envelope.scr", "samples/site.dxf", 0, {}, "calvolume"},
    // Result commands typed after a sample: the facade points unfolded, the
    // legend inserted, a point analysed through the LISP function.
    {"facade_unfold", "samples/facade.scr", "samples/site.dxf", 0, {"lmzk", "P", "ALL", "", "200,0"}},
    {"legend", "samples/single-point.scr", "samples/site.dxf", 0, {"InsertColor", "300,0"}},
    {"point_function", "samples/single-point.scr", "samples/site.dxf", 0,
     {"(ptanalyse)", "ALL", "", "20,60", "", "@dlg CSinglePointDlg close"}},
};

// The entities of model space by layer name.
std::map<std::string, int> EntitiesByLayer(const std::string& drawing) {
  kdhost::HostFixture host(drawing);
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("*", ids);
  std::map<std::string, int> counts;
  for (int i = 0; i < ids.length(); ++i) {
    CString layer;
    GetLayerFromObjId(ids[i], layer);
    ++counts[(LPCSTR)layer];
  }
  return counts;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The drawing saved again with every layer unlocked, as text.
std::string Unlocked(const std::string& drawing, const std::string& tag) {
  const std::string saved = ::testing::TempDir() + "kd_locked_norm_" + tag + ".dxf";
  std::remove(saved.c_str());
  {
    kdhost::HostFixture host(drawing);
    CKDLayer::SetIsLocked("*", false);
    host.Run({"@save " + saved});
  }
  std::string text = ReadFile(saved);
  std::remove(saved.c_str());
  return text;
}

// Every entity on the plug-in's layers (KD_...) as its DXF groups, in
// drawing order: what a refused command must leave as it was.
std::vector<std::string> PluginEntities(const std::string& drawing) {
  kdhost::HostFixture host(drawing);
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_*", ids);
  std::vector<std::string> out;
  for (int i = 0; i < ids.length(); ++i) {
    ads_name name;
    acdbGetAdsName(name, ids[i]);
    resbuf* list = acdbEntGet(name);
    std::ostringstream text;
    for (resbuf* rb = list; rb; rb = rb->rbnext) {
      text << rb->restype << "=";
      const int g = rb->restype;
      if ((g >= 0 && g <= 9) || (g >= 100 && g <= 109) || (g >= 1000 && g <= 1009))
        text << (rb->resval.rstring ? rb->resval.rstring : "");
      else if ((g >= 10 && g <= 39) || (g >= 1010 && g <= 1039))
        text << rb->resval.rpoint[0] << "," << rb->resval.rpoint[1] << "," << rb->resval.rpoint[2];
      else if ((g >= 40 && g <= 59) || (g >= 140 && g <= 149) || (g >= 1040 && g <= 1042))
        text << rb->resval.rreal;
      else if ((g >= 60 && g <= 79) || (g >= 170 && g <= 179) || g == 1070)
        text << rb->resval.rint;
      else if ((g >= 90 && g <= 99) || g == 1071)
        text << rb->resval.rlong;
      text << ";";
    }
    acutRelRb(list);
    out.push_back(text.str());
  }
  return out;
}

// The first lines where two drawings differ, for the failure message.
std::string Difference(const std::string& a, const std::string& b) {
  std::istringstream ia(a), ib(b);
  std::string la, lb, out;
  int shown = 0;
  for (int n = 1; shown < 6; ++n) {
    const bool ga = bool(std::getline(ia, la)), gb = bool(std::getline(ib, lb));
    if (!ga && !gb) break;
    if (ga && gb && la == lb) continue;
    out += "line " + std::to_string(n) + ": '" + (ga ? la : "<end>") + "' / '" + (gb ? lb : "<end>") + "'\n";
    ++shown;
  }
  return out;
}

std::vector<std::string> Script(const Sample& s, bool moveFirst, const std::string& saved) {
  std::vector<std::string> script = ScriptOnMovedSite(s.script, s.shift, s.shift);
  // The drawing already moved: only the typed points go with it.
  if (s.shift != 0 && !moveFirst) script.erase(script.begin(), script.begin() + 5);
  if (s.stopAt != nullptr) script.erase(std::find(script.begin(), script.end(), s.stopAt), script.end());
  script.insert(script.end(), s.after.begin(), s.after.end());
  script.push_back("@save " + saved);
  return script;
}

class LockedLayers : public ::testing::TestWithParam<Sample> {};

TEST_P(LockedLayers, SecondRunLandsOrRefuses) {
  const Sample& s = GetParam();
  const std::string base = ::testing::TempDir() + "kd_locked_" + s.name;
  const std::string first = base + "_first.dxf", locked = base + "_locked.dxf";
  const std::string again = base + "_again.dxf", onLocked = base + "_on_locked.dxf";
  for (const std::string& f : {first, locked, again, onLocked}) std::remove(f.c_str());

  const CadhostRun run1 = RunCadhost(Script(s, true, first), {SourceFile(s.drawing)});
  ASSERT_EQ(0, run1.exitCode) << run1.output;

  // The result layers: the plug-in's layers the first run put entities on
  // (the lines a sample draws itself go on the current layer).
  const std::map<std::string, int> before = EntitiesByLayer(SourceFile(s.drawing));
  std::set<std::string> results;
  for (const auto& [layer, count] : EntitiesByLayer(first)) {
    if (layer.rfind("KD_", 0) != 0) continue;
    auto it = before.find(layer);
    if (it == before.end() || it->second < count) results.insert(layer);
  }
  ASSERT_FALSE(results.empty()) << run1.output;
  std::string locks;
  for (const std::string& layer : results) locks += layer + " ";
  SCOPED_TRACE("locked: " + locks);
  {
    kdhost::HostFixture host(first);
    for (const std::string& layer : results) ASSERT_TRUE(CKDLayer::SetIsLocked(layer.c_str(), true)) << layer;
    host.Run({"@save " + locked});
  }

  const CadhostRun unlockedRun = RunCadhost(Script(s, false, again), {first});
  const CadhostRun lockedRun = RunCadhost(Script(s, false, onLocked), {locked});
  const std::string lockedResult = Unlocked(onLocked, std::string(s.name) + "_b");
  std::string refusedLayer;
  const std::string mark = u8"已锁定，命令未执行！";
  const size_t at = lockedRun.output.find(mark);
  if (at != std::string::npos) {
    const size_t from = lockedRun.output.rfind(u8"图层", at);
    ASSERT_NE(std::string::npos, from) << lockedRun.output;
    refusedLayer = lockedRun.output.substr(from + std::string(u8"图层").size(),
                                           at - from - std::string(u8"图层").size());
  }
  if (!refusedLayer.empty()) {
    // Refused: the layer named is one of the locked ones, the plug-in's
    // entities as they were (the lines a sample draws itself aside).
    EXPECT_TRUE(results.count(refusedLayer)) << refusedLayer;
    EXPECT_TRUE(PluginEntities(first) == PluginEntities(onLocked)) << lockedRun.output;
  } else {
    EXPECT_EQ(unlockedRun.exitCode, lockedRun.exitCode) << lockedRun.output;
    const std::string expected = Unlocked(again, std::string(s.name) + "_c");
    EXPECT_TRUE(expected == lockedResult) << Difference(expected, lockedResult) << lockedRun.output;
  }
  for (const std::string& f : {first, locked, again, onLocked}) std::remove(f.c_str());
}

INSTANTIATE_TEST_SUITE_P(Samples, LockedLayers, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<Sample>& info) { return std::string(info.param.name); });

}  // namespace
