// Solar base data table: the sun and the shadow of a vertical pole at every
// time step of the analysis day, written as a text file and shown in Notepad.
// The step minutes are written as the run holds them (true solar time when
// the panel works in it), though the header names Beijing time.
#pragma once

#include <afx.h>

#include "SolarStep.h"

// What the table's header shows, as read from the main panel and the run.
struct CSolarBaseHeader {
  int nLonDeg = 0, nLonMin = 0;
  double dLonSec = 0;
  int nLatDeg = 0, nLatMin = 0;
  double dLatSec = 0;
  int nYear = 0, nMonth = 0, nDay = 0;
  int nStartMinBj = 0, nEndMinBj = 0, nStartSecBj = 0;
  CString strSolarTerm;
  double dPoleHeight = 1.0;
};

// One row: T padded to 8, A, h, SA and L each padded to 16 bytes.
CString FormatSolarBaseRow(const CSolarStep& step, int startSecBj, double poleHeight);

// The whole table; lines end in '\n' and each is followed by an empty line.
CString FormatSolarBaseTable(const CSolarBaseHeader& header, const CSolarStepArray& steps);

// Writes the text as folder + "tamberData" + i + ".txt" for the first i from 1
// with no such file, the name taken by an atomic create (two processes never
// write one file). True with the path written; false with the path that
// could not be written (nothing is left of it).
bool WriteSolarBaseDataFile(const CString& folder, const CString& text, CString& path);

// The TAMBERBASEDATA command.
void RunSolarBaseData();
