// Undo brackets and marks through the host's UNDO command.
//
// A bracket is an undo group that starts with a mark, so that KdUndoStep
// (UNDO Back) takes back exactly the last bracket even inside one command,
// where the host counts the whole command as one step.
#include "razod60.h"

namespace {
int g_steps = 0;  // brackets opened since KdUndoInit and not taken back
int g_marks = 0;  // marks placed by UndoMark and not yet undone

bool Undo(const char* option) {
  return acedCommand(RTSTR, "_.UNDO", RTSTR, option, RTNONE) == RTNORM;
}
}  // namespace

void KdUndoInit() { g_steps = 0; }

bool KdUndoBegin() {
  if (!Undo("BE") || !Undo("M")) return false;
  ++g_steps;
  return true;
}

bool KdUndoEnd() { return Undo("E"); }

bool KdUndoStep() {
  if (g_steps <= 0) return false;
  if (!Undo("B")) return false;
  --g_steps;
  return true;
}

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
