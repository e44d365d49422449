// The along-line analysis: the insolation of points spaced evenly along
// picked lines, each line at its own affected height, labelled on KD_RZ_MFX.
// It runs in the sampling frame of LineAnalysisFrame.h.
//
// The sample spacing must be above zero: the prompt refuses zero and
// negative answers and asks again. An affected height is a plane height of
// 0 to 1000 m (StoreyLimits.h), typed or read from a line: the prompt asks
// again for any other.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include <map>

#include "DrawingRecords.h"
#include "dbid.h"

// The analysis lines of a run in the order of first picking: three parallel
// arrays (id, affected height in metres, minimum incidence in degrees).
class CAnalysisLineList {
 public:
  // A line already listed keeps its place and takes the new height and angle.
  void AddOrReplace(AcDbObjectId id, double height, double incidenceDeg);
  int GetCount() const { return m_ids.length(); }
  void RemoveAll();

  AcDbObjectIdArray m_ids;
  CArray<double> m_heights;
  CArray<double> m_incidences;

 private:
  std::map<AcDbObjectId, int> m_at;  // the index of each listed id
};

// The run's minimum incidence angle (degrees): the system settings' value
// when its option is on, else 0; set by every run before the first line.
extern double g_dLineMinIncidence;

// Default of the height prompt for the picked lines: the common shadowh value
// of those on KD_RZ_LK (no case) that carry one; 1.35 when none does or the
// values differ. A value that is not such a height (a number and nothing
// else, within the plane limits) is named on the command line and left out.
double GetDefaultAffectedHeight(const AcDbObjectIdArray& picked);

// A line's affected height (shadowh 10001, group 1000): "%.2f" metres, read
// as a number and nothing else within the plane limits.
extern const KdXdataItem<double> kAffectedHeightRecord;

// Writes the affected height as the line's shadowh value; false (nothing
// written, why set) when it does not read back or the line takes no data.
bool WriteAffectedHeight(AcDbObjectId id, double height, CString* why = nullptr);

// The run behind lineanalyse and c:mlfx; always RTNORM.
int RunLineAnalysis();
