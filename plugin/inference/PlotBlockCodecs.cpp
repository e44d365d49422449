/*
 * Reads, writes and compares the blocks of the plot working file, each kind through a codec that
 * ties together a parse function, a format function and a test of equality. Reading runs the bytes
 * through ParseBytes into a CPlotFileContents, from which a Take function lifts the fields of one
 * kind into its block. Writing hands the block to the matching line or block writer. Reals are
 * compared only as closely as the file's decimals hold them, so a block can be matched with what
 * comes back after writing, while counts and flags must agree exactly.
 */
#include "PlotBlockCodecs.h"

#include <cmath>
#include <utility>

#include "PlotFileParser.h"
#include "PlotFileWriter.h"

using namespace plot_file;

namespace plot_file {

// Equal as the file holds them: reals to the six decimals written.
bool Near(double a, double b) { return std::fabs(a - b) <= 5e-7 + 4e-16 * std::fabs(a); }

// Compares point by point in order, so the same ring begun at another corner counts as different.
// Only x and y are looked at.
bool NearPoints(const AcGePoint3dArray& a, const AcGePoint3dArray& b) {
  if (a.length() != b.length()) return false;
  for (int i = 0; i < a.length(); ++i)
    if (!Near(a[i].x, b[i].x) || !Near(a[i].y, b[i].y)) return false;
  return true;
}

// The sizes are compared first because the loop indexes both lists by the size of a. Under Near,
// 3.0000004 equals 3 and 3.000001 does not.
bool NearValues(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!Near(a[i], b[i])) return false;
  return true;
}

// What the parser found of each block kind, for the readers and the codecs alike.
bool TakeBase(CPlotFileContents& c, CPlotBaseBlock& b) {
  // A refusal comes before anything is written to b, here and in the other Take functions, so the
  // caller's block stays as it was.
  if (!c.hasBase) return false;
  b.lo = c.baseMin;
  b.hi = c.baseMax;
  b.height = c.baseHeight;
  b.cumulative = c.baseCumulative;
  return true;
}

bool TakeInterface(CPlotFileContents& c, CPlotInterfaceBlock& b) {
  if (!c.hasInterface) return false;
  b.plots = c.plotCount;
  b.buildings = c.buildingCount;
  b.windows = c.windowCount;
  b.spacing = c.spacing;
  b.minutes = c.minutes;
  b.cumulative = c.cumulative;
  return true;
}

bool TakeRanges(CPlotFileContents& c, CPlotRangesBlock& b) {
  // There is no flag for this kind: an empty list counts as a block not found, and ParseBlock then
  // answers kIncomplete.
  if (c.rangeOutlines.GetSize() == 0) return false;
  b.outlines.Copy(c.rangeOutlines);
  b.heightsMetres.Copy(c.rangeHeights);
  return true;
}

bool TakeSteps(CPlotFileContents& c, CPlotStepsBlock& b) {
  // As with the ranges, no steps means no block.
  if (c.steps.GetSize() == 0) return false;
  b.steps.Copy(c.steps);
  return true;
}

bool TakeWindows(CPlotFileContents& c, CPlotWindowsBlock& b) {
  if (c.windows.GetSize() == 0) return false;
  b.windows.Copy(c.windows);
  return true;
}

bool SameRanges(const CPlotOutlineArray& o, const CPlotHeightArray& h, const CPlotOutlineArray& p,
                const CPlotHeightArray& k) {
  // The three tests together tie all four arrays to one length, so the loop may index each of them
  // by i. Outlines without as many heights are never equal, not even to themselves.
  if (o.GetSize() != p.GetSize() || h.GetSize() != k.GetSize() || o.GetSize() != h.GetSize()) return false;
  for (INT_PTR i = 0; i < o.GetSize(); ++i)
    if (!NearPoints(o[i], p[i]) || !Near(h[i], k[i])) return false;
  return true;
}

// Steps are matched by position, so the same steps in another order differ.
bool SameSteps(const CSolarStepArray& a, const CSolarStepArray& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) {
    const CSolarStep &s = a[i], &t = b[i];
    if (!Near(s.m_dShadowAzimuth, t.m_dShadowAzimuth) || !Near(s.m_dCotAltitude, t.m_dCotAltitude) ||
        !Near(s.m_dMinute, t.m_dMinute) || !Near(s.m_dAltitude, t.m_dAltitude))
      return false;
  }
  return true;
}

bool SameWindows(const CEnvelopeWindowArray& a, const CEnvelopeWindowArray& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) {
    const CEnvelopeWindow &w = a[i], &v = b[i];
    // The number of lit intervals is compared here, before the loop below indexes both lists by
    // the count of w.
    if (!Near(w.m_point.x, v.m_point.x) || !Near(w.m_point.y, v.m_point.y) || !Near(w.m_point.z, v.m_point.z) ||
        w.m_bCumulative != v.m_bCumulative || w.m_nStep != v.m_nStep ||
        w.m_litIntervals.GetSize() != v.m_litIntervals.GetSize())
      return false;
    // Interval ends are compared exactly, with no tolerance.
    for (INT_PTR k = 0; k < w.m_litIntervals.GetSize(); ++k)
      if (w.m_litIntervals[k].m_nStart != v.m_litIntervals[k].m_nStart ||
          w.m_litIntervals[k].m_nEnd != v.m_litIntervals[k].m_nEnd)
        return false;
  }
  return true;
}

}  // namespace plot_file

namespace {

bool TakeCount(CPlotFileContents& c, CPlotCountBlock& b) {
  // A negative count is taken as none declared, so a declared count of 0 is still a valid block.
  if (c.declaredGenerations < 0) return false;
  b.count = c.declaredGenerations;
  return true;
}

// Bytes of a block kind through the file's parser, as blocks on their own.
template <class T, unsigned kSection, bool (*Take)(CPlotFileContents&, T&)>
bool ParseBlock(const std::string& bytes, T& out, CString& why) {
  // Fresh contents for each call, so nothing found in earlier bytes can pass for a block of these.
  CPlotFileContents c;
  CPlotFileError error;
  // kSection limits the parse to the wanted kind, and kAlone marks the bytes as blocks outside a
  // whole file.
  if (!ParseBytes(bytes, kSection | Sections::kAlone, 0, c, error)) {
    why = error.reason;
    return false;
  }
  // Bytes can parse without error and still lack the wanted block. That is the second way to fail,
  // with a reason of its own; out is left alone in both.
  if (!Take(c, out)) {
    why = kIncomplete;
    return false;
  }
  return true;
}

// A whole working file as its readers take it.
bool ParseWholeWorkingFile(const std::string& bytes, std::string& out, CString& why) {
  // The parse serves only as a check. Its contents are dropped, and the caller gets the bytes
  // unchanged.
  CPlotFileContents c;
  CPlotFileError error;
  if (!ParseBytes(bytes, Sections::kAll, 0, c, error)) {
    why = error.reason;
    return false;
  }
  out = bytes;
  return true;
}

}  // namespace

namespace plot_file {

const KdCodec<std::string>& WholeWorkingFileCodec() {
  // Made on the first call and kept until the program ends, so the reference handed out stays
  // valid; the block codecs below do the same. Nothing is reformatted here and equality is byte
  // for byte, so even a difference in spacing counts.
  static const KdCodec<std::string> codec = {"PlotInfo.dat", ParseWholeWorkingFile,
                                             [](const std::string& v) { return v; },
                                             [](const std::string& a, const std::string& b) { return a == b; }};
  return codec;
}

// Generation g + 1 of a list, the first with the grid's outlines.
CPlotGenerationBlock GenerationListBlock(const CGenerationList& gens, int g) {
  // g counts from 0 and the number in the file from 1, so g = 0 is written as generation 1.
  CPlotGenerationBlock b;
  b.number = g + 1;
  b.max = gens.MaxHeights(g);
  b.current = gens.Heights(g);
  b.withOutlines = g == 0;
  if (b.withOutlines) {
    // Sized by the number of current heights, so the list must hold at least that many outlines.
    b.outlines.SetSize((INT_PTR)b.current.size());
    for (INT_PTR i = 0; i < b.outlines.GetSize(); ++i) b.outlines[i] = gens.Outlines()[i];
  }
  return b;
}

}  // namespace plot_file

namespace {

// One generation's blocks: the height block whole, and the outline block
// before it, when there is one, of as many cells.
bool TakeGeneration(CPlotFileContents& c, CPlotGenerationBlock& b) {
  // Bytes with two generations are refused as well as bytes with none, since the block holds just
  // one.
  if (c.generations.size() != 1) return false;
  CPlotFileContents::Heights& h = c.generations.front();
  const INT_PTR outlines = c.cellOutlines.GetSize();
  // Outlines may be missing altogether, but if there are some, their number must match both the
  // count noted with the heights and the maximum heights: 4 outlines with 3 maxima are refused.
  if (h.max.empty() || (outlines > 0 && (outlines != h.outlines || (size_t)outlines != h.max.size()))) return false;
  b.number = h.number;
  b.withOutlines = outlines > 0;
  b.outlines.Copy(c.cellOutlines);
  // Moved to spare a copy, which is why the checks stand above: the heights in c must not be read
  // after this.
  b.max = std::move(h.max);
  b.current = std::move(h.current);
  return true;
}

// The line writer works on the string it is given; starting from an empty one gives this block
// alone. The other format functions follow the same pattern.
std::string FormatBase(const CPlotBaseBlock& b) {
  std::string text;
  BaseLine(text, b.lo, b.hi, b.height, b.cumulative);
  return text;
}

std::string FormatInterface(const CPlotInterfaceBlock& b) {
  std::string text;
  InterfaceLine(text, b.plots, b.buildings, b.windows, b.spacing, b.minutes, b.cumulative);
  return text;
}

std::string FormatCount(const CPlotCountBlock& b) {
  std::string text;
  CountLine(text, b.count);
  return text;
}

// Lists of unequal length give an empty text, not an error, so a caller can tell the refusal only
// by the missing text.
std::string FormatRanges(const CPlotRangesBlock& b) {
  std::string text;
  // A height for every outline: what has none is not written.
  if (b.outlines.GetSize() == b.heightsMetres.GetSize()) RangeBlock(text, b.outlines, b.heightsMetres);
  return text;
}

std::string FormatSteps(const CPlotStepsBlock& b) {
  std::string text;
  StepBlock(text, b.steps);
  return text;
}

std::string FormatWindows(const CPlotWindowsBlock& b) {
  std::string text;
  WindowBlocks(text, b.windows);
  return text;
}

std::string FormatGeneration(const CPlotGenerationBlock& b) {
  std::string text;
  GenerationBlocks(text, b);
  return text;
}

// The corners are compared in x and y only, the flag exactly.
bool SameBase(const CPlotBaseBlock& a, const CPlotBaseBlock& b) {
  return Near(a.lo.x, b.lo.x) && Near(a.lo.y, b.lo.y) && Near(a.hi.x, b.hi.x) && Near(a.hi.y, b.hi.y) &&
         Near(a.height, b.height) && a.cumulative == b.cumulative;
}

// Only the spacing is a real compared through Near; the counts, the minutes and the flag must
// match exactly.
bool SameInterface(const CPlotInterfaceBlock& a, const CPlotInterfaceBlock& b) {
  return a.plots == b.plots && a.buildings == b.buildings && a.windows == b.windows && Near(a.spacing, b.spacing) &&
         a.minutes == b.minutes && a.cumulative == b.cumulative;
}

bool SameCount(const CPlotCountBlock& a, const CPlotCountBlock& b) { return a.count == b.count; }

bool SameRangesBlock(const CPlotRangesBlock& a, const CPlotRangesBlock& b) {
  return SameRanges(a.outlines, a.heightsMetres, b.outlines, b.heightsMetres);
}

bool SameStepsBlock(const CPlotStepsBlock& a, const CPlotStepsBlock& b) { return SameSteps(a.steps, b.steps); }

bool SameWindowsBlock(const CPlotWindowsBlock& a, const CPlotWindowsBlock& b) {
  return SameWindows(a.windows, b.windows);
}

bool SameGeneration(const CPlotGenerationBlock& a, const CPlotGenerationBlock& b) {
  // The flag is compared apart from the outlines, so a block marked as having outlines but holding
  // none differs from one without the mark. Equal outline counts are needed before the loop
  // indexes both lists.
  if (a.number != b.number || a.withOutlines != b.withOutlines || a.outlines.GetSize() != b.outlines.GetSize())
    return false;
  for (INT_PTR i = 0; i < a.outlines.GetSize(); ++i)
    if (!NearPoints(a.outlines[i], b.outlines[i])) return false;
  return NearValues(a.max, b.max) && NearValues(a.current, b.current);
}

}  // namespace

const KdCodec<CPlotBaseBlock>& PlotBaseCodec() {
  // The section and the Take function are fixed as template arguments, which leaves a parse
  // function of bytes, block and reason. The name tells which block of the file is meant.
  static const KdCodec<CPlotBaseBlock> codec = {
      "PlotInfo.dat #BASE", ParseBlock<CPlotBaseBlock, Sections::kBase, TakeBase>, FormatBase, SameBase};
  return codec;
}

const KdCodec<CPlotInterfaceBlock>& PlotInterfaceCodec() {
  static const KdCodec<CPlotInterfaceBlock> codec = {
      "PlotInfo.dat #INTERFACE", ParseBlock<CPlotInterfaceBlock, Sections::kInterface, TakeInterface>,
      FormatInterface, SameInterface};
  return codec;
}

const KdCodec<CPlotCountBlock>& PlotCountCodec() {
  static const KdCodec<CPlotCountBlock> codec = {
      "PlotInfo.dat #PLOTCOUNT", ParseBlock<CPlotCountBlock, Sections::kCount, TakeCount>, FormatCount,
      SameCount};
  return codec;
}

// Writing and reading are stricter than the block itself: unequal lists are not written, and an
// empty one is not accepted back.
const KdCodec<CPlotRangesBlock>& PlotRangesCodec() {
  static const KdCodec<CPlotRangesBlock> codec = {
      "PlotInfo.dat #PTARRBEGIN", ParseBlock<CPlotRangesBlock, Sections::kRanges, TakeRanges>, FormatRanges,
      SameRangesBlock};
  return codec;
}

const KdCodec<CPlotStepsBlock>& PlotStepsCodec() {
  static const KdCodec<CPlotStepsBlock> codec = {
      "PlotInfo.dat #TAMBERBEGIN", ParseBlock<CPlotStepsBlock, Sections::kSteps, TakeSteps>, FormatSteps,
      SameStepsBlock};
  return codec;
}

const KdCodec<CPlotWindowsBlock>& PlotWindowsCodec() {
  static const KdCodec<CPlotWindowsBlock> codec = {
      "PlotInfo.dat #WINBEGIN", ParseBlock<CPlotWindowsBlock, Sections::kWindows, TakeWindows>, FormatWindows,
      SameWindowsBlock};
  return codec;
}

const KdCodec<CPlotGenerationBlock>& PlotGenerationCodec() {
  // Both sections are asked for, because TakeGeneration checks the outlines against the heights
  // that follow them.
  static const KdCodec<CPlotGenerationBlock> codec = {
      "PlotInfo.dat #PLOTBEGIN",
      ParseBlock<CPlotGenerationBlock, Sections::kOutlines | Sections::kHeights, TakeGeneration>,
      FormatGeneration, SameGeneration};
  return codec;
}

// Builds the block from live cells. Outlines, maxima and current heights are filled in cell order,
// so index i means the same cell in each list. Without outlines that list stays empty, which is
// how TakeGeneration recognises such a block on reading.
CPlotGenerationBlock GenerationBlockOf(int number, const CPlotCellArray& cells, bool withOutlines) {
  CPlotGenerationBlock b;
  b.number = number;
  b.withOutlines = withOutlines;
  // Sized up front because the loop assigns by index; the two height lists grow by push_back and
  // only reserve.
  if (withOutlines) b.outlines.SetSize(cells.GetSize());
  b.max.reserve((size_t)cells.GetSize());
  b.current.reserve((size_t)cells.GetSize());
  for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
    if (withOutlines) b.outlines[i] = cells[i].m_points;
    b.max.push_back(cells[i].m_dMaxHeight);
    b.current.push_back(cells[i].m_dHeight);
  }
  return b;
}
