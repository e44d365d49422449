// The height inference end to end: cadhost runs samples/height.scr on
// samples/height-site.dxf (the window opened from the panel's menu, picks
// through its buttons, a sample-line analysis, then a window analysis). The
// drawing keeps one label per proposed building on KD_RZ_TSFX and two
// "高度推算" log entries whose heights equal the plain search run in-process
// on the same drawing and panel settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "AnalysisParams.h"
#include "AssayLogInference.h"
#include "Cadhost.h"
#include "DictStorage.h"
#include "DynamicRun.h"
#include "HeightPlaces.h"
#include "HeightResults.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "ParameterChecks.h"
#include "acedhost.h"
#include "headless.h"
#include "radove60.h"
#include "razod60.h"

namespace fs = std::filesystem;

namespace {

std::string U(const CString& gbk) { return headless::GbkToUtf8(std::string((LPCSTR)gbk)); }

AcDbObjectIdArray OnLayer(const char* layer, const char* types) {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer(layer, ids, types);
  return ids;
}

// Heights by building handle of a stored log entry.
std::map<unsigned, double> LoggedHeights(const char* key) {
  std::map<unsigned, double> out;
  resbuf* chain = nullptr;
  if (!GetDictXrecord("高度推算", key, &chain, nullptr)) return out;
  CHeightAssayLog entry;
  resbuf* cursor = chain;
  const int read = entry.FromRb(&cursor);
  acutRelRb(chain);
  if (read != 1) return out;
  for (int i = 0; i < entry.m_params.m_lists[1].length(); ++i)
    out[entry.m_params.m_lists[1][i].low()] = entry.m_params.m_heights[i];
  return out;
}

// The plain search on the drawing: the two blocks against the two proposed
// buildings, protected places from the line or the window group.
std::map<unsigned, double> Reference(bool windowMode) {
  CHeightPlaces site;
  site.m_bPlain = true;
  EXPECT_TRUE(GetAnalysisParams(site.m_params));
  EXPECT_TRUE(BuildSolarStepTable(site.m_params, site.m_steps));
  site.m_bCumulative = g_pMainDlg->m_nStatMode == 1;
  site.m_bWindowMode = windowMode;
  site.m_bCentreRule = site.m_params.m_nWindowRule != 0;
  AcDbObjectIdArray outlines = OnLayer("KD_RZ_LK", "LWPOLYLINE");
  AcDbObjectIdArray proposed;
  for (int i = 0; i < outlines.length(); ++i) {
    CBuildingRecord b;
    EXPECT_TRUE(b.ReadFromEntity(outlines[i]));
    const double y = b.m_outline[0].y;
    if (y < -20) {
      proposed.append(outlines[i]);
      site.m_proposedBuildings.emplace_back();
      site.m_proposedBuildings.back().Add(b);
      site.m_proposedRoofs.emplace_back();
    } else if (y < 20) {
      site.m_existingBuildings.Add(b);
    }
  }
  EXPECT_EQ(2, site.m_existingBuildings.GetSize());
  EXPECT_EQ(2, proposed.length());
  if (windowMode) {
    AcDbObjectIdArray blocks = OnLayer("KD_RZ_WINGRP", "INSERT");
    CArray<CWindowGroup, const CWindowGroup&> groups;
    CWindowGroup g;
    EXPECT_TRUE(ReadWindowGroupXdata(blocks[0], g));
    groups.Add(g);
    CHeightPlaces::BuildWindowPoints(groups, site.m_windowPoints, site.m_bCentreRule);
    for (INT_PTR i = 0; i < site.m_windowPoints.GetSize(); ++i)
      site.m_windowPointHeights.Add(site.m_windowPoints[i].m_pt.z);
  } else {
    AcDbObjectIdArray lines = OnLayer("KD_RZ_CYX", "LINE");
    EXPECT_TRUE(MeasureCurvesToSamplePoints(lines, site.m_existingLinePoints, 1.0));
    for (INT_PTR i = 0; i < site.m_existingLinePoints.GetSize(); ++i)
      site.m_existingLinePointHeights.Add(1.35);
  }
  CHeightSearch search(site, 2, {}, 100, 0.1, 22);
  EXPECT_EQ(CHeightSearch::kDone, search.Run());
  std::map<unsigned, double> out;
  for (size_t k = 0; k < search.m_decided.size(); ++k) {
    AcDbHandle h;
    IdToHandle(&h, proposed[search.m_decided[k]]);
    out[h.low()] = search.m_heights[k];
  }
  return out;
}

}  // namespace

TEST(HeightInferenceEndToEnd, LabelsAndLogEqualThePlainSearch) {
  const std::string result = ::testing::TempDir() + "kd_height_result.dxf";
  CadhostRun run = RunCadhost(ReadLines(SourceFile("samples/height.scr")),
                              {SourceFile("samples/height-site.dxf")}, result);
  ASSERT_EQ(0, run.exitCode) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("@dlg")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"受影面高度(米)<1.35>:")) << run.output;
  EXPECT_EQ("", DxfCheck(result));
  std::ifstream saved(run.install + "gdts.dat");
  std::string settings;
  std::getline(saved, settings);
  EXPECT_EQ("1|1.000000|120|100.000000|0.100000", settings);

  // The panel as the run had it (the script's panel lines), on a private
  // copy of the install folder.
  fs::path install = fs::path(::testing::TempDir()) / "kd_height_install";
  fs::remove_all(install);
  fs::copy(ShippedInstallFolder(), install, fs::copy_options::recursive);
  ASSERT_TRUE(PointRegistryAt(install.string() + "/", ::testing::TempDir() + "kd_height_registry.txt"));
  kdhost::HostFixture host(result);
  headless::BeginCapture();
  ASSERT_TRUE(CreateMainDialog());
  headless::EndCapture();
  std::vector<std::string> panelLines;
  for (const std::string& line : ReadLines(SourceFile("samples/height.scr")))
    if (line.rfind("@dlg Ctamberdlg ", 0) == 0) panelLines.push_back(line);
  host.Run(panelLines);
  headless::BeginCapture();
  ASSERT_EQ(RTNORM, checktamberpara());
  headless::EndCapture();

  const std::map<unsigned, double> line = LoggedHeights("1"), window = LoggedHeights("2");
  ASSERT_EQ(2u, line.size());
  ASSERT_EQ(2u, window.size());
  const std::map<unsigned, double> lineRef = Reference(false), windowRef = Reference(true);
  EXPECT_EQ(lineRef, line);
  EXPECT_EQ(windowRef, window);

  // One label per building, from the last analysis, red.
  std::vector<std::string> want, got;
  for (const auto& kv : windowRef) want.push_back(U(FormatBuildableLabel(kv.second)));
  AcDbObjectIdArray labels = OnLayer("KD_RZ_TSFX", "TEXT");
  for (int i = 0; i < labels.length(); ++i) {
    CString text;
    int colour = 0;
    GetEntData(labels[i], 1, text);
    GetEntData(labels[i], 62, colour);
    EXPECT_EQ(1, colour);
    got.push_back(U(text));
  }
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(want, got);
  DestroyMainDialog();
}
