// The envelope inference's line files: the working file PlotInfo.dat and the
// project files. Every operation opens the file, does one section and closes
// it, holding the one process-wide project-file lock; g_bPlotFileBusy is set
// while the file is open. Lines end with CR LF; readers accept LF alone.
//
// Lines are fields split at '|'; points are "x#y", cell outlines points
// joined by '*'. "#INTERFACE" and "#BASE" write "%f", everything else trimmed
// reals. Project files come from outside: a reader refuses a section whose
// counts or numbers do not hold together.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include <atomic>

#include "EnvelopeRecords.h"

extern std::atomic<bool> g_bPlotFileBusy;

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

  const CString& Path() const { return m_strPath; }

 private:
  CString m_strPath;
};

// install folder + "PlotInfo.dat".
CString WorkingFilePath();
// Volumes of generations 1 .. n of a file as "%d|%.2f" rows; false, with the
// failing generation, when one cannot be read.
bool ReadGenerationVolumes(CPlotFile& file, double unitScale, CStringArray& rows, int& failed);

// The working file rebuilt from generations: the base block, then every
// generation (the first with its outlines), written beside the path and
// renamed over it only when complete. failed takes the number of a
// generation that could not be written (0 for the base block).
bool RewriteWorkingFile(const CString& path, const AcGePoint3d& minPt, const AcGePoint3d& maxPt,
                        double maxHeight, bool cumulative, const CEnvelopeGenerationArray& gens, int& failed);
