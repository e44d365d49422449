#include "InferenceEntries.h"

#include "acedads.h"
#include "EnvelopeDlg.h"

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
  return RTNORM;
}

int c_kdGeneSelEnt() {
  return GeneSelEntCommand();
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
  return RTNORM;
}

int c_wztsOutput() {
  return RTNORM;
}

int gdtsBldgH() {
  return RTNORM;
}

int gdtsSelEnt() {
  return RTNORM;
}

int logHeightAssay() {
  return RTNORM;
}

int save_wzts_log() {
  return RTNORM;
}

int c_kdShowDgxStepByStep() {
  return RTNORM;
}
