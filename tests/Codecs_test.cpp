// The round trip of every codec in the registry: random values over the range
// their writers produce are written and read back equal, and bytes the codec
// takes (random, and written values with bytes changed) are written again and
// read back equal.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "AnalysisRecordCodecs.h"
#include "AssayLogCodecs.h"
#include "Cadhost.h"
#include "ColorTable.h"
#include "LabelRecords.h"
#include "MaxShadowRecord.h"
#include "EnvelopeRecords.h"
#include "IsochroneRecords.h"
#include "ComparePoints.h"
#include "DictStorage.h"
#include "ModelRecordCodecs.h"
#include "ModelRecords.h"
#include "PlotFile.h"
#include "PlotFileTestSupport.h"
#include "PlotRatioDlg.h"
#include "RecordCodecs.h"
#include "ReportParamCodec.h"
#include "SettingsFiles.h"
#include "StoreySettingsCodec.h"
#include "WindowDefine.h"
#include "acedhost.h"
#include "dbents.h"
#include "razod60.h"

// The pass that a raw record or file write asks for is made by KdWriteChecked
// alone and handed to its commit by const reference: it cannot be copied,
// moved or kept.
static_assert(!std::is_copy_constructible_v<KdRecordPass>);
static_assert(!std::is_move_constructible_v<KdRecordPass>);
static_assert(!std::is_copy_assignable_v<KdRecordPass>);
static_assert(!std::is_move_assignable_v<KdRecordPass>);
static_assert(!std::is_default_constructible_v<KdRecordPass>);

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

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

AcDbObjectId NewText() {
  AcDbText* t = new AcDbText;
  t->setTextString("0");
  AcDbObjectId id;
  if (AddToDb(t, id) != Acad::eOk) delete t;
  return id;
}

std::string HandleText(AcDbObjectId id) {
  char text[32] = "";
  id.handle().getIntoAsciiBuffer(text, sizeof text);
  return text;
}

}  // namespace

// What a record's commit stores is the bytes its codec checked: the codec's
// bytes stand in the saved drawing as they are (group codes and values, one a
// line), and the record read from the drawing opened again is the value
// written.
TEST(Codecs, CheckedBytesAreTheRecordAsTheSavedDrawingHoldsIt) {
  std::mt19937_64 random(58);
  const SinglePointMarkerRecord marker = RandomSinglePointMarker(random);
  const LitMinutes lit{1440, 37};
  FacadeLabelRecords facade;
  facade.minutes = {0, 1439};
  facade.angle = -3.5;
  const std::string dxf = ::testing::TempDir() + "codecs_as_saved.dxf";
  std::string markerHandle;
  {
    kdhost::HostFixture host;
    const AcDbObjectId a = NewText(), b = NewText(), c = NewText();
    CString why;
    ASSERT_TRUE(WriteLitMinutes(a, lit, &why)) << (const char*)why;
    ASSERT_TRUE(WriteFacadeLabelRecords(b, facade, &why)) << (const char*)why;
    ASSERT_TRUE(WriteSinglePointMarker(c, marker, &why)) << (const char*)why;
    markerHandle = HandleText(c);
    ASSERT_EQ(Acad::eOk, host.Database()->dxfOut(dxf.c_str()));
  }
  const std::string saved = FileText(dxf);
  const struct {
    const char* record;
    std::string bytes;
  } rows[] = {
      {"lit minutes", kLitMinutesCodec.format(lit)},
      {"facade label with its key", kFacadeLabelCodec.format(facade)},
      {"single-point marker", kSinglePointMarkerCodec.format(marker)},
  };
  for (const auto& row : rows) EXPECT_NE(std::string::npos, saved.find(row.bytes)) << row.record << ":\n" << row.bytes;

  kdhost::HostFixture again(dxf);
  AcDbObjectId id;
  ASSERT_EQ(1, HandleToId(&id, AcDbHandle(markerHandle.c_str())));
  SinglePointMarkerRecord back;
  CString why;
  ASSERT_TRUE(ReadSinglePointMarker(id, back, why)) << (const char*)why;
  EXPECT_EQ(kSinglePointMarkerCodec.format(marker), kSinglePointMarkerCodec.format(back));
}

// A saved drawing writes CR and LF of a text as blanks: the codecs refuse
// such texts, so nothing is written that reads back otherwise once saved.
TEST(Codecs, TextsASavedDrawingCannotKeepAreRefused) {
  CString why;
  std::string text;
  for (const char* bad : {"a\nb", "a\rb", "\n"}) {
    EXPECT_FALSE(kBuildingNameRecord.codec.parse(bad, text, why)) << bad;
    MaxShadowRange range;
    EXPECT_FALSE(kMaxShadowRecord.codec.parse(bad, range, why)) << bad;
    resbuf* chain = nullptr;
    EXPECT_FALSE(BytesChain("1:" + std::to_string(std::strlen(bad)) + ":" + bad + "\n", &chain)) << bad;
    acutRelRb(chain);
  }
  std::mt19937_64 random(59);
  SinglePointMarkerRecord marker = RandomSinglePointMarker(random);
  marker.basis = "Tamber\rTime";
  kdhost::HostFixture host;
  const AcDbObjectId id = NewText();
  EXPECT_FALSE(WriteSinglePointMarker(id, marker, &why));
  resbuf* data = nullptr;
  AcDbObject* obj = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(obj, id, AcDb::kForRead));
  data = obj->xData(kSinglePointApp);
  obj->close();
  EXPECT_EQ(nullptr, data) << "nothing written";
  acutRelRb(data);
}
