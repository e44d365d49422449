/*
 * Reads and writes the envelope working file one block at a time, and rebuilds it whole from a
 * list of generations. A write fills a block struct and passes it with its codec to Write, which
 * reaches the disk through the commit functions once the bytes have passed the check. A read goes
 * through Read, which parses the requested sections into a CPlotFileContents from which the caller
 * takes its block. Both ways hold the process-wide file lock for one operation only, so a sequence
 * of calls is not atomic. The working file's name is kept in one static holder for the life of the
 * process or until RemoveWorkingFile.
 */
#include "PlotFile.h"

#include <windows.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "PlotBlockCodecs.h"
#include "PlotFileCommit.h"
#include "PlotFileParser.h"
#include "PlotFileWriter.h"
#include "UnitsAndPaths.h"
#include "WorkFiles.h"
#include "acutads.h"
#include "Failure.h"

using namespace plot_file;

namespace {

const char* const kReadFail = "\n无法读文件!";

}  // namespace

// ---- CPlotFile ----

bool CPlotFile::Read(unsigned sections, int generation, CPlotFileContents& out, const char* openFail) {
  // Contents and error are cleared before the open, so a file that cannot be opened leaves Error()
  // without a stale reason from an earlier read.
  out = CPlotFileContents();
  m_error = CPlotFileError();
  std::lock_guard<std::mutex> guard(PlotFileLock());
  FILE* f = std::fopen(KdPath(m_strPath).c_str(), "rbe");
  if (f == nullptr) {
    Tell(openFail);
    return false;
  }
  bool ok = true;
  {
    // The inner scope ends the busy mark right after the file is closed, before any failure is
    // told.
    CPlotFileBusy busy;
    ok = ParseFile(f, sections, generation, out, m_error);
    std::fclose(f);
  }
  if (!ok) {
    Tell("\n" + m_error.Text(m_strPath));
    // Sections parsed before the refused line are dropped too, so a caller gets the requested
    // sections whole or an empty value.
    out = CPlotFileContents();
  }
  return ok;
}

// Read calls this with the file lock still held. The mutex is not recursive, so a callback given
// to TellThrough must not start another file operation on the same thread.
void CPlotFile::Tell(const CString& text) const {
  if (m_tell)
    m_tell(text);
  else
    TellFailure(text);
}

// Written only when the bytes read back as the value; a value they do not is
// told with why, the file as it was.
template <class T>
bool CPlotFile::Write(const KdCodec<T>& codec, const T& value, bool append) {
  // Set only by the commit functions; still null after a failed write, it means the codec refused
  // the value and the reason is in why.
  const char* failure = nullptr;
  CString why;
  // The commit functions take the file lock themselves, so it must not be held here. Appending
  // opens an existing file and does not create one, so the first block of a new file needs append
  // false.
  const bool ok = KdWriteChecked<T>(
      codec, value,
      [&](const std::string& bytes, const KdRecordPass& pass) {
        return append ? CommitPlotFileAppend(pass, m_strPath, bytes, failure)
                      : CommitPlotFileWhole(pass, m_strPath, bytes, failure);
      },
      &why);
  if (ok) return true;
  Tell(failure != nullptr ? CString(failure) : "\n" + why);
  return false;
}

bool CPlotFile::WriteInterface(int plots, int buildings, int windows, double spacing, int minutes,
                               bool cumulative, bool append) {
  CPlotInterfaceBlock b;
  b.plots = plots;
  b.buildings = buildings;
  b.windows = windows;
  b.spacing = spacing;
  b.minutes = minutes;
  b.cumulative = cumulative;
  return Write(PlotInterfaceCodec(), b, append);
}

bool CPlotFile::ReadInterface(int& plots, int& buildings, int& windows, double& spacing, int& minutes,
                              bool& cumulative) {
  CPlotFileContents c;
  CPlotInterfaceBlock b;
  // The caller's variables are assigned only after both steps succeed, so they keep their old
  // values on failure. A readable file without the block returns false with nothing told.
  if (!Read(Sections::kInterface, 0, c, kReadFail) || !TakeInterface(c, b)) return false;
  plots = b.plots;
  buildings = b.buildings;
  windows = b.windows;
  spacing = b.spacing;
  minutes = b.minutes;
  cumulative = b.cumulative;
  return true;
}

bool CPlotFile::WriteBase(const AcGePoint3d& minPt, const AcGePoint3d& maxPt, double maxHeight, bool cumulative,
                          bool append) {
  CPlotBaseBlock b;
  b.lo = minPt;
  b.hi = maxPt;
  b.height = maxHeight;
  b.cumulative = cumulative;
  return Write(PlotBaseCodec(), b, append);
}

bool CPlotFile::ReadBase(AcGePoint3d& minPt, AcGePoint3d& maxPt, double& maxHeight, bool& cumulative) {
  CPlotFileContents c;
  CPlotBaseBlock b;
  if (!Read(Sections::kBase, 0, c, kReadFail) || !TakeBase(c, b)) return false;
  minPt = b.lo;
  maxPt = b.hi;
  maxHeight = b.height;
  cumulative = b.cumulative;
  return true;
}

bool CPlotFile::WritePlotRanges(const CPlotOutlineArray& outlines, const CPlotHeightArray& heights, bool append) {
  // Outlines and heights pair up by index, so 3 outlines with 2 heights are refused, as is an
  // empty list. This returns false without telling a message.
  if (outlines.GetSize() == 0 || outlines.GetSize() != heights.GetSize()) return false;
  CPlotRangesBlock b;
  b.outlines.Copy(outlines);
  b.heightsMetres.Copy(heights);
  return Write(PlotRangesCodec(), b, append);
}

bool CPlotFile::ReadPlotRanges(CPlotOutlineArray& outlines, CPlotHeightArray& heights) {
  // Unlike the interface and base readers, the list readers empty their outputs first, so a failed
  // read leaves no old entries.
  outlines.RemoveAll();
  heights.RemoveAll();
  CPlotFileContents c;
  CPlotRangesBlock b;
  if (!Read(Sections::kRanges, 0, c, kPlotOpenFail) || !TakeRanges(c, b)) return false;
  outlines.Copy(b.outlines);
  heights.Copy(b.heightsMetres);
  return true;
}

bool CPlotFile::WriteSteps(const CSolarStepArray& steps, bool append) {
  if (steps.GetSize() == 0) return false;
  CPlotStepsBlock b;
  b.steps.Copy(steps);
  return Write(PlotStepsCodec(), b, append);
}

bool CPlotFile::ReadSteps(CSolarStepArray& steps) {
  steps.RemoveAll();
  CPlotFileContents c;
  CPlotStepsBlock b;
  if (!Read(Sections::kSteps, 0, c, kPlotOpenFail) || !TakeSteps(c, b)) return false;
  steps.Copy(b.steps);
  return true;
}

bool CPlotFile::WriteWindows(const CEnvelopeWindowArray& windows, bool append) {
  if (windows.GetSize() == 0) return false;
  CPlotWindowsBlock b;
  b.windows.Copy(windows);
  return Write(PlotWindowsCodec(), b, append);
}

bool CPlotFile::ReadWindows(CEnvelopeWindowArray& windows) {
  windows.RemoveAll();
  CPlotFileContents c;
  CPlotWindowsBlock b;
  if (!Read(Sections::kWindows, 0, c, kPlotOpenFail) || !TakeWindows(c, b)) return false;
  windows.Copy(b.windows);
  return true;
}

bool CPlotFile::WriteGeneration(int number, const CPlotCellArray& cells, bool withOutlines, bool append) {
  if (cells.GetSize() == 0) return false;
  return Write(PlotGenerationCodec(), GenerationBlockOf(number, cells, withOutlines), append);
}

bool CPlotFile::ReadGeneration(int number, CPlotCellArray& cells) {
  cells.RemoveAll();
  CPlotFileContents c;
  // Both sections are needed because Cells joins the outlines with the heights of this generation.
  if (!Read(Sections::kOutlines | Sections::kHeights, number, c, kPlotOpenFail)) return false;
  return c.Cells(number, cells);
}

bool CPlotFile::ReadMaxGeneration(int& number) {
  number = 0;
  CPlotFileContents c;
  // A file without generations succeeds with number 0; only the return value tells this from a
  // failed read.
  if (!Read(Sections::kMaxGeneration, 0, c, kPlotOpenFail)) return false;
  number = c.maxGeneration;
  return true;
}

bool CPlotFile::WriteGenerationCount(int count, bool append) {
  CPlotCountBlock b;
  b.count = count;
  return Write(PlotCountCodec(), b, append);
}

bool CPlotFile::ReadAll(CPlotFileContents& contents) { return Read(Sections::kAll, 0, contents, kPlotOpenFail); }

// ---- The working file ----

namespace {
const char* const kWorkingStem = "PlotInfo";
const int kWorkingTries = 100;  // names tried beside taken ones

// The working file's name as taken, with its mark held: its removal
// allocates nothing, so it goes even when memory ran short (the quit, the
// unload). Taken by this process (a child of a fork takes its own).
struct TakenWorking {
  std::unique_ptr<CTakenName> name;
  pid_t owner = 0;
};
TakenWorking& TakenWorkingFile() {
  static TakenWorking taken;
  return taken;
}
}  // namespace

CString WorkingFilePath() {
  TakenWorking& taken = TakenWorkingFile();
  // A forked child inherits the pointer. release() lets go of it without running the destructor,
  // which reset() would run on the parent's name.
  if (taken.name && taken.owner != getpid()) taken.name.release();  // the parent's, left to it
  if (taken.name) return taken.name->Path();
  // Taken new with its mark: two hosts of one process id (each in a PID
  // namespace of its own) on one install folder never share one, and the
  // next start removes it only once its host no longer holds the mark. The
  // name stays free of a file until the first write makes it.
  const CString install = GetInstallPath();
  const auto nameOf = [&](int n) {
    if (n == 1) return install + ProcessFileName(kWorkingStem, ".dat");
    CString tail;
    tail.Format("-%d.dat", n);
    return install + ProcessFileName(kWorkingStem, tail);
  };
  std::unique_ptr<CTakenName> made(new CTakenName);
  int fd = -1;
  // Nothing is stored in taken on this path, so the next call tries to take a name again.
  if (made->TakeOpen(nameOf, 1, kWorkingTries, fd) <= 0) return made->Path();  // its writes fail, told
  close(fd);
  unlink(KdPath(made->Path()).c_str());
  taken.name = std::move(made);
  taken.owner = getpid();
  return taken.name->Path();
}

// Does nothing when no name is held. A later WorkingFilePath call takes a name afresh, so a path
// kept from before must not be reused.
void RemoveWorkingFile() { TakenWorkingFile().name.reset(); }

int RemoveStaleWorkingFiles(const CString& folder) { return RemoveEndedProcessFiles(folder); }

bool ReadGenerationVolumes(CPlotFile& file, double unitScale, CStringArray& rows, int& failed) {
  rows.RemoveAll();
  failed = 0;
  CPlotFileContents c;
  if (!file.ReadAll(c)) return false;
  CPlotCellArray cells;
  for (int g = 1; g <= c.maxGeneration; ++g) {
    // Numbers must run from 1 without a gap. If generation 2 has no cells, row 1 is thrown away as
    // well and failed becomes 2, so rows are complete or empty.
    if (!c.Cells(g, cells) || cells.GetSize() == 0) {
      rows.RemoveAll();
      failed = g;
      return false;
    }
    CString row;
    // Generation 3 with a volume of 12.5 gives "3|12.50".
    row.Format("%d|%.2f", g, SumCellVolumes(cells, unitScale));
    rows.Add(row);
  }
  return true;
}

bool RewriteWorkingFile(const CString& path, const AcGePoint3d& minPt, const AcGePoint3d& maxPt,
                        double maxHeight, bool cumulative, const CGenerationList& gens, int& failed) {
  failed = 0;
  // Each block through its codec into the file's bytes, then the file whole.
  std::string text;
  // Gathers bytes in memory only and takes no lock. The file is first touched by the final commit,
  // so a block refused halfway leaves the old file as it was.
  const auto add = [&](const std::string& bytes) {
    text += bytes;
    return true;
  };
  CString why;
  CPlotBaseBlock base;
  base.lo = minPt;
  base.hi = maxPt;
  base.height = maxHeight;
  base.cumulative = cumulative;
  if (!KdWriteChecked<CPlotBaseBlock>(PlotBaseCodec(), base, add, &why)) {
    TellFailure("\n" + why);
    return false;
  }
  // The list counts from 0 and the file from 1: three generations are written as 1, 2 and 3, and
  // failed uses the file's number. An empty list leaves just the base block.
  for (int g = 0; g < gens.GetSize(); ++g) {
    if (gens.Heights(g).empty() ||
        !KdWriteChecked<CPlotGenerationBlock>(PlotGenerationCodec(), GenerationListBlock(gens, g), add, &why)) {
      // A generation without heights is caught before its codec runs, so why is empty and the
      // caller learns of it through failed alone.
      if (!why.IsEmpty()) TellFailure("\n" + why);
      failed = g + 1;
      return false;
    }
  }
  // The file as a whole reads back too, then replaces the old one.
  const char* failure = nullptr;
  // failed is still 0 if this step fails, the same as for a refused base block; the told line is
  // what separates them.
  if (KdWriteChecked<std::string>(
          WholeWorkingFileCodec(), text,
          [&](const std::string& bytes, const KdRecordPass& pass) { return CommitPlotFileWhole(pass, path, bytes, failure); },
          &why))
    return true;
  TellFailure(failure != nullptr ? CString(failure) : "\n" + why);
  return false;
}

bool RewriteWorkingFile(const CString& path, const AcGePoint3d& minPt, const AcGePoint3d& maxPt,
                        double maxHeight, bool cumulative, const CEnvelopeGenerationArray& gens, int& failed) {
  CGenerationList list;
  // The conversion does not say which entry failed, so failed is 1 whichever it was, and no
  // message is told.
  if (!list.FromArray(gens)) {
    failed = 1;
    return false;
  }
  return RewriteWorkingFile(path, minPt, maxPt, maxHeight, cumulative, list, failed);
}

// Formats the blocks without reading them back, so the result gives their size but does not show
// that the codec would accept them.
std::string GenerationBlockText(int number, const CPlotCellArray& cells, bool withOutlines) {
  std::string text;
  GenerationBlocks(text, number, cells, withOutlines);
  return text;
}
