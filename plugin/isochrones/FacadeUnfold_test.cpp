#include "FacadeUnfold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "AnalysesEntries.h"
#include "AnalysesTestSupport.h"
#include "DrawingRoutines.h"
#include "FacadeIsochrones.h"
#include "IsochroneEntries.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "aced.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"
#include "DxfCheck.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

// A facade standing on the wall from start at the angle (radians): a bottom
// and a top line of 20 by 10 and 48 uprights, 50 lines tagged as LMDSX tags
// them. Answers the ids, bottom first, top second, the upright at the wall's
// start third.
AcDbObjectIdArray AddFacade(const AcGePoint3d& start, double angle, const char* key,
                            const char* angleApp = "TAMBER_MAPLINE") {
  const AcGeVector3d along(std::cos(angle), std::sin(angle), 0), up(0, 0, 1);
  std::vector<std::pair<AcGePoint3d, AcGePoint3d>> lines = {
      {start, start + along * 20}, {start + up * 10, start + along * 20 + up * 10}};
  for (int i = 0; i < 48; ++i) {
    const AcGePoint3d p = start + along * (20.0 * i / 47);
    lines.push_back({p, p + up * 10});
  }
  CString text;
  text.Format("%f", angle);
  AcDbObjectIdArray ids;
  for (const auto& l : lines) {
    AcDbObjectId id = AddLine(l.first, l.second, 0, "KD_RZ_SML_NETWORK");
    SetXdata(id, kFacadeFlagApp, kFacadeFlagKey, 1000, key);
    SetXdata(id, angleApp, kFacadeAngleKey, 1000, (LPCSTR)text);
    ids.append(id);
  }
  return ids;
}

void Ends(const AcDbObjectId& id, AcGePoint3d& a, AcGePoint3d& b) {
  GetEntData(id, 10, a);
  GetEntData(id, 11, b);
}

bool Marked(const AcDbObjectId& id) {
  CString v;
  return GetXdata(id, "PM", 10000, 1000, v);
}

void LmzkCommand() { c_lmzk(); }
void LmdsxCommand() { LMDSX(); }

class UnfoldRun : public MultiPointRunTest {
 protected:
  UnfoldRun() : MultiPointRunTest("unfold", false) {}
  void SetUp() override {
    MultiPointRunTest::SetUp();
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_UNFOLD_TEST", "KDLMZK", "KDLMZK", ACRX_CMD_MODAL, LmzkCommand);
    acedRegCmds->addCommand("KD_UNFOLD_TEST", "KDLMDSX", "KDLMDSX", ACRX_CMD_MODAL, LmdsxCommand);
  }
};

}  // namespace

TEST(FacadeUnfoldGap, EvenMetres) {
  const struct {
    double w, h;
    int n;
    double u;
    int gap;
  } cases[] = {{20, 10, 50, 1, 6}, {20000, 10000, 50, 1000, 6}, {1, 1, 100, 1, 2}, {30, 30, 1, 1, 62}};
  for (const auto& c : cases) EXPECT_EQ(c.gap, FacadeUnfoldGap(c.w, c.h, c.n, c.u)) << c.w;
}

// Two 20 x 10 facades of 50 lines, one along X and one along +Y; picking one
// line of each (the second one twice) unfolds both whole, in the order first
// picked: copies stay, the originals lie flat with their top at Q's y, the
// first from Q, the second 20 + 6 to its right; unfolded lines are marked and cannot be picked again.
TEST_F(UnfoldRun, TwoFacadesSideBySide) {
  const AcDbObjectIdArray f1 = AddFacade(AcGePoint3d(10, 10, 0), M_PI / 2, "A1");
  const AcDbObjectIdArray f2 = AddFacade(AcGePoint3d(50, 0, 0), 0, "B2");
  const std::string out = Run({"KDLMZK", "L", "50,0,5", "10,10,5", "10,20,10", "", "100,100"});
  EXPECT_TRUE(Has(out, u8"展开立面等时线 L / 立面多点 <P>:")) << out;
  EXPECT_TRUE(Has(out, u8"点取展开的位置:")) << out;

  AcDbObjectIdArray all;
  GetObjIdArrOnLayer("KD_RZ_SML_NETWORK", all);
  EXPECT_EQ(200, all.length());
  int marked = 0;
  for (int i = 0; i < all.length(); ++i) marked += Marked(all[i]) ? 1 : 0;
  EXPECT_EQ(100, marked);

  const struct {
    const AcDbObjectIdArray* ids;
    double left;
  } facades[] = {{&f2, 100}, {&f1, 126}};
  for (const auto& f : facades) {
    AcGePoint3d a, b;
    Ends((*f.ids)[1], a, b);  // top
    EXPECT_NEAR(f.left, std::min(a.x, b.x), 1e-6);
    EXPECT_NEAR(f.left + 20, std::max(a.x, b.x), 1e-6);
    EXPECT_NEAR(100, a.y, 1e-6);
    EXPECT_NEAR(0, a.z, 1e-6);
    Ends((*f.ids)[0], a, b);  // bottom
    EXPECT_NEAR(90, a.y, 1e-6);
    Ends((*f.ids)[2], a, b);  // upright at the wall's start
    EXPECT_NEAR(f.left, a.x, 1e-6);
    EXPECT_NEAR(f.left, b.x, 1e-6);
    for (int i = 0; i < f.ids->length(); ++i) EXPECT_TRUE(Marked((*f.ids)[i]));
  }
  // The copies are where the facade stood.
  int inPlace = 0;
  for (int i = 0; i < all.length(); ++i) {
    AcGePoint3d a, b;
    Ends(all[i], a, b);
    if (!Marked(all[i]) && std::fabs(a.x - 10) < 1e-9 && std::fabs(b.z - 10) < 1e-9) ++inPlace;
  }
  EXPECT_GT(inPlace, 40);

  // Unfolded lines are filtered out: picking one of them selects nothing.
  const std::string again = Run({"KDLMZK", "L", "110,100", "", "0,0"});
  EXPECT_FALSE(Has(again, u8"点取展开的位置:")) << again;
}

// A facade whose angle is not a number, not finite or beyond a full turn is
// named and left as it was (no copy, no mark, not moved); the other facade is
// unfolded.
TEST_F(UnfoldRun, FacadeWithADamagedAngleIsLeftAlone) {
  const char* damaged[] = {"1e308", "nan", "-inf", "-6.3", "abc", "1.5x"};
  for (int k = 0; k < int(sizeof damaged / sizeof *damaged); ++k) {
    SCOPED_TRACE(damaged[k]);
    const double y = 1000.0 * k;
    const AcDbObjectIdArray bad = AddFacade(AcGePoint3d(10, y + 10, 0), 0, ("D" + std::to_string(k)).c_str());
    for (int i = 0; i < bad.length(); ++i) SetXdata(bad[i], "TAMBER_MAPLINE", kFacadeAngleKey, 1000, damaged[k]);
    const AcDbObjectIdArray good = AddFacade(AcGePoint3d(50, y, 0), 0, ("G" + std::to_string(k)).c_str());
    AcDbObjectIdArray before;
    GetObjIdArrOnLayer("KD_RZ_SML_NETWORK", before);
    char picks[2][32];
    std::snprintf(picks[0], sizeof picks[0], "50,%g,5", y);
    std::snprintf(picks[1], sizeof picks[1], "10,%g,5", y + 10);
    const std::string out = Run({"KDLMZK", "L", picks[0], picks[1], "", "100,-500"});
    EXPECT_TRUE(Has(out, u8"立面<" + std::string(HandleText(bad[0])) + u8">的方向数据有误，已跳过！")) << out;
    AcDbObjectIdArray after;
    GetObjIdArrOnLayer("KD_RZ_SML_NETWORK", after);
    EXPECT_EQ(before.length() + good.length(), after.length());  // a copy of the good facade only
    for (int i = 0; i < bad.length(); ++i) EXPECT_FALSE(Marked(bad[i]));
    AcGePoint3d a, b;
    Ends(bad[1], a, b);
    EXPECT_TRUE(a.isEqualTo(AcGePoint3d(10, y + 10, 10))) << a.x << "," << a.y << "," << a.z;
    for (int i = 0; i < good.length(); ++i) EXPECT_TRUE(Marked(good[i]));
    Ends(good[1], a, b);
    EXPECT_NEAR(-500, a.y, 1e-6);
  }
  // Only damaged facades: nothing to unfold, no position asked.
  const AcDbObjectIdArray alone = AddFacade(AcGePoint3d(10, 9000, 0), 0, "E");
  for (int i = 0; i < alone.length(); ++i) SetXdata(alone[i], "TAMBER_MAPLINE", kFacadeAngleKey, 1000, "1e308");
  const std::string out = Run({"KDLMZK", "L", "10,9000,5", ""});
  EXPECT_FALSE(Has(out, u8"点取展开的位置:")) << out;
  EXPECT_FALSE(Marked(alone[0]));
}

// Mode P takes only the selected texts, grouped by their anonymous group; a
// cancelled mode prompt or position changes nothing.
TEST_F(UnfoldRun, PointTextsByGroupAndCancels) {
  AcDbObjectIdArray texts;
  for (int i = 0; i < 3; ++i) {
    AcDbObjectId id;
    MakeText(AcGePoint3d(0, 0, 2.0 + 2 * i), "1:00", 0.2, 0, id);
    SetLayer(id, "KD_RZ_MFX");
    SetXdata(id, kFacadeFlagApp, kFacadeFlagKey, 1000, "");
    SetXdata(id, "tamberluxtime", kFacadeAngleKey, 1000, "0.000000");
    texts.append(id);
  }
  AcDbObjectId group;
  AcDbObjectIdArray grouped;
  grouped.append(texts[0]);
  grouped.append(texts[1]);
  ASSERT_TRUE(GroupEntities(grouped, group));

  // The unfolding works in world coordinates; the user's UCS comes back
  // on every end.
  AcGeMatrix3d user;
  user.setCoordSystem(AcGePoint3d(0, 0, 3), AcGeVector3d(0, 0, 1), AcGeVector3d(1, 0, 0),
                      AcGeVector3d(0, 1, 0));
  ASSERT_EQ(Acad::eOk, acedSetCurrentUCS(user));
  auto userUcs = [&user] {
    AcGeMatrix3d now;
    acedGetCurrentUCS(now);
    return now.isEqualTo(user);
  };
  Run({"KDLMZK", "^C"});
  EXPECT_TRUE(userUcs());
  Run({"KDLMZK", "", "ALL", "", "^C"});
  EXPECT_TRUE(userUcs());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Marked(texts[i]));

  Run({"KDLMZK", "", "ALL", "", "50,50"});
  EXPECT_TRUE(userUcs());
  // The grouped texts from z 2 to 4 are one facade, folded flat about X
  // through the first one (so at its height 2) with the top at 50,50; the
  // text in no group is a facade of its own, 2 m (the gap) to the right.
  const AcGePoint3d want[] = {{50, 48, 2}, {50, 50, 2}, {52, 50, 6}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Marked(texts[i]));
    AcDbText* t = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(t, texts[i], AcDb::kForRead));
    const AcGePoint3d p = t->position();
    t->close();
    EXPECT_TRUE(p.isEqualTo(want[i], AcGeTol())) << i << ": " << p.x << "," << p.y << "," << p.z;
  }
}

// Facade points and facade isochrones of one wall, unfolded at the same
// point, make one picture: every point's label is centred on a node of the
// unfolded network (up to the isochrone labels' offset), at the network's
// height, not on the site plan.
TEST_F(UnfoldRun, FacadePointsLandOnTheUnfoldedNetwork) {
  acedRegCmds->addCommand("KD_UNFOLD_TEST", "KDLMAREAPT", "KDLMAREAPT", ACRX_CMD_MODAL, LMAREAPT);
  AddBox(-12, 1, -8, 4, 0, 30);
  Run({"KDLMDSX", "ALL", "", "0,0", "0,4", "", "3", "9", "2", ""});
  Run({"KDLMAREAPT", "ALL", "", "0,0", "0,4", "3", "9", "2"});
  AcDbObjectIdArray labels;
  GetObjIdArrOnLayer("KD_RZ_MFX", labels, "TEXT");
  ASSERT_EQ(12, labels.length());  // 3 columns, 4 rows
  Run({"KDLMZK", "L", "ALL", "", "100,100"});
  Run({"KDLMZK", "P", "ALL", "", "100,100"});

  std::vector<double> xs, ys;  // the unfolded network's columns and rows
  AcDbObjectIdArray network;
  GetObjIdArrOnLayer("KD_RZ_SML_NETWORK", network);
  for (int i = 0; i < network.length(); ++i) {
    if (!Marked(network[i])) continue;
    AcGePoint3d a, b;
    Ends(network[i], a, b);
    EXPECT_NEAR(3, a.z, 1e-4);
    if (std::fabs(a.x - b.x) < 1e-6) xs.push_back(a.x);
    if (std::fabs(a.y - b.y) < 1e-6) ys.push_back(a.y);
  }
  ASSERT_EQ(3u, xs.size());
  ASSERT_EQ(4u, ys.size());

  for (int i = 0; i < labels.length(); ++i) {
    EXPECT_TRUE(Marked(labels[i]));
    AcDbText* t = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(t, labels[i], AcDb::kForRead));
    const AcGePoint3d p = t->alignmentPoint();
    t->close();
    EXPECT_NEAR(3, p.z, 1e-4) << i;
    int onX = 0, onY = 0;
    // The isochrone picture's box holds its labels, 0.04 above its top row.
    for (double x : xs) onX += std::fabs(p.x - x) < 1e-4;
    for (double y : ys) onY += std::fabs(p.y - 0.04 - y) < 1e-4;
    EXPECT_EQ(1, onX) << i << ": " << p.x << "," << p.y;
    EXPECT_EQ(1, onY) << i << ": " << p.x << "," << p.y;
  }
}

// A picture drawn by LMDSX on a wall along +Y at elevation 3, unfolded by
// picking one network line: network, labels and isochrones all lie flat at
// one height, 4 wide and 6 high (plus the labels' offset) from the picked point, and stay in place as
// copies. The direction is kept as "%f" text, so the turn is good to about
// 1e-6 radians.
TEST_F(UnfoldRun, UnfoldsAFacadeIsochronePicture) {
  AddBox(-12, 1, -8, 4, 0, 30);
  Run({"KDLMDSX", "ALL", "", "0,0", "0,4", "", "3", "9", "2", ""});
  AcDbObjectIdArray before;
  for (const char* layer : {"KD_RZ_SML_NETWORK", "KD_RZ_SML"}) {
    AcDbObjectIdArray ids;
    GetObjIdArrOnLayer(layer, ids);
    before.append(ids);
  }
  ASSERT_EQ(7 + 12, before.length());  // 4 row and 3 column lines, 12 labels
  Run({"KDLMZK", "L", "0,2,3", "", "100,100"});
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (int i = 0; i < before.length(); ++i) {
    EXPECT_TRUE(Marked(before[i]));
    AcGePoint3d p;
    AcDbText* t = nullptr;
    if (acdbOpenObject(t, before[i], AcDb::kForRead) == Acad::eOk) {
      p = t->position();
      t->close();
    } else {
      AcGePoint3d b;
      Ends(before[i], p, b);
      EXPECT_NEAR(p.z, b.z, 1e-4);
    }
    EXPECT_NEAR(3, p.z, 1e-4);
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  EXPECT_NEAR(100, x0, 1e-4);
  EXPECT_NEAR(104.04, x1, 1e-4);  // the labels sit 0.04 off their nodes
  EXPECT_NEAR(100, y1, 1e-4);
  EXPECT_NEAR(93.96, y0, 1e-4);
  AcDbObjectIdArray network;
  GetObjIdArrOnLayer("KD_RZ_SML_NETWORK", network);
  int copies = 0;
  for (int i = 0; i < network.length(); ++i) copies += Marked(network[i]) ? 0 : 1;
  EXPECT_EQ(copies * 2, network.length());

  // Standing and flat pictures with their data save clean.
  std::string path = ::testing::TempDir() + "kd_facade_unfold.dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(host_->Document(), path, error)) << error;
  EXPECT_EQ("", KdDxfCheck(path));
}
