// The failure sweep's CI slice (scripts/failsweep --slice): a few commands of
// the samples, one allocation failing at points of the command and near its
// end (inside the polygon library and the renderer among them) and an
// address-space limit. The whole sweep is the script's.
#include <gtest/gtest.h>

#include "KdDirs.h"
#include "OutsideProgram.h"

namespace {

TEST(FailSweep, TheSliceHolds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the failing allocator is left out of the sanitizer builds";
#else
  const KdOutsideRun run = KdRunOutside("BUILD_DIR=" + KdShellQuoted(KdBuildDir()) + " " + KdPython() + " " +
                                        KdShellQuoted(KdSourceDir() + "/scripts/failsweep") + " --slice --jobs 2");
  EXPECT_EQ(0, run.status) << run.out << run.err;
#endif
}

// The verdict itself: a settings file as the run stopped after one of the
// command's entries holds, a half-written one does not.
TEST(FailSweep, TheVerdictTellsHalfWrittenFiles) {
  const KdOutsideRun run = KdRunOutside(KdPython() + " " + KdShellQuoted(KdSourceDir() + "/scripts/failsweep") +
                                        " --self-check");
  EXPECT_EQ(0, run.status) << run.out << run.err;
}

}  // namespace
