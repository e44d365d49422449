// The demo: cadhost runs samples/demo.scr on samples/site.dxf. Its single-point
// rows must equal what the engine computes for the same points from the same
// panel settings; the result drawing passes the outside reader and holds the
// results on their layers and the log entries in its dictionaries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "Cadhost.h"
#include "LitIntervals.h"
#include "MainDialog.h"
#include "ParameterChecks.h"
#include "acedhost.h"
#include "dbdict.h"
#include "headless.h"
#include "radove60.h"
#include "razod60.h"

namespace fs = std::filesystem;

namespace {

// The picks of the script's single-point run: the point lines after "spfx",
// its selection and the Enter that ends it, up to the next empty line.
std::vector<AcGePoint3d> SinglePoints(const std::vector<std::string>& script, double height) {
  std::vector<AcGePoint3d> points;
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] != "spfx") continue;
    for (size_t k = i + 3; k < script.size() && !script[k].empty(); ++k) {
      double x = 0, y = 0;
      if (sscanf(script[k].c_str(), "%lf,%lf", &x, &y) == 2) points.emplace_back(x, y, height);
    }
    break;
  }
  return points;
}

std::string Clock(int minutes) {
  char text[16];
  snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
  return text;
}

std::string Duration(int minutes) {
  char text[16];
  snprintf(text, sizeof text, "%d:%02d", minutes / 60, minutes % 60);
  return text;
}

// The row of point n as the single-point list shows it: "n | total(...) | longest(...) | height".
std::map<int, std::string> ListRows(const std::string& output) {
  std::map<int, std::string> rows;
  size_t at = output.find("[window] CSinglePointDlg");
  if (at == std::string::npos) return rows;
  std::istringstream in(output.substr(at));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.rfind("[window]", 0) == 0 || line.rfind(u8"命令:", 0) == 0) break;
    int n = 0;
    if (line.rfind("    ", 0) == 0 && sscanf(line.c_str(), " %d |", &n) == 1) rows[n] = line.substr(4);
  }
  return rows;
}

// The demo's one run, made by the first test that needs it.
class DemoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ran_) {
      script_ = ReadLines(SourceFile("samples/demo.scr"));
      result_ = ::testing::TempDir() + "kd_demo_result.dxf";
      run_ = RunCadhost(script_, {SourceFile("samples/site.dxf")}, result_);
      ran_ = true;
    }
  }
  static bool ran_;
  static std::vector<std::string> script_;
  static std::string result_;
  static CadhostRun run_;
};
bool DemoRun::ran_ = false;
std::vector<std::string> DemoRun::script_;
std::string DemoRun::result_;
CadhostRun DemoRun::run_;

TEST_F(DemoRun, RunsCleanlyAndSavesACleanDrawing) {
  ASSERT_EQ(0, run_.exitCode) << run_.output;
  // Every script line was taken: no refused window verb, no unknown command.
  EXPECT_EQ(std::string::npos, run_.output.find("@dlg")) << run_.output;
  EXPECT_EQ(std::string::npos, run_.output.find(u8"未知命令")) << run_.output;
  EXPECT_EQ("", DxfCheck(result_));

  kdhost::HostFixture host(result_);
  // Results on their layers.
  struct Layer {
    const char* name;
    const char* types;
  } layers[] = {{"KD_RZ_SFX", "INSERT"}, {"KD_RZ_SFX", "TEXT"}, {"KD_RZ_MFX", "TEXT"}, {"KD_RZ_SHADE", "*POLYLINE"}};
  for (const Layer& l : layers) {
    AcDbObjectIdArray ids;
    GetObjIdArrOnLayer(l.name, ids, l.types);
    EXPECT_GT(ids.length(), 0) << l.name << " " << l.types;
  }
  // One log entry per analysis kind in the named-object dictionary.
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(Acad::eOk, host.Database()->getNamedObjectsDictionary(nod, AcDb::kForRead));
  // Hour by hour, 08:00 to 16:00: at most one outline per building or roof and hour.
  AcDbObjectIdArray shades;
  GetObjIdArrOnLayer("KD_RZ_SHADE", shades, "*POLYLINE");
  EXPECT_LE(shades.length(), 6 * 9);
  for (const char* kind : {"单点分析", "多点沿线分析", "阴影分析", "Log_TotalCmdNumber"})
    EXPECT_TRUE(nod->has(kind)) << headless::GbkToUtf8(kind);
  nod->close();
}

// Shadow outlines are plain rings: no point repeated and no zero-width spike
// (the tower's afternoon outline once ran (10,0) - (23.85,15) - (10,0)). The
// demo's shadows drawn every 10 minutes instead of every hour.
TEST(Demo, ShadowOutlinesHaveNoSpikes) {
  std::vector<std::string> script = ReadLines(SourceFile("samples/demo.scr"));
  int hourly = 0;
  for (std::string& line : script)
    if (line == "@dlg Ctamberdlg set 1020 60") line = "@dlg Ctamberdlg set 1020 10", ++hourly;
  ASSERT_EQ(1, hourly);
  const std::string saved = ::testing::TempDir() + "demo-every-10-minutes.dxf";
  CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")}, saved);
  ASSERT_EQ(0, run.exitCode) << run.output;
  kdhost::HostFixture host(saved);
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_SHADE", ids, "LWPOLYLINE");
  ASSERT_GT(ids.length(), 40);
  int tower = 0;
  for (int i = 0; i < ids.length(); ++i) {
    AcGePoint3dArray pts;
    ASSERT_TRUE(GetPlPtb(ids[i], pts));
    int minute = -1;
    GetXdata(ids[i], "TamberShadeTime", 10701, 1070, minute);
    const int n = pts.length();
    ASSERT_GE(n, 3);
    for (int k = 0; k < n; ++k) {
      const AcGePoint3d &a = pts[(k + n - 1) % n], &b = pts[k], &c = pts[(k + 1) % n];
      EXPECT_GT(b.distanceTo(c), 1e-6) << minute << " repeats " << b.x << "," << b.y;
      const AcGeVector3d u = b - a, v = c - b;
      const bool spike = std::fabs(u.x * v.y - u.y * v.x) <= 1e-9 * u.length() * v.length() && u.dotProduct(v) < 0;
      EXPECT_FALSE(spike) << minute << " spike at " << b.x << "," << b.y;
      if (b.isEqualTo(AcGePoint3d(10, 0, b.z))) ++tower;
    }
  }
  EXPECT_GT(tower, 40);  // the tower's corner is on every step's outline
}

// The panel keeps its state in the install folder: a second run there starts
// from the first run's state and must give the same single-point rows.
TEST(Demo, TwoRunsOnOneInstallFolderGiveTheSameRows) {
  std::vector<std::string> script = ReadLines(SourceFile("samples/demo.scr"));
  CadhostRun first = RunCadhost(script, {SourceFile("samples/site.dxf")});
  CadhostRun second = RunCadhost(script, {SourceFile("samples/site.dxf")}, "", true);
  ASSERT_EQ(0, first.exitCode) << first.output;
  ASSERT_EQ(0, second.exitCode) << second.output;
  EXPECT_EQ(first.install, second.install);
  std::map<int, std::string> rows = ListRows(first.output);
  EXPECT_EQ(SinglePoints(script, 1.35).size(), rows.size()) << first.output;
  EXPECT_EQ(rows, ListRows(second.output));
  EXPECT_NE(std::string::npos, second.output.find(u8"单点分析(北京时)")) << second.output;
}

TEST_F(DemoRun, SinglePointRowsEqualTheEngine) {
  ASSERT_EQ(0, run_.exitCode) << run_.output;
  std::map<int, std::string> rows = ListRows(run_.output);
  std::vector<AcGePoint3d> points = SinglePoints(script_, 1.35);
  ASSERT_FALSE(points.empty());
  ASSERT_EQ(points.size(), rows.size()) << run_.output;

  // The engine on the same drawing with the panel set by the script's own lines.
  fs::path install = fs::path(::testing::TempDir()) / "kd_demo_install";
  fs::remove_all(install);
  fs::copy(ShippedInstallFolder(), install, fs::copy_options::recursive);
  std::string registry = ::testing::TempDir() + "kd_demo_registry.txt";
  std::remove(registry.c_str());
  RegSetStorageFile(registry);
  {
    CKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux"));
    key.SetStringValue((install.string() + "/").c_str(), "Path");
    key.Close();
  }
  kdhost::HostFixture host(SourceFile("samples/site.dxf"));
  headless::BeginCapture();
  ASSERT_TRUE(CreateMainDialog());
  headless::EndCapture();
  // The panel lines before the first analysis (the settings windows' commands
  // before them pass).
  std::vector<std::string> panelLines;
  for (const std::string& line : script_) {
    if (line.rfind("@dlg Ctamberdlg", 0) == 0 && line.find(" dump") == std::string::npos) panelLines.push_back(line);
    else if (!line.empty() && line[0] != ';' && line[0] != '@' && line != "SetMPointDis" && line != "STARTFONT") break;
  }
  host.Run(panelLines);
  headless::BeginCapture();
  ASSERT_EQ(RTNORM, checktamberpara());
  headless::EndCapture();
  CAnalysisParams params;
  ASSERT_TRUE(GetAnalysisParams(params));
  CSolarStepArray steps;
  ASSERT_TRUE(BuildSolarStepTable(params, steps));

  AcDbObjectIdArray outlines, roofFaces, buildingIds, roofIds;
  GetObjIdArrOnLayer("KD_RZ_LK", outlines, "LWPOLYLINE");
  GetObjIdArrOnLayer("KD_RZ_WD", roofFaces, "REGION");
  outlines.append(roofFaces);
  SplitRoofEntities(outlines, buildingIds, roofIds);
  ASSERT_EQ(4, buildingIds.length());
  ASSERT_EQ(2, roofIds.length());
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  for (int i = 0; i < buildingIds.length(); ++i) {
    CBuildingRecord b;
    ASSERT_TRUE(b.ReadFromEntity(buildingIds[i]));
    buildings.Add(b);
  }
  for (int i = 0; i < roofIds.length(); ++i) {
    CRoofRecord r;
    ASSERT_TRUE(r.ReadFromEntity(roofIds[i]));
    roofs.Add(r);
  }
  CSamplePointArray samples;
  for (const AcGePoint3d& p : points) {
    CSamplePoint s;
    s.m_pt = p;
    samples.Add(s);
  }
  TestFacadePointsPerStep(buildings, roofs, steps, 0.0, 0.0, samples);
  ComputeLitIntervalsForPoints(params, steps, samples);

  for (size_t i = 0; i < points.size(); ++i) {
    const CSamplePoint& s = samples[(INT_PTR)i];
    std::string intervals;
    for (INT_PTR k = 0; k < s.m_litIntervals.GetSize(); ++k)
      intervals += (k ? " " : "") + Clock(s.m_litIntervals[k].m_nStart) + " - " + Clock(s.m_litIntervals[k].m_nEnd);
    std::string want = std::to_string(i + 1) + " | " + Duration(s.m_nTotalLit) + "(" + intervals + ") | " +
                       Duration(s.m_nLongestLit) + "(" + Clock(s.m_longest.m_nStart) + " - " +
                       Clock(s.m_longest.m_nEnd) + ") | 1.35";
    EXPECT_EQ(want, rows[(int)i + 1]) << "point " << i + 1;
  }
  DestroyMainDialog();
}

}  // namespace
