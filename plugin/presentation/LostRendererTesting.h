// For the 3D views' tests: a context's renderer lost at a frame.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "headless.h"
#include "wgl.h"

// Kills the renderer's process of rc; never a pid of 0 or less (kill(-1)
// would end every process the user may signal).
inline void KillRenderer(HGLRC rc) {
  const pid_t renderer = KdGlRendererProcess(rc);
  ASSERT_GT(renderer, 0);
  ASSERT_EQ(0, kill(renderer, SIGKILL));
}

// The renderer of rc() killed, then draw(): that frame is refused with one
// box telling `told` and nothing of it is read back; two more draws while no
// renderer can start are refused without another box.
inline void ExpectALostFrameToldOnce(const std::function<HGLRC()>& rc, const std::function<void()>& draw,
                                     const char* told) {
  headless::ClearFailureBoxes();
  KillRenderer(rc());
  draw();
  const std::vector<std::string> boxes = headless::FailureBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find(told)) << boxes[0];
  int w = 0, h = 0;
  EXPECT_TRUE(KdGlReadContextPixels(rc(), &w, &h).empty());
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  setenv("KD_RENDER_FAIL_ALLOC", "1", 1);  // no renderer can start
  draw();
  draw();
  unsetenv("KD_RENDER_FAIL_ALLOC");
  EXPECT_EQ(1u, headless::FailureBoxes().size());
#endif
}
