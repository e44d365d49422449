// A fixed list of object ids looked up in log time: the answers of
// AcDbObjectIdArray::find / contains on the list it was made from, for loops
// that ask once per building or per picked entity.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "dbid.h"

class CIdIndex {
 public:
  CIdIndex() = default;
  explicit CIdIndex(const AcDbObjectIdArray& ids);

  // The first index of id in the list, -1 when it is not there.
  int Find(AcDbObjectId id) const;
  bool Contains(AcDbObjectId id) const { return Find(id) >= 0; }

 private:
  std::vector<std::pair<AcDbObjectId, int>> m_sorted;  // by id, then index
};

// Appends the ids of picked that the list does not hold yet, in order (an id
// picked twice goes in once); answers how many it held already or took twice.
int AppendNewIds(AcDbObjectIdArray& list, const AcDbObjectIdArray& picked);
