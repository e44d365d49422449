/*
 * Finds a height for each proposed building by asking the host whether a full set of heights still
 * meets the standard. Run takes the baseline, rules out buildings whose own lines fail, tries
 * everything at the maximum, and otherwise repeats RunStage. A stage finds the greatest common
 * height of the undecided buildings, then fixes one critical building, which stands at its decided
 * height in later tests. m_decided and m_heights are parallel and grow in the order of decision.
 */
#include "HeightSearch.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "InferenceLimits.h"

namespace {
const double kEps = 1e-5;
// Candidate heights of one search at most (maximum / precision): 10000 m in
// steps of 0.1 m, with room to spare.
const double kMaxHeightSteps = 1e6;
bool NearZero(double v) { return std::fabs(v) < kEps; }
}  // namespace

double RoundToTenth(double value) {
  char text[64];
  snprintf(text, sizeof text, "%.1f", value);
  return atof(text);
}

double SnapToGrid(double value, double precision) {
  if (!(precision > 0)) return value;
  const double steps = std::round(value / precision);
  if (std::fabs(value / precision - steps) > 1e-6) return value;
  char text[64];
  snprintf(text, sizeof text, "%.6f", steps * precision);
  return atof(text);
}

// With a standard of 120, a place that had 300 minutes may fall to 120, but one that had 90 must
// keep all 90.
bool MeetsHeightStandard(int reference, int minutes, int standard) {
  return reference >= standard ? minutes >= standard : minutes >= reference;
}

int HeightProgressRange(double maxHeight, double precision, int buildingCount) {
  if (!SearchBoundsHold(maxHeight, precision)) return 0;
  int n = 0;
  for (double d = maxHeight; d > precision || std::fabs(d - precision) < kEps; d /= 2) ++n;
  return (n + 1) * buildingCount;
}

// Equal bounds still go on, since that one height is untested; a gap narrower than one step ends
// the bisection.
bool BisectionContinues(double lo, double hi, double precision) {
  return !(lo > hi || (lo < hi && hi - lo < precision));
}

// The precision is checked before the division, so the quotient never meets a zero divisor.
bool SearchBoundsHold(double maxHeight, double precision) {
  return std::isfinite(maxHeight) && std::isfinite(precision) && precision >= inference_limits::kMinHeightPrecision &&
         maxHeight >= 0 && maxHeight / precision <= kMaxHeightSteps;
}

int NextProgressPos(int pos, int range) { return pos + 1 > range ? 0 : pos + 1; }

CHeightSearch::CHeightSearch(IHeightSearchHost& host, int buildingCount,
                             const std::vector<int>& lineOwners, double maxHeight,
                             double precision, int progressRange)
    : m_host(host),
      m_nBuildings(buildingCount),
      m_lineOwners(lineOwners),
      m_dMax(maxHeight),
      m_dPrecision(precision),
      m_nRange(progressRange) {}

void CHeightSearch::StepProgress() {
  m_nProgressPos = NextProgressPos(m_nProgressPos, m_nRange);
  m_host.ShowProgress(m_nProgressPos);
}

bool CHeightSearch::IsDecided(int index) const {
  for (int d : m_decided)
    if (d == index) return true;
  return false;
}

void CHeightSearch::Decide(int index, double height) {
  m_decided.push_back(index);
  m_heights.push_back(SnapToGrid(height, m_dPrecision));
}

std::vector<int> CHeightSearch::Undecided() const {
  std::vector<int> out;
  for (int i = 0; i < m_nBuildings; ++i)
    if (!IsDecided(i)) out.push_back(i);
  return out;
}

std::vector<bool> CHeightSearch::UndecidedMask() const {
  std::vector<bool> out(m_nBuildings, true);
  for (int d : m_decided) out[d] = false;
  return out;
}

// Decided buildings keep their height, and one decided at 0 becomes -1, which the host leaves out.
// With building 1 decided at 0, others at 20 and candidate 2 at 20.1, the result is {20, -1,
// 20.1}.
std::vector<double> CHeightSearch::Heights(double others, int candidate,
                                           double candidateHeight) const {
  std::vector<double> h(m_nBuildings, others);
  for (size_t k = 0; k < m_decided.size(); ++k)
    h[m_decided[k]] = NearZero(m_heights[k]) ? -1.0 : m_heights[k];
  if (candidate >= 0) h[candidate] = candidateHeight;
  return h;
}

// Every undecided building at h: the same obstruction set whichever of them
// is taken as the candidate, so one test answers for all of them.
bool CHeightSearch::TestCommon(double h) { return m_host.TestHeights(Heights(h)); }

bool CHeightSearch::TestCandidate(int index, double h, double others) {
  return m_host.TestHeights(Heights(others, index, h));
}

// Passes over the remaining lines until one removes none; a failing line's
// building cannot be built (height 0).
bool CHeightSearch::PreTestLines(std::vector<int>& lines) {
  for (;;) {
    // The mask is taken once per pass, so a building ruled out midway affects the other lines from
    // the next pass on; hence the repeat. Each further pass follows a removal, so the loop ends.
    const std::vector<bool> undecided = UndecidedMask();
    std::vector<int> kept;
    for (int line : lines) {
      const int verdict = m_host.PreTestLine(line, undecided);
      if (verdict < 0) return false;
      if (verdict == 0) {
        // Two failing lines of one building must not decide it twice.
        if (!IsDecided(m_lineOwners[line])) Decide(m_lineOwners[line], 0.0);
        --m_nRemainingLines;
      } else {
        kept.push_back(line);
      }
    }
    const bool removed = kept.size() != lines.size();
    lines.swap(kept);
    if (!removed) return true;
  }
}

bool CHeightSearch::RunStage(double& lo, double& hi) {
  StepProgress();
  if (m_host.UserBreak()) return false;
  // Common height of every undecided building by bisection.
  double w = 0;
  bool passed = false;
  for (;;) {
    w = RoundToTenth((lo + hi) / 2);
    passed = TestCommon(w);
    if (passed)
      lo = w + m_dPrecision;
    else
      hi = w - m_dPrecision;
    if (!BisectionContinues(lo, hi, m_dPrecision)) break;
    StepProgress();
    if (m_host.UserBreak()) return false;
  }
  const std::vector<int> undecided = Undecided();
  if (undecided.empty()) return true;
  // Refinement from the last tested height.
  double base = 0, c = w;
  // A passing height is raised step by step until one fails: 12.4 passes, 12.5 fails, base is
  // 12.4. A failing one is lowered to the first that passes. Zero is accepted as base without a
  // test.
  if (passed) {
    c = w + m_dPrecision;
    if (c > m_dMax) c = m_dMax;
    for (;;) {
      if (m_host.UserBreak()) return false;
      if (c < 0 || NearZero(c)) {
        base = 0;
        break;
      }
      if (!TestCommon(c)) {
        base = c - m_dPrecision;
        break;
      }
      c += m_dPrecision;
      if (c > m_dMax) {
        base = m_dMax;
        break;
      }
    }
  } else {
    for (;;) {
      if (m_host.UserBreak()) return false;
      c -= m_dPrecision;
      if (c < 0 || NearZero(c)) {
        base = 0;
        break;
      }
      if (TestCommon(c)) {
        base = c;
        break;
      }
    }
  }
  // The critical building: the first that cannot be raised alone above base.
  c = base + m_dPrecision;
  for (;;) {
    if (m_host.UserBreak()) return false;
    // The other undecided buildings stay at base while one is raised to c. If all pass, c grows by
    // a step and the round repeats; the first to fail is held at base.
    for (int id : undecided) {
      if (!TestCandidate(id, c, base)) {
        Decide(id, base);
        // The next stage starts from base, because the remaining buildings have already been held
        // there together.
        lo = base;
        hi = m_dMax;
        return true;
      }
      if (NearZero(c - m_dMax) || c > m_dMax || m_dMax - c < m_dPrecision) {
        Decide(id, TestCandidate(id, m_dMax, c) ? m_dMax : base);
        lo = base;
        hi = m_dMax;
        return true;
      }
    }
    c += m_dPrecision;
  }
}

CHeightSearch::Result CHeightSearch::Run() {
  m_decided.clear();
  m_heights.clear();
  if (!SearchBoundsHold(m_dMax, m_dPrecision)) return kFailed;
  StepProgress();
  if (!m_host.TakeBaseline()) return kFailed;
  m_nRemainingLines = (int)m_lineOwners.size();
  std::vector<int> lines;
  for (int i = 0; i < m_nRemainingLines; ++i) lines.push_back(i);
  if (!lines.empty()) {
    if (!PreTestLines(lines)) return kFailed;
    if (AllDecided()) return kDone;
    // References are taken for the surviving lines, after the pre-test has settled which buildings
    // are still undecided.
    if (!lines.empty() && !m_host.TakeLineReferences(lines, UndecidedMask())) return kFailed;
  }
  StepProgress();
  if (TestCommon(m_dMax)) {
    for (int id : Undecided()) Decide(id, m_dMax);
    return kDone;
  }
  double lo = 0, hi = m_dMax;
  while (!AllDecided()) {
    // A stage returns false on a user break; the heights decided so far are then discarded, so no
    // partial result remains.
    if (!RunStage(lo, hi)) {
      m_nProgressPos = 0;
      m_host.ShowProgress(0);
      m_decided.clear();
      m_heights.clear();
      return kCancelled;
    }
  }
  return kDone;
}
