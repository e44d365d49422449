#include "EnvelopeSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include <sys/stat.h>

#include "EnvelopeTestSupport.h"
#include "InferenceLimits.h"
#include "PlotFile.h"

namespace {

class CollectingSink : public IEnvelopeSink {
 public:
  void Deliver(const CEnvelopeEffect& e) override {
    std::lock_guard<std::mutex> g(lock_);
    effects_.push_back(e);
  }
  std::vector<CEnvelopeEffect> Take() {
    std::lock_guard<std::mutex> g(lock_);
    return effects_;
  }
  int Count(CEnvelopeEffect::Kind kind) {
    int n = 0;
    for (const auto& e : Take()) n += e.kind == kind;
    return n;
  }

 private:
  std::mutex lock_;
  std::vector<CEnvelopeEffect> effects_;
};

template <class F>
bool WaitFor(F f, int ms = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!f()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class EnvelopeSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvelopeClock([] { return (time_t)1700000000; });
    path_ = (::testing::TempDir() + "search_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat")
                .c_str();
    envelope_test::TwoPlots(in_.plots);
    // A smaller grid keeps the passes quick.
    in_.plots.m_cells.SetSize(200);
    envelope_test::NorthWindows(6, false, in_.windows);
    in_.requiredMinutes = 120;
    in_.workingPath = path_;
    in_.maxHeight = 60;
    in_.maxPt.set(130, 40, 0);
  }
  void TearDown() override {
    SetEnvelopeClock(nullptr);
    std::remove(path_);
  }
  CEnvelopeRunInputs in_;
  CString path_;
};

std::vector<double> Volumes(const CEnvelopeSearch& search) {
  CEnvelopeGenerationArray gens;
  search.CopyGenerations(gens);
  std::vector<double> v;
  for (INT_PTR i = 0; i < gens.GetSize(); ++i) v.push_back(gens[i].m_dVolume);
  return v;
}

}  // namespace

TEST_F(EnvelopeSearchTest, PauseResumeStop) {
  CEnvelopeSearch search;
  search.m_nPauseMs = 5;
  CollectingSink sink;
  ASSERT_TRUE(search.Start(in_, false, &sink));
  ASSERT_TRUE(WaitFor([&] { return sink.Count(CEnvelopeEffect::kAddLine) >= 1; }));
  search.m_bPause = true;
  ASSERT_TRUE(WaitFor([&] { return !search.m_bBusy.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const int lines = sink.Count(CEnvelopeEffect::kAddLine);
  const int counters = sink.Count(CEnvelopeEffect::kCounter);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(lines, sink.Count(CEnvelopeEffect::kAddLine));
  EXPECT_EQ(counters, sink.Count(CEnvelopeEffect::kCounter));
  EXPECT_TRUE(search.HasWorker());
  search.m_bPause = false;
  ASSERT_TRUE(WaitFor([&] { return sink.Count(CEnvelopeEffect::kCounter) > counters + 2; }));
  search.m_bRun = false;
  ASSERT_TRUE(WaitFor([&] { return !search.HasWorker(); }));
  search.StopAndJoin();

  const auto effects = sink.Take();
  ASSERT_FALSE(effects.empty());
  EXPECT_EQ(CEnvelopeEffect::kEnded, effects.back().kind);
  // Lines numbered 1, 2, ... across the pause, one per recorded generation.
  int expected = 1;
  for (const auto& e : effects)
    if (e.kind == CEnvelopeEffect::kAddLine) {
      EXPECT_EQ(expected++, e.number);
    }
  EXPECT_EQ(search.GenerationCount(), expected - 1);
  // The end selects and previews the best generation.
  CEnvelopeGenerationArray gens;
  search.CopyGenerations(gens);
  CEnvelopeGeneration best;
  const int at = FindBestGeneration(gens, best);
  const auto& preview = effects[effects.size() - 2];
  EXPECT_EQ(CEnvelopeEffect::kPreview, preview.kind);
  EXPECT_EQ(at + 1, preview.number);
  int maxGen = 0;
  CPlotFile(path_).ReadMaxGeneration(maxGen);
  EXPECT_EQ(search.GenerationCount(), maxGen);
}

// Holds the worker at the end of a pass's windows (the progress going back
// to 0 after the last window's place) until released.
class HoldingSink : public CollectingSink {
 public:
  void Deliver(const CEnvelopeEffect& e) override {
    CollectingSink::Deliver(e);
    if (e.kind != CEnvelopeEffect::kProgress) return;
    const bool passEnd = e.number == 0 && lastPlace_ > 0;
    lastPlace_ = e.number;
    if (!passEnd || !hold_) return;
    std::unique_lock<std::mutex> g(holdLock_);
    held_ = true;
    changed_.notify_all();
    changed_.wait(g, [&] { return !hold_; });
  }
  void WaitHeld() {
    std::unique_lock<std::mutex> g(holdLock_);
    changed_.wait(g, [&] { return held_; });
  }
  void Release() {
    std::lock_guard<std::mutex> g(holdLock_);
    hold_ = false;
    changed_.notify_all();
  }
  bool hold_ = true;

 private:
  int lastPlace_ = 0;
  bool held_ = false;
  std::mutex holdLock_;
  std::condition_variable changed_;
};

// A pause asked while the worker finishes a pass's last window: the list
// seen while paused stays as it is, and the pass is recorded after Analyse.
TEST_F(EnvelopeSearchTest, PauseDuringTheLastWindowHoldsThePassUntilResumed) {
  CEnvelopeSearch search;
  search.m_nPauseMs = 2;
  HoldingSink sink;
  ASSERT_TRUE(search.Start(in_, false, &sink));
  sink.WaitHeld();
  search.m_bPause = true;
  sink.Release();
  ASSERT_TRUE(WaitFor([&] { return !search.m_bBusy.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(0, search.GenerationCount());
  EXPECT_EQ(0, sink.Count(CEnvelopeEffect::kAddLine));
  search.m_bPause = false;
  ASSERT_TRUE(WaitFor([&] { return search.GenerationCount() >= 1; }));
  search.StopAndJoin();
  EXPECT_EQ(search.GenerationCount(), sink.Count(CEnvelopeEffect::kAddLine));
}

// Readers of the list while the worker appends to it: whole generations,
// never a list in the middle of growing (the thread checker watches).
TEST_F(EnvelopeSearchTest, TheListReadWhileTheWorkerAppends) {
  in_.plots.m_cells.SetSize(20);
  envelope_test::NorthWindows(2, false, in_.windows);
  CEnvelopeSearch search;
  CollectingSink sink;
  ASSERT_TRUE(search.Start(in_, false, &sink));
  // Bounded by time, not by reads: a slow worker (sanitizers, a loaded
  // machine) may record its first generation only after many reads. Reads go
  // on for two seconds once one is there (the search may settle below ten).
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
  while (search.GenerationCount() < 10 && search.HasWorker() && elapsed() < std::chrono::seconds(60) &&
         (search.GenerationCount() == 0 || elapsed() < std::chrono::seconds(2))) {
    const int n = search.GenerationCount();
    CPlotCellArray cells;
    if (n > 0) {
      ASSERT_TRUE(search.GenerationCells(n - 1, cells));
      ASSERT_EQ(20, cells.GetSize());
    }
    std::this_thread::yield();  // a reader spinning on the list's lock would starve the worker
  }
  search.StopAndJoin();
  EXPECT_GE(search.GenerationCount(), 1);
}

TEST_F(EnvelopeSearchTest, FreshRunsInTheSameSecondRecordTheSameGenerations) {
  std::vector<double> first[2];
  for (int run = 0; run < 2; ++run) {
    CEnvelopeSearch search;
    CollectingSink sink;
    ASSERT_TRUE(search.Start(in_, false, &sink));
    ASSERT_TRUE(WaitFor([&] { return sink.Count(CEnvelopeEffect::kAddLine) >= 3; }));
    search.StopAndJoin();
    first[run] = Volumes(search);
    first[run].resize(3);
  }
  EXPECT_EQ(first[0], first[1]);
  EXPECT_GT(first[0][0], 0);
}

TEST_F(EnvelopeSearchTest, WithoutWindowsOneGenerationIsRecorded) {
  in_.windows.RemoveAll();
  CEnvelopeSearch search;
  CollectingSink sink;
  ASSERT_TRUE(search.Start(in_, false, &sink));
  ASSERT_TRUE(WaitFor([&] { return sink.Count(CEnvelopeEffect::kCounter) >= 20; }));
  search.StopAndJoin();
  ASSERT_EQ(1, search.GenerationCount());
  double full = 0;
  for (INT_PTR i = 0; i < in_.plots.m_cells.GetSize(); ++i) full += in_.plots.m_cells[i].ComputeVolume(1);
  EXPECT_NEAR(full, Volumes(search)[0], 1e-6);
}

TEST_F(EnvelopeSearchTest, WriteFailureEndsTheRunWithItsMessage) {
  in_.workingPath = "/nonexistent-folder/PlotInfo.dat";
  CEnvelopeSearch search;
  CollectingSink sink;
  search.m_pSink = &sink;
  search.m_in = in_;
  search.RunFresh();
  const auto effects = sink.Take();
  // The file's own line comes through the sink too: the worker prints nothing.
  ASSERT_GE(effects.size(), 3u);
  EXPECT_EQ(CEnvelopeEffect::kPrint, effects[0].kind);
  EXPECT_EQ(CString("\n无法创建文件!"), effects[0].text);
  EXPECT_EQ(CEnvelopeEffect::kMessage, effects[1].kind);
  EXPECT_EQ(CString("不能写基础信息!"), effects[1].text);
  EXPECT_EQ(CEnvelopeEffect::kEnded, effects.back().kind);
}

// A continued run numbers on from the imported generations; after a stop
// the working file is rebuilt from them, so the next continuation's
// generation N + 1 in the file is the list's.
TEST_F(EnvelopeSearchTest, ContinueStopContinueKeepsFileAndListTogether) {
  CEnvelopeGenerationArray imported;
  {
    CEnvelopeSearch fresh;
    CollectingSink sink;
    ASSERT_TRUE(fresh.Start(in_, false, &sink));
    ASSERT_TRUE(WaitFor([&] { return sink.Count(CEnvelopeEffect::kAddLine) >= 2; }));
    fresh.StopAndJoin();
    fresh.CopyGenerations(imported);
  }
  const int n = (int)imported.GetSize();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    int failed = -1;
    ASSERT_TRUE(RewriteWorkingFile(path_, in_.minPt, in_.maxPt, 60, true, imported, failed));
    CEnvelopeSearch search;
    search.SetGenerations(imported);
    CollectingSink sink;
    in_.windows[0].m_randomB += 17u * (unsigned)round;
    ASSERT_TRUE(search.Start(in_, true, &sink));
    ASSERT_TRUE(WaitFor([&] { return search.GenerationCount() > n || !search.HasWorker(); }));
    search.StopAndJoin();
    CPlotCellArray listed, cells;
    ASSERT_TRUE(search.GenerationCells(n, listed));
    ASSERT_TRUE(CPlotFile(path_).ReadGeneration(n + 1, cells));
    ASSERT_EQ(listed.GetSize(), cells.GetSize());
    for (INT_PTR k = 0; k < cells.GetSize(); ++k) ASSERT_NEAR(listed[k].m_dHeight, cells[k].m_dHeight, 1e-6);
    for (const auto& e : sink.Take())
      if (e.kind == CEnvelopeEffect::kAddLine) {
        EXPECT_GT(e.number, n);
      }
  }
}

// Left running with a small budget, the search stops itself with its line,
// as a Stop would: what it recorded, in the list and in the working file,
// stays within the budget, and the working file exports and imports.
TEST_F(EnvelopeSearchTest, StopsItselfAtTheRecordBudget) {
  const size_t budget = 52 * 1024;
  envelope_test::BudgetScope scope(budget);
  CEnvelopeSearch search;
  CollectingSink sink;
  ASSERT_TRUE(search.Start(in_, false, &sink));
  ASSERT_TRUE(WaitFor([&] { return !search.HasWorker(); }, 60000))
      << "still running with " << search.GenerationCount() << " generations";
  search.StopAndJoin();
  const auto effects = sink.Take();
  ASSERT_GE(effects.size(), 3u);
  EXPECT_EQ(CEnvelopeEffect::kEnded, effects.back().kind);
  size_t line = 0;
  while (line < effects.size() && effects[line].kind != CEnvelopeEffect::kStopped) ++line;
  ASSERT_LT(line, effects.size());
  ASSERT_GT(line, 0u);
  EXPECT_EQ(CEnvelopeEffect::kPrint, effects[line - 1].kind);
  EXPECT_EQ(BudgetStopLine(budget), effects[line - 1].text);
  EXPECT_EQ(0, sink.Count(CEnvelopeEffect::kMessage));

  const int n = search.GenerationCount();
  ASSERT_GE(n, 2);
  CGenerationList list;
  search.CopyGenerations(list);
  struct stat st;
  ASSERT_EQ(0, stat(path_, &st));
  EXPECT_LE(list.Bytes() + (size_t)st.st_size, budget);
  int inFile = 0;
  ASSERT_TRUE(CPlotFile(path_).ReadMaxGeneration(inFile));
  EXPECT_EQ(n, inFile);

  envelope_test::ProjectHead h(envelope_test::Rect(0, 0, 130, 40), 60, 6);
  h.head.spacing = 2;
  h.head.minutes = 120;
  const CString project = path_ + ".project";
  CString message;
  ASSERT_TRUE(ExportEnvelopeProject(path_, project, h.head, message)) << (const char*)message;
  CEnvelopeProjectData data;
  ASSERT_TRUE(ReadEnvelopeProject(project, 1, data, message)) << (const char*)message;
  ASSERT_EQ(n, data.generations.GetSize());
  for (int g = 0; g < n; ++g) EXPECT_NEAR(list.Volume(g), data.generations.Volume(g), 0.01);
  std::remove(project);
}

// Whatever the worker throws ends the run with its message, never the host.
TEST_F(EnvelopeSearchTest, AThrowingRunEndsWithItsMessage) {
  struct ThrowingSink : CollectingSink {
    void Deliver(const CEnvelopeEffect& e) override {
      CollectingSink::Deliver(e);
      if (e.kind == CEnvelopeEffect::kAddLine && !thrown) {
        thrown = true;
        throw std::bad_alloc();
      }
    }
    bool thrown = false;
  } sink;
  CEnvelopeSearch search;
  ASSERT_TRUE(search.Start(in_, false, &sink));
  ASSERT_TRUE(WaitFor([&] { return !search.HasWorker(); }));
  search.StopAndJoin();
  const auto effects = sink.Take();
  ASSERT_GE(effects.size(), 2u);
  EXPECT_EQ(CEnvelopeEffect::kEnded, effects.back().kind);
  int messages = 0;
  for (const auto& e : effects)
    if (e.kind == CEnvelopeEffect::kMessage) {
      ++messages;
      EXPECT_EQ(CString("内存不足，包络体推算已停止!"), e.text);
    }
  EXPECT_EQ(1, messages);
  EXPECT_FALSE(search.m_bRun.load());
}

TEST(EnvelopeAcceptance, PassesRecordedByTheRules) {
  const std::vector<double> prev{10, 20};
  struct Case {
    const char* name;
    bool first;
    double v, b, p;
    std::vector<double> heights;
    bool record;
  };
  const Case cases[] = {
      {"first pass", true, 1, 100, 1, prev, true},
      {"exactly 0.9 of the best", false, 90, 100, 50, {1, 2}, false},
      {"just above 0.9", false, 90.01, 100, 50, prev, true},
      {"same volume, same heights", false, 100, 100, 100.5, {10.00005, 20}, false},
      {"same volume, a height moved", false, 100, 100, 100.5, {10.0002, 20}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.record, ShouldRecordPass(c.first, c.v, c.b, c.p, c.heights, prev)) << c.name;
}

// The grid counted before it is built: at the budget and one cell past it,
// the first generation's share of a smaller record budget, and the spacing
// the refusal names.
TEST(EnvelopeGridCount, CellsAgainstTheBudget) {
  const double most = kEnvelopeRunBudget / kEnvelopeCellBytes;
  ASSERT_EQ(most, EnvelopeMaxCells());
  CPlotOutlineArray outlines;
  outlines.Add(envelope_test::Rect(0, 0, 255, 255));  // 256 x 256 cells at 1
  ASSERT_EQ(65536, EnvelopeGridCells(outlines, 1));
  EXPECT_EQ(most >= 65536, EnvelopeGridFits(EnvelopeGridCells(outlines, 1)));
  EXPECT_TRUE(EnvelopeGridFits(most));
  EXPECT_FALSE(EnvelopeGridFits(most + 1));
  {
    envelope_test::BudgetScope scope(1 << 20);
    EXPECT_EQ((1 << 20) / kEnvelopeCellRecordBytes, EnvelopeMaxCells());
  }
  // The sample's two plots: 0.05 m is refused; the named spacing fits and
  // one centimetre less does not, in metres and in millimetres alike.
  CPlotOutlineArray plots;
  plots.Add(envelope_test::Rect(8, -2, 32, 17));
  plots.Add(envelope_test::Rect(53, 8, 77, 24));
  EXPECT_FALSE(EnvelopeGridFits(EnvelopeGridCells(plots, 0.05)));
  const double s = FinestFittingSpacing(plots, 1);
  EXPECT_TRUE(EnvelopeGridFits(EnvelopeGridCells(plots, s)));
  EXPECT_FALSE(EnvelopeGridFits(EnvelopeGridCells(plots, s - 0.01)));
  CPlotOutlineArray mm;
  mm.Add(envelope_test::Rect(8000, -2000, 32000, 17000));
  mm.Add(envelope_test::Rect(53000, 8000, 77000, 24000));
  EXPECT_EQ(s, FinestFittingSpacing(mm, 1000));
  const CString text = EnvelopeGridRefusal(EnvelopeGridCells(plots, 0.05), s);
  EXPECT_NE(-1, text.Find(TrimmedReal(s) + "米")) << (const char*)text;
  // More plots than cells a grid may have: no spacing fits, and the refusal
  // asks for fewer plots.
  CPlotOutlineArray many;
  for (int i = 0; i <= (int)most; ++i) many.Add(envelope_test::Rect(i, 0, i + 0.5, 0.5));
  EXPECT_EQ(0, FinestFittingSpacing(many, 1));
  EXPECT_NE(-1, EnvelopeGridRefusal(most + 1, 0).Find("请减少包络体基底")) << (const char*)EnvelopeGridRefusal(most + 1, 0);
}
