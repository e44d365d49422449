#include "PositionSearch.h"

#include <cmath>

#include "vuruve60.h"

int ShiftScanSteps(int maxShift, double precision) {
  int n = (int)(maxShift / precision);
  if (maxShift != (int)(n * precision)) ++n;
  return n;
}

CShiftSearchResult SearchShiftRange(int maxShift, double precision, const CShiftSearchHooks& hooks) {
  CShiftSearchResult r;
  double& S = r.start;
  double& E = r.end;
  const int N = ShiftScanSteps(maxShift, precision);
  double L = 0, U = 0, L0 = 0, U0 = 0;
  bool first = true, refining = false, startPending = false, endPending = false, overlapped = false;

  auto startEndBracket = [&] {
    L = E;
    L0 = E;
    U = E + precision;
    if (std::fabs(U - maxShift) < 1e-5 || U > maxShift) U = maxShift;
    U0 = U;
    startPending = false;
  };

  for (int i = 0; i <= N;) {
    if (hooks.advance) hooks.advance();
    if (hooks.userBreak && hooks.userBreak()) {
      r.cancelled = true;
      return r;
    }
    double d;
    if (refining)
      d = (L + U) / 2;
    else
      d = i == N ? (double)maxShift : i * precision;

    if (i >= 1 && hooks.overlaps(d)) {
      if (!refining) {
        if (first) {
          E = 0;
          return r;
        }
        overlapped = true;
      } else if (endPending) {
        U = U - 0.1;
        if (i >= N) i = N - 1;
        ++i;
        continue;
      } else {
        // Refining the start alone: an overlapping middle is refused, never
        // judged with the previous step's flag.
        overlapped = true;
      }
    } else {
      overlapped = false;
    }

    bool pass = !overlapped && hooks.acceptable(d);
    if (pass) {
      if (!refining) {
        E = d;
        r.found = true;
        endPending = std::fabs(d - maxShift) >= 0.1;
        if (!endPending && startPending) pass = false;
      } else if (startPending) {
        U = U - 0.1;
      } else if (endPending) {
        L = L + 0.1;
      }
    }

    bool check = false;  // go on with the convergence test
    if (first) {
      if (pass) {
        S = d;
        startPending = d > precision || std::fabs(d - precision) < 1e-5;
        first = false;
      }
    } else if (!pass) {
      if (!refining) {
        refining = true;
        if (startPending) {
          L = S - precision;
          if (L < 0 || std::fabs(L) < 1e-5) L = 0;
          L0 = L;
          U = S;
          U0 = U;
        } else if (!endPending) {
          return r;
        } else {
          startEndBracket();
        }
        check = true;
      } else if (startPending) {
        L = L + 0.1;
      } else if (endPending) {
        U = U - 0.1;
      }
    }

    if (!check && refining && pass) {
      if (startPending)
        S = d;
      else if (endPending)
        E = d;
    }
    if (refining) {
      const bool converged = U < L || (L < U0 && U0 - L < 0.1) || (U < L0 && L0 - U < 0.1);
      if (converged) {
        if (startPending) {
          startPending = false;
          if (!endPending) return r;
          startEndBracket();
        } else if (endPending) {
          return r;
        }
      }
      if (i >= N) i = N - 1;
    }
    ++i;
  }
  return r;
}

CString FormatShiftRange(const CShiftSearchResult& result) {
  if (result.end < 1e-7 && !result.found) return "没有合适位置";
  auto text = [](double v) {
    CString s;
    s.Format("%f", v);
    s = StrTrim0(s);
    return s.IsEmpty() ? CString("0") : s;
  };
  return text(result.start) + " - " + text(result.end);
}
