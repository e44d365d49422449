#include "PositionSearch.h"

#include <algorithm>
#include <cmath>

#include "vuruve60.h"

int ShiftScanSteps(int maxShift, double precision) {
  // Beyond an int (or not a number) there is no scan; callers refuse such
  // values before.
  if (!(precision > 0) || !(maxShift / precision < 1e9)) return 0;
  int n = (int)(maxShift / precision);
  if (maxShift != (int)(n * precision)) ++n;
  return n;
}

namespace {

// The distance of scan step i, as the walk takes it.
// Tests of the refinement answered ahead at a time: the brackets within 3
// tests (6 middles).
const int kRefineDepth = 3;

double ScanDistance(int i, int n, int maxShift, double precision) {
  return i == n ? (double)maxShift : i * precision;
}

// The middles of the brackets the refinement may reach within `depth` tests
// from (L, U): a pass moves the accepted bound 0.1 m, a refusal the refused
// one. Bounds are stepped as the walk steps them, so the middles are the
// very distances it would ask.
void RefineMiddles(double L, double U, int depth, std::vector<double>& out) {
  std::vector<double> lows(1, L), highs(1, U);
  for (int k = 1; k < depth; ++k) {
    lows.push_back(lows.back() + 0.1);
    highs.push_back(highs.back() - 0.1);
  }
  // Each test moves L up or U down (which way a pass goes depends on the
  // edge), so the brackets reached are those of a + b < depth steps.
  for (int a = 0; a < depth; ++a)
    for (int b = 0; a + b < depth; ++b) out.push_back((lows[a] + highs[b]) / 2);
}

}  // namespace

CShiftSearchResult SearchShiftRange(int maxShift, double precision, const CShiftSearchHooks& hooks) {
  CShiftSearchResult r;
  double& S = r.start;
  double& E = r.end;
  const int N = ShiftScanSteps(maxShift, precision);
  double L = 0, U = 0, L0 = 0, U0 = 0;
  bool first = true, refining = false, startPending = false, endPending = false, overlapped = false;
  int aheadTo = 0;  // scan steps below it were handed to prefetch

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
    if (hooks.prefetch) {
      std::vector<double> ahead;
      if (refining) {
        RefineMiddles(L, U, kRefineDepth, ahead);
      } else if (i >= aheadTo) {
        aheadTo = std::min(N + 1, i + std::max(1, hooks.lookahead));
        for (int k = i; k < aheadTo; ++k) ahead.push_back(ScanDistance(k, N, maxShift, precision));
      }
      if (!ahead.empty()) hooks.prefetch(ahead);
    }
    double d;
    if (refining)
      d = (L + U) / 2;
    else
      d = ScanDistance(i, N, maxShift, precision);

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
