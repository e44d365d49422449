// The envelope preview on an off-screen context: camera placement, grid
// spacing, zoom and orbit, and the pixels of a drawn generation.
#include "EnvelopeGLView.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "headless.h"

#include "LostRendererTesting.h"
#include "PlotFile.h"

namespace {

// A square cell of the side centred at (x, y).
CPlotCell Square(double x, double y, double side, double height) {
  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(x - side / 2, y - side / 2, 0));
  pts.append(AcGePoint3d(x + side / 2, y - side / 2, 0));
  pts.append(AcGePoint3d(x + side / 2, y + side / 2, 0));
  pts.append(AcGePoint3d(x - side / 2, y + side / 2, 0));
  return CPlotCell(pts, height);
}

struct PreviewFixture : public ::testing::Test {
  CWnd frame;
  CStatic area;
  CEnvelopeGLView view;
  std::string path = ::testing::TempDir() + "kd_preview_PlotInfo.dat";

  void Open(int w, int h) {
    frame.CreateEx(0, NULL, "", WS_VISIBLE, 0, 0, 400, 400, NULL, NULL);
    area.Create("", WS_VISIBLE, CRect(0, 0, w, h), &frame, 641);
    ASSERT_TRUE(view.Setup(&area));
  }
  // Plots over 80 x 50 m, 100 m high at most; generation 1 holds the cells.
  void Write(const CPlotCellArray& cells) {
    CPlotFile file(path.c_str());
    ASSERT_TRUE(file.WriteBase(AcGePoint3d(0, 0, 0), AcGePoint3d(80, 50, 0), 100, true, false));
    ASSERT_TRUE(file.WriteGeneration(1, cells, true, true));
  }
  void TearDown() override {
    view.Release();
    if (frame.m_hWnd != NULL) frame.DestroyWindow();
    std::remove(path.c_str());
  }
  // RGBA of the pixel at (x, y) from the bottom left.
  const unsigned char* Pixel(const std::vector<unsigned char>& px, int w, int x, int y) {
    return &px[(y * w + x) * 4];
  }
};

}  // namespace

TEST(PreviewGrid, StepAndCountFromTheExtent) {
  const struct {
    double extent, scale;
    int step, w;
  } cases[] = {{23, 1, 5, 4}, {23000, 1000, 5000, 4}, {4, 1, 5, 0}, {80, 1, 5, 16}};
  for (const auto& c : cases) {
    int step = 0, w = 0;
    PreviewGridSpacing(c.extent, c.scale, step, w);
    EXPECT_EQ(c.step, step) << c.extent;
    EXPECT_EQ(c.w, w) << c.extent;
  }
}

TEST_F(PreviewFixture, StaticOfHeightZeroGivesViewportHeightOne) {
  Open(120, 0);
  EXPECT_EQ(120, view.m_nWidth);
  EXPECT_EQ(1, view.m_nHeight);
}

TEST_F(PreviewFixture, FirstPreviewPlacesTheCameraLaterOnesKeepIt) {
  Open(160, 120);
  EXPECT_DOUBLE_EQ(10, view.m_eye.z);  // set-up eye (1, 10, 10)
  CPlotCellArray cells;
  cells.Add(Square(40, 25, 10, 60));
  Write(cells);
  ASSERT_TRUE(view.BuildPreview(path.c_str(), 1));
  EXPECT_DOUBLE_EQ(0, view.m_eye.x);
  EXPECT_DOUBLE_EQ(-160, view.m_eye.y);
  EXPECT_DOUBLE_EQ(200, view.m_eye.z);
  EXPECT_DOUBLE_EQ(80, view.m_dExtent);

  // Zoom only at exactly one notch either way.
  view.Zoom(240);
  EXPECT_DOUBLE_EQ(200, view.m_eye.z);
  view.Zoom(120);
  EXPECT_DOUBLE_EQ(200 / 1.5, view.m_eye.z);
  view.Zoom(-120);
  EXPECT_DOUBLE_EQ(200, view.m_eye.z);

  // Orbit keeps the distance and moves along the right-hand direction.
  const double D = view.m_eye.Distance(view.m_target);
  view.Orbit(10, 0);
  EXPECT_NEAR(D, view.m_eye.Distance(view.m_target), 1e-9);
  EXPECT_GT(view.m_eye.x, 0);
  const CVector3d turned = view.m_eye;
  ASSERT_TRUE(view.BuildPreview(path.c_str(), 1));
  EXPECT_DOUBLE_EQ(turned.x, view.m_eye.x);

  const int list = view.m_nList;
  EXPECT_FALSE(view.BuildPreview(path.c_str(), 5));
  EXPECT_EQ(list, view.m_nList);
}

TEST_F(PreviewFixture, TallCellIsLitAndTheGridWhiteOnBlack) {
  Open(160, 120);
  CPlotCellArray cells;
  cells.Add(Square(40, 25, 10, 80));  // at the centre of the plots
  cells.Add(Square(5, 5, 10, 3));
  Write(cells);
  ASSERT_TRUE(view.BuildPreview(path.c_str(), 1));
  int w = 0, h = 0;
  const std::vector<unsigned char> px = KdGlReadContextPixels(view.m_hRC, &w, &h);
  ASSERT_EQ(160, w);
  ASSERT_EQ(120, h);
  // The view looks at the foot of the tall cell.
  const unsigned char* centre = Pixel(px, w, w / 2, h / 2);
  EXPECT_GT(centre[1], centre[0]);
  EXPECT_GT(centre[1], 0);
  // The sky above the scene is background black.
  const unsigned char* sky = Pixel(px, w, 2, h - 2);
  EXPECT_EQ(0, sky[0] + sky[1] + sky[2]);
  // Projected grid points show white.
  ASSERT_TRUE(wglMakeCurrent(view.m_hDC, view.m_hRC));
  glLoadIdentity();
  gluLookAt(view.m_eye.x, view.m_eye.y, view.m_eye.z, 0, 0, 0, 0, 0, 1);
  GLdouble model[16], proj[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, proj);
  glGetIntegerv(GL_VIEWPORT, viewport);
  wglMakeCurrent(NULL, NULL);
  int white = 0;
  for (const double gx : {-30.0, -20.0, 20.0, 30.0}) {
    GLdouble sx, sy, sz;
    ASSERT_TRUE(gluProject(gx, -30, 0, model, proj, viewport, &sx, &sy, &sz));
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
      for (int dx = -1; dx <= 1 && !found; ++dx) {
        const unsigned char* p = Pixel(px, w, (int)sx + dx, (int)sy + dy);
        found = p[0] == 255 && p[1] == 255 && p[2] == 255;
      }
    white += found;
  }
  EXPECT_EQ(4, white);
}

// ---- What a preview takes ----

namespace {

size_t MappedBytes(pid_t pid = 0) {
  unsigned long long pages = 0;
  const std::string statm = pid > 0 ? "/proc/" + std::to_string(pid) + "/statm" : "/proc/self/statm";
  if (FILE* f = std::fopen(statm.c_str(), "r")) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return (size_t)pages * (size_t)sysconf(_SC_PAGESIZE);
}

// The pages a process has touched: in a renderer of its own, what its
// allocations took (the list is written as it is built).
size_t ResidentBytes(pid_t pid) {
  unsigned long long size = 0, resident = 0;
  if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/statm").c_str(), "r")) {
    if (std::fscanf(f, "%llu %llu", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return (size_t)resident * (size_t)sysconf(_SC_PAGESIZE);
}

// The bytes the allocator has handed out and not taken back: unlike the
// mapping, it grows by what is allocated even where freed memory is reused.
size_t AllocatedBytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// A regular polygon cell of n points and radius r centred at (x, y).
CPlotCell Polygon(double x, double y, double r, int n, double height) {
  AcGePoint3dArray pts;
  for (int k = 0; k < n; ++k) pts.append(AcGePoint3d(x + r * std::cos(k * 6.283185307 / n), y + r * std::sin(k * 6.283185307 / n), 0));
  return CPlotCell(pts, height);
}

// count cells of n points in rows over the 80 x 50 plots.
CPlotCellArray Cells(int count, int n) {
  CPlotCellArray cells;
  cells.SetSize(0, count);
  for (int i = 0; i < count; ++i) cells.Add(Polygon(0.1 + 0.2 * (i % 400), 0.1 + 0.2 * ((i / 400) % 250), 0.09, n, 3 + i % 7));
  return cells;
}

}  // namespace

// The count is what the renderer's display list takes, not far above it,
// as under an address-space limit: with no renderer threads (whose own
// arenas grow with what a frame draws).
TEST_F(PreviewFixture, CountedBytesBoundTheDisplayList) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator maps its memory ahead of what is allocated";
#endif
  setenv("KD_GL_FAIL_THREAD_START", "1", 1);
  Open(160, 120);
  unsetenv("KD_GL_FAIL_THREAD_START");
  if (KdGlRendererThreads() != 0) GTEST_SKIP() << "the renderer of this process already has threads";
  // The renderer's own first frames, over the whole view, are not the list's.
  const std::string one = path + ".one";
  CPlotCellArray whole;
  whole.Add(Square(40, 25, 80, 50));
  Write(whole);
  std::rename(path.c_str(), one.c_str());
  ASSERT_TRUE(view.BuildPreview(one.c_str(), 1));
  view.Zoom(120);
  view.Render();
  for (const int n : {4, 6}) {
    const CPlotCellArray cells = Cells(20000, n);
    Write(cells);
    const size_t counted = PreviewListBytes(cells, 80, 1);
    // Measured where the renderer runs: its own process (after it has run
    // what was recorded), or this one.
    const pid_t renderer = KdGlRendererProcess(view.m_hRC);
    auto settle = [&] {
      if (renderer <= 0) return;
      ASSERT_TRUE(wglMakeCurrent(view.m_hDC, view.m_hRC));
      glFinish();
      wglMakeCurrent(NULL, NULL);
    };
    auto allocatedNow = [&] { return renderer > 0 ? ResidentBytes(renderer) : AllocatedBytes(); };
    settle();
    const size_t before = MappedBytes(renderer), allocatedBefore = allocatedNow();
    ASSERT_TRUE(view.BuildPreview(path.c_str(), 1));
    settle();
    const size_t grown = MappedBytes(renderer) - before, allocated = allocatedNow() - allocatedBefore;
    // The count bounds what the mapping grew by, and is not far above what
    // the list holds (the mapping grows less where freed memory is reused).
    EXPECT_LE(grown, counted) << n;
    EXPECT_LE(counted, 2 * allocated) << n;
    ASSERT_TRUE(view.BuildPreview(one.c_str(), 1));
  }
  std::remove(one.c_str());
}

// A preview above the budget (100,000 small cells take some 320 MB) is told,
// not built, and leaves an empty preview; the next one is drawn.
TEST_F(PreviewFixture, PreviewAboveTheBudgetIsToldAndNotBuilt) {
  Open(160, 120);
  const std::string one = path + ".one";
  Write(Cells(1, 4));
  std::rename(path.c_str(), one.c_str());
  Write(Cells(100000, 4));
  ASSERT_TRUE(view.BuildPreview(one.c_str(), 1));
  ASSERT_GE(view.m_nList, 0);
  headless::ClearFailureBoxes();
  EXPECT_TRUE(view.BuildPreview(path.c_str(), 1));
  const std::vector<std::string> boxes = headless::FailureBoxes();
  headless::ClearFailureBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("三维预览所需内存过多：第1代的100000个网格需要约")) << boxes[0];
  EXPECT_EQ(-1, view.m_nList);
  ASSERT_TRUE(view.BuildPreview(one.c_str(), 1));
  EXPECT_GE(view.m_nList, 0);
  std::remove(one.c_str());
}

// A frame with less than the renderer's reserve left in this process (an
// address-space limit): the renderer's room is its own process's, so the
// frame is drawn and nothing is told.
[[noreturn]] void FrameWithoutTheReserve(CEnvelopeGLView& view) {
  alarm(300);
  const size_t limitBytes = MappedBytes() + (512u << 20);
  const struct rlimit limit = {limitBytes, limitBytes};
  if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
  const size_t block = KdGlAddressSpaceLeft() - kKdGlRendererReserve / 2;
  if (mmap(nullptr, block, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) == MAP_FAILED) _exit(2);
  headless::ClearFailureBoxes();
  view.Render();
  const std::vector<std::string> boxes = headless::FailureBoxes();
  for (const std::string& b : boxes) std::fprintf(stderr, "box: %s\n", b.c_str());
  int w = 0, h = 0;
  const bool drawn = !KdGlReadContextPixels(view.m_hRC, &w, &h).empty();
  _exit(boxes.empty() && drawn ? 0 : 1);
}

TEST_F(PreviewFixture, FrameWithLittleRoomLeftHereIsDrawn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer maps more address space than any limit here leaves";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Open(160, 120);
  EXPECT_EXIT(FrameWithoutTheReserve(view), ::testing::ExitedWithCode(0), "");
}

// Kills the context's renderer process (never a pid of -1 or 0: those are
// every process, or the group).
// A renderer lost at a frame: that frame is refused and told as memory; the
// next frame asked makes a new context holding the preview's list, lights
// and projection, and draws what a fresh preview of the generation draws. A
// new context that cannot be made is refused again without another box.
TEST_F(PreviewFixture, ALostContextIsReplacedAtTheNextDraw) {
  Open(160, 120);
  CPlotCellArray cells;
  cells.Add(Square(40, 25, 10, 80));
  cells.Add(Square(20, 10, 8, 30));
  Write(cells);
  auto shown = [&](CEnvelopeGLView& v) {
    ASSERT_TRUE(v.BuildPreview(path.c_str(), 1));
    v.Orbit(12, 5);
    v.Zoom(120);
    v.Render();
  };
  shown(view);
  ExpectALostFrameToldOnce([&] { return view.m_hRC; }, [&] { view.Render(); }, "内存不足，三维预览未能显示!");
  view.Render();
  EXPECT_EQ(1u, headless::FailureBoxes().size());
  int w = 0, h = 0;
  const std::vector<unsigned char> drawn = KdGlReadContextPixels(view.m_hRC, &w, &h);

  CStatic other;
  other.Create("", WS_VISIBLE, CRect(200, 200, 360, 320), &frame, 642);
  CEnvelopeGLView fresh;
  ASSERT_TRUE(fresh.Setup(&other));
  shown(fresh);
  const std::vector<unsigned char> expected = KdGlReadContextPixels(fresh.m_hRC, &w, &h);
  fresh.Release();
  ASSERT_EQ(160, w);
  EXPECT_TRUE(drawn == expected);
  // Lost again once a frame was drawn: told again, and the preview asked
  // next is built on a new context.
  KillRenderer(view.m_hRC);
  view.Render();
  EXPECT_EQ(2u, headless::FailureBoxes().size());
  ASSERT_TRUE(view.BuildPreview(path.c_str(), 1));
  EXPECT_EQ(2u, headless::FailureBoxes().size());
  EXPECT_TRUE(KdGlReadContextPixels(view.m_hRC, &w, &h) == drawn);
  headless::ClearFailureBoxes();
}

// ---- In the envelope window ----

#include "EnvelopeDlg.h"
#include "EnvelopePreview.h"
#include "PanelTestSupport.h"

namespace {

class PreviewInWindowTest : public PanelHostTest {
 protected:
  PreviewInWindowTest() : PanelHostTest("preview") {}
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterEnvelopeGLView();
    ASSERT_TRUE(OpenEnvelopeDlg());
    CPlotFile file(WorkingFilePath());
    CPlotCellArray cells;
    cells.Add(Square(40, 25, 10, 80));
    ASSERT_TRUE(file.WriteBase(AcGePoint3d(0, 0, 0), AcGePoint3d(80, 50, 0), 100, true, false));
    ASSERT_TRUE(file.WriteGeneration(1, cells, true, true));
  }
  void TearDown() override {
    if (EnvelopePreview().release) EnvelopePreview().release();
    DestroyEnvelopeDlg();
    PanelHostTest::TearDown();
  }
};

}  // namespace

TEST_F(PreviewInWindowTest, ShownGenerationTurnsAndZoomsWithTheMouse) {
  CEnvelopeGLView* view = EnvelopePreviewView();
  ASSERT_NE(nullptr, view);
  ASSERT_TRUE(EnvelopePreview().show(WorkingFilePath(), 1));
  EXPECT_FALSE(EnvelopePreview().show(WorkingFilePath(), 3));
  int w = 0, h = 0;
  std::vector<unsigned char> px = KdGlReadContextPixels(view->m_hRC, &w, &h);
  ASSERT_GT(w * h, 0);
  const unsigned char* centre = &px[((h / 2) * w + w / 2) * 4];
  EXPECT_GT(centre[1], centre[0]);

  // Drag to the left: the eye turns to the right about the target.
  const CVector3d eye = view->m_eye;
  const double D = eye.Distance(view->m_target);
  host_->Run({"@mouse CEnvelopeDlg 641 30,10 ldown", "@mouse CEnvelopeDlg 641 20,10",
              "@mouse CEnvelopeDlg 641 20,10 lup"});
  EXPECT_GT(view->m_eye.x, eye.x);
  EXPECT_NEAR(D, view->m_eye.Distance(view->m_target), 1e-9);
  // A move without the button does not turn.
  const CVector3d turned = view->m_eye;
  host_->Run(std::vector<std::string>{"@mouse CEnvelopeDlg 641 5,5"});
  EXPECT_DOUBLE_EQ(turned.x, view->m_eye.x);

  host_->Run(std::vector<std::string>{"@mouse CEnvelopeDlg 641 20,10 wheel 240"});
  EXPECT_DOUBLE_EQ(turned.z, view->m_eye.z);
  host_->Run(std::vector<std::string>{"@mouse CEnvelopeDlg 641 20,10 wheel 120"});
  EXPECT_DOUBLE_EQ(turned.z / 1.5, view->m_eye.z);
  host_->Run(std::vector<std::string>{"@mouse CEnvelopeDlg 641 20,10 wheel -120"});
  EXPECT_NEAR(turned.z, view->m_eye.z, 1e-9);
}
