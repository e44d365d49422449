// Limits of the height and position inference values, the same whether they
// were typed into a window or read from its settings file (gdts.dat,
// wzts.dat): finite, inside the range of their numeric edit (0 to 10000,
// the direction 0 to 360), and for the runs the bounds that keep every loop
// short (a sample spacing of at least 1 cm, a height precision of at least
// the 0.1 m that the candidate heights carry, at most a million shift steps).
#pragma once

#include <afx.h>
#include <afxwin.h>

#include <functional>
#include <tuple>
#include <vector>

#include "AnalysisParams.h"
#include "Refusal.h"
#include "TypedTake.h"
#include "kdquietdx.h"

namespace inference_limits {
const double kEditMax = 10000.0;     // the numeric edits' upper bound
const double kDirectionMax = 360.0;  // the direction edit's upper bound
const double kMinSpacing = 0.01;     // metres between sample points
const double kMinHeightPrecision = 0.1;
const int kMaxShiftSteps = 1000000;
const int kDayMinutes = 1440;  // no analysis period is longer
}  // namespace inference_limits

// What one envelope grid may take in memory, counted per cell before the run
// is prepared: a grid whose cells cannot fit is refused naming the spacing
// to type (EnvelopeGridRefusal in EnvelopeSearch.h).
const double kEnvelopeRunBudget = 256.0 * (1 << 20);
// A cell in the search and its records: the window's cells and the run's
// copies of them, the pass's candidate and heights, the first generation's
// outline and heights in the list and its block in the working file.
const double kEnvelopeCellSearchBytes = 1536;
// A cell in the 3D preview as it stands (its prism's mesh and what the
// renderer keeps of it): about 3.8 KB per cell were measured in all.
const double kEnvelopeCellPreviewBytes = 2560;
const double kEnvelopeCellBytes = kEnvelopeCellSearchBytes + kEnvelopeCellPreviewBytes;
// The first generation of a grid, recorded whole (outlines, heights and its
// block): its share of the record budget (EnvelopeRecordBudget()) per cell.
const double kEnvelopeCellRecordBytes = 256;

// v is a finite number in [lo, hi].
bool FiniteIn(double v, double lo, double hi);

// Minutes of the analysis period of a run (its span).
int PeriodMinutes(const CAnalysisParams& params);

// The message for a control standard outside 1 .. the period, or empty.
CString CheckStandardMinutes(int standard, const CAnalysisParams& params, const char* label);
// The message for a control standard no period holds (above a day's
// minutes), whatever the panel's period; empty when a day holds it.
CString CheckStandardOfADay(int standard, const char* label);
// The message for a length (metres) that is not a number, not above 0, below
// least or above most; empty when it holds. label names the value.
CString CheckLength(double value, const char* label, double least, double most);

// The message for a length that "%f" (six decimals) cannot keep as typed: a
// value below 1e-7 is no length ("<label>必须大于0！"), one with digits
// beyond the sixth decimal would be written as another number; empty when
// "%f" keeps it.
CString CheckSixDecimals(double value, const char* label);

// The window's control selected (its text selected in an edit), as after a
// refused exchange.
void SelectControl(CDialog& window, int id);

// What a window's edits hold, taken into `fields` (UpdateData); values that
// changed are checked by `check`, which answers the message of one it refuses
// and the control to select, or empty. A refusal (the exchange's, or the
// check's, shown here) puts back the fields' last good values.
template <class... T>
bool TakeTypedFields(CDialog& window, std::tuple<T&...> fields, const std::function<CString(int* control)>& check) {
  KdPutBackQuietTakes(window.m_hWnd);  // values taken quietly are checked as typed
  const std::tuple<T...> kept(fields);
  if (!window.UpdateData(TRUE)) {  // the exchange told it and selected the edit
    fields = kept;
    return false;
  }
  if (fields == kept) return true;
  int control = 0;
  const CString message = check(&control);
  if (message.IsEmpty()) return true;
  fields = kept;
  TellRefusal(message, {MB_ICONEXCLAMATION});
  SelectControl(window, control);
  return false;
}
