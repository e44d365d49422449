// The position inference in cadhost: samples/position-inference.scr opens the
// window from the panel's command on the sample site, picks every kind
// through the buttons (the direction by two points), runs a two-way analysis
// and closes the window; the texts are shown, the arrow and the moved copies
// lie on KD_RZ_TSFX and the analysis is in the drawing's log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "acedhost.h"
#include "dbdict.h"
#include "headless.h"
#include "razod60.h"

TEST(PositionInferenceInCadhost, SampleRunShowsRangesDrawsAndLogs) {
  const std::string saved = ::testing::TempDir() + "kd_position_inference.dxf";
  std::vector<std::string> script = ReadLines(SourceFile("samples/position-inference.scr"));
  ASSERT_FALSE(script.empty());
  CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")}, saved);
  ASSERT_EQ(0, run.exitCode) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("@dlg")) << run.output;  // no refused window verb
  EXPECT_EQ(std::string::npos, run.output.find(u8"未知命令")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"[window] CWztsDlg \"建筑物位置推算(连续)\"")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"共选择<6>个对象,<1>个重复!")) << run.output;
  // The direction from the two points, and both ranges from 0: the tower may
  // move a little either way.
  EXPECT_NE(std::string::npos, run.output.find("595 Edit \"0\"")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("599 Edit \"0 - 8.8\"")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("600 Edit \"0 - 21.95\"")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"命令: wztsOutput")) << run.output;
  // The arrows and their log entry are one command: no separate log command.
  EXPECT_EQ(std::string::npos, run.output.find(u8"(save_wzts_log)")) << run.output;
  EXPECT_EQ("", DxfCheck(saved));

  kdhost::HostFixture host(saved);
  AcDbObjectIdArray arrows, copies;
  GetObjIdArrOnLayer("KD_RZ_TSFX", arrows, "INSERT");
  ASSERT_EQ(1, arrows.length());
  CString block;
  GetEntData(arrows[0], 2, block);
  EXPECT_STREQ("darrow", block);
  // Ranges starting at 0: only the end copies (red) of the tower and its line,
  // one pair each way.
  GetObjIdArrOnLayer("KD_RZ_TSFX", copies, "*POLYLINE,LINE");
  ASSERT_EQ(4, copies.length());
  for (int i = 0; i < copies.length(); ++i) {
    int colour = 0;
    GetEntData(copies[i], 62, colour);
    EXPECT_EQ(1, colour);
  }
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(Acad::eOk, host.Database()->getNamedObjectsDictionary(nod, AcDb::kForRead));
  EXPECT_TRUE(nod->has("位置推算"));
  nod->close();
}
