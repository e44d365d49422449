// The quiet data exchange of the framework substitute.
#pragma once

// Inside a KdQuietDataExchange scope (on this thread) a saving exchange
// refuses without a word: no box, the focus and selection stay; the refused
// field keeps its member's value (a range check puts back what its exchange
// had just taken) and the exchange goes on with the next field. Refused()
// counts the fields refused since the scope began. How a window takes every
// value it can on a route that must not ask (a host's question, an unload).
class KdQuietDataExchange {
 public:
  KdQuietDataExchange();
  ~KdQuietDataExchange();
  KdQuietDataExchange(const KdQuietDataExchange&) = delete;
  KdQuietDataExchange& operator=(const KdQuietDataExchange&) = delete;
  int Refused() const;
  static bool Active();

 private:
  int m_nRefusedBefore;
};
