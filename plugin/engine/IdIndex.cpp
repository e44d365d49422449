/*
 * Finds ids by binary search over sorted (id, index) pairs, and appends new picks with a set of
 * the ids already held.
 */
#include "IdIndex.h"

#include <algorithm>

CIdIndex::CIdIndex(const AcDbObjectIdArray& ids) {
  m_sorted.reserve((size_t)ids.length());
  for (int i = 0; i < ids.length(); ++i) m_sorted.push_back({ids[i], i});
  std::sort(m_sorted.begin(), m_sorted.end());
}

int AppendNewIds(AcDbObjectIdArray& list, const AcDbObjectIdArray& picked) {
  std::set<AcDbObjectId> listed(list.begin(), list.end());
  int repeated = 0;
  for (int i = 0; i < picked.length(); ++i) {
    if (listed.insert(picked[i]).second)
      list.append(picked[i]);
    else
      ++repeated;
  }
  return repeated;
}

int CIdIndex::Find(AcDbObjectId id) const {
  // Stored indexes start at 0, so (id, -1) sorts before them and the search lands on the smallest.
  auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::make_pair(id, -1));
  return it != m_sorted.end() && it->first == id ? it->second : -1;
}
