// The acceptability test of the position inference: the shading pass before
// construction, the points' values before construction, and the test of one
// shift distance (the moved proposed buildings must leave every protected
// point at least the standard or its value before, whichever is lower).
//
// The candidate test keeps what does not change with the distance: the
// existing points' shaded steps under the existing records come from the
// before pass, so only the moved buildings are asked for their lit steps;
// a candidate stops at its first harmed point. The shading of many points is
// found by the engine's point run on every core (records and points only),
// a block of points at a time. CPlainShiftTest answers the same question the
// long way, for comparison.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "AnalysisParams.h"
#include "PositionSearch.h"
#include "BuildingRecord.h"
#include "ShiftPoints.h"

struct CShiftInputs {
  CAnalysisParams params;
  CSolarStepArray steps;
  CBuildingRecordArray existing;
  CRoofRecordArray roofs;
  CBuildingRecordArray proposed;
  CShiftPointArray existingPoints;  // lines or windows of the existing side
  CShiftPointArray proposedPoints;  // proposed sample lines
  bool pairs = false;               // window mode with the both-ends rule
  bool cumulative = false;          // total lit minutes, else the longest run
  int standard = 0;                 // minutes
};

// The whole minute of a step (rounded).
int StepMinute(const CSolarStep& step);

// The value of a point (or of a pair of points) from its shaded steps.
// A point is harmed when its value falls below the standard and below its
// value before construction.
inline bool IsShiftHarm(int value, int before, int standard) { return value < standard && value < before; }

// Cumulative: the total lit minutes (of the pair's common lit intervals),
// else the longest run.
int ShiftPointValue(const CAnalysisParams& params, const CSolarStepArray& steps, const CShiftPoint& p,
                    bool cumulative);
int ShiftPairValue(const CAnalysisParams& params, const CSolarStepArray& steps, const CShiftPoint& a,
                   const CShiftPoint& b, bool cumulative);

class CShiftTester {
 public:
  explicit CShiftTester(CShiftInputs& inputs) : m_in(inputs) {}

  // The before pass: existing points against the existing records, proposed
  // points against the proposed buildings only. The shaded steps are found
  // first, then handed out step by step (advance and userBreak once per
  // step), so a break leaves the steps before it. False when the user broke
  // off.
  bool BeforePass(const std::function<void()>& advance, const std::function<bool()>& userBreak);
  // Before values; points (pairs) without insolation before are removed.
  void BeforeValues();
  // Whether the proposed buildings moved by d metres along the angle harm
  // no point (the outline crossing is the search's own test). Pure geometry
  // on the prepared inputs: threads 0 shares the points among every core,
  // 1 keeps to the calling thread (which may be a worker); the answer does
  // not depend on it.
  bool Acceptable(double angle, double d, int threads = 0) const;

 private:
  CShiftInputs& m_in;
  // Per existing point, per step: shaded by the existing records.
  std::vector<std::vector<char>> m_shadedBefore;
};

// The answers of a tester at (angle, distance), kept: Prefetch answers a
// list of distances at once, one distance per core, each on its own thread
// alone; Acceptable answers from what is kept, or finds the answer then
// with every core on its points. Answers equal the tester's.
class CShiftAnswers {
 public:
  explicit CShiftAnswers(const CShiftTester& tester, int threads = 0) : m_tester(tester), m_nThreads(threads) {}
  void Prefetch(double angle, const std::vector<double>& distances);
  bool Acceptable(double angle, double d);
  // Distances answered ahead and asked for (for the tests).
  int m_nPrefetched = 0, m_nAsked = 0;

 private:
  const CShiftTester& m_tester;
  int m_nThreads;
  std::map<std::pair<double, double>, bool> m_known;
};

// Before pass, before values and the candidate test of every point at
// every step against every record, without remembered shaders and without
// stopping early; the inputs' points are left as they were.
struct CPlainShiftTest {
  explicit CPlainShiftTest(const CShiftInputs& inputs);
  bool Acceptable(double angle, double d) const;

  const CShiftInputs& in;
  CShiftPointArray existingPoints, proposedPoints;  // with before values
};

// Both directions of one analysis: forward along the direction (degrees),
// then, when twoWay, the opposite way; the overlap test is the outlines'
// crossing at each distance. acceptable takes (angle, distance in metres).
// beginDirection is called before each direction (0 forward, 1 backward).
struct CShiftRun {
  CShiftSearchResult forward, backward;
  bool cancelled = false;
};
// prefetch, when given, takes (angle, distances) the walk may ask next.
CShiftRun RunShiftDirections(const CShiftInputs& in, double directionDeg, int maxShift, double precision,
                             bool twoWay, const std::function<bool(double, double)>& acceptable,
                             const std::function<bool()>& userBreak, const std::function<void()>& advance,
                             const std::function<void(int)>& beginDirection = nullptr,
                             const std::function<void(double, const std::vector<double>&)>& prefetch = nullptr);
