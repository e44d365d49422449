// Pure geometry over many items on every core: work(first, last) is called
// for chunks of [0, count) from worker threads, which must not touch the
// host or the drawing.
#pragma once

#include <afx.h>

#include <functional>

// threads 0: every core; 1: the calling thread alone. Threads take chunk
// items at a time.
int ParallelThreadCount(int threads);
void RunPointsInParallel(INT_PTR count, int threads,
                         const std::function<void(INT_PTR, INT_PTR)>& work, INT_PTR chunk = 16);
