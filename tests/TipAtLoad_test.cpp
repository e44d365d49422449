// The cursor tip on the drawing cadhost opens before the plug-in loads: a
// hover over an hour shadow of that drawing shows its time at once, in the
// panel's time basis, with no other drawing made current first.
#include <gtest/gtest.h>

#include <string>

#include "Cadhost.h"
#include "acedhost.h"
#include "dbents.h"
#include "razod60.h"

TEST(TipAtLoad, HoverOverAShadowOfTheDrawingOpenedAtStart) {
  std::string path = testing::TempDir();
  if (path.empty() || path.back() != '/') path += '/';
  path += "tip_at_load.dxf";
  {
    kdhost::HostFixture host;
    AcDbPolyline* outline = new AcDbPolyline;
    const double corners[4][2] = {{0, 30}, {20, 30}, {20, 50}, {0, 50}};
    for (int i = 0; i < 4; ++i) outline->addVertexAt(i, AcGePoint2d(corners[i][0], corners[i][1]));
    outline->setClosed(true);
    AddNewLayer("KD_RZ_SHADE");
    outline->setLayer("KD_RZ_SHADE");
    AcDbObjectId shadow;
    ASSERT_EQ(Acad::eOk, AddToDb(outline, shadow));
    // The hour shadow of 15:34 true solar time, 16:00 Beijing time.
    SetXdata(shadow, "TamberShadeTime", 10701, 1070, 934);
    SetXdata(shadow, "BjAndTamberTime", 10000, 1000, "960,934");
    std::string error;
    ASSERT_TRUE(kdhost::SaveDocument(host.Document(), path, error)) << error;
  }
  const CadhostRun run = RunCadhost({u8"@dlg Ctamberdlg if 254 开始北京时: click 254", "@hover 10,30",
                                     u8"@dlg Ctamberdlg if 254 开始太阳时: click 254", "@hover 10,30"},
                                    {path});
  EXPECT_EQ(0, run.exitCode) << run.output;
  const size_t solar = run.output.find(u8"[提示] 太阳时15:34的阴影图");
  EXPECT_NE(std::string::npos, solar) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"[提示] 北京时16:00的阴影图", solar)) << run.output;
}
