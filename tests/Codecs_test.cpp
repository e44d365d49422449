// The round trip of every codec in the registry: random values over the range
// their writers produce are written and read back equal, and bytes the codec
// takes (random, and written values with bytes changed) are written again and
// read back equal.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "AnalysisRecordCodecs.h"
#include "AssayLogCodecs.h"
#include "Cadhost.h"
#include "ColorTable.h"
#include "LabelRecords.h"
#include "EnvelopeRecords.h"
#include "IsochroneRecords.h"
#include "ComparePoints.h"
#include "ModelRecordCodecs.h"
#include "PlotFile.h"
#include "PlotFileTestSupport.h"
#include "PlotRatioDlg.h"
#include "RecordCodecs.h"
#include "ReportParamCodec.h"
#include "SettingsFiles.h"
#include "StoreySettingsCodec.h"
#include "WindowDefine.h"

namespace {

// ---- The registry: every module's codecs ----
std::vector<KdCodecEntry> AllCodecs() {
  std::vector<KdCodecEntry> all;
  AddHostCodecs(all);
  AddPanelCodecs(all);
  AddModelCodecs(all);
  AddInferenceSettingsCodecs(all);
  AddStoreySettingsCodecs(all);
  AddReportParamCodec(all);
  AddEnvelopeCodecs(all);
  AddRecordCodecs(all);
  AddLabelRecordCodecs(all);
  AddIsochroneRecordCodecs(all);
  AddEnvelopeRecordCodecs(all);
  AddAnalysisRecordCodecs(all);
  AddComparePointRecordCodecs(all);
  AddAssayLogCodecs(all);
  AddModelRecordCodecs(all);
  return all;
}

// The bytes with a few bytes changed, inserted or removed.
std::string Changed(std::string bytes, std::mt19937_64& random) {
  std::uniform_int_distribution<int> edits(1, 4), kind(0, 2), byte(0, 255);
  for (int k = edits(random); k > 0; --k) {
    const size_t at = bytes.empty() ? 0 : std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random);
    switch (kind(random)) {
      case 0:
        if (!bytes.empty()) bytes[at] = char(byte(random));
        break;
      case 1:
        bytes.insert(bytes.begin() + at, char(byte(random)));
        break;
      default:
        if (!bytes.empty()) bytes.erase(at, 1);
    }
  }
  return bytes;
}

}  // namespace

TEST(Codecs, WrittenValuesReadBackEqual) {
  std::mt19937_64 random(55);
  for (const KdCodecEntry& codec : AllCodecs()) {
    for (int i = 0; i < 300; ++i) {
      CString why;
      if (!codec.roundTripRandomValue(random, why)) {
        ADD_FAILURE() << (const char*)why;
        break;  // one failure a codec
      }
    }
  }
}

TEST(Codecs, BytesTakenAreWrittenAndReadBackEqual) {
  std::mt19937_64 random(56);
  std::uniform_int_distribution<int> length(0, 64), byte(0, 255);
  for (const KdCodecEntry& codec : AllCodecs()) {
    for (int i = 0; i < 300; ++i) {
      std::string noise(size_t(length(random)), '\0');
      for (char& c : noise) c = char(byte(random));
      for (const std::string& bytes : {noise, Changed(codec.formatRandomValue(random), random)}) {
        CString why;
        if (!codec.roundTripBytes(bytes, why)) {
          ADD_FAILURE() << (const char*)why;
          i = 300;  // one failure a codec
          break;
        }
      }
    }
  }
}

// Inputs that once went wrong: each is refused, or taken and written back equal.
TEST(Codecs, FoundInputsRoundTrip) {
  const auto file = [](const std::string& name) {
    std::ifstream in(SourceFile(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const struct {
    const char* codec;
    std::string bytes;
  } cases[] = {
      // A style ending in a lone GBK lead byte took the separator after it once written.
      {"kdfont.dat", file("fuzz/regress/kdfont/lone_lead_byte")},
      {"kdfont.dat", std::string("\xCB\xCE\xCC\xE5\xFB;2.5;5.0;TAMBERTXT;\r\n")},
  };
  const std::vector<KdCodecEntry> all = AllCodecs();
  for (const auto& c : cases) {
    ASSERT_FALSE(c.bytes.empty());
    int seen = 0;
    for (const KdCodecEntry& codec : all) {
      if (std::string(codec.name) != c.codec) continue;
      ++seen;
      CString why;
      EXPECT_TRUE(codec.roundTripBytes(c.bytes, why)) << (const char*)why;
    }
    EXPECT_GT(seen, 0) << c.codec;
  }
}

// The readers refuse what their writers never write: a colour table doubled
// (two BEGIN lines, bands 1-33 twice), bands out of order, bands that do not
// sum to the maximum; a style that ends in a lone lead byte.
TEST(Codecs, FilesTheWritersNeverWriteAreRefused) {
  std::string doubled;
  for (int copy = 0; copy < 2; ++copy) {
    doubled += "BEGIN|100.000000|3.000000\r\n";
    for (int i = 1; i <= 33; ++i)
      doubled += "COLORBEGIN|" + std::to_string(i) + "|" + (i < 33 ? "3" : "4") + "|" + std::to_string(1 + 5 * (i - 1)) + "\r\n";
  }
  const std::string single = doubled.substr(0, doubled.size() / 2);
  ColorDefTable table;
  CString why;
  EXPECT_TRUE(kColorDefCodec.parse(single, table, why)) << (const char*)why;
  EXPECT_EQ(table.bands.size(), 33u);
  for (const std::string& bad :
       {doubled, single + "COLORBEGIN|1|3|1\r\n", std::string("BEGIN|100|3\r\nCOLORBEGIN|2|100|1\r\n"),
        std::string("BEGIN|100|3\r\nCOLORBEGIN|1|50|1\r\n"), std::string("COLORBEGIN|1|3|1\r\nCOLORBEGIN|1|3|1\r\n")})
    EXPECT_FALSE(kColorDefCodec.parse(bad, table, why)) << bad;
  // Without a BEGIN line (the default table) the bands give the total.
  EXPECT_TRUE(kColorDefCodec.parse("COLORBEGIN|1|3.000000|1\r\nCOLORBEGIN|2|4.000000|6\r\n", table, why));
}
