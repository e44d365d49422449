#include "IdIndex.h"

#include <algorithm>

CIdIndex::CIdIndex(const AcDbObjectIdArray& ids) {
  m_sorted.reserve((size_t)ids.length());
  for (int i = 0; i < ids.length(); ++i) m_sorted.push_back({ids[i], i});
  std::sort(m_sorted.begin(), m_sorted.end());
}

int CIdIndex::Find(AcDbObjectId id) const {
  auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::make_pair(id, -1));
  return it != m_sorted.end() && it->first == id ? it->second : -1;
}
