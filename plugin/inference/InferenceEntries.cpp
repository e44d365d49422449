#include "InferenceEntries.h"

#include "PositionInferenceDlg.h"
#include "acedads.h"
#include "HeightInferenceDlg.h"
#include "HeightResults.h"

int c_DefPlot() {
  return RTNORM;
}

int c_CalVolume() {
  return RTNORM;
}

int c_DrawGeneText() {
  return RTNORM;
}

int c_DrawPlot() {
  return RTNORM;
}

int c_DrawGeneTable() {
  return RTNORM;
}

int c_kdDrawVolTable() {
  return RTNORM;
}

int c_kdGeneSelEnt() {
  return RTNORM;
}

int c_kdDrawDgx() {
  return RTNORM;
}

int c_kdDrawDgy() {
  return RTNORM;
}

int c_kdgdtl() {
  return RTNORM;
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
  return RTNORM;
}
