// A result an analysis draws and the analysis's log entry, as one step of
// one command (height labels, position arrows).
#pragma once

#include <stdexcept>

#include "MainDialog.h"
#include "adscodes.h"

// After an analysis (pending set) draw() is followed by write(), the entry.
// The entry stays pending until its step stands: a result that did not stand
// (draw() refused, or the step failed and was undone) leaves it for the next
// step. An entry that cannot be written throws, so that the command is undone
// whole and no result stands without its entry. Answers what draw() answered.
template <class Draw, class Write>
int DrawWithPendingEntry(bool& pending, const Draw& draw, const Write& write) {
  const bool log = pending && g_pMainDlg != nullptr;
  const int drawn = draw();
  if (drawn != RTNORM) return drawn;
  if (log && !write()) throw std::runtime_error("日志记录出错！");
  pending = false;
  return drawn;
}
