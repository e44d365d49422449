// The envelope inference's line files: the working file of the envelope
// window and the project files. Every operation opens the file, does one
// section and closes it, holding the one process-wide project-file lock;
// g_bPlotFileBusy is set while the file is open. Lines end with CR LF;
// readers accept LF alone.
//
// Lines are fields split at '|'; points are "x#y", cell outlines points
// joined by '*'. "#INTERFACE" and "#BASE" write "%f", everything else trimmed
// reals. Files may come from outside: a reader refuses a section whose
// numbers are not finite or out of their range, whose counts do not hold
// together or whose block does not end (the file and line are kept in
// Error() and printed). A file is written beside its path and renamed over
// it when whole; an append that fails is cut back to the file as it was.
//
// Each block kind has one codec (PlotBaseCodec() ...): every writer formats
// its block with it, reads the bytes back with it and writes them only when
// they read back as the value written (KdWriteChecked); otherwise nothing is
// written and why is told where the file's failure lines go. The codecs
// parse with the readers' own parser: one grammar.
//
// A project carries "#PLOTCOUNT|n" after its "#INTERFACE" line: a project
// with it holds exactly n whole generations (older projects without it are
// read as they are).
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Codec.h"
#include "EnvelopeRecords.h"

extern std::atomic<bool> g_bPlotFileBusy;

// What an envelope file may hold.
const double kPlotMaxCoordinate = 1e12;      // any coordinate, drawing units
const double kPlotMaxSpacingMetres = 10000;  // the spacing edit's range
// The finest grid spacing the window takes: the smallest "%f" holds.
const double kEnvelopeMinSpacingMetres = 0.000001;
const double kPlotMaxAzimuth = 4 * 3.14159265358979323846;     // a north angle less a solar azimuth
const double kPlotMaxCotangent = 1e7;
const int kPlotMaxMinutes = 10000;  // the required minutes edit's range
const int kPlotMaxCount = 1000000;  // plots, buildings and windows of the interface line
const int kPlotMaxSteps = kMinutesPerDay + 1;
const int kPlotMaxIntervals = kMinutesPerDay + 1;
// What one reading of a file may build in memory, counted before it grows,
// and the longest line it takes: twice the records' budget, so that every
// working file a run writes and every project exported from it reads again
// (a record's memory and bytes in the file hold no more than its parsed
// heights take). The longest line holds a plot outline of 100,000 points.
inline size_t PlotReadBudget() { return 2 * EnvelopeRecordBudget(); }
const size_t kPlotMaxLineBytes = (size_t)4 << 20;
// The largest project file read or written: the same.
inline size_t PlotMaxProjectBytes() { return PlotReadBudget(); }

// Why a file was refused: its line (from 1; 0 for the file as a whole).
struct CPlotFileError {
  enum Section { kFile, kBase, kInterface, kCount, kRanges, kSteps, kWindows, kOutlines, kHeights };
  int line = 0;
  Section section = kFile;
  int generation = 0;  // of a refused height block
  CString reason;
  // "<path> 第12行: 数值超出范围"; empty when there is no reason.
  CString Text(const CString& path) const;
};

// Everything a file holds, read in one pass (CPlotFile::ReadAll).
struct CPlotFileContents {
  bool hasBase = false;
  AcGePoint3d baseMin, baseMax;
  double baseHeight = 0;
  bool baseCumulative = false;
  bool hasInterface = false;
  int plotCount = 0, buildingCount = 0, windowCount = 0;
  double spacing = 0;
  int minutes = 0;
  bool cumulative = false;
  bool hasRanges = false;
  CPlotOutlineArray rangeOutlines;
  CPlotHeightArray rangeHeights;  // metres
  bool hasSteps = false;
  CSolarStepArray steps;
  CEnvelopeWindowArray windows;  // minute lists not built
  int declaredGenerations = -1;  // "#PLOTCOUNT", -1 without
  CPlotOutlineArray cellOutlines;
  struct Heights {
    int number = 0;
    int outlines = 0;  // cell outlines read before the block ended
    std::vector<double> max, current;
  };
  std::vector<Heights> generations;  // the first block of each number, in file order
  int maxGeneration = 0;

  // The cells of generation g as ReadGeneration gives them; false (no
  // cells) when the file has no block of g or its counts differ.
  bool Cells(int g, CPlotCellArray& cells) const;
  const Heights* Find(int g) const;

 private:
  friend class CPlotFileParser;
  std::vector<int> m_index;  // generation number -> place in generations, -1 none
};

// ---- The blocks, one codec each ----
// "#BASE|x|y|x|y|height|c": the plots' rectangle and highest plot (drawing units).
struct CPlotBaseBlock {
  AcGePoint3d lo, hi;  // z is not written
  double height = 0;
  bool cumulative = false;
};
// "#INTERFACE|plots|buildings|windows|spacing|minutes|c".
struct CPlotInterfaceBlock {
  int plots = 0, buildings = 0, windows = 0;
  double spacing = 0;
  int minutes = 0;
  bool cumulative = false;
};
// "#PLOTCOUNT|n".
struct CPlotCountBlock {
  int count = 0;
};
// "#PTARRBEGIN" .. "#PTARREND": plot outlines and heights in metres.
struct CPlotRangesBlock {
  CPlotOutlineArray outlines;
  CPlotHeightArray heightsMetres;
};
// "#TAMBERBEGIN" .. "#TAMBEREND".
struct CPlotStepsBlock {
  CSolarStepArray steps;
};
// "#WINBEGIN" .. "#WINEND" of each window (minute lists not built).
struct CPlotWindowsBlock {
  CEnvelopeWindowArray windows;
};
// A generation: "#PTBEGIN" .. "#PTEND" with the cells' outlines when it has
// them, then "#PLOTBEGIN|n" .. "#PLOTEND" with each cell's maximum and
// current height.
struct CPlotGenerationBlock {
  int number = 0;
  bool withOutlines = false;
  CPlotOutlineArray outlines;  // empty without
  std::vector<double> max, current;
};
const KdCodec<CPlotBaseBlock>& PlotBaseCodec();
const KdCodec<CPlotInterfaceBlock>& PlotInterfaceCodec();
const KdCodec<CPlotCountBlock>& PlotCountCodec();
const KdCodec<CPlotRangesBlock>& PlotRangesCodec();
const KdCodec<CPlotStepsBlock>& PlotStepsCodec();
const KdCodec<CPlotWindowsBlock>& PlotWindowsCodec();
const KdCodec<CPlotGenerationBlock>& PlotGenerationCodec();
// The block of generation number of cells (their outlines when asked).
CPlotGenerationBlock GenerationBlockOf(int number, const CPlotCellArray& cells, bool withOutlines);

class CPlotFile {
 public:
  explicit CPlotFile(const CString& path) : m_strPath(path) {}

  bool WriteInterface(int plots, int buildings, int windows, double spacing, int minutes,
                      bool cumulative, bool append);
  bool ReadInterface(int& plots, int& buildings, int& windows, double& spacing, int& minutes,
                     bool& cumulative);
  bool WriteBase(const AcGePoint3d& minPt, const AcGePoint3d& maxPt, double maxHeight, bool cumulative,
                 bool append);
  bool ReadBase(AcGePoint3d& minPt, AcGePoint3d& maxPt, double& maxHeight, bool& cumulative);
  bool WritePlotRanges(const CPlotOutlineArray& outlines, const CPlotHeightArray& heights, bool append);
  bool ReadPlotRanges(CPlotOutlineArray& outlines, CPlotHeightArray& heights);
  bool WriteSteps(const CSolarStepArray& steps, bool append);
  bool ReadSteps(CSolarStepArray& steps);
  bool WriteWindows(const CEnvelopeWindowArray& windows, bool append);
  bool ReadWindows(CEnvelopeWindowArray& windows);
  bool WriteGeneration(int number, const CPlotCellArray& cells, bool withOutlines, bool append);
  bool ReadGeneration(int number, CPlotCellArray& cells);
  bool ReadMaxGeneration(int& number);
  // "#PLOTCOUNT|n".
  bool WriteGenerationCount(int count, bool append);
  // The whole file, every section checked, in one reading.
  bool ReadAll(CPlotFileContents& contents);

  const CString& Path() const { return m_strPath; }
  // Why the last read refused the file (empty reason when it could not be opened).
  const CPlotFileError& Error() const { return m_error; }
  // Where the file's failure lines go ("\n无法写文件!" ...): the command line
  // by default; a worker thread hands them to its window instead.
  void TellThrough(std::function<void(const CString&)> tell) { m_tell = std::move(tell); }

 private:
  bool Read(unsigned sections, int generation, CPlotFileContents& out, const char* openFail);
  // The block through its codec, replacing the file or appended to it.
  template <class T>
  bool Write(const KdCodec<T>& codec, const T& value, bool append);
  void Tell(const CString& text) const;
  CString m_strPath;
  CPlotFileError m_error;
  std::function<void(const CString&)> m_tell;
};

// This process's working file: install folder + "PlotInfo.<process id>.dat"
// ("PlotInfo.<process id>-<n>.dat" when that name is taken), made new with
// its mark at the first call and the same until it is removed.
CString WorkingFilePath();
// Removes it (named by WorkingFilePath before), with its mark, without
// allocating anything.
void RemoveWorkingFile();
// Removes the files of the folder whose marks no running process holds
// (killed hosts' working files, writers' files). Answers how many went.
int RemoveStaleWorkingFiles(const CString& folder);

// Volumes of generations 1 .. n of a file as "%d|%.2f" rows; false, with the
// failing generation (0 when the file itself failed), when one cannot be read.
bool ReadGenerationVolumes(CPlotFile& file, double unitScale, CStringArray& rows, int& failed);

// The working file rebuilt from generations: the base block, then every
// generation (the first with its outlines), each through its codec, written
// beside the path and renamed over it only when complete. failed takes the
// number of a generation that could not be written (0 for the base block);
// a block its codec refuses is told on the command line, nothing written.
bool RewriteWorkingFile(const CString& path, const AcGePoint3d& minPt, const AcGePoint3d& maxPt,
                        double maxHeight, bool cumulative, const CGenerationList& gens, int& failed);
bool RewriteWorkingFile(const CString& path, const AcGePoint3d& minPt, const AcGePoint3d& maxPt,
                        double maxHeight, bool cumulative, const CEnvelopeGenerationArray& gens, int& failed);

// The blocks of generation number (with the cells' outlines when asked), as
// the working file holds them (PlotGenerationCodec's bytes): a record's size
// in the file before it is kept.
std::string GenerationBlockText(int number, const CPlotCellArray& cells, bool withOutlines);

// What the envelope window adds to a project beside the working file.
struct CEnvelopeProjectHead {
  int plots = 0, buildings = 0, windows = 0;
  double spacing = 0;
  int minutes = 0;
  const CPlotOutlineArray* outlines = nullptr;
  const CPlotHeightArray* heightsMetres = nullptr;
  const CSolarStepArray* steps = nullptr;
  const CEnvelopeWindowArray* envelopeWindows = nullptr;
};

// A project from the working file's base block and generations and the
// window's head, written beside the project path and renamed over it when
// whole. progress (may be empty) gets the steps 1 .. 6. false with the
// message to show: the failing step, and the file and line where one was
// refused; nothing is written then.
bool ExportEnvelopeProject(const CString& workingPath, const CString& projectPath, const CEnvelopeProjectHead& head,
                           CString& message, const std::function<void(int)>& progress = nullptr);

// A project read whole: the sections and every generation's cells with
// their volumes.
struct CEnvelopeProjectData {
  AcGePoint3d baseMin, baseMax;
  double baseHeight = 0;
  bool cumulative = false;
  int plots = 0, buildings = 0, windows = 0;
  double spacing = 0;
  int minutes = 0;
  CPlotOutlineArray outlines;
  CPlotHeightArray heightsMetres;
  CSolarStepArray steps;
  CEnvelopeWindowArray envelopeWindows;  // minute lists built
  CGenerationList generations;           // volumes at the reading's unit scale
};

// Reads a project whole; false with the message to show (the failing
// section's, and the file and line; a file larger than
// PlotMaxProjectBytes(), or whose reading would build more than
// PlotReadBudget(), is refused before it is read or grows).
bool ReadEnvelopeProject(const CString& path, double unitScale, CEnvelopeProjectData& out, CString& message);

// The project format's one codec: the export writes through it (bytes read
// back before the file is replaced) and the import parses with it. Heights
// and coordinates read back equal to the six decimals written.
const KdCodec<CEnvelopeProjectData>& EnvelopeProjectCodec();

// A whole field as a finite number, blanks around it allowed (short plain
// decimals without strtod, to the same double).
bool ReadPlotReal(const char* field, double& value);

// "%f" trimmed as TrimmedReal, appended (a faster path for the common range).
void AppendTrimmedReal(std::string& out, double value);
