// A frozen copy of the panel's analysis parameters, taken when an analysis
// runs; the analysis log keeps one in every entry, stores it in the entry's
// resbuf chain and prints it.
#pragma once

#include <afx.h>
#include <afxdisp.h>

#include "adsdef.h"

class Ctamberdlg;

class CAnalysisParaRecord {
 public:
  CAnalysisParaRecord();
  virtual ~CAnalysisParaRecord() {}

  // Every field from the panel's controls and fields; Reset without a panel.
  void CaptureFromDialog(Ctamberdlg* dlg);
  // Texts empty, angles 0, basis 0, no minimum altitude, metres, continuous,
  // interval 5; the date-times are kept.
  void Reset();

  // Appends the 23 items to the chain (integers and texts group 1, reals 40).
  void Write(resbuf** chain) const;
  // Reads the 23 items, advancing the cursor; 0 at the first missing or
  // wrong item (or an invalid date or time) and when a value lies outside
  // what the panel's control for it holds, 1 when all were read.
  int Read(resbuf** cursor);

  // The multi-line text of the log entry (no line break at its end).
  CString FormatText() const;

  CString m_strCity;
  int m_nLonDeg, m_nLonMin;
  double m_dLonSec;
  int m_nLatDeg, m_nLatMin;
  double m_dLatSec;
  COleDateTime m_date;
  CString m_strSolarTerm;
  int m_nBeijingTime;       // 1 Beijing time, 0 true solar time
  COleDateTime m_timeStart, m_timeEnd;
  int m_nMinAltitudeOn;
  double m_dMinAltitude;    // degrees
  int m_nUnitScale;         // 1 metres, 1000 millimetres
  int m_nStatMode;          // 1 continuous, 0 cumulative
  int m_nInterval;          // minutes

 private:
  int ReadFields(resbuf** cursor);
};
