// Height labels of irregular roofs (ABNROOFDIM): for each picked ridge line
// or roof face on KD_RZ_WD, the TriAngle block and a TEXT giving the heights
// of the picked edge's two ends in metres ("12.500-15.000m"), both on
// KD_RZ_JZBG, in the panel's text style, made in one undo group so that "U"
// takes back the last label. The text never reads upside down: its first
// height is that of the end on its left.
//
// Without the main panel (the source of the unit factor and the text height)
// the command ends at once and draws nothing.
#pragma once

#include <afx.h>

#include "gepnt3d.h"

namespace roof_label {
constexpr const char* kLabelLayer = "KD_RZ_JZBG";
}  // namespace roof_label

// Text and turn of the label of the edge from a to b (z in drawing units,
// u the unit scale): angleDeg in (-90, 90].
struct RoofHeightLabel {
  CString text;
  double angleDeg;
};
RoofHeightLabel LayOutRoofHeightLabel(const AcGePoint3d& a, const AcGePoint3d& b, double u);

void LabelRoofHeights();
// The panel body kBodyRoofHeightLabels: LabelRoofHeights, RTNORM.
int RunLabelRoofHeights();
