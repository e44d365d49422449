// Picks of the inference windows whose entity was erased (or can no longer be
// found) after it was picked: they are dropped before an analysis, each with
// a line on the command line, so that nothing is searched or drawn for them.
#pragma once

#include <afxtempl.h>

#include "dbid.h"

// Removes such ids from ids (and the entry at the same place of parallel,
// when given), printing "\n<kind><handle>已被删除，不参与分析。" for each.
// Answers how many were dropped.
int DropErasedPicks(AcDbObjectIdArray& ids, const char* kind, CArray<double, double>* parallel = nullptr);

// The id names an entity of the drawing that is not erased.
bool IsLivePick(const AcDbObjectId& id);
