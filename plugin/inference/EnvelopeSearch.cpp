/*
 * Runs the pass loop of the envelope search on a worker thread and holds the arithmetic that
 * limits its grid and its records. Start copies the inputs and launches Body, which runs RunFresh
 * or RunResume; both prepare the figures a pass is compared with and enter Passes. A pass accepted
 * by ShouldRecordPass goes to the working file, then to the generation list under its lock, and
 * then to the sink as effects. The two sides share the atomic run, pause, busy and worker flags,
 * and EndRun clears the worker flag last so that waiters can join.
 */
#include "EnvelopeSearch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <system_error>

#include <sys/stat.h>

#include "InferenceLimits.h"
#include "PlotFile.h"
#include "WorkFiles.h"

bool CEnvelopeSearch::s_bRefuseThreads = false;

namespace {

// The file's size in bytes, 0 when it cannot be read.
size_t FileSizeOf(const CString& path) {
  struct stat st;
  if (stat(KdPath(path).c_str(), &st) != 0 || st.st_size < 0) return 0;
  return (size_t)st.st_size;
}

// What the list holds for the outlines of cells.
size_t GridBytesOf(const CPlotCellArray& cells) {
  // Outlines are charged once, with generation 1; later generations cost only their block text and
  // RecordBytes.
  size_t bytes = 0;
  for (INT_PTR i = 0; i < cells.GetSize(); ++i) bytes += CGenerationList::OutlineBytes(cells[i].m_points);
  return bytes;
}

}  // namespace

CString GenerationLine(int number, double volume) {
  CString s;
  s.Format("第%d代,体积:%.0f", number, volume);
  return s;
}

CString BudgetStopLine(size_t budget) {
  CString s;
  // From 1 MB up the budget is shown in MB, below it in KB: 52 * 1024 reads as 52 KB, where the MB
  // form would round to 0.
  if (budget >= ((size_t)1 << 20))
    s.Format("\n记录的各代已达上限(%.0f MB)，推算已停止。", (double)budget / (1 << 20));
  else
    s.Format("\n记录的各代已达上限(%.0f KB)，推算已停止。", (double)budget / (1 << 10));
  return s;
}

// Counts over each outline's bounding rectangle, so a slanted or concave plot counts more cells
// than it covers. A 255 x 255 square at spacing 1 gives (255 + 1) * (255 + 1) = 65536. Empty
// outlines add nothing.
double EnvelopeGridCells(const CPlotOutlineArray& outlines, double spacing) {
  double cells = 0;
  for (INT_PTR i = 0; i < outlines.GetSize(); ++i) {
    const AcGePoint3dArray& pts = outlines[i];
    if (pts.isEmpty()) continue;
    double x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
    for (int k = 1; k < pts.length(); ++k) {
      x0 = std::min(x0, pts[k].x), x1 = std::max(x1, pts[k].x);
      y0 = std::min(y0, pts[k].y), y1 = std::max(y1, pts[k].y);
    }
    cells += (std::floor((x1 - x0) / spacing) + 1) * (std::floor((y1 - y0) / spacing) + 1);
  }
  return cells;
}

double EnvelopeMaxCells() {
  // Two ceilings, the smaller wins: the run's working memory, and the first generation's record
  // within the record budget. A lowered record budget therefore also lowers the largest grid
  // accepted.
  return std::floor(std::min(kEnvelopeRunBudget / kEnvelopeCellBytes,
                             (double)EnvelopeRecordBudget() / kEnvelopeCellRecordBytes));
}

// Both comparisons are false for NaN, and infinity fails the second, so a count spoilt by a zero
// spacing is refused.
bool EnvelopeGridFits(double cells) { return cells >= 0 && cells <= EnvelopeMaxCells(); }

// Bisects over whole centimetres, which works because a wider spacing never raises the count. hi
// always fits and everything below lo does not, so they meet at the finest fitting value.
// unitScale turns metres into drawing units for the count; the result stays in metres.
double FinestFittingSpacing(const CPlotOutlineArray& outlines, double unitScale) {
  auto fits = [&](long cm) { return EnvelopeGridFits(EnvelopeGridCells(outlines, cm / 100.0 * unitScale)); };
  long lo = 1, hi = 1000000;  // 0.01 m .. 10000 m
  // Even the widest spacing leaves one cell per non-empty outline, so too many plots cannot be
  // helped by spacing.
  if (!fits(hi)) return 0;
  while (lo < hi) {
    const long mid = lo + (hi - lo) / 2;
    if (fits(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo / 100.0;
}

CString EnvelopeGridRefusal(double cells, double spacingMetres) {
  CString s;
  if (spacingMetres > 0)
    s.Format("网格采样间距过小：包络体基底将分成%.0f个网格，多于%.0f个，请将网格采样间距设为%s米或更大!", cells,
             EnvelopeMaxCells(), (const char*)TrimmedReal(spacingMetres));
  else
    s.Format("网格过多：包络体基底将分成%.0f个网格，多于%.0f个，请减少包络体基底!", cells, EnvelopeMaxCells());
  return s;
}

// The order of the tests matters: the 0.9 floor comes before both tests for change, so a poor pass
// is refused however different it is. With a best of 100, 90 is refused and 90.01 goes on to be
// compared with the previous record.
bool ShouldRecordPass(bool first, double volume, double best, double previous,
                      const std::vector<double>& heights, const std::vector<double>& previousHeights) {
  if (first) return true;
  if (volume <= 0.9 * best) return false;
  if (std::fabs(previous - volume) >= 1) return true;
  // Reached when the volume moved by less than 1: the same volume spread differently over the
  // cells still counts as new. A cell without a previous height counts as changed.
  for (size_t k = 0; k < heights.size(); ++k)
    if (k >= previousHeights.size() || std::fabs(heights[k] - previousHeights[k]) >= 0.0001) return true;
  return false;
}

// The count may be out of date on return, but a running worker only appends, so an index below it
// stays valid during the run.
int CEnvelopeSearch::GenerationCount() const {
  std::lock_guard<std::mutex> guard(m_generationsLock);
  return (int)m_generations.GetSize();
}

bool CEnvelopeSearch::GenerationCells(int index, CPlotCellArray& cells) const {
  std::lock_guard<std::mutex> guard(m_generationsLock);
  return m_generations.Cells(index, cells);
}

bool CEnvelopeSearch::GenerationAt(int index, CEnvelopeGeneration& out) const {
  std::lock_guard<std::mutex> guard(m_generationsLock);
  return m_generations.At(index, out);
}

void CEnvelopeSearch::CopyGenerations(CEnvelopeGenerationArray& out) const {
  std::lock_guard<std::mutex> guard(m_generationsLock);
  m_generations.ToArray(out);
}

void CEnvelopeSearch::CopyGenerations(CGenerationList& out) const {
  std::lock_guard<std::mutex> guard(m_generationsLock);
  out = m_generations;
}

void CEnvelopeSearch::SetGenerations(const CEnvelopeGenerationArray& gens) {
  std::lock_guard<std::mutex> guard(m_generationsLock);
  m_generations.FromArray(gens);
}

void CEnvelopeSearch::SetGenerations(const CGenerationList& gens) {
  std::lock_guard<std::mutex> guard(m_generationsLock);
  m_generations = gens;
}

bool CEnvelopeSearch::AppendGeneration(const CPlotCellArray& cells, double volume) {
  std::lock_guard<std::mutex> guard(m_generationsLock);
  return m_generations.Add(cells, volume);
}

// Deliver runs on the calling thread, normally the worker's, so a slow sink holds up the search
// and an exception from it reaches Body.
void CEnvelopeSearch::Emit(CEnvelopeEffect::Kind kind, int number, const CString& text) {
  if (m_pSink == nullptr) return;
  CEnvelopeEffect e;
  e.kind = kind;
  e.number = number;
  e.text = text;
  m_pSink->Deliver(e);
}

void CEnvelopeSearch::TieToSink(CPlotFile& file) {
  file.TellThrough([this](const CString& text) { Emit(CEnvelopeEffect::kPrint, 0, text); });
}

bool CEnvelopeSearch::Start(const CEnvelopeRunInputs& inputs, bool resume, IEnvelopeSink* sink) {
  // A worker that ended is joined; one still running is stopped first.
  if (m_bWorker.load())
    StopAndJoin();
  else if (m_thread.joinable())
    m_thread.join();
  // Set only after the old worker is gone, since StopAndJoin clears it.
  m_bRun = true;
  m_in = inputs;
  m_in.windows.Copy(inputs.windows);
  m_in.plots.m_cells.Copy(inputs.plots.m_cells);
  m_in.plots.m_steps.Copy(inputs.plots.m_steps);
  m_in.plots.m_dUnitScale = inputs.plots.m_dUnitScale;
  m_pSink = sink;
  {
    std::lock_guard<std::mutex> guard(m_generationsLock);
    m_generations.m_dUnitScale = inputs.unitScale;
  }
  // By now the inputs, the sink and the run flag are already replaced, so a refused start does not
  // restore the earlier state.
  if (s_bRefuseThreads) return false;
  // Raised before the thread exists: a very short run could otherwise clear the flag first, and
  // setting it afterwards would leave StopAndJoin waiting for ever.
  m_bWorker = true;
  try {
    m_thread = std::thread([this, resume]() { Body(resume); });
  } catch (const std::system_error&) {
    m_bWorker = false;
    return false;
  }
  return true;
}

// An exception leaving a thread's function would terminate the process, so everything is caught
// here. On the normal path EndRun has already been called inside the run.
void CEnvelopeSearch::Body(bool resume) {
  // Whatever the run throws ends the run with a message, never the host.
  const char* failure = nullptr;
  try {
    if (resume)
      RunResume();
    else
      RunFresh();
    return;
  } catch (const std::bad_alloc&) {
    failure = "内存不足，包络体推算已停止!";
  } catch (...) {
    failure = "未处理的异常!";
  }
  m_bRun = false;
  try {
    Emit(CEnvelopeEffect::kMessage, 0, failure);
    int best = 0;
    {
      // The lock is held for the lookup only and released before EndRun calls the sink, which may
      // read the list itself.
      std::lock_guard<std::mutex> guard(m_generationsLock);
      best = std::max(0, m_generations.Best());
    }
    EndRun(best);
  } catch (...) {
    // Not even the end could be handed over: the window finds the worker gone.
    m_bBusy = false;
    // StopAndJoin polls this flag, so it must fall even when EndRun threw before reaching it.
    m_bWorker = false;
  }
}

// Polls the worker flag instead of joining at once, so that idle can run between checks. It must
// not be called from the worker, which would wait for its own flag.
void CEnvelopeSearch::StopAndJoin(const std::function<void()>& idle) {
  if (!m_thread.joinable()) return;
  m_bRun = false;
  m_bPause = false;
  while (m_bWorker.load()) {
    if (idle) idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(idle ? 10 : 1));
  }
  m_thread.join();
}

// Busy falls here and rises again only when the next window is taken up, which is how the other
// side sees that a pause has taken hold. A stop also ends the wait, after at most one sleep of
// m_nPauseMs.
void CEnvelopeSearch::WaitWhilePaused() {
  while (m_bPause.load() && m_bRun.load()) {
    m_bBusy = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(m_nPauseMs));
  }
}

void CEnvelopeSearch::RunFresh() {
  CPlotFile file(m_in.workingPath);
  TieToSink(file);
  if (!file.WriteBase(m_in.minPt, m_in.maxPt, m_in.maxHeight, m_in.cumulative, false)) {
    Emit(CEnvelopeEffect::kMessage, 0, "不能写基础信息!");
    EndRun(0);
    return;
  }
  std::vector<double> maxHeights;
  // These stand in as the previous heights, but the first pass of a fresh run is recorded without
  // looking at them.
  for (INT_PTR i = 0; i < m_in.plots.m_cells.GetSize(); ++i) maxHeights.push_back(m_in.plots.m_cells[i].m_dMaxHeight);
  m_nRecordBytes = FileSizeOf(m_in.workingPath);  // the base block
  Passes(true, 0, 0, maxHeights, 0, 0);
}

// The best generation serves as both best and previous, so new passes are measured against it and
// not against the last one listed. With 5 generations in the list, the next record is number 6 and
// the pass counter starts at 5.
void CEnvelopeSearch::RunResume() {
  CEnvelopeGeneration best;
  int count = 0;
  {
    std::lock_guard<std::mutex> guard(m_generationsLock);
    FindBestGeneration(m_generations, best);
    count = (int)m_generations.GetSize();
    // The records continued from: the list and the working file they were written to.
    m_nRecordBytes = m_generations.Bytes() + FileSizeOf(m_in.workingPath);
  }
  CString text;
  text.Format("%.0f", best.m_dVolume);
  Emit(CEnvelopeEffect::kBest, 0, text);
  std::vector<double> heights;
  for (INT_PTR i = 0; i < best.m_cells.GetSize(); ++i) heights.push_back(best.m_cells[i].m_dHeight);
  Passes(false, best.m_dVolume, best.m_dVolume, heights, count, count);
}

// Each pass starts again from the maximum heights and does not build on the one before. best and
// previous steer acceptance, while bestIndex and bestListVolume follow the list for display and
// for the end of the run.
void CEnvelopeSearch::Passes(bool fresh, double best, double previous, std::vector<double> previousHeights,
                             int recorded, int passes) {
  CEnvelopeWindowArray windows;
  // A private copy, because windows are removed from it during the run while m_in stays whole.
  windows.Copy(m_in.windows);
  const CPlotSet& plots = m_in.plots;
  const INT_PTR cellCount = plots.m_cells.GetSize();
  // The list's best (the first of greatest volume), followed as it grows.
  int bestIndex = 0;
  double bestListVolume = 0;
  {
    std::lock_guard<std::mutex> guard(m_generationsLock);
    bestIndex = std::max(0, m_generations.Best());
    bestListVolume = m_generations.GetSize() > 0 ? m_generations.Volume(bestIndex) : 0;
  }
  std::vector<double> current, cut;
  CMinutePairArray periods;
  bool first = fresh;
  CPlotFile file(m_in.workingPath);
  TieToSink(file);
  const size_t budget = EnvelopeRecordBudget();
  while (m_bRun.load()) {
    CString counter;
    counter.Format("%d", passes);
    Emit(CEnvelopeEffect::kCounter, passes, counter);
    Emit(CEnvelopeEffect::kRange, (int)windows.GetSize());
    Emit(CEnvelopeEffect::kProgress, 0);
    current.assign((size_t)cellCount, 0.0);
    for (INT_PTR i = 0; i < cellCount; ++i) current[(size_t)i] = plots.m_cells[i].m_dMaxHeight;
    if (windows.GetSize() == 0) WaitWhilePaused();
    // No increment in the header: after a removal the next window has moved into place i.
    for (INT_PTR i = 0; i < windows.GetSize() && m_bRun.load();) {
      WaitWhilePaused();
      if (!m_bRun.load()) break;
      m_bBusy = true;
      Emit(CEnvelopeEffect::kProgress, (int)i + 1);
      if (!windows[i].ChoosePeriods(m_in.requiredMinutes, periods)) {
        Emit(CEnvelopeEffect::kMessage, 0, "该窗户取时间段不成功！");
        m_bRun = false;
        break;
      }
      const int rc = plots.CutForWindow(windows[i].m_point, periods, cut);
      if (rc == 0) {
        Emit(CEnvelopeEffect::kMessage, 0, "该窗户切割地块不成功！");
        m_bRun = false;
        break;
      }
      if (rc == 2) {
        // The window is gone for all later passes too, and the next pass announces the shorter
        // range.
        windows.RemoveAt(i);
        continue;
      }
      // The lowest limit wins: a cell at 60 cut to 45 by one window and 50 by another ends at 45.
      for (size_t k = 0; k < current.size() && k < cut.size(); ++k) current[k] = std::min(current[k], cut[k]);
      ++i;
    }
    Emit(CEnvelopeEffect::kProgress, 0);
    // A pass cut short is dropped: cells not yet lowered for the remaining windows would give too
    // large a volume.
    if (!m_bRun.load()) break;
    // A pause asked during the pass's last window holds its record: nothing
    // is added to the list while the window sees the run paused.
    WaitWhilePaused();
    if (!m_bRun.load()) break;
    CEnvelopeGeneration candidate;
    candidate.m_cells.Copy(plots.m_cells);
    if ((size_t)cellCount != current.size()) {
      Emit(CEnvelopeEffect::kMessage, 0, "未处理的异常!");
      break;
    }
    for (INT_PTR k = 0; k < cellCount; ++k) candidate.m_cells[k].m_dHeight = current[(size_t)k];
    const double volume = SumCellVolumes(candidate.m_cells, m_in.unitScale);
    candidate.m_dVolume = volume;
    const bool record = ShouldRecordPass(first, volume, best, previous, current, previousHeights);
    // best moves only on a gain that also differs from the previous record by 1 or more. With both
    // at 1000, a pass of 1000.5 with changed heights is recorded and becomes the list's best, yet
    // the 0.9 floor still uses 1000.
    if (record && (first || (std::fabs(previous - volume) >= 1 && volume > best))) best = volume;
    first = false;
    if (record) {
      const int number = recorded + 1;
      // The record's size is known before it is kept: past the budget the
      // run stops as a Stop would, keeping every generation recorded so far
      // (the best among them).
      const std::string block = GenerationBlockText(number, candidate.m_cells, number == 1);
      // A generation is paid for twice, as text in the working file and as a record in memory.
      // m_nRecordBytes adds up both against the one budget.
      size_t cost = block.size() + CGenerationList::RecordBytes((size_t)cellCount);
      if (number == 1) cost += GridBytesOf(candidate.m_cells);
      if (m_nRecordBytes + cost > budget) {
        Emit(CEnvelopeEffect::kPrint, 0, BudgetStopLine(budget));
        Emit(CEnvelopeEffect::kStopped);
        m_bRun = false;
        break;
      }
      // The file is written before the list grows, so a failed write leaves the list without this
      // generation.
      if (!file.WriteGeneration(number, candidate.m_cells, number == 1, true)) {
        CString text;
        text.Format("写第%d代数据出错!", number);
        Emit(CEnvelopeEffect::kMessage, 0, text);
        m_bRun = false;
        break;
      }
      if (!AppendGeneration(candidate.m_cells, volume)) {
        Emit(CEnvelopeEffect::kMessage, 0, "未处理的异常!");
        m_bRun = false;
        break;
      }
      m_nRecordBytes += cost;
      // Only recorded passes move the comparison, so small changes over several refused passes can
      // add up until one is accepted.
      previousHeights = current;
      previous = volume;
      Emit(CEnvelopeEffect::kAddLine, number, GenerationLine(number, volume));
      Emit(CEnvelopeEffect::kSelectLine, number - 1);
      // Strictly greater, so the earliest of equal volumes stays the best.
      if (number == 1 || volume > bestListVolume) {
        bestIndex = number - 1;
        bestListVolume = volume;
      }
      Emit(CEnvelopeEffect::kBest, bestIndex + 1, GenerationLine(bestIndex + 1, bestListVolume));
      recorded = number;
    }
    ++passes;
    std::this_thread::yield();
  }
  EndRun(bestIndex);
}

// bestIndex counts list lines from 0 and the preview counts generations from 1: index 4 previews
// generation 5. The worker flag falls after the last effect, so whoever sees it down knows that
// kEnded was already delivered.
void CEnvelopeSearch::EndRun(int bestIndex) {
  Emit(CEnvelopeEffect::kSelectLine, bestIndex);
  Emit(CEnvelopeEffect::kProgress, 0);
  Emit(CEnvelopeEffect::kCounter, 0, "");
  Emit(CEnvelopeEffect::kPreview, bestIndex + 1);
  m_bBusy = false;
  Emit(CEnvelopeEffect::kEnded);
  m_bWorker = false;
}
