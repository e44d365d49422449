#include "SimGLView.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "acedhost.h"
#include "headless.h"
#include "LostRendererTesting.h"

namespace {

const double kPi = 3.14159265358979323846;

CSolarStep SunStep(double minute, double shadowAzimuth, double altitudeDeg) {
  CSolarStep s;
  s.m_dMinute = minute;
  s.m_dShadowAzimuth = shadowAzimuth;
  s.m_dAltitude = altitudeDeg * kPi / 180;
  s.m_dCotAltitude = 1 / std::tan(s.m_dAltitude);
  return s;
}

CRenderMesh Prism(double x0, double y0, double x1, double y1, double height) {
  AcGePoint3dArray ring;
  ring.append(AcGePoint3d(x0, y0, 0));
  ring.append(AcGePoint3d(x1, y0, 0));
  ring.append(AcGePoint3d(x1, y1, 0));
  ring.append(AcGePoint3d(x0, y1, 0));
  CRenderMesh m;
  AddOutlineToMesh(ring, 0, height, CVector3d(200, 60, 60), m);
  return m;
}

struct Rgb {
  int r, g, b;
};

// A view in a 200 x 150 control, the camera from the south at 45 degrees, the sun
// in the west at 45 degrees (shadows fall to +x) at 9:05.
class SimViewTest : public testing::Test {
 protected:
  void SetUp() override {
    frame_.CreateEx(0, NULL, "", WS_VISIBLE, 0, 0, 400, 300, NULL, NULL);
    ctrl_.Create("", WS_VISIBLE, CRect(0, 0, 200, 150), &frame_, 1000);
    dc_ = ::GetDC(ctrl_.GetSafeHwnd());
    ASSERT_TRUE(view_.CreateContext(dc_));
    view_.m_steps.Add(SunStep(545, 0.0, 45));
    view_.m_dHalfExtent = view_.m_dInitialHalfExtent = 10;
  }
  void TearDown() override { frame_.DestroyWindow(); }
  void Render() {
    view_.InitGL();
    view_.Reshape(200, 150);
    view_.RenderFrame();
    pixels_ = KdGlReadContextPixels(view_.m_hRC, &w_, &h_);
  }
  // The pixel showing a world point (rows counted from the bottom).
  Rgb At(double x, double y, double z) {
    GLdouble mv[16], pr[16], wx, wy, wz;
    GLint vp[4];
    view_.MakeCurrent();
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    gluProject(x, y, z, mv, pr, vp, &wx, &wy, &wz);
    return Pixel((int)wx, (int)wy);
  }
  Rgb Pixel(int x, int y) {
    const unsigned char* p = &pixels_[((size_t)y * w_ + x) * 4];
    return {p[0], p[1], p[2]};
  }
  kdhost::HostFixture host_;
  CWnd frame_;
  CStatic ctrl_;
  HDC dc_ = NULL;
  CSimGLView view_;
  std::vector<unsigned char> pixels_;
  int w_ = 0, h_ = 0;
};

TEST_F(SimViewTest, SkyGroundAndThePrismsShadow) {
  view_.m_meshes.push_back(Prism(-1, -1, 1, 1, 4));
  view_.m_dHalfExtent = 2;  // the ground square is 5 half-extents wide
  view_.InitGL();
  view_.m_dHalfExtent = 10;
  view_.Reshape(200, 150);
  view_.RenderFrame();
  pixels_ = KdGlReadContextPixels(view_.m_hRC, &w_, &h_);
  ASSERT_EQ(200, w_);
  Rgb sky = Pixel(2, 2);
  EXPECT_EQ(127, sky.r);
  EXPECT_EQ(191, sky.g);
  EXPECT_EQ(255, sky.b);
  Rgb lit = At(-3, 0, 0), shade = At(3, 0, 0), far = At(0, -6, 0);
  EXPECT_GT(lit.g, lit.r + 60);
  EXPECT_GT(lit.g, lit.b + 60);
  EXPECT_LT(shade.g + 40, lit.g);
  EXPECT_GT(shade.g, shade.r);
  EXPECT_NEAR(lit.g, far.g, 2);  // the sun side keeps its light
}

TEST_F(SimViewTest, OverlappingVolumesAndHiddenMeshesStillShade) {
  view_.m_meshes.push_back(Prism(-1, -1, 1, 1, 4));
  view_.m_meshes.push_back(Prism(-4, -1.5, -2, 0.5, 6));
  view_.m_meshes.push_back(Prism(-6, 3, -4, 5, 4));
  view_.m_meshes[2].m_bVisible = false;
  Render();
  Rgb lit = At(-3, -6, 0);
  // Both prisms' shadows cover (3, 0); the first's alone (3, 0.8).
  Rgb both = At(3, 0, 0), one = At(3, 0.8, 0);
  EXPECT_LT(both.g + 40, lit.g);
  EXPECT_LT(one.g + 40, lit.g);
  // The hidden prism is not drawn: ground where its top would show, yet its shadow falls.
  Rgb hiddenTop = At(-5, 4, 4), hiddenShadow = At(-1.5, 4, 0);
  EXPECT_GT(hiddenTop.g, hiddenTop.r);
  EXPECT_LT(hiddenShadow.g + 40, lit.g);
}

// A step with the sun below the horizon lights nothing: the ground on the
// far side of the prism is as dark as its shadow at a lit step.
TEST_F(SimViewTest, SunBelowTheHorizonLightsNothing) {
  view_.m_meshes.push_back(Prism(-1, -1, 1, 1, 4));
  Render();
  const Rgb shade = At(3, 0, 0);
  view_.m_steps[0] = SunStep(545, 0.0, -18);
  Render();
  for (const Rgb& p : {At(-3, 0, 0), At(3, 0, 0), At(0, -6, 0)}) {
    EXPECT_NEAR(shade.g, p.g, 2);
    EXPECT_NEAR(shade.r, p.r, 2);
  }
}

TEST_F(SimViewTest, ClockInRedTopLeftAndOnlyForAStepOfTheTable) {
  view_.m_meshes.push_back(Prism(-1, -1, 1, 1, 4));
  Render();
  int red = 0;
  for (int y = h_ - 30; y < h_; ++y)
    for (int x = 0; x < 80; ++x) {
      Rgb p = Pixel(x, y);
      red += p.r == 255 && p.g == 0 && p.b == 0;
    }
  EXPECT_GT(red, 40);
  view_.m_nCurrentStep = 1;  // outside the table: no clock, light unchanged
  view_.RenderFrame();
  pixels_ = KdGlReadContextPixels(view_.m_hRC, &w_, &h_);
  red = 0;
  for (int y = h_ - 30; y < h_; ++y)
    for (int x = 0; x < 80; ++x) red += Pixel(x, y).r == 255 && Pixel(x, y).g == 0;
  EXPECT_EQ(0, red);
}

// Kills the context's renderer process (never a pid of -1 or 0: those are
// every process, or the group).
// The scene of the tests below, drawn at the second step into a view: the
// ground square at half-extent 2, the camera zoomed to 10 and panned.
void DrawnAtTheSecondStep(CSimGLView& v, bool init) {
  if (init) {
    v.m_meshes.push_back(Prism(-1, -1, 1, 1, 4));
    v.m_steps.Add(SunStep(600, kPi / 2, 30));
    v.m_dHalfExtent = 2;
    v.InitGL();
    v.m_dHalfExtent = 10;
    v.Reshape(200, 150);
    v.Pan(30, -20);
    v.RenderFrame();
  } else {
    v.m_nCurrentStep = 1;  // a play step
    v.m_bShadowsDirty = true;
    v.RenderFrame();
  }
}

// A renderer lost at a frame: that frame is refused and told as memory; the
// next draw makes a new context holding the view's lists, lights and
// projection, and draws what a fresh view of the same scene draws. A new
// context that cannot be made is refused again without another box.
TEST_F(SimViewTest, ALostContextIsReplacedAtTheNextDraw) {
  DrawnAtTheSecondStep(view_, true);
  ASSERT_FALSE(KdGlReadContextPixels(view_.m_hRC, &w_, &h_).empty());
  ExpectALostFrameToldOnce([&] { return view_.m_hRC; }, [&] { view_.RenderFrame(); }, "内存不足，三维仿真未能显示!");
  DrawnAtTheSecondStep(view_, false);
  EXPECT_EQ(1u, headless::FailureBoxes().size());
  pixels_ = KdGlReadContextPixels(view_.m_hRC, &w_, &h_);

  CStatic other;
  other.Create("", WS_VISIBLE, CRect(200, 150, 400, 300), &frame_, 1001);
  CSimGLView fresh;
  ASSERT_TRUE(fresh.CreateContext(::GetDC(other.GetSafeHwnd())));
  fresh.m_steps.Add(SunStep(545, 0.0, 45));
  DrawnAtTheSecondStep(fresh, true);
  DrawnAtTheSecondStep(fresh, false);
  int w = 0, h = 0;
  const std::vector<unsigned char> expected = KdGlReadContextPixels(fresh.m_hRC, &w, &h);
  ASSERT_EQ(200, w);
  EXPECT_TRUE(pixels_ == expected);
  // Told again at the next loss, once a frame was drawn.
  KillRenderer(view_.m_hRC);
  view_.RenderFrame();
  EXPECT_EQ(2u, headless::FailureBoxes().size());
  headless::ClearFailureBoxes();
}

TEST(SimViewMath, LightVectorClockTextAndExtrusion) {
  float l[4];
  ComputeLightVector(SunStep(600, 0.0, 45), l);
  EXPECT_NEAR(-1, l[0], 1e-6);
  EXPECT_NEAR(0, l[1], 1e-6);
  EXPECT_NEAR(1, l[2], 1e-6);
  EXPECT_EQ(0, l[3]);
  ComputeLightVector(SunStep(600, kPi / 2, 30), l);
  EXPECT_NEAR(0, l[0], 1e-6);
  EXPECT_NEAR(-1, l[1], 1e-6);
  EXPECT_NEAR(std::tan(kPi / 6), l[2], 1e-6);
  CVector3d far = ExtrudePoint(CVector3d(1, 2, 3), l, 10);
  EXPECT_NEAR(1, far.x, 1e-6);
  EXPECT_NEAR(12, far.y, 1e-5);
  float pointLight[4] = {0, 0, 10, 1};
  CVector3d away = ExtrudePoint(CVector3d(1, 0, 0), pointLight, 2);
  EXPECT_NEAR(3, away.x, 1e-6);
  EXPECT_NEAR(-20, away.z, 1e-6);
}

TEST(SimViewMath, PanAndZoomExtents) {
  CSimGLView v;
  v.SetEye(CVector3d(0, -10, 10));
  v.SetTarget(CVector3d(0, 0, 0));
  v.m_dPanBase = 100;
  v.Pan(10, 0);
  EXPECT_NEAR(4.86, v.m_eye.x, 1e-9);
  EXPECT_NEAR(4.86, v.m_target.x, 1e-9);
  EXPECT_NEAR(0, v.m_target.y, 1e-9);
  v.ZoomExtents(CVector3d(-10, -20, 0), CVector3d(10, 20, 10));
  EXPECT_NEAR(0, v.m_target.x, 1e-9);
  EXPECT_NEAR(5, v.m_target.z, 1e-9);
  double d = (v.m_eye - v.m_target).Length();
  EXPECT_NEAR(1.5 * std::sqrt(400.0 + 1600 + 100), d, 1e-9);
}

}  // namespace
