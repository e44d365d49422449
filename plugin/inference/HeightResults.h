// Results of the building height inference: the "可建…(米)" labels on
// KD_RZ_TSFX (gdtsBldgH) and the "高度推算" entry of the analysis log
// (logHeightAssay; after an analysis written by gdtsBldgH), both read from the open height inference window.
#pragma once

#include <afx.h>

#include "AssayLogInference.h"

class CGdtsDlg;

// "可建" and the height with "%.2f" less trailing zeros and point, then "(米)".
CString FormatBuildableLabel(double height);

// What the log entry stores of the window. The buildable heights follow the
// proposed buildings written (an id that no longer opens is left out with
// its height), so every stored height belongs to the building beside it.
void FillHeightAssaySource(const CGdtsDlg& window, CHeightAssaySource& out);

// Bodies of gdtsBldgH and logHeightAssay. After an analysis gdtsBldgH also
// writes its entry, so the labels and the entry are one step.
int DrawHeightLabels();
int LogHeightInference();
