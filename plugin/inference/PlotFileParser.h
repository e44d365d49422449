// The envelope files' one grammar: a file or bytes read in one pass, every
// wanted section following its own keywords and checking its numbers
// (PlotFile.h). The file's readers, the block codecs and the project's
// import all parse with it.
#pragma once

#include <cstdio>
#include <string>

#include "PlotFile.h"

namespace plot_file {

// The sections a reading takes, as bits.
struct Sections {
  enum : unsigned {
    kBase = 1,
    kInterface = 2,
    kRanges = 4,
    kSteps = 8,
    kWindows = 16,
    kOutlines = 32,
    kHeights = 64,  // every generation, or the one asked for
    kCount = 128,
    kMaxGeneration = 256,
    kAll = 511,
    // The bytes are blocks on their own (a codec's), not a file: generation
    // numbers are not held to the blocks present.
    kAlone = 512,
  };
};

// Reasons of a refusal that the codecs and the import give too.
extern const char* const kIncomplete;  // "文件不完整"
extern const char* const kTooLarge;    // "文件过大"

// The sections of f (read from where it stands) or of bytes; generation 0
// for every generation, else that one alone. false with why in error and
// out partly filled.
bool ParseFile(FILE* f, unsigned sections, int generation, CPlotFileContents& out, CPlotFileError& error);
bool ParseBytes(const std::string& bytes, unsigned sections, int generation, CPlotFileContents& out,
                CPlotFileError& error);

}  // namespace plot_file
