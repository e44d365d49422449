/*
 * Drives the region prompts through real commands with scripted input and checks the text they
 * print. Script registers two commands and runs the given lines; each command calls its input
 * function and has Report print the kind, the points and the current layer. The tests then search
 * that output, and where the drawing itself matters they read the last entity or the system
 * variables. In a script an empty string is Enter and ^C is Esc.
 */
#include "BoundaryInput.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "accmd.h"
#include "acdb.h"
#include "acutads.h"
#include "acedads.h"
#include "acedhost.h"
#include "TestDrawing.h"
#include "razod60.h"

namespace {

// The layer is read after the input function has returned, so the printed name shows whether
// CLAYER was put back.
void Report(int kind, const AcGePoint3dArray& pts) {
  CString layer;
  GetSysVar("CLAYER", layer);
  acutPrintf("\n<kind=%d n=%d", kind, pts.length());
  for (int i = 0; i < pts.length(); ++i) acutPrintf(" %g,%g", pts[i].x, pts[i].y);
  acutPrintf(" layer=%s>", (const char*)layer);
}

void RegionCommand() {
  AcGePoint3dArray pts;
  int kind = InputAnalysisRegion(pts);
  Report(kind, pts);
}

void SelectCommand() {
  AcGePoint3dArray pts;
  int kind = SelectAnalysisBoundary("\n回车退出 / 选择边界 X / 任意区域 R / 请点取矩形区域一角点:", pts);
  Report(kind, pts);
}

std::string Script(kdhost::HostFixture& host, std::vector<std::string> lines) {
  acedRegCmds->addCommand("KD_BOUNDARY_TEST", "KDREGION", "KDREGION", ACRX_CMD_MODAL, RegionCommand);
  acedRegCmds->addCommand("KD_BOUNDARY_TEST", "KDSELECT", "KDSELECT", ACRX_CMD_MODAL, SelectCommand);
  return host.Run(lines);
}

// Type and layer of the last entity in model space, or "none".
std::string LastEntity() {
  ads_name en;
  if (acdbEntLast(en) != RTNORM) return "none";
  std::string type, layer;
  resbuf* head = acdbEntGet(en);
  // Group code 0 holds the entity type and 8 its layer. Both are copied into strings before the
  // list is released.
  for (resbuf* rb = head; rb; rb = rb->rbnext) {
    if (rb->restype == 0) type = rb->resval.rstring;
    if (rb->restype == 8) layer = rb->resval.rstring;
  }
  acutRelRb(head);
  return type + "@" + layer;
}

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

}  // namespace

TEST(BoundaryInput, RectangleAndFirstPrompt) {
  kdhost::HostFixture host;
  std::string out = Script(host, {"KDREGION", "10,10", "0,-5"});
  EXPECT_TRUE(Has(out, u8"回车退出 / 另一角点:"));
  // The corners come back as typed, not sorted into minimum and maximum.
  EXPECT_TRUE(Has(out, u8"<kind=4 n=2 10,10 0,-5 ")) << out;
  EXPECT_TRUE(Has(Script(host, {"KDREGION", ""}), "<kind=0 n=0"));
  EXPECT_TRUE(Has(Script(host, {"KDREGION", "^C"}), "<kind=0 n=0"));
  // Only the command built on SelectAnalysisBoundary passes Esc at the first prompt on as RTCAN;
  // the same key gives 0 in KDREGION.
  EXPECT_TRUE(Has(Script(host, {"KDSELECT", "^C"}), "<kind=-5002 n=0"));
  EXPECT_TRUE(Has(Script(host, {"KDSELECT", "3,3", "^C"}), "<kind=0 n=0"));
}

TEST(BoundaryInput, PickedPolyline) {
  kdhost::HostFixture host;
  SetSysVar("PICKBOX", 3);
  SetSysVar("APERTURE", 10);
  engine_test::AddPline({{0, 0}, {10, 0}, {10, 10}}, false, 0, 0, "0");
  // The sides 20,0 to 30,10 and 30,0 to 20,10 cross at 25,5, so this outline must be refused.
  engine_test::AddPline({{20, 0}, {30, 10}, {30, 0}, {20, 10}}, true, 0, 0, "0");
  std::string out = Script(host, {"KDREGION", "x", "5,0"});
  // Three vertices give four points because the first is repeated at the end.
  EXPECT_TRUE(Has(out, u8"<kind=1 n=4 0,0 10,0 10,10 0,0 ")) << out;
  EXPECT_EQ(10, GetSysVar("APERTURE"));
  out = Script(host, {"KDREGION", "X", "30,5"});
  EXPECT_TRUE(Has(out, u8"所选边界区域有交叉,无法进行分析!")) << out;
  EXPECT_TRUE(Has(out, u8"<kind=0 n=0"));
  EXPECT_EQ(10, GetSysVar("APERTURE"));
  EXPECT_EQ(3, GetSysVar("PICKBOX"));
}

TEST(BoundaryInput, DrawnBoundary) {
  kdhost::HostFixture host;
  // Esc while drawing leaves nothing behind.
  std::string out = Script(host, {"KDREGION", "R", "0,0", "10,0", "10,10", "^C"});
  EXPECT_TRUE(Has(out, u8"<kind=0 n=0 layer=0>")) << out;
  EXPECT_EQ("none", LastEntity());
  AddNewLayer("walls");
  SetSysVar("CLAYER", "walls");
  // Too few points, a crossing point refused, an undo, then Enter closes.
  out = Script(host, {"KDREGION", "r", "0,0", "10,0", "", "10,10", "0,10", "20,-5", "U", ""});
  EXPECT_TRUE(Has(out, u8"顶点数<3,不能闭合!")) << out;
  EXPECT_TRUE(Has(out, u8"该区域有交叉,指定点无效!"));
  EXPECT_TRUE(Has(out, u8"回车闭合 /回退 U /弧 A /<指定下一点>:"));
  EXPECT_TRUE(Has(out, u8"<kind=2 n=4 0,0 10,0 10,10 0,0 layer=walls>")) << out;
  EXPECT_EQ("LWPOLYLINE@0", LastEntity());

  // An arc undone as two points, back to lines, a line undone, close with C.
  out = Script(host, {"KDREGION", "R", "0,0", "A", "5,-5", "10,0", "U", "", "10,0", "U", "10,0", "10,10", "C"});
  EXPECT_TRUE(Has(out, u8"已经全部回退!")) << out;
  EXPECT_TRUE(Has(out, u8"<kind=2 n=4 0,0 10,0 10,10 0,0 layer=walls>")) << out;

  // A collinear arc is a straight line.
  out = Script(host, {"KDREGION", "R", "0,0", "A", "5,0", "10,0", "", "10,10", ""});
  EXPECT_TRUE(Has(out, u8"<kind=2 n=4 0,0 10,0 10,10 0,0 layer=walls>")) << out;

  // Enter at the second prompt and Esc while drawing answer nothing.
  EXPECT_TRUE(Has(Script(host, {"KDREGION", "R", "0,0", ""}), u8"<kind=0 n=0 layer=walls>"));
  out = Script(host, {"KDREGION", "R", "0,0", "10,0", "^C"});
  EXPECT_TRUE(Has(out, u8"<kind=0 n=0 layer=walls>")) << out;
}
