/*
 * Judges whether proposed buildings, moved a given distance along an angle, leave the protected
 * points enough sunlight, and drives the search for acceptable distances both ways. CShiftTester
 * works on shared inputs in a fixed order: BeforePass fills the points' shaded steps, BeforeValues
 * turns them into values and empties them, and then Acceptable can be asked for distances.
 * CShiftAnswers keeps those answers by angle and distance and can find several at once.
 * CPlainShiftTest reaches the same verdict by brute force on its own copies of the points.
 * RunShiftDirections feeds whichever test it is given into the range search.
 */
#include "ShiftCandidates.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "DrawingRoutines.h"
#include "GeomHelpers.h"
#include "LitIntervals.h"
#include "ParallelRun.h"
#include "SamplePoint.h"

namespace {

// Lit intervals and the value of an ascending list of shaded minutes.
int MinutesValue(const CAnalysisParams& params, const CSolarStepArray& steps, const CEngineIntArray& minutes,
                 bool cumulative, CMinutePairArray* lit) {
  // ComputeLitIntervals fills the intervals and both figures at once, so the flag only picks one.
  // With steps every 10 minutes from 480 to 960 and 600 to 650 shaded, the point is lit for 120
  // and 300 minutes: 420 cumulative, 300 as the longest run.
  CSamplePoint sample;
  sample.m_shadedMinutes.Copy(minutes);
  ComputeLitIntervals(params, steps, sample);
  if (lit != nullptr) lit->Copy(sample.m_litIntervals);
  return cumulative ? sample.m_nTotalLit : sample.m_nLongestLit;
}

void MinutesOf(const CShiftPoint& p, CEngineIntArray& out) {
  // Emptied first, so one array can serve both ends of a pair in turn.
  out.RemoveAll();
  for (INT_PTR i = 0; i < p.m_shaded.GetSize(); ++i) out.Add(p.m_shaded[i].m_nMinute);
}

int IntervalsValue(const CAnalysisParams& params, const CMinutePairArray& a, const CMinutePairArray& b,
                   bool cumulative) {
  CMinutePairArray both;
  // The longest run is looked for in the common intervals. Comparing the longest runs of the two
  // ends would be wrong, as they may lie at different hours.
  const int total = IntersectLitIntervals(params, a, b, both);
  if (cumulative) return total;
  CMinutePair longest;
  return FindLongestInterval(both, longest);
}

// Values before construction from the points' shaded steps; points (pairs)
// without insolation removed, the others given their value; shaded steps
// emptied. Answers the indexes of the existing points kept, in order.
std::vector<int> ApplyBeforeValues(const CShiftInputs& in, CShiftPointArray& existing,
                                   CShiftPointArray& proposed) {
  const bool cumulative = in.cumulative;
  std::vector<int> keptIndex;
  CShiftPointArray kept;
  if (in.pairs) {
    // Points 2k and 2k+1 form a pair and are kept or dropped together, so pairs stay aligned in
    // the result. A last point without a partner is not kept.
    for (INT_PTR i = 0; i + 1 < existing.GetSize(); i += 2) {
      CShiftPoint a = existing[i], b = existing[i + 1];
      const int value = ShiftPairValue(in.params, in.steps, a, b, cumulative);
      if (value < 1) continue;
      // Both ends carry the pair's value, so later tests may read it from the first end alone.
      a.m_nBefore = b.m_nBefore = value;
      a.m_shaded.RemoveAll();
      b.m_shaded.RemoveAll();
      kept.Add(a);
      kept.Add(b);
      keptIndex.push_back((int)i);
      keptIndex.push_back((int)i + 1);
    }
  } else {
    for (INT_PTR i = 0; i < existing.GetSize(); ++i) {
      CShiftPoint p = existing[i];
      const int value = ShiftPointValue(in.params, in.steps, p, cumulative);
      if (value == 0) continue;
      p.m_nBefore = value;
      p.m_shaded.RemoveAll();
      kept.Add(p);
      keptIndex.push_back((int)i);
    }
  }
  existing.Copy(kept);
  // Walks backwards so that RemoveAt does not shift points still to be visited. Proposed points
  // are valued singly even in pairs mode.
  for (INT_PTR i = proposed.GetSize() - 1; i >= 0; --i) {
    const int value = ShiftPointValue(in.params, in.steps, proposed[i], cumulative);
    proposed[i].m_shaded.RemoveAll();
    if (value == 0)
      proposed.RemoveAt(i);
    else
      proposed[i].m_nBefore = value;
  }
  return keptIndex;
}

void MovedCopies(const CShiftInputs& in, const CShiftPointArray& points, double angle, double d,
                 CBuildingRecordArray& buildings, CShiftPointArray& moved) {
  // The distance is in metres and the geometry in drawing units: with a scale of 1000, 2.5 becomes
  // 2500. Buildings and points get the same offset, so the points stay in place on their
  // buildings.
  const double offset = d * in.params.m_dUnitScale;
  CBuildingRecordArray shifted;
  shifted.Copy(in.proposed);
  OffsetBuildingRecords(shifted, angle, offset);
  // Existing records come first and moved ones after them. CShiftTester::Acceptable relies on this
  // order to pick out the moved ones by index.
  buildings.Copy(in.existing);
  buildings.Append(shifted);
  moved.Copy(points);
  OffsetShiftPoints(moved, angle, offset);
}

// Test points of the shift points, in order.
std::vector<AcGePoint3d> TestPoints(const CShiftPointArray& points, double unitScale) {
  std::vector<AcGePoint3d> at;
  at.reserve((size_t)points.GetSize());
  for (INT_PTR i = 0; i < points.GetSize(); ++i) at.push_back(points[i].TestPoint(unitScale));
  return at;
}

// Shaded step indices of points against fixed records, found a block of
// points at a time when first asked, so that a test stopping at an early
// point leaves the later blocks undone.
class CBlockShading {
 public:
  CBlockShading(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                const CSolarStepArray& steps, std::vector<AcGePoint3d> points, int threads)
      : m_buildings(buildings), m_roofs(roofs), m_steps(steps), m_points(std::move(points)), m_nThreads(threads) {}

  // The index must be below the number of points. The returned reference holds only until a later
  // call adds a block, since growing m_shaded may move its elements. The call changes the object
  // without a lock, so one instance belongs to one calling thread.
  const std::vector<int>& Of(size_t i) {
    if (i >= m_shaded.size()) {
      // With 600 points, asking for 0 finds 0 to 255, asking for 256 finds up to 511, and asking
      // for 512 finds the last 88. Taking i + 1 when it is larger makes the block reach an index
      // asked for out of turn.
      const size_t first = m_shaded.size(), last = std::min(m_points.size(), std::max(i + 1, first + kBlock));
      std::vector<std::vector<int>> block;
      FindShadedSteps(m_buildings, m_roofs, m_steps,
                      std::vector<AcGePoint3d>(m_points.begin() + first, m_points.begin() + last), block,
                      m_nThreads);
      for (std::vector<int>& b : block) m_shaded.push_back(std::move(b));
    }
    return m_shaded[i];
  }

 private:
  static const size_t kBlock = 256;
  // Records, roofs and steps are held by reference and must outlive this object; the points are
  // its own.
  const CBuildingRecordArray& m_buildings;
  const CRoofRecordArray& m_roofs;
  const CSolarStepArray& m_steps;
  std::vector<AcGePoint3d> m_points;
  int m_nThreads;
  std::vector<std::vector<int>> m_shaded;
};

}  // namespace

// Adding a half before the cast rounds minutes from zero up: 480.4 gives 480 and 480.5 gives 481.
// Shaded steps are stored and matched by this number, so both sides must use this function.
int StepMinute(const CSolarStep& step) { return (int)(step.m_dMinute + 0.5); }

int ShiftPointValue(const CAnalysisParams& params, const CSolarStepArray& steps, const CShiftPoint& p,
                    bool cumulative) {
  CEngineIntArray minutes;
  MinutesOf(p, minutes);
  return MinutesValue(params, steps, minutes, cumulative, nullptr);
}

// If one end is shaded from 480 to 590 and the other from 800 to 960, with steps every 10 minutes,
// both are lit from 600 to 800 and the pair's value is 200.
int ShiftPairValue(const CAnalysisParams& params, const CSolarStepArray& steps, const CShiftPoint& a,
                   const CShiftPoint& b, bool cumulative) {
  CEngineIntArray minutes;
  CMinutePairArray litA, litB;
  MinutesOf(a, minutes);
  MinutesValue(params, steps, minutes, cumulative, &litA);
  MinutesOf(b, minutes);
  MinutesValue(params, steps, minutes, cumulative, &litB);
  return IntervalsValue(params, litA, litB, cumulative);
}

// ---- CShiftTester ----

bool CShiftTester::BeforePass(const std::function<void()>& advance, const std::function<bool()>& userBreak) {
  CShiftInputs& in = m_in;
  const double unit = in.params.m_dUnitScale;
  const CRoofRecordArray noRoofs;
  std::vector<std::vector<int>> existingShaded, proposedShaded;
  FindShadedSteps(in.existing, in.roofs, in.steps, TestPoints(in.existingPoints, unit), existingShaded);
  FindShadedSteps(in.proposed, noRoofs, in.steps, TestPoints(in.proposedPoints, unit), proposedShaded);
  // Handed out step by step, as the break and the progress expect.
  std::vector<size_t> nextExisting(existingShaded.size(), 0), nextProposed(proposedShaded.size(), 0);
  // Each point has its own cursor into its ascending list of step indices. For shaded steps 2 and
  // 5 the cursor waits at the first entry until s is 2, then at the second until s is 5. Entries
  // are added to m_shaded without clearing it, so points should arrive with it empty.
  auto addStep = [&](CShiftPoint& p, const std::vector<int>& shaded, size_t& next, int s) {
    if (next >= shaded.size() || shaded[next] != s) return;
    ++next;
    CShadedStep step;
    step.m_nFlag = 0;
    step.m_nMinute = StepMinute(in.steps[s]);
    p.m_shaded.Add(step);
  };
  for (int s = 0; s < (int)in.steps.GetSize(); ++s) {
    if (advance) advance();
    // Polled after advance and before the step is handed out, so a break at the first poll adds no
    // shading. After a break the values must not be computed, as steps not handed out would count
    // as lit.
    if (userBreak && userBreak()) return false;
    for (INT_PTR i = 0; i < in.existingPoints.GetSize(); ++i)
      addStep(in.existingPoints[i], existingShaded[i], nextExisting[i], s);
    for (INT_PTR i = 0; i < in.proposedPoints.GetSize(); ++i)
      addStep(in.proposedPoints[i], proposedShaded[i], nextProposed[i], s);
  }
  return true;
}

// Runs once, after a completed BeforePass. A second run would find the shaded lists already
// emptied and take every point as unshaded.
void CShiftTester::BeforeValues() {
  CShiftInputs& in = m_in;
  // The existing points' shading by the existing records, kept per step for
  // the candidates.
  const int nSteps = (int)in.steps.GetSize();
  std::vector<std::vector<char>> shaded;
  for (INT_PTR i = 0; i < in.existingPoints.GetSize(); ++i) {
    std::vector<char> bits(nSteps, 0);
    const CShadedStepArray& list = in.existingPoints[i].m_shaded;
    INT_PTR j = 0;
    // Both lists ascend in time, so one pass matches them, with j moving on only at a match.
    for (int s = 0; s < nSteps && j < list.GetSize(); ++s)
      if (StepMinute(in.steps[s]) == list[j].m_nMinute) {
        bits[s] = 1;
        ++j;
      }
    shaded.push_back(std::move(bits));
  }
  m_shadedBefore.clear();
  // The bits are built before this call because it empties the shaded lists. The kept indexes
  // realign them with the reduced points: if the first of two pairs is dropped, 2 and 3 are kept
  // and shaded[2] becomes m_shadedBefore[0].
  for (int i : ApplyBeforeValues(in, in.existingPoints, in.proposedPoints))
    m_shadedBefore.push_back(std::move(shaded[i]));
}

// Changes no member and works on local copies, which is what lets Prefetch call it from several
// threads at once.
bool CShiftTester::Acceptable(double angle, double d, int threads) const {
  const CShiftInputs& in = m_in;
  const double unit = in.params.m_dUnitScale;
  const bool cumulative = in.cumulative;
  CBuildingRecordArray buildings;
  CShiftPointArray moved;
  MovedCopies(in, in.proposedPoints, angle, d, buildings, moved);
  const int nExisting = (int)in.existing.GetSize(), nAll = (int)buildings.GetSize();
  const int nSteps = (int)in.steps.GetSize();

  // Existing point i: shaded before, or by a moved building.
  CBuildingRecordArray shifted;
  for (int b = nExisting; b < nAll; ++b) shifted.Add(buildings[b]);
  // Declared before the block shading, which keeps a reference to it.
  const CRoofRecordArray noRoofs;
  CBlockShading byMoved(shifted, noRoofs, in.steps, TestPoints(in.existingPoints, unit), threads);
  auto existingMinutes = [&](INT_PTR i, CEngineIntArray& minutes) {
    minutes.RemoveAll();
    const std::vector<char>& before = m_shadedBefore[i];
    const std::vector<int>& byShift = byMoved.Of((size_t)i);
    size_t next = 0;
    for (int s = 0; s < nSteps; ++s) {
      // Existing points do not move, so their shading is the union of the kept bits and the moved
      // buildings' steps. Bits at steps 3 and 4 with moved shading at 4 and 7 give the minutes of
      // 3, 4 and 7, each once and ascending.
      bool hit = before[s] != 0;
      if (next < byShift.size() && byShift[next] == s) {
        hit = true;
        ++next;
      }
      if (hit) minutes.Add(StepMinute(in.steps[s]));
    }
  };
  // A moved point: shaded by any record.
  CBlockShading byAll(buildings, in.roofs, in.steps, TestPoints(moved, unit), threads);
  auto movedMinutes = [&](INT_PTR i, CEngineIntArray& minutes) {
    minutes.RemoveAll();
    for (int s : byAll.Of((size_t)i)) minutes.Add(StepMinute(in.steps[s]));
  };

  CEngineIntArray minutes;
  if (!in.pairs) {
    for (INT_PTR i = 0; i < in.existingPoints.GetSize(); ++i) {
      existingMinutes(i, minutes);
      const int value = MinutesValue(in.params, in.steps, minutes, cumulative, nullptr);
      // With a standard of 120 and 150 before, 120 passes and 119 fails; with 90 before, 90 passes
      // and 89 fails.
      if (IsShiftHarm(value, in.existingPoints[i].m_nBefore, in.standard)) return false;
    }
    for (INT_PTR i = 0; i < moved.GetSize(); ++i) {
      movedMinutes(i, minutes);
      const int value = MinutesValue(in.params, in.steps, minutes, cumulative, nullptr);
      if (IsShiftHarm(value, moved[i].m_nBefore, in.standard)) return false;
    }
    return true;
  }
  // Moved points keep the before value copied with them and are judged singly here too. Any harm
  // refuses the distance, so the order of the two loops affects only the time taken.
  for (INT_PTR i = 0; i < moved.GetSize(); ++i) {
    movedMinutes(i, minutes);
    const int value = MinutesValue(in.params, in.steps, minutes, cumulative, nullptr);
    if (IsShiftHarm(value, moved[i].m_nBefore, in.standard)) return false;
  }
  for (INT_PTR i = 0; i + 1 < in.existingPoints.GetSize(); i += 2) {
    CMinutePairArray litA, litB;
    existingMinutes(i, minutes);
    MinutesValue(in.params, in.steps, minutes, cumulative, &litA);
    existingMinutes(i + 1, minutes);
    MinutesValue(in.params, in.steps, minutes, cumulative, &litB);
    const int value = IntervalsValue(in.params, litA, litB, cumulative);
    if (IsShiftHarm(value, in.existingPoints[i].m_nBefore, in.standard)) return false;
  }
  return true;
}

// ---- Answers found ahead ----

void CShiftAnswers::Prefetch(double angle, const std::vector<double>& distances) {
  std::vector<double> todo;
  for (double d : distances)
    if (m_known.find(std::make_pair(angle, d)) == m_known.end() &&
        std::find(todo.begin(), todo.end(), d) == todo.end())
      todo.push_back(d);
  if (todo.empty()) return;
  // One char per answer, because the packed bits of a vector of bool would have threads writing to
  // the same byte.
  std::vector<char> answers(todo.size(), 0);
  // One distance per thread; each test keeps to its own thread.
  RunPointsInParallel((INT_PTR)todo.size(), m_nThreads,
                      [&](INT_PTR first, INT_PTR last) {
                        for (INT_PTR k = first; k < last; ++k) answers[k] = m_tester.Acceptable(angle, todo[k], 1);
                      },
                      1);
  // Stored after the parallel run, on the calling thread, since the map has no lock.
  for (size_t k = 0; k < todo.size(); ++k) m_known[std::make_pair(angle, todo[k])] = answers[k] != 0;
  m_nPrefetched += (int)todo.size();
}

bool CShiftAnswers::Acceptable(double angle, double d) {
  // Counts every question, including those answered from the map.
  ++m_nAsked;
  const auto key = std::make_pair(angle, d);
  auto it = m_known.find(key);
  if (it != m_known.end()) return it->second;
  const bool answer = m_tester.Acceptable(angle, d, m_nThreads);
  m_known[key] = answer;
  return answer;
}

// ---- The plain test ----

namespace {
void PlainShade(CShiftPoint& p, double unit, const CSolarStepArray& steps, const CBuildingRecordArray& buildings,
                const CRoofRecordArray* roofs, int flag) {
  p.m_shaded.RemoveAll();
  const AcGePoint3d at = p.TestPoint(unit);
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
    bool hit = false;
    // The call stands before the "or", so every record is asked even after a hit; swapping the two
    // would skip the rest.
    for (INT_PTR b = 0; b < buildings.GetSize(); ++b) hit = buildings[b].IsPointShaded(at, steps[s]) || hit;
    if (roofs != nullptr)
      for (INT_PTR r = 0; r < roofs->GetSize(); ++r) hit = (*roofs)[r].IsPointShaded(at, steps[s]) || hit;
    if (hit) {
      CShadedStep step;
      step.m_nFlag = flag;
      step.m_nMinute = StepMinute(steps[s]);
      p.m_shaded.Add(step);
    }
  }
}
}  // namespace

// Keeps a reference to the inputs, which must outlive this object, but shades and filters its own
// copies of the points.
CPlainShiftTest::CPlainShiftTest(const CShiftInputs& inputs) : in(inputs) {
  existingPoints.Copy(in.existingPoints);
  proposedPoints.Copy(in.proposedPoints);
  const double unit = in.params.m_dUnitScale;
  for (INT_PTR i = 0; i < existingPoints.GetSize(); ++i)
    PlainShade(existingPoints[i], unit, in.steps, in.existing, &in.roofs, 0);
  for (INT_PTR i = 0; i < proposedPoints.GetSize(); ++i)
    PlainShade(proposedPoints[i], unit, in.steps, in.proposed, nullptr, 0);
  // The kept indexes are not needed here, because each candidate shades its points anew from all
  // records.
  ApplyBeforeValues(in, existingPoints, proposedPoints);
}

bool CPlainShiftTest::Acceptable(double angle, double d) const {
  const double unit = in.params.m_dUnitScale;
  CBuildingRecordArray buildings;
  CShiftPointArray moved, tested;
  MovedCopies(in, proposedPoints, angle, d, buildings, moved);
  tested.Copy(existingPoints);
  tested.Append(moved);
  std::vector<int> values;
  for (INT_PTR i = 0; i < tested.GetSize(); ++i) {
    // Existing points are shaded by existing and moved buildings together, replacing any earlier
    // shaded steps.
    PlainShade(tested[i], unit, in.steps, buildings, &in.roofs, 1);
    values.push_back(ShiftPointValue(in.params, in.steps, tested[i], in.cumulative));
  }
  bool harmed = false;
  const INT_PTR nExisting = existingPoints.GetSize();
  for (INT_PTR i = 0; i < tested.GetSize(); ++i) {
    // In pairs mode the existing ends are judged together below; one end alone losing light is not
    // yet harm.
    if (in.pairs && i < nExisting) continue;
    if (IsShiftHarm(values[i], tested[i].m_nBefore, in.standard)) harmed = true;
  }
  if (in.pairs)
    for (INT_PTR i = 0; i + 1 < nExisting; i += 2)
      if (IsShiftHarm(ShiftPairValue(in.params, in.steps, tested[i], tested[i + 1], in.cumulative),
                tested[i].m_nBefore, in.standard))
        harmed = true;
  return !harmed;
}

CShiftRun RunShiftDirections(const CShiftInputs& in, double directionDeg, int maxShift, double precision,
                             bool twoWay, const std::function<bool(double, double)>& acceptable,
                             const std::function<bool()>& userBreak, const std::function<void()>& advance,
                             const std::function<void(int)>& beginDirection,
                             const std::function<void(double, const std::vector<double>&)>& prefetch) {
  CShiftRun run;
  double angle = NormalizeAngle(directionDeg * M_PI / 180.0);
  CShiftSearchHooks hooks;
  // The hooks capture angle by reference, so changing it later turns the same hooks to the
  // opposite direction. They must not outlive this call.
  hooks.acceptable = [&](double d) { return acceptable(angle, d); };
  if (prefetch) {
    hooks.prefetch = [&](const std::vector<double>& distances) { prefetch(angle, distances); };
    // Twice the thread count, so 8 threads give 16. Without a prefetch the hook's own default
    // stays.
    hooks.lookahead = 2 * ParallelThreadCount(0);
  }
  hooks.overlaps = [&](double d) { return OutlinesIntersect(in.existing, in.proposed, angle, d * in.params.m_dUnitScale); };
  hooks.userBreak = userBreak;
  hooks.advance = advance;
  if (beginDirection) beginDirection(0);
  run.forward = SearchShiftRange(maxShift, precision, hooks);
  // A cancelled or one-way run ends here and leaves backward as it was constructed.
  if (run.forward.cancelled || !twoWay) {
    run.cancelled = run.forward.cancelled;
    return run;
  }
  // Half a turn on: a direction of 80 degrees becomes 260. This must come after the forward
  // search, whose hooks read the same variable.
  angle = NormalizeAngle(angle + M_PI);
  if (beginDirection) beginDirection(1);
  run.backward = SearchShiftRange(maxShift, precision, hooks);
  run.cancelled = run.backward.cancelled;
  return run;
}
