// The envelope files' blocks as written: each appends its lines, ended by
// CR LF, to out. "#BASE" and "#INTERFACE" write "%f", everything else
// trimmed reals (AppendTrimmedReal). The block codecs and the project codec
// format with them.
#pragma once

#include <string>

#include "PlotFile.h"

namespace plot_file {

void BaseLine(std::string& out, const AcGePoint3d& lo, const AcGePoint3d& hi, double height, bool cumulative);
void InterfaceLine(std::string& out, int plots, int buildings, int windows, double spacing, int minutes,
                   bool cumulative);
void CountLine(std::string& out, int count);
// A line per outline with its height (metres); an outline without points
// leaves its line empty.
void RangeBlock(std::string& out, const CPlotOutlineArray& outlines, const CPlotHeightArray& heights);
void StepBlock(std::string& out, const CSolarStepArray& steps);
void WindowBlocks(std::string& out, const CEnvelopeWindowArray& windows);
// A generation: its cells' outline block (when asked) and its height block.
void GenerationBlocks(std::string& out, int number, const CPlotCellArray& cells, bool withOutlines);
void GenerationBlocks(std::string& out, const CPlotGenerationBlock& b);
// Generation g + 1 of a list, the first with the grid's outlines.
void GenerationListBlocks(std::string& out, const CGenerationList& gens, int g);

}  // namespace plot_file
