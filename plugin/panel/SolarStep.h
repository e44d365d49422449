// CSolarStep: one time step of an analysis run; CSolarStepArray: the steps of
// a run in time order. The panel keeps one array for the single-point and
// dynamic runs; the engine fills it.
#pragma once

#include <afxtempl.h>

struct CSolarStep {
  double m_dShadowAzimuth = 0;  // drawing angle of the direction shadows fall
  double m_dCotAltitude = 0;    // cot(altitude); 0 near the zenith
  double m_dMinute = 0;         // minute of day in the run's time basis
  double m_dAltitude = 0;       // radians

  void Clear() { m_dShadowAzimuth = m_dCotAltitude = m_dMinute = m_dAltitude = 0; }
  // The sun below the horizon (polar night): nothing is lit at this step.
  bool BelowHorizon() const { return m_dAltitude < 0; }
};

typedef CArray<CSolarStep, const CSolarStep&> CSolarStepArray;
