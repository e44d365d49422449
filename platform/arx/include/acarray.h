// AcArray: the host's growable array. Indices are int; the logical length is
// the number of elements in use, the physical length the storage reserved.
// Out-of-range indexing is a programming error (asserted, as the host does).
#pragma once
#include <algorithm>
#include <cassert>
#include <vector>

template <class T>
class AcArray {
 public:
  explicit AcArray(int physicalLength = 0, int growLength = 8) : m_grow(growLength > 0 ? growLength : 8) {
    if (physicalLength > 0) m_data.reserve(physicalLength);
  }
  AcArray(const AcArray&) = default;
  AcArray(AcArray&&) noexcept = default;
  AcArray& operator=(const AcArray&) = default;
  AcArray& operator=(AcArray&&) noexcept = default;
  ~AcArray() = default;

  bool operator==(const AcArray& o) const {
    if (length() != o.length()) return false;
    for (int i = 0; i < length(); ++i)
      if (!(m_data[i] == o.m_data[i])) return false;
    return true;
  }
  bool operator!=(const AcArray& o) const { return !(*this == o); }

  T& operator[](int i) { assert(isValid(i)); return m_data[i]; }
  const T& operator[](int i) const { assert(isValid(i)); return m_data[i]; }
  T& at(int i) { assert(isValid(i)); return m_data[i]; }
  const T& at(int i) const { assert(isValid(i)); return m_data[i]; }
  AcArray& setAt(int i, const T& v) { assert(isValid(i)); m_data[i] = v; return *this; }
  AcArray& set(int i, const T& v) { return setAt(i, v); }
  T& first() { assert(!isEmpty()); return m_data.front(); }
  const T& first() const { assert(!isEmpty()); return m_data.front(); }
  T& last() { assert(!isEmpty()); return m_data.back(); }
  const T& last() const { assert(!isEmpty()); return m_data.back(); }

  // Appends and answers the new element's index. v may be an element of this
  // array (a.append(a.first())): it is copied before the array grows.
  int append(const T& v) {
    T copy(v);
    grow(1);
    m_data.push_back(std::move(copy));
    return length() - 1;
  }
  AcArray& append(const AcArray& o) {
    grow(o.length());
    std::vector<T> tmp(o.m_data);  // o may be *this
    m_data.insert(m_data.end(), tmp.begin(), tmp.end());
    return *this;
  }
  AcArray& insertAt(int i, const T& v) {
    assert(i >= 0 && i <= length());
    T copy(v);
    grow(1);
    m_data.insert(m_data.begin() + i, copy);
    return *this;
  }
  AcArray& removeAt(int i) { assert(isValid(i)); m_data.erase(m_data.begin() + i); return *this; }
  AcArray& removeSubArray(int startIndex, int endIndex) {
    assert(isValid(startIndex) && startIndex <= endIndex && endIndex < length());
    m_data.erase(m_data.begin() + startIndex, m_data.begin() + endIndex + 1);
    return *this;
  }
  bool remove(const T& v, int start = 0) {
    int i = findFrom(v, start);
    if (i < 0) return false;
    removeAt(i);
    return true;
  }
  AcArray& removeFirst() { return removeAt(0); }
  AcArray& removeLast() { assert(!isEmpty()); m_data.pop_back(); return *this; }
  AcArray& removeAll() { m_data.clear(); return *this; }

  bool contains(const T& v, int start = 0) const { return findFrom(v, start) >= 0; }
  bool find(const T& v, int& foundAt, int start = 0) const {
    int i = findFrom(v, start);
    if (i < 0) return false;
    foundAt = i;
    return true;
  }
  int find(const T& v) const { return findFrom(v, 0); }
  int findFrom(const T& v, int start) const {
    for (int i = std::max(start, 0); i < length(); ++i)
      if (m_data[i] == v) return i;
    return -1;
  }

  int length() const { return static_cast<int>(m_data.size()); }
  int logicalLength() const { return length(); }
  bool isEmpty() const { return m_data.empty(); }
  // Growing fills with default-constructed elements; shrinking keeps the storage.
  AcArray& setLogicalLength(int n) {
    if (n < 0) n = 0;
    if (n > physicalLength()) m_data.reserve(n);
    m_data.resize(n);
    return *this;
  }
  int physicalLength() const { return static_cast<int>(m_data.capacity()); }
  // Shrinking below the logical length drops the elements beyond it.
  AcArray& setPhysicalLength(int n) {
    if (n < 0) n = 0;
    if (n < length()) m_data.resize(n);
    if (n > physicalLength()) m_data.reserve(n);
    else m_data.shrink_to_fit();
    return *this;
  }
  int growLength() const { return m_grow; }
  AcArray& setGrowLength(int g) { if (g > 0) m_grow = g; return *this; }

  AcArray& reverse() { std::reverse(m_data.begin(), m_data.end()); return *this; }
  AcArray& swap(int i1, int i2) { assert(isValid(i1) && isValid(i2)); std::swap(m_data[i1], m_data[i2]); return *this; }
  bool isValid(int i) const { return i >= 0 && i < length(); }

  const T* asArrayPtr() const { return m_data.data(); }
  T* asArrayPtr() { return m_data.data(); }

  // Iteration (range-for).
  T* begin() { return m_data.data(); }
  T* end() { return m_data.data() + m_data.size(); }
  const T* begin() const { return m_data.data(); }
  const T* end() const { return m_data.data() + m_data.size(); }

 private:
  void grow(int extra) {
    size_t need = m_data.size() + static_cast<size_t>(extra);
    if (need > m_data.capacity()) {
      size_t cap = m_data.capacity();
      // Grow by the grow length, at least doubling for long arrays.
      size_t next = std::max(need, cap + std::max<size_t>(static_cast<size_t>(m_grow), cap));
      m_data.reserve(next);
    }
  }
  std::vector<T> m_data;
  int m_grow;
};
