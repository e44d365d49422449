// Pure geometry over many items on every core: work(first, last) is called
// for chunks of [0, count) from worker threads, which must not touch the
// host or the drawing.
#pragma once

#include <afx.h>

#include <functional>

// threads 0: every core; 1: the calling thread alone. Threads take chunk
// items at a time.
int ParallelThreadCount(int threads);

// Workers that cannot be started (no thread or no memory left) are done
// without: the run goes on with those that started, down to the calling
// thread alone, with the same results. An exception thrown by work stops
// every thread from taking another chunk; once all have returned, the first
// one is thrown again on the calling thread, so that the command ends with it.
void RunPointsInParallel(INT_PTR count, int threads,
                         const std::function<void(INT_PTR, INT_PTR)>& work, INT_PTR chunk = 16);

// Tests: called before each worker start with its number (1, 2, ...); what it
// throws is taken as that start failing. Empty: every start is tried.
void SetParallelStartHookForTest(std::function<void(int)> hook);
