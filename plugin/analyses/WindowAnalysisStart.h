// The window analysis run (winanalyse, the panel's "窗户分析"): selects the
// obstructions and the window groups, reads the obstruction records, checks
// the drawing units and loads all of it into the window analysis window,
// which does the analysis itself.
//
// The window lives in a higher module; it registers itself here through
// CWindowAnalysisTarget, which the run drives.
#pragma once

#include <afxwin.h>

#include "BuildingRecord.h"
#include "RegionArray.h"
#include "dbid.h"

// The window analysis window as the run sees it.
class CWindowAnalysisTarget {
 public:
  virtual ~CWindowAnalysisTarget() {}
  // The open window, null when none.
  virtual CWnd* Window() = 0;
  // True when the open window works on the current drawing; otherwise false,
  // after the window said which drawing it works on.
  virtual bool OnCurrentDrawing() = 0;
  // Creates the window when none is open; 1 when it exists afterwards.
  virtual int Open() = 0;
  virtual int Close() = 0;
  // The window's data the run fills (valid while the window exists).
  virtual AcDbObjectIdArray& ObstructionIds() = 0;
  virtual AcDbObjectIdArray& WindowIds() = 0;
  virtual CBuildingRecordArray& Buildings() = 0;
  virtual CRoofRecordArray& Roofs() = 0;
  virtual double& UnitScale() = 0;  // of the window's parameter record
  virtual CRegionArray& Regions() = 0;
  virtual double& DistTolerance() = 0;
  // Reads the window groups of the blocks and lists them.
  virtual void LoadWindows(const AcDbObjectIdArray& blocks) = 0;
};

void SetWindowAnalysisTarget(CWindowAnalysisTarget* target);

// Layer and application of the window groups the run selects.
constexpr const char* kWindowGroupLayer = "KD_RZ_WINGRP";
constexpr const char* kWindowGroupApp = "KD_TAMBERWIN";

// winanalyse: the run; always RTNORM.
int RunWindowAnalysis();
