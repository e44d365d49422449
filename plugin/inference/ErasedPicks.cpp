/*
 * Drops null, invalid or erased ids from a pick list in place, with the entry at the same index of
 * a parallel array, and prints a line for each.
 */
#include "ErasedPicks.h"

#include "acedads.h"
#include "CommandLine.h"

bool IsLivePick(const AcDbObjectId& id) { return !id.isNull() && id.isValid() && !id.isErased(); }

int DropErasedPicks(AcDbObjectIdArray& ids, const char* kind, CArray<double, double>* parallel) {
  int dropped = 0;
  for (int i = 0; i < ids.length(); ++i) {
    if (IsLivePick(ids[i])) continue;
    char handle[32] = "?";
    if (!ids[i].isNull()) ids[i].handle().getIntoAsciiBuffer(handle, sizeof handle);
    TellNote("\n%s<%s>已被删除，不参与分析。", kind, handle);
    ids.removeAt(i);
    if (parallel != nullptr && i < parallel->GetSize()) parallel->RemoveAt(i);
    // Stay on this index: the removal moved the next id into it.
    --i;
    ++dropped;
  }
  return dropped;
}
