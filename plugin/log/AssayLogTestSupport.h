// Test support of the analysis log: record texts as bytes, result-buffer
// chains and their dump, handle lists.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

#include "acutads.h"
#include "adsdef.h"
#include "dbid.h"
#include "afx.h"

namespace assaylog_test {

// Test literals are GBK, like the record's texts.
inline std::string S(const CString& gbk) { return std::string((LPCSTR)gbk); }

// "group:value" of every item, one per line.
inline std::string Dump(const resbuf* rb) {
  std::string out;
  char buf[64];
  for (; rb; rb = rb->rbnext) {
    if (rb->restype == 1)
      out += std::string("1:") + rb->resval.rstring + "\n";
    else if (rb->restype == 40) {
      snprintf(buf, sizeof buf, "40:%g\n", rb->resval.rreal);
      out += buf;
    } else {
      snprintf(buf, sizeof buf, "%d:?\n", rb->restype);
      out += buf;
    }
  }
  return out;
}

// A chain released at the end of its scope.
struct Chain {
  resbuf* head = nullptr;
  ~Chain() { acutRelRb(head); }
  int Length() const {
    int n = 0;
    for (const resbuf* rb = head; rb; rb = rb->rbnext) ++n;
    return n;
  }
};

inline AcDbHandleArray Handles(std::initializer_list<AcDbHandle> list) {
  AcDbHandleArray out;
  for (const AcDbHandle& h : list) out.append(h);
  return out;
}

}  // namespace assaylog_test
