// Undo brackets and marks through the host's UNDO command.
#include "razod60.h"

namespace {
int g_marks = 0;  // marks placed by UndoMark and not yet undone

bool Undo(const char* option) {
  return acedCommand(RTSTR, "_.UNDO", RTSTR, option, RTNONE) == RTNORM;
}
}  // namespace

void KdUndoInit() {
  // Closes a group left open by an interrupted run, so the next one starts clean.
  Undo("E");
}

bool KdUndoBegin() { return Undo("BE"); }

bool KdUndoEnd() { return Undo("E"); }

bool KdUndoStep() { return acedCommand(RTSTR, "_.UNDO", RTSTR, "1", RTNONE) == RTNORM; }

int UndoCtrl() { return g_marks; }

void UndoMark() {
  if (Undo("M")) ++g_marks;
}

bool UndoBack() {
  if (g_marks <= 0) return false;
  if (!Undo("B")) return false;
  --g_marks;
  return true;
}
