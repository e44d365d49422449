// Entry points of the inference analyses.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// c:DefPlot: envelope plots from closed polylines.
int c_DefPlot();
// c:CalVolume: opens the envelope inference window.
int c_CalVolume();
// c:DrawGeneText: draws a generation's plot grid with heights.
int c_DrawGeneText();
// c:DrawPlot: outputs an envelope as 3D faces.
int c_DrawPlot();
// c:DrawGeneTable: draws the envelope table.
int c_DrawGeneTable();
// c:kdDrawVolTable: draws the plot-ratio table.
int c_kdDrawVolTable();
// c:kdGeneSelEnt: selection call-back of the envelope window.
int c_kdGeneSelEnt();
// c:kdDrawDgx: level geometry of a plot-ratio generation.
int c_kdDrawDgx();
// c:kdDrawDgy: envelope contour levels.
int c_kdDrawDgy();
// c:kdgdtl: draws the height colour legend.
int c_kdgdtl();
// c:wztsSelect: selection call-back of the position-inference window.
int c_wztsSelect();
// c:wztsOutput: inserts the position-inference result arrows.
int c_wztsOutput();
// Labels buildable heights.
int gdtsBldgH();
// Selection call-back of the height-inference window.
int gdtsSelEnt();
// Logs a height inference.
int logHeightAssay();
// Logs a position inference.
int save_wzts_log();
// c:kdShowDgxStepByStep: shows the plot-ratio window again.
int c_kdShowDgxStepByStep();
