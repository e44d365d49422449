// Each sample analysis run a second time with its result layers locked: its
// results are those of a second run on unlocked layers, or the command
// refuses, naming the locked layer, and the drawing stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// An entity as its DXF groups; its handle left out with withHandle false
// (an undone entity still took a handle, so a later one differs by it alone).
std::string EntityText(AcDbObjectId id, bool withHandle = true) {
  ads_name name;
  acdbGetAdsName(name, id);
  resbuf* list = acdbEntGet(name);
  std::ostringstream text;
  for (resbuf* rb = list; rb; rb = rb->rbnext) {
    const int g = rb->restype;
    if (!withHandle && (g == 5 || g == 1005)) continue;
    text << g << "=";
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
  return text.str();
}

// Every entity on the plug-in's layers (KD_...) as its DXF groups, in
// drawing order: what a refused command must leave as it was.
std::vector<std::string> PluginEntities(const std::string& drawing) {
  kdhost::HostFixture host(drawing);
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_*", ids);
  std::vector<std::string> out;
  for (int i = 0; i < ids.length(); ++i) out.push_back(EntityText(ids[i]));
  return out;
}

// A drawing's layers: whether each is locked, and the entities on it, in model
// space and in every block's definition (each named with its block), sorted.
struct Layers {
  std::map<std::string, bool> locked;
  std::map<std::string, std::vector<std::string>> entities;
  std::vector<std::string> On(const std::string& layer) const {
    auto it = entities.find(layer);
    return it == entities.end() ? std::vector<std::string>() : it->second;
  }
};

// Calls fn(name, record) for each record of a table, open for read; closes the table.
template <class F>
void EachRecord(AcDbSymbolTable* table, F fn) {
  AcDbSymbolTableIterator* it = nullptr;
  table->newIterator(it);
  for (; it && !it->done(); it->step()) {
    AcDbSymbolTableRecord* rec = nullptr;
    if (it->getRecord(rec, AcDb::kForRead) != Acad::eOk) continue;
    const char* name = "";
    rec->getName(name);
    fn(std::string(name), rec);
    rec->close();
  }
  delete it;
  table->close();
}

Layers ReadLayers(const std::string& drawing) {
  kdhost::HostFixture host(drawing);
  Layers layers;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbLayerTable* layerTable = nullptr;
  if (db->getLayerTable(layerTable, AcDb::kForRead) == Acad::eOk)
    EachRecord(layerTable, [&](const std::string& name, AcDbSymbolTableRecord* rec) {
      layers.locked[name] = AcDbLayerTableRecord::cast(rec)->isLocked();
    });
  AcDbBlockTable* blocks = nullptr;
  if (db->getBlockTable(blocks, AcDb::kForRead) != Acad::eOk) return layers;
  EachRecord(blocks, [&](const std::string& block, AcDbSymbolTableRecord* rec) {
    AcDbBlockTableRecordIterator* ents = nullptr;
    AcDbBlockTableRecord::cast(rec)->newIterator(ents);
    for (; ents && !ents->done(); ents->step()) {
      AcDbObjectId id;
      CString layer;
      if (ents->getEntityId(id) != Acad::eOk || !GetLayerFromObjId(id, layer)) continue;
      layers.entities[(LPCSTR)layer].push_back(block + ":" + EntityText(id, false));
    }
    delete ents;
  });
  for (auto& [layer, texts] : layers.entities) std::sort(texts.begin(), texts.end());
  return layers;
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


// Each layer a sample writes (its result layers, layer 0, the planner's layers
// it edits: whatever layer the sample's first run changed) locked once before
// the sample runs, when the drawing has it, and once while the sample's window
// is open (LAYLOCKSEL on a marker line of that layer, before the line named).
// The run either lands as the run without the lock, or refuses, naming that
// layer: each command that refused leaves the whole drawing as it was before
// that command in the same run (commands as scripts/sweeps.py splits a script).
// KD_LOCKED_LAYERS_FULL=1 runs every layer; CI runs one of each kind a sample
// writes (layer 0, a result layer, a planner's layer).
struct Sweep {
  const char* name;
  const char* script;
  const char* drawing;
  const char* windowOpen;               // the lock goes before this line; null: no window
  std::vector<std::string> after = {};  // typed after the sample's script
  const char* stopAt = nullptr;         // the sample's script ends before this line
};

void PrintTo(const Sweep& s, std::ostream* os) { *os << s.name; }

const Sweep kSweeps[] = {
    {"single_point", "samples/single-point.scr", "samples/site.dxf", nullptr},
    // Outlines made buildings (jzg), roofs drawn (drawroof), a north arrow.
    {"make_site", "samples/make-site.scr", "samples/site-outlines.dxf", nullptr},
    {"windows", "samples/windows.scr", "samples/site.dxf", "@dlg CWindowAnalysisDlg click 301"},
    // The windows laid, then compared (窗户比较) and its table drawn.
    {"window_compare", "samples/windows.scr", "samples/site.dxf", "@dlg CWindowCompareDlg click 525",
     {"kdWinCompare", "@dlg CWindowCompareDlg click 564", "R", "C", "-1,39", "81,60", "",
      "@dlg CWindowCompareDlg click 565", "R", "C", "9,-1", "31,16", "", "@dlg CWindowCompareDlg click 566", "R",
      "ALL", "", "@dlg CWindowCompareDlg click 567", "@dlg CWindowCompareDlg click 525", "100,60"},
     "chfx"},
    {"multifloor", "samples/multifloor.scr", "samples/site.dxf", "@dlg CSetMLayParaDlg click 509"},
    {"obstruction", "samples/obstruction.scr", "samples/site.dxf", "@dlg CZdfxDlg click 626"},
    {"position", "samples/position-inference.scr", "samples/site.dxf", "@dlg CWztsDlg click 601"},
    {"height", "samples/height.scr", "samples/height-site.dxf", "@dlg CGdtsDlg click 594"},
    // The plots defined (a window block among them), before the search.
    {"envelope_plots", "samples/envelope.scr", "samples/site.dxf", nullptr, {}, "calvolume"},
    {"clear", "samples/single-point.scr", "samples/site.dxf", "kdClear", {"kdClear", "S", "ALL", ""}},
};

const std::string kRefused = u8"已锁定，命令未执行！";

// The marker line of the i-th layer, drawn on it before the window line, and
// the lines that lock its layer (the marker picked), then a save.
std::vector<std::string> Marker(const std::string& layer, int i) {
  const std::string y = std::to_string(-500 - 20 * i);
  return {"(setq kdLayer (getvar \"CLAYER\"))", "(setvar \"CLAYER\" \"" + layer + "\")", "LINE",
          "-500," + y, "-490," + y, "", "(setvar \"CLAYER\" kdLayer)"};
}
std::vector<std::string> LockMarker(int i, const std::string& saved) {
  return {"LAYLOCKSEL", "-495," + std::to_string(-500 - 20 * i), "", "", "@save " + saved};
}

std::vector<std::string> SweepScript(const Sweep& s, const std::vector<std::string>& insert,
                                     const std::string& saved) {
  std::vector<std::string> script = ReadLines(SourceFile(s.script));
  if (s.stopAt != nullptr) script.erase(std::find(script.begin(), script.end(), s.stopAt), script.end());
  script.insert(script.end(), s.after.begin(), s.after.end());
  if (!insert.empty()) script.insert(std::find(script.begin(), script.end(), s.windowOpen), insert.begin(), insert.end());
  script.push_back("@save " + saved);
  return script;
}

// Writes lines to a file, one a line.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\n";
}

// A locked run: the script with the panel's dump before each entry, so that
// each command's output can be told apart (scripts/sweeps.py).
CadhostRun RunMarked(const std::vector<std::string>& script, const std::string& open, const std::string& base) {
  WriteLines(base + "_script.scr", script);
  const KdOutsideRun mark = KdRunSweeps({"mark", base + "_script.scr", base + "_marked.scr"});
  if (mark.status != 0) {
    CadhostRun failed;
    failed.output = mark.Report();
    return failed;
  }
  return RunCadhost(ReadLines(base + "_marked.scr"), {open});
}

// The commands of a locked run that refused: each run again in the same
// script stopped before it and right after it (a save at each place), the two
// drawings compared whole. "" when each left the drawing as it was.
std::string RefusedCommandsLeftNothing(std::vector<std::string> script, const CadhostRun& r,
                                       const std::string& open, const std::string& base) {
  WriteLines(base + "_script.scr", script);
  std::ofstream(base + "_output.txt", std::ios::binary) << r.output;
  const KdOutsideRun found = KdRunSweeps({"refused", base + "_script.scr", base + "_output.txt", kRefused});
  if (found.status != 0) return found.Report();
  struct Refused {
    int start, end;
    std::string label;
  };
  std::vector<Refused> refused;
  std::istringstream lines(found.out);
  Refused c;
  while (lines >> c.start >> c.end && std::getline(lines, c.label)) refused.push_back(c);
  if (refused.empty()) return "no refused command found\n" + found.out;
  // Saves from the last place back, so that earlier places keep their lines.
  std::vector<std::pair<int, std::string>> saves;
  for (size_t k = 0; k < refused.size(); ++k) {
    saves.push_back({refused[k].end, base + "_after" + std::to_string(k) + ".dxf"});
    saves.push_back({refused[k].start, base + "_before" + std::to_string(k) + ".dxf"});
  }
  std::stable_sort(saves.begin(), saves.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [at, file] : saves) {
    std::remove(file.c_str());
    script.insert(script.begin() + at, "@save " + file);
  }
  const CadhostRun again = RunCadhost(script, {open});
  std::string faults;
  for (size_t k = 0; k < refused.size(); ++k) {
    const std::string before = base + "_before" + std::to_string(k) + ".dxf";
    const std::string after = base + "_after" + std::to_string(k) + ".dxf";
    const std::string diff = KdDrawingDifference(before, after);
    if (!diff.empty()) faults += "the refused command" + refused[k].label + " left:\n" + diff;
    std::remove(before.c_str());
    std::remove(after.c_str());
  }
  if (again.output.find(kRefused) == std::string::npos) faults += "the run with the saves did not refuse\n";
  return faults.empty() ? "" : faults + again.output;
}

// One kind a layer is of: 0, a planner's (in the drawing before), a result's.
char Kind(const std::string& layer, const Layers& source) {
  return layer == "0" ? '0' : source.locked.count(layer) ? 'p' : 'r';
}


// The sample's drawing saved by the fixture, with the layers a run makes made
// beforehand as that run made them (colour, linetype, lineweight), so that
// each can be locked before the sample runs and has its marker while the
// window is open.
void PrepareSource(const std::string& drawing, const std::string& first, const std::vector<std::string>& layers,
                   const std::string& saved) {
  struct Look {
    std::string name, linetype;
    int colour, weight;
  };
  std::vector<Look> looks;
  {
    kdhost::HostFixture host(first);
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbLayerTable* table = nullptr;
    ASSERT_EQ(Acad::eOk, db->getLayerTable(table, AcDb::kForRead));
    for (const std::string& name : layers) {
      AcDbLayerTableRecord* rec = nullptr;
      if (table->getAt(name.c_str(), rec, AcDb::kForRead) != Acad::eOk) continue;
      Look look{name, "", rec->color().colorIndex(), int(rec->lineWeight())};
      AcDbLinetypeTableRecord* lt = nullptr;
      if (acdbOpenObject(lt, rec->linetypeObjectId(), AcDb::kForRead) == Acad::eOk) {
        const char* ltName = "";
        lt->getName(ltName);
        look.linetype = ltName;
        lt->close();
      }
      rec->close();
      looks.push_back(look);
    }
    table->close();
  }
  kdhost::HostFixture host(drawing);
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  const AcDbObjectId current = db->clayer();
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(Acad::eOk, db->getLayerTable(table, AcDb::kForRead));
  std::vector<Look> missing;
  for (const Look& l : looks)
    if (!table->has(l.name.c_str())) missing.push_back(l);
  table->close();
  for (const Look& l : missing)
    ASSERT_TRUE(CKDLayer::MakeLayer(l.name.c_str(), l.colour, l.linetype.c_str(), l.weight));
  db->setClayer(current);
  host.Run({"@save " + saved});
}

class LockedLayerSweep : public ::testing::TestWithParam<Sweep> {};

TEST_P(LockedLayerSweep, EveryWrittenLayerLockedRefusesOrLands) {
  const Sweep& s = GetParam();
  const bool full = std::getenv("KD_LOCKED_LAYERS_FULL") != nullptr;
  const std::string base = ::testing::TempDir() + "kd_sweep_" + s.name;
  const std::string first = base + "_first.dxf", source = base + "_source.dxf", plain = base + "_plain.dxf";
  const std::string marked = base + "_marked.dxf", lockedSource = base + "_locked_source.dxf";
  const std::string run = base + "_run.dxf", snapshot = base + "_snapshot.dxf";

  // The first run, saved at the window line too: a layer counts as written
  // when it changed before the window or after it.
  const std::string mid = base + "_mid.dxf";
  std::vector<std::string> save;
  if (s.windowOpen != nullptr) save.push_back("@save " + mid);
  const CadhostRun run1 = RunCadhost(SweepScript(s, save, first), {SourceFile(s.drawing)});
  ASSERT_EQ(0, run1.exitCode) << run1.output;
  ASSERT_EQ(std::string::npos, run1.output.find(kRefused)) << run1.output;
  const Layers before = ReadLayers(SourceFile(s.drawing)), written = ReadLayers(first);
  const Layers atWindow = s.windowOpen != nullptr ? ReadLayers(mid) : before;
  std::vector<std::string> layers;
  std::set<char> kinds;
  for (const auto& [layer, locked] : written.locked) {
    if (before.On(layer) == atWindow.On(layer) && atWindow.On(layer) == written.On(layer)) continue;
    if (full || kinds.insert(Kind(layer, before)).second) layers.push_back(layer);
  }
  ASSERT_FALSE(layers.empty()) << run1.output;
  PrepareSource(SourceFile(s.drawing), first, layers, source);
  ASSERT_FALSE(HasFatalFailure());

  // Runs the script with `layer` locked (the drawing opened: open) and checks
  // it against the run without the lock.
  auto check = [&](const std::string& layer, const std::vector<std::string>& script, const std::string& open,
                   const std::string& unlocked) -> CadhostRun {
    const CadhostRun r = RunMarked(script, open, base);
    if (r.output.find(kRefused) == std::string::npos) {
      EXPECT_EQ(0, r.exitCode) << r.output;
      EXPECT_TRUE(ReadLayers(run).entities == ReadLayers(unlocked).entities) << r.output;
      return r;
    }
    EXPECT_NE(std::string::npos, r.output.find(u8"图层" + layer + kRefused)) << r.output;
    const std::string left = RefusedCommandsLeftNothing(script, r, open, base);
    EXPECT_TRUE(left.empty()) << left;
    return r;
  };

  // Locked before the sample runs.
  const CadhostRun plainRun = RunCadhost(SweepScript(s, {}, plain), {source});
  ASSERT_EQ(0, plainRun.exitCode) << plainRun.output;
  for (const std::string& layer : layers) {
    SCOPED_TRACE("locked before the run: " + layer);
    {
      kdhost::HostFixture host(source);
      ASSERT_TRUE(CKDLayer::SetIsLocked(layer.c_str(), true));
      host.Run({"@save " + lockedSource});
    }
    std::remove(run.c_str());
    check(layer, SweepScript(s, {}, run), lockedSource, plain);
  }

  // Locked while the window is open: every layer has its marker line in
  // every run, so the run without the lock differs by the lock alone.
  if (s.windowOpen == nullptr) return;
  std::vector<std::string> markers;
  for (size_t i = 0; i < layers.size(); ++i) {
    const std::vector<std::string> m = Marker(layers[i], int(i));
    markers.insert(markers.end(), m.begin(), m.end());
  }
  const CadhostRun markedRun = RunCadhost(SweepScript(s, markers, marked), {source});
  ASSERT_EQ(0, markedRun.exitCode) << markedRun.output;
  for (size_t i = 0; i < layers.size(); ++i) {
    SCOPED_TRACE("locked while the window is open: " + layers[i]);
    std::vector<std::string> insert = markers;
    const std::vector<std::string> lock = LockMarker(int(i), snapshot);
    insert.insert(insert.end(), lock.begin(), lock.end());
    std::remove(run.c_str());
    std::remove(snapshot.c_str());
    const CadhostRun r = check(layers[i], SweepScript(s, insert, run), source, marked);
    EXPECT_TRUE(ReadLayers(snapshot).locked[layers[i]]) << r.output;
  }
  for (const std::string& f : {first, mid, source, plain, marked, lockedSource, run, snapshot, base + "_script.scr",
                                base + "_marked.scr", base + "_output.txt"})
    std::remove(f.c_str());
}

INSTANTIATE_TEST_SUITE_P(Samples, LockedLayerSweep, ::testing::ValuesIn(kSweeps),
                         [](const ::testing::TestParamInfo<Sweep>& info) { return std::string(info.param.name); });

// Layer 0 locked before the run (a planner's layer current, where the
// samples draw their own lines): each command that inserts one of the
// system's blocks again, its file unchanged, lands as without the lock.
struct Layer0Case {
  const char* name;
  const char* script;
  std::vector<std::string> after = {};  // typed after the sample's script
  const char* stopAt = nullptr;         // the sample's script ends before this line
};

void PrintTo(const Layer0Case& c, std::ostream* os) { *os << c.name; }

const Layer0Case kLayer0Cases[] = {
    {"spfx", "samples/single-point.scr"},
    {"INSERTCMPPT",
     "samples/single-point.scr",
     {"TAMBERCMDPTCOMPARE", "INSERTCMPPT", "10,40", "35,40", "", "@dlg CSetMLayParaPTDlg close"},
     "spfx"},
    {"wztsOutput", "samples/position-inference.scr", {"@dlg CWztsDlg click 601", "@dlg CWztsDlg click 2"},
     "@dlg CWztsDlg dump"},
    {"window_layout", "samples/windows.scr", {}, "chfx"},
    // A second window defined on a line of its own.
    {"WINDEFINE",
     "samples/envelope.scr",
     {"LINE", "26,38", "28,38", "", "WINDEFINE", "10,40", "27,38", "", "@dlg CWinDefineDlg close"},
     "PEDIT"},
};

class Layer0Locked : public ::testing::TestWithParam<Layer0Case> {};

TEST_P(Layer0Locked, InsertingAnUnchangedBlockLands) {
  const Layer0Case& c = GetParam();
  const std::string base = ::testing::TempDir() + "kd_layer0_" + c.name;
  const std::string source = base + "_source.dxf", unlocked = base + "_unlocked.dxf";
  const std::string plain = base + "_plain.dxf", locked = base + "_locked.dxf";
  for (const std::string& f : {source, unlocked, plain, locked}) std::remove(f.c_str());
  {
    kdhost::HostFixture host(SourceFile("samples/site.dxf"));
    ASSERT_TRUE(CKDLayer::SetIsLocked("0", true));
    ASSERT_TRUE(CKDLayer::MakeLayer("PLAN", 7, "", -1));  // made current
    host.Run({"@save " + source});
  }
  auto script = [&](const std::string& saved) {
    std::vector<std::string> lines = ReadLines(SourceFile(c.script));
    if (c.stopAt != nullptr) lines.erase(std::find(lines.begin(), lines.end(), c.stopAt), lines.end());
    lines.insert(lines.end(), c.after.begin(), c.after.end());
    lines.push_back("@save " + saved);
    return lines;
  };
  {
    kdhost::HostFixture host(source);
    ASSERT_TRUE(CKDLayer::SetIsLocked("0", false));
    host.Run({"@save " + unlocked});
  }
  const CadhostRun plainRun = RunCadhost(script(plain), {unlocked});
  ASSERT_EQ(0, plainRun.exitCode) << plainRun.output;
  const CadhostRun lockedRun = RunCadhost(script(locked), {source});
  EXPECT_EQ(0, lockedRun.exitCode) << lockedRun.output;
  EXPECT_EQ(std::string::npos, lockedRun.output.find(kRefused)) << lockedRun.output;
  EXPECT_TRUE(ReadLayers(plain).entities == ReadLayers(locked).entities) << lockedRun.output;
  for (const std::string& f : {source, unlocked, plain, locked}) std::remove(f.c_str());
}

INSTANTIATE_TEST_SUITE_P(Commands, Layer0Locked, ::testing::ValuesIn(kLayer0Cases),
                         [](const ::testing::TestParamInfo<Layer0Case>& info) { return std::string(info.param.name); });

}  // namespace
