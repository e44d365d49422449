/*
 * Forwards each host or LISP entry point to one function of the inference modules and hands its
 * result code back unchanged. Nothing is read, checked or kept here, so arguments and LISP results
 * are the called function's business.
 */
#include "InferenceEntries.h"

#include "PositionInferenceDlg.h"
#include "acedads.h"
#include "HeightInferenceDlg.h"
#include "HeightResults.h"
#include "EnvelopeDlg.h"
#include "LevelOutlines.h"
#include "PlotRatioDlg.h"

int c_DefPlot() {
  return DefPlotCommand();
}

int c_CalVolume() {
  return CalVolumeCommand();
}

int c_DrawGeneText() {
  return DrawGeneTextCommand();
}

int c_DrawPlot() {
  return DrawPlotCommand();
}

int c_DrawGeneTable() {
  return DrawGeneTableCommand();
}

int c_kdDrawVolTable() {
  return DrawVolTableCommand();
}

int c_kdGeneSelEnt() {
  return GeneSelEntCommand();
}

// Dgx goes to the level outlines, Dgy below to the contours; swapped targets would still compile.
int c_kdDrawDgx() {
  return DrawLevelOutlinesCommand();
}

int c_kdDrawDgy() {
  return DrawContoursCommand();
}

int c_kdgdtl() {
  return DrawHeightLegendCommand();
}

int c_wztsSelect() {
  return WztsSelectCommand();
}

int c_wztsOutput() {
  return WztsOutputCommand();
}

int gdtsBldgH() {
  return DrawHeightLabels();
}

int gdtsSelEnt() {
  return HeightInferenceSelect();
}

int logHeightAssay() {
  return LogHeightInference();
}

int save_wzts_log() {
  return SaveWztsLogCommand();
}

int c_kdShowDgxStepByStep() {
  return ShowDgxStepByStepCommand();
}
