// A result an analysis draws and the analysis's log entry, as one step of
// one command (height labels, position arrows).
#pragma once

#include <stdexcept>

#include "MainDialog.h"
#include "adscodes.h"

// After an analysis (pending set) draw() is followed by write(), the entry;
// pending is taken first, so that a step that fails leaves nothing pending.
// A result that did not stand (draw() refused) gets no entry. An entry that
// cannot be written throws, so that the command is undone whole and no result
// stands without its entry. Answers what draw() answered.
template <class Draw, class Write>
int DrawWithPendingEntry(bool& pending, const Draw& draw, const Write& write) {
  const bool log = pending && g_pMainDlg != nullptr;
  pending = false;
  const int drawn = draw();
  if (drawn != RTNORM) return drawn;
  if (log && !write()) throw std::runtime_error("日志记录出错！");
  return drawn;
}
