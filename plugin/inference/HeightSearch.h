// The stage search of the building height inference: for every proposed
// building the greatest height, on the precision's grid and not above the
// maximum, at which every protected place still meets its standard. The
// search knows nothing of the drawing: its host tests one obstruction set
// (a height per proposed building) and takes care of the protected places.
#pragma once

#include <vector>

// What the search asks of its host.
class IHeightSearchHost {
 public:
  virtual ~IHeightSearchHost() {}
  // Lit minutes of the protected places against the existing obstructions;
  // places dark there are dropped. False ends the search.
  virtual bool TakeBaseline() = 0;
  // Pre-test of proposed sample line `line` with the proposed buildings
  // undecided at the start of the pass: 1 passes, 0 fails, -1 ends the search.
  virtual int PreTestLine(int line, const std::vector<bool>& undecided) = 0;
  // Reference minutes of the proposed sample lines still in play; false ends
  // the search.
  virtual bool TakeLineReferences(const std::vector<int>& lines,
                                  const std::vector<bool>& undecided) = 0;
  // One obstruction set: the existing obstructions plus proposed building i
  // at heights[i] metres (negative: not there). True when every protected
  // place meets its standard.
  virtual bool TestHeights(const std::vector<double>& heights) = 0;
  virtual bool UserBreak() = 0;
  virtual void ShowProgress(int pos) = 0;
};

class CHeightSearch {
 public:
  enum Result { kDone, kCancelled, kFailed };

  // lineOwners: the proposed building of each proposed sample line.
  CHeightSearch(IHeightSearchHost& host, int buildingCount, const std::vector<int>& lineOwners,
                double maxHeight, double precision, int progressRange);

  Result Run();

  // Proposed building indexes and their heights in the order decided.
  std::vector<int> m_decided;
  std::vector<double> m_heights;
  int m_nProgressPos = 0;
  int m_nRemainingLines = 0;

 private:
  void StepProgress();
  void Decide(int index, double height);
  bool IsDecided(int index) const;
  std::vector<int> Undecided() const;
  std::vector<bool> UndecidedMask() const;
  bool AllDecided() const { return (int)m_decided.size() >= m_nBuildings; }
  // Decided buildings at their heights (0: not built), the undecided at
  // `others`, the candidate (when >= 0) at `candidate`.
  std::vector<double> Heights(double others, int candidate = -1, double candidateHeight = 0) const;
  bool TestCommon(double h);
  bool TestCandidate(int index, double h, double others);
  bool PreTestLines(std::vector<int>& lines);
  // One stage: decides one building. False when the user broke it off.
  bool RunStage(double& lo, double& hi);

  IHeightSearchHost& m_host;
  int m_nBuildings;
  std::vector<int> m_lineOwners;
  double m_dMax, m_dPrecision;
  int m_nRange;
};

// The candidate height as "%.1f" reads it back.
double RoundToTenth(double value);
// A height that lies on the precision's grid but for the drift of repeated
// additions, put on it (20 m, not 19.99999…); other values unchanged.
double SnapToGrid(double value, double precision);
// A place with reference minutes R meets the standard S with M lit minutes:
// M >= S when R >= S, else M >= R.
bool MeetsHeightStandard(int reference, int minutes, int standard);
// Progress steps of the search: (halvings of the maximum down to the
// precision + 1) per proposed building.
int HeightProgressRange(double maxHeight, double precision, int buildingCount);
// The bisection goes on: lo equal to hi, or hi - lo at least the precision.
bool BisectionContinues(double lo, double hi, double precision);
// A maximum and a precision that keep every loop of the search short:
// finite, a precision of at least the 0.1 m that the candidate heights carry
// (below it the bisection can test the same rounded height for ever), at
// most a million steps of it to the maximum.
bool SearchBoundsHold(double maxHeight, double precision);
// The next position of a progress bar that wraps to 0 past its range.
int NextProgressPos(int pos, int range);
