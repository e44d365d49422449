// The working file's block codecs (declared in PlotFile.h: each formats its
// block with the writer and parses it back with the file's parser) and what
// the file's readers, its rewrite and the project codec share with them.
#pragma once

#include <string>
#include <vector>

#include "Codec.h"
#include "PlotFile.h"

namespace plot_file {

// Equal as the file holds them: reals to the six decimals written.
bool Near(double a, double b);
bool NearPoints(const AcGePoint3dArray& a, const AcGePoint3dArray& b);
bool NearValues(const std::vector<double>& a, const std::vector<double>& b);
bool SameRanges(const CPlotOutlineArray& o, const CPlotHeightArray& h, const CPlotOutlineArray& p,
                const CPlotHeightArray& k);
bool SameSteps(const CSolarStepArray& a, const CSolarStepArray& b);
bool SameWindows(const CEnvelopeWindowArray& a, const CEnvelopeWindowArray& b);

// What a reading found of a block kind; false when it found none.
bool TakeBase(CPlotFileContents& c, CPlotBaseBlock& b);
bool TakeInterface(CPlotFileContents& c, CPlotInterfaceBlock& b);
bool TakeRanges(CPlotFileContents& c, CPlotRangesBlock& b);
bool TakeSteps(CPlotFileContents& c, CPlotStepsBlock& b);
bool TakeWindows(CPlotFileContents& c, CPlotWindowsBlock& b);

// A whole working file, its bytes taken when every section reads.
const KdCodec<std::string>& WholeWorkingFileCodec();
// Generation g + 1 of a list, the first with the grid's outlines.
CPlotGenerationBlock GenerationListBlock(const CGenerationList& gens, int g);

}  // namespace plot_file
