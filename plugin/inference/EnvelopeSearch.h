// The envelope search: pass after pass, every cell starts at its plot's
// maximum height and is lowered below the rays that reach each window during
// its protected periods; passes that add enough are recorded as generations
// in the working file and the generation list.
//
// The search runs on its own thread and knows nothing of the window: it
// works on copies taken at the start and hands what the user should see to
// a sink, in the order produced (its working file's failure lines too: the
// thread never prints, shows a box or touches the drawing itself). The run, pause and busy flags are shared
// with the window's thread.
#pragma once

#include <afx.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "EnvelopeRecords.h"

// One visible effect of the worker.
struct CEnvelopeEffect {
  enum Kind {
    kCounter,     // text 585
    kBest,        // text 586
    kAddLine,     // a list line
    kSelectLine,  // list line to select
    kRange,       // progress range 0 .. number
    kProgress,    // progress position
    kMessage,     // message box
    kPrint,       // a command-line line
    kPreview,     // generation number to preview
    kEnded,       // the run is over: idle state
    kStopped,     // the run stopped itself, as Stop would have (before kEnded)
  };
  Kind kind;
  int number = 0;
  CString text;
};

// Receives the effects on the worker's thread and hands them over in order.
class IEnvelopeSink {
 public:
  virtual ~IEnvelopeSink() {}
  virtual void Deliver(const CEnvelopeEffect& effect) = 0;
};

// What a run works on, copied at its start.
struct CEnvelopeRunInputs {
  CEnvelopeWindowArray windows;
  CPlotSet plots;  // cells at maximum height, solar steps, unit scale
  int requiredMinutes = 120;
  double unitScale = 1.0;
  CString workingPath;
  // The base block of a fresh run.
  AcGePoint3d minPt, maxPt;
  double maxHeight = 0;
  bool cumulative = true;
};

class CEnvelopeSearch {
 public:
  CEnvelopeSearch() = default;
  ~CEnvelopeSearch() { StopAndJoin(); }

  // Starts a worker (fresh, or continuing from the generation list); false
  // when no thread could be made. The inputs are copied.
  bool Start(const CEnvelopeRunInputs& inputs, bool resume, IEnvelopeSink* sink);
  // Both runs, on the calling thread (the worker's body).
  void RunFresh();
  void RunResume();
  bool HasWorker() const { return m_bWorker.load(); }
  // Asks the worker to end and waits; idle calls the waiting side repeats.
  void StopAndJoin(const std::function<void()>& idle = nullptr);

  // The generation list, line i being generation i + 1: appended only by a
  // running worker, replaced only while none runs, and every access, the
  // worker's too, under one lock, so that a reader sees whole generations.
  int GenerationCount() const;
  bool GenerationCells(int index, CPlotCellArray& cells) const;
  bool GenerationAt(int index, CEnvelopeGeneration& out) const;
  void CopyGenerations(CEnvelopeGenerationArray& out) const;
  void CopyGenerations(CGenerationList& out) const;
  void SetGenerations(const CEnvelopeGenerationArray& gens);
  void SetGenerations(const CGenerationList& gens);

  std::atomic<bool> m_bRun{true};
  std::atomic<bool> m_bPause{false};
  std::atomic<bool> m_bBusy{false};
  int m_nPauseMs = 100;
  // Tests make thread creation fail.
  static bool s_bRefuseThreads;

  CEnvelopeRunInputs m_in;
  IEnvelopeSink* m_pSink = nullptr;

 private:
  void Emit(CEnvelopeEffect::Kind kind, int number = 0, const CString& text = CString());
  // The working file, its failure lines handed to the sink.
  void TieToSink(class CPlotFile& file);
  void WaitWhilePaused();
  void Passes(bool fresh, double best, double previous, std::vector<double> previousHeights,
              int recorded, int passes);
  void EndRun(int bestIndex);

  bool AppendGeneration(const CPlotCellArray& cells, double volume);
  void Body(bool resume);

  mutable std::mutex m_generationsLock;
  CGenerationList m_generations;
  // What the run's records take so far, in memory and in the working file.
  size_t m_nRecordBytes = 0;
  std::thread m_thread;
  std::atomic<bool> m_bWorker{false};
};

// The line of a run that stopped itself at the budget.
CString BudgetStopLine(size_t budget);

// The grid counted before it is built: at most the cells of every outline's
// rectangle at the spacing (drawing units), as CPlotSet::BuildCells counts.
double EnvelopeGridCells(const CPlotOutlineArray& outlines, double spacing);
// The most cells a run may have: its memory (kEnvelopeCellBytes each within
// kEnvelopeRunBudget) and its first generation's record (kEnvelopeCellRecordBytes
// each within EnvelopeRecordBudget()).
double EnvelopeMaxCells();
// Whether a grid of cells (maybe not finite) fits EnvelopeMaxCells().
bool EnvelopeGridFits(double cells);
// The finest spacing in whole centimetres (metres, at most the edit's 10000)
// at which the outlines' grid fits; 0 when none does.
double FinestFittingSpacing(const CPlotOutlineArray& outlines, double unitScale);
// The refusal of a grid of cells, naming the spacing to type (0: none fits,
// fewer plots).
CString EnvelopeGridRefusal(double cells, double spacingMetres);

// The acceptance of a pass of volume V against the best B and previous P:
// the first pass of a fresh run always; V <= 0.9 B never; |P - V| >= 1, or
// some height 0.0001 or more from the previous ones.
bool ShouldRecordPass(bool first, double volume, double best, double previous,
                      const std::vector<double>& heights, const std::vector<double>& previousHeights);

// "第%d代,体积:%.0f".
CString GenerationLine(int number, double volume);
