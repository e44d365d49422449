// The window elevation drawing (host command WINANAVDRAW): the window groups
// of the open window analysis window drawn schematically on KD_RZ_WINFX, one
// column per group row of the grid and in it one rectangle per listed storey
// (ten drawing units per metre of window width, heights from the panel's text
// height), each with its lit time, number, sill level and width in the colour
// of its lit hours, and a caption under the first column. A millimetre
// drawing gets the metre layout scaled by 1000.
#pragma once

// Sizes of the elevation for a text height h, each truncated to whole units.
struct CWindowElevationSizes {
  double m_dColumnPitch;  // g = trunc(20 h)
  double m_dGap;          // h1 = trunc(1.6 h)
  double m_dRectHeight;   // h2 = trunc(7.2 h)
  double m_dHalfRect;     // h3 = trunc(3.6 h)
};
CWindowElevationSizes WindowElevationSizes(double textHeight);

// Body of WINANAVDRAW; nothing happens without an open window analysis window.
void DrawWindowElevation();
