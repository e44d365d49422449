// The failure sweep's CI slice (scripts/failsweep --slice): a few commands of
// the samples, one allocation failing at points of the command and near its
// end (inside the polygon library and the renderer among them), an
// address-space limit, memory short to the end, and bursts whose rest falls
// into the failed command's undo. The whole sweep is the script's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KdDirs.h"
#include "OutsideProgram.h"

namespace {

// The slice's entries that wait for mends (the script's SLICE_AFTER, by name),
// taken once those are in.
const std::vector<std::string> kSliceAfterMends = {"renderer",   "renderer-short", "clipper-short",
                                                   "xlsx-write", "quit-short",     "current-layer"};

TEST(FailSweep, TheSliceHolds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the failing allocator is left out of the sanitizer builds";
#else
  std::string also;
  for (const std::string& name : kSliceAfterMends) also += " --also " + name;
  const KdOutsideRun run = KdRunOutside("BUILD_DIR=" + KdShellQuoted(KdBuildDir()) + " " + KdPython() + " " +
                                        KdShellQuoted(KdSourceDir() + "/scripts/failsweep") + " --slice --jobs 2" +
                                        also);
  EXPECT_EQ(0, run.status) << run.out << run.err;
#endif
}

// The verdict itself: a settings file as the run stopped after one of the
// command's entries holds, a half-written one does not; each damaged run
// folder (a silent no-op after a failure, a mixed pair of settings files, a
// drawing left unsaved, a failure told with status 0, a wrong box, a current
// layer the drawing lacks, a pointer to another object, an abort told with the
// act's change standing, a failure box with exit 0, an undo told not whole, the
// line standing for a box told twice, an act told aborted with its window half
// changed, an abort told with the files and the window as the whole run's)
// does not, the same folder undamaged does.
TEST(FailSweep, TheVerdictTellsDamagedRuns) {
  const KdOutsideRun run = KdRunOutside(KdPython() + " " + KdShellQuoted(KdSourceDir() + "/scripts/failsweep") +
                                        " --self-check");
  EXPECT_EQ(0, run.status) << run.out << run.err;
}

}  // namespace
