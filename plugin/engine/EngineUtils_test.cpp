/*
 * Checks the engine helpers against a headless host: exact list matching, application lookup,
 * rotation, group names and the minute conversion. Tests that draw create a host fixture first,
 * because the entities need its working database. Messages are captured between BeginCapture and
 * EndCapture, and the outputs are preset to marker values to show that a failed call leaves them
 * alone.
 */
#include "EngineUtils.h"

#include <gtest/gtest.h>

#include <cmath>

#include "MainDialog.h"
#include "TestDrawing.h"
#include "acedhost.h"
#include "dbapserv.h"
#include "dbdict.h"
#include "dbgroup.h"
#include "headless.h"

TEST(EngineUtils, StringListContainsIsExact) {
  CStringArray list;
  list.Add("AB");
  list.Add("cd");
  EXPECT_EQ(0, StringListContains(list, "ab"));
  EXPECT_EQ(1, StringListContains(list, "AB"));
  EXPECT_EQ(1, StringListContains(list, "cd"));
  EXPECT_EQ(0, StringListContains(CStringArray(), "cd"));
}

TEST(EngineUtils, LoadedAppsAndRotation) {
  kdhost::HostFixture host;
  EXPECT_FALSE(IsArxAppLoaded("GEOM3D.ARX"));
  // Loaded in lower case but looked up in upper case, which shows that case is ignored.
  ASSERT_EQ(RTNORM, acedArxLoad("geom3d.arx"));
  EXPECT_TRUE(IsArxAppLoaded("GEOM3D.ARX"));

  struct {
    int axis;
    AcGePoint3d end;  // (0, 1, 0) rotated a quarter turn about the axis through the origin
  } cases[] = {{0, {0, 0, 1}}, {1, {0, 1, 0}}, {2, {-1, 0, 0}}, {5, {0, 0, 1}}};
  for (const auto& c : cases) {
    AcDbObjectId id = engine_test::AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 1, 0), 0, "0");
    RotateEntity(id, M_PI / 2, AcGePoint3d(0, 0, 0), c.axis);
    AcDbLine* line = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(line, id, AcDb::kForRead));
    EXPECT_TRUE(line->endPoint().isEqualTo(c.end, AcGeTol())) << "axis " << c.axis;
    line->close();
  }
}

TEST(EngineUtils, GroupNameOfAnEntity) {
  kdhost::HostFixture host;
  AcDbObjectId a = engine_test::AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 0, "0");
  AcDbObjectId b = engine_test::AddLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0), 0, "0");
  AcDbDictionary* groups = nullptr;
  ASSERT_EQ(Acad::eOk, acdbHostApplicationServices()->workingDatabase()->getGroupDictionary(groups, AcDb::kForWrite));
  AcDbGroup* group = new AcDbGroup("walls");
  AcDbObjectId groupId;
  ASSERT_EQ(Acad::eOk, groups->setAt("WALLS", group, groupId));
  group->append(a);
  // Both the group and the dictionary are open for write here and must be closed before
  // GetEntityGroupName can open them for read.
  group->close();
  groups->close();

  CString name = "none";
  GetEntityGroupName(a, name);
  // The result is the dictionary key WALLS, not the text "walls" given to the group's constructor.
  EXPECT_STREQ("WALLS", (const char*)name);
  name = "none";
  headless::BeginCapture();
  GetEntityGroupName(b, name);
  // A null id fails at the first open, while b opens but is in no group, so one capture holds both
  // messages.
  GetEntityGroupName(AcDbObjectId(), name);
  std::string out = headless::EndCapture();
  EXPECT_STREQ("none", (const char*)name);
  EXPECT_NE(std::string::npos, out.find("Entity does not belong to a group.")) << out;
  EXPECT_NE(std::string::npos, out.find("Cannot open entity.")) << out;
}

TEST(EngineUtils, MinuteBasisFollowsThePanel) {
  int solar = -1;
  headless::BeginCapture();
  ConvertMinuteBasis(720, solar);
  std::string out = headless::EndCapture();
  EXPECT_EQ(-1, solar);
  EXPECT_NE(std::string::npos, out.find(u8"主对话框不存在!")) << out;

  // On the 120° meridian on January 6 Beijing noon is 11:54:32 true solar time.
  Ctamberdlg panel;
  panel.m_editLatitude.SetDms(0, 40, 0, 0);
  panel.m_editLongitude.SetDms(0, 120, 0, 0);
  panel.m_date.SetDate(2026, 1, 6);
  panel.m_nStartSecBj = 0;
  g_pMainDlg = &panel;
  ConvertMinuteBasis(720, solar);
  EXPECT_EQ(714, solar);
  // 112°26′ E on June 22: Beijing 12:31:30 is true solar noon.
  panel.m_editLongitude.SetDms(0, 112, 26, 0);
  panel.m_date.SetDate(2026, 6, 22);
  // The seconds decide the result: 751 minutes and 30 seconds is 12:31:30, while 12:31:00 would
  // fall half a minute short of noon and round down to 719.
  panel.m_nStartSecBj = 30;
  ConvertMinuteBasis(751, solar);
  EXPECT_EQ(720, solar);
  // The panel is a local object, so the global pointer must be cleared before it goes out of
  // scope.
  g_pMainDlg = nullptr;
}
