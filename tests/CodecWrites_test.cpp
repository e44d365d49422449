// Every raw write of a file in the plug-in and the maker's libraries is either
// the commit of a codec (KdWriteSettingsFile, through KdCommitFileWhole) or an
// output that only other programs read, marked so at its call site:
//   // output: read by other programs
// A settings file written any other way skips its codec's read-back: this
// test names the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

namespace fs = std::filesystem;

// The raw writers: whole-file writes, archives and text lines stored, the
// framework's and the C library's files opened for writing.
const std::regex kRawWrite(
    R"(\bWriteFileWhole\s*\(|\bStoreArchiveWhole\s*\(|\bCFileBeside\s+\w+\s*\(|\bWriteline\s*\(|)"
    R"(\bDataIO\s*\([^;]*,\s*(true|TRUE|1)\s*,|\bfopen\s*\([^;]*"[wa]|\bfopen\s*\([^;]*"r\+|\bofstream\b|)"
    R"(CArchive::store\b|\bmodeWrite\b|\bfwrite\s*\(|\bzip_open\s*\(|\bSerializeSettingsFile\s*\([^;]*,\s*false\s*\))");

const char kOutputMark[] = "// output: read by other programs";

// Where the raw writers are defined, and the codecs' one commit.
const std::set<std::string> kWriterHomes = {
    "plugin/host/FileBeside.cpp", "plugin/host/FileBeside.h", "plugin/host/Codec.cpp", "plugin/host/Codec.h",
    "libs/radove60/radove60.cpp", "libs/radove60/radove60.h",
    // The commits of the envelope files' codecs (whole and appended).
    "plugin/inference/PlotFileCommit.cpp",
};

// ---- Formats not yet through a codec ----
// Each line: a file of the source tree and the format it still writes raw.
// An entry goes when its file's writers go through a codec.
const std::set<std::string> kNotYetThroughACodec = {};

// The host's raw writes of drawing records: an entity's extended data, an
// Xrecord, a dictionary entry. Only their homes and the commits of
// DrawingRecords.h, which ask for the pass that KdWriteChecked alone makes,
// call them.
const std::regex kRawRecordWrite(
    R"(\bSetXdata\s*\(|\bsetXData\s*\(|\.setXdata\s*\(|\bReplaceXdata(Texts|Items)\s*\(|)"
    R"(\bSetDict(XrecordChain|Chain|Int|String)\s*\(|\bsetFromRbChain\s*\()");

const std::set<std::string> kRecordWriterHomes = {
    "libs/razod60/Xdata.cpp",      "libs/razod60/razod60.h",      "plugin/host/DictStorage.cpp",
    "plugin/host/DictStorage.h",   "plugin/host/DrawingRecords.cpp", "plugin/host/DrawingRecords.h",
    "plugin/engine/TestDrawing.h",  // the tests' drawings, damaged records among them
};

// Records not yet written through their codecs. An entry goes when its file's
// writers do.
const std::set<std::string> kRecordsNotYetThroughACodec = {};

bool Scanned(const fs::path& p) {
  const std::string name = p.filename().string();
  const std::string ext = p.extension().string();
  if (ext != ".cpp" && ext != ".h") return false;
  for (const char* skip : {"_test.cpp", "_bench.cpp", "TestSupport.h", "Testing.h"})
    if (name.size() >= std::string(skip).size() && name.compare(name.size() - std::string(skip).size(), std::string::npos, skip) == 0)
      return false;
  return true;
}

}  // namespace

TEST(CodecWrites, EveryRawWriteIsACodecCommitOrAMarkedOutput) {
  const fs::path root = fs::path(SourceFile("plugin")).parent_path();
  std::vector<std::string> unmarked;
  int rawWrites = 0, marked = 0;
  for (const char* top : {"plugin", "libs"}) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / top)) {
      if (!e.is_regular_file() || !Scanned(e.path())) continue;
      const std::string rel = fs::relative(e.path(), root).generic_string();
      if (kWriterHomes.count(rel) || kNotYetThroughACodec.count(rel)) continue;
      std::ifstream in(e.path());
      std::string line, previous;
      for (int n = 1; std::getline(in, line); ++n, previous = line) {
        const size_t code = line.find_first_not_of(" \t");
        if (code == std::string::npos || line.compare(code, 2, "//") == 0) continue;
        if (!std::regex_search(line.substr(0, line.find("//")), kRawWrite)) continue;
        ++rawWrites;
        if (line.find(kOutputMark) != std::string::npos || previous.find(kOutputMark) != std::string::npos) {
          ++marked;
          continue;
        }
        unmarked.push_back(rel + ":" + std::to_string(n) + ": " + line.substr(code));
      }
    }
  }
  std::string list;
  for (const std::string& u : unmarked) list += "\n  " + u;
  EXPECT_TRUE(unmarked.empty()) << "written without a codec (use KdWriteSettingsFile with the format's codec, or "
                                   "mark an export \""
                                << kOutputMark << "\"):" << list;
  // The scan sees the marked exports, so it does look.
  EXPECT_GT(marked, 0);
  EXPECT_EQ(rawWrites, marked + int(unmarked.size()));
}

// The pattern catches each kind of raw write and passes reads and codec writes.
TEST(CodecWrites, TheScanFindsAWriteWithoutItsCodec) {
  for (const char* text : {"  if (!Writeline(path, items)) ReportFileNotSaved(path);",
                           "  CFileBeside out(path);", "  return WriteFileWhole(path, s.data(), s.size());",
                           "  DataIO(path, true, this);", "  FILE* f = fopen(p.c_str(), \"wb\");",
                           "  StoreArchiveWhole(path, [&](CArchive& ar) { ar << v; });",
                           "  if (SerializeSettingsFile(dlg, path, false)) return 1;"})
    EXPECT_TRUE(std::regex_search(std::string(text), kRawWrite)) << text;
  for (const char* text : {"  DataIO(path, false, this);", "  SerializeSettingsFile(*this, path, true);", "  FILE* f = fopen(p.c_str(), \"rb\");",
                           "  KdWriteSettingsFile(kVolumeCodec, v, SettingsPath());"})
    EXPECT_FALSE(std::regex_search(std::string(text), kRawWrite)) << text;
}

// Every raw write of a drawing record is in its home: the rest write through
// a codec (KdWriteXdataItem, or KdWriteChecked with a commit of
// DrawingRecords.h).
TEST(CodecWrites, EveryRecordWriteIsACodecCommit) {
  const fs::path root = fs::path(SourceFile("plugin")).parent_path();
  std::vector<std::string> raw;
  int homes = 0;
  for (const char* top : {"plugin", "libs"}) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / top)) {
      if (!e.is_regular_file() || !Scanned(e.path())) continue;
      const std::string rel = fs::relative(e.path(), root).generic_string();
      if (kRecordsNotYetThroughACodec.count(rel)) continue;
      std::ifstream in(e.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        const size_t code = line.find_first_not_of(" \t");
        if (code == std::string::npos || line.compare(code, 2, "//") == 0) continue;
        if (!std::regex_search(line.substr(0, line.find("//")), kRawRecordWrite)) continue;
        if (kRecordWriterHomes.count(rel))
          ++homes;
        else
          raw.push_back(rel + ":" + std::to_string(n) + ": " + line.substr(code));
      }
    }
  }
  std::string list;
  for (const std::string& r : raw) list += "\n  " + r;
  EXPECT_TRUE(raw.empty()) << "drawing records written without a codec (use KdWriteXdataItem, or KdWriteChecked "
                              "with a commit of DrawingRecords.h):"
                           << list;
  EXPECT_GT(homes, 0);  // the scan does look
  for (const char* text : {"  SetXdata(id, kApp, 10001, 1000, text);", "    ent->setXData(name);",
                           "  xdata.setXdata(obj);", "  ok = SetDictInt(kind, kKey, k, nullptr) == 1;",
                           "  ReplaceXdataTexts(block, app, texts, &why);", "  rec->setFromRbChain(chain);"})
    EXPECT_TRUE(std::regex_search(std::string(text), kRawRecordWrite)) << text;
  for (const char* text : {"  GetXdata(id, kApp, 10001, 1000, text);", "  KdWriteXdataItem(kShadeTime, id, minute, &why);",
                           "  KdCommitXdataItems(pass, id, app, texts, {}, &why);"})
    EXPECT_FALSE(std::regex_search(std::string(text), kRawRecordWrite)) << text;
}
