// Scans of the source tree (the plug-in, the maker's libraries, solarlib and
// cadpicker) that keep every format on its codec.
//
// Writing side: every raw write of a file or registry value is the commit of
// a codec (KdWriteSettingsFile, through KdCommitFileWhole) or an output that
// only other programs read, marked so at its call site:
//   // output: read by other programs
// and every raw write of a drawing record is one of the commits of
// DrawingRecords.h, which ask for the pass that KdWriteChecked alone makes.
// An entity's text that is not a record is marked
//   // shown only
// Reading side: a record's application, a settings file's bytes or a
// registry value is read raw only in its codec's home; what other programs
// write is marked
//   // input: written by other programs
// A line written any other way skips its codec's check: the tests name it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

namespace fs = std::filesystem;

const char kOutputMark[] = "// output: read by other programs";
const char kInputMark[] = "// input: written by other programs";
const char kShownMark[] = "// shown only";

// ---- Files and registry values written ----

// Whole-file writes, archives and text lines stored, the framework's and the
// C library's files opened for writing (a mode in a variable among them),
// files moved or copied over others, registry values and keys written.
const char kRawWriteSource[] =
    R"(\bWriteFileWhole\s*\(|\bStoreArchiveWhole\s*\(|\bCFileBeside\s+\w+\s*[({]|\bWriteline\s*\(|)"
    R"(\bDataIO\s*\([^;]*,\s*(true|TRUE|1)\s*,|\bfopen\s*\([^;]*"[wa]|\bfopen\s*\([^;]*"r\+|\bofstream\b|)"
    R"(\bfopen\s*\([^;]*,\s*[A-Za-z_][\w.>:\[\]-]*\s*\)\s*([;){?]|&&|\|\||[!=]=|$)|\bfstream\b|)"
    R"(CArchive::store\b|\bmodeWrite\b|\bmodeReadWrite\b|\bfwrite\s*\(|\bzip_open\s*\(|)"
    R"(\bSerializeSettingsFile\s*\([^;]*,\s*false\s*\)|\brename\s*\(|\bMoveFile\w*\s*\(|\bCopyFile\w*\s*\(|)"
    R"(\bcopy_file\s*\(|\bRegSetValue\w*\s*\(|\bRegCreateKey\w*\s*\(|\bRegDelete\w*\s*\(|\bSetStringValue\s*\(|)"
    R"(\bCreateKey\s*\(|\bWriteProfile\w*\s*\(|\bRegWriteString\s*\(|\bWriteSettingString\s*\(|)"
    R"(\bSetSettingInt\s*\(|\bKdCreateBeside\w*\s*\()";
const std::regex kRawWrite(kRawWriteSource);
// Every match of the pattern holds one of these words.
const std::vector<std::string> kRawWriteWords = {
    "WriteFileWhole", "StoreArchiveWhole", "CFileBeside", "Writeline", "DataIO", "fopen", "ofstream", "fstream",
    "CArchive::store", "modeWrite", "modeReadWrite", "fwrite", "zip_open", "SerializeSettingsFile", "rename",
    "MoveFile", "CopyFile", "copy_file", "RegSetValue", "RegCreateKey", "RegDelete", "SetStringValue", "CreateKey",
    "WriteProfile", "RegWriteString", "WriteSettingString", "SetSettingInt", "KdCreateBeside"};

// Where the raw writers are defined, and the codecs' one commit.
const std::set<std::string> kWriterHomes = {
    "plugin/host/FileBeside.cpp", "plugin/host/FileBeside.h", "plugin/host/Codec.cpp", "plugin/host/Codec.h",
    "libs/radove60/radove60.cpp", "libs/radove60/radove60.h",
    // The registry helpers.
    "plugin/host/DictStorage.cpp", "plugin/host/DictStorage.h",
    // The commits of the envelope files' codecs (whole and appended).
    "plugin/inference/PlotFileCommit.cpp",
    // The log window's corner (xpos, ypos), committed through its codec.
    "plugin/log/LogFileDlg.cpp",
    // cadpicker's own values in the product key (cadname, cadpath, cadversion,
    // IsConfigOK), and cadkeypath written only when it reads back.
    "cadpicker/HostSelectDlg.cpp",
};

// ---- Drawing records written ----

// The host's raw writes of drawing records: an entity's extended data (by
// the keyed helpers, the object's setter or an entity list), an Xrecord, a
// dictionary entry, an entity's text.
const char kRawRecordWriteSource[] =
    R"(\bSetXdata\s*\(|\bsetX[Dd]ata\s*\(|\bReplaceXdata(Texts|Items)\s*\(|)"
    R"(\bSetDict(XrecordChain|Chain|Int|String)\s*\(|\bsetFromRbChain\s*\(|\bacdbEntMod\s*\(|)"
    R"(\bsetAt\s*\(\s*[^,()]+(\([^()]*\))?\s*,\s*[^,()]+(\([^()]*\))?\s*,|)"
    R"(\bsetTextString\s*\(|\bSetEntData\s*\([^;]*,\s*1\s*,)";
const std::regex kRawRecordWrite(kRawRecordWriteSource);
const std::vector<std::string> kRawRecordWriteWords = {
    "SetXdata", "setX", "ReplaceXdata", "SetDict", "setFromRbChain", "acdbEntMod", "setAt", "setTextString",
    "SetEntData"};

const std::set<std::string> kRecordWriterHomes = {
    "libs/razod60/Xdata.cpp",      "libs/razod60/razod60.h",      "plugin/host/DictStorage.cpp",
    "plugin/host/DictStorage.h",   "plugin/host/DrawingRecords.cpp", "plugin/host/DrawingRecords.h",
    "plugin/engine/TestDrawing.h",  // the tests' drawings, damaged records among them
    // The entity-list writer (its groups, never extended data) and the text
    // makers, which set what their callers hand them.
    "libs/razod60/EntityData.cpp", "libs/razod60/Create.cpp", "plugin/host/TextSpec.cpp",
};

// Lines that the pattern takes but that write no record of ours, each with why.
const std::map<std::string, std::string> kNotRecords = {
    {"plugin/log/DrawingRoutines.cpp: if (dict->setAt(\"*\", grp, id) != Acad::eOk) {",
     "an unnamed group of the drawing's group dictionary"},
};

// ---- Drawing records read ----

// Raw reads of a record's application: keyed items, an object's extended
// data, an entity list with it, an Xrecord or dictionary entry, an item's
// bytes; and an entity's text taken back.
const char kRawRecordReadSource[] =
    R"(\bGetXdata\s*\(|\bgetX[Dd]ata\s*\(|(\.|->)xData\s*\(|\bacdbEntGetX\s*\(|)"
    R"(\bGetDict(Xrecord|Int|String)\s*\(|(\.|->)rbChain\s*\(|\bxd\.get(String|Integer|Real|Point)\s*\(|)"
    R"(\bKdRead(XdataItem|AppItems)Bytes\s*\(|\btextString\s*\(|\bGetEntData\s*\([^;]*,\s*1\s*,)";
const std::regex kRawRecordRead(kRawRecordReadSource);
const std::vector<std::string> kRawRecordReadWords = {
    "GetXdata", "getX", "xData", "acdbEntGetX", "GetDict", "rbChain", "xd.get", "KdRead", "textString",
    "GetEntData"};

// Where the raw readers are defined, and the homes of the codecs that read
// their records with them.
const std::set<std::string> kRecordReaderHomes = {
    "libs/razod60/Xdata.cpp", "libs/razod60/razod60.h", "libs/razod60/EntityData.cpp",
    "plugin/host/DictStorage.cpp", "plugin/host/DictStorage.h", "plugin/host/DrawingRecords.cpp",
    "plugin/host/DrawingRecords.h",
    "libs/razod60/Selection.cpp",            // whether an object has an application at all
    "plugin/host/TimeLabelCodecs.cpp",       // BjAndTamberTime
    "plugin/host/SinglePointRecords.cpp",    // ztamberlux
    "plugin/host/MaxShadowRecord.cpp",       // MaxShadow
    "plugin/comparison/ComparePoints.cpp",   // the compare points
    "plugin/model/WindowGroup.cpp",          // KD_TAMBERWIN
    "plugin/log/AssayLog.cpp",               // the analysis log's Xrecords
    "plugin/panel/ParamFile.cpp",            // the panel's kdtamber Xrecord
    "plugin/host/ResultLineRecords.cpp",     // TAMBER_MAPLINE minutes
    "plugin/analyses/LineAnalysis.cpp",      // shadowh (an empty text reads as none)
};

// ---- Settings files and registry values read ----

// Raw reads of a file's bytes (the C library's, the streams', the
// framework's, archives and text lines loaded) and of registry values.
const char kRawFileReadSource[] =
    R"(\bKdReadFileBytes\s*\(|\bfopen\s*\([^;]*"r[bt]?"|\bifstream\b|\bmodeRead\b|)"
    R"(\bDataIO\s*\([^;]*,\s*(false|FALSE|0)\s*,|\bSerializeSettingsFile\s*\([^;]*,\s*true\s*\)|)"
    R"(\bLoadArchiveWhole\s*\(|\bGetline\s*\(|\bReadData\s*\(|\bCIniFile\b|)"
    R"(\bRegQueryValue\w*\s*\(|\bGetStringValue\s*\(|\bGetProfile\w*\s*\(|\bRegReadString\s*\(|)"
    R"(\bReadSettingString\s*\(|\bGetSettingInt\s*\(|\.Read\s*\(\s*"[^"]*"\s*,)";
const std::regex kRawFileRead(kRawFileReadSource);
const std::vector<std::string> kRawFileReadWords = {
    "KdReadFileBytes", "fopen", "ifstream", "modeRead", "DataIO", "SerializeSettingsFile", "LoadArchiveWhole",
    "Getline", "ReadData", "CIniFile", "RegQueryValue", "GetStringValue", "GetProfile", "RegReadString",
    "ReadSettingString", "GetSettingInt", ".Read"};

const std::set<std::string> kFileReaderHomes = {
    "plugin/host/Codec.cpp", "plugin/host/Codec.h", "plugin/host/FileBeside.cpp", "plugin/host/FileBeside.h",
    "libs/radove60/radove60.cpp", "libs/radove60/radove60.h", "plugin/host/DictStorage.cpp",
    "plugin/host/DictStorage.h",
    "plugin/host/SettingsFiles.cpp",       // the settings files' reports
    "plugin/panel/LockParaDlg.cpp",        // lockpara.dat, whose tail a write keeps
    "plugin/inference/PlotFile.cpp",       // the envelope files' codecs
    "plugin/inference/PlotFileParser.cpp",
    "plugin/inference/PlotBlockCodecs.cpp",
    "plugin/inference/PlotProject.cpp",
    "plugin/inference/PlotFileCommit.cpp",
    "plugin/log/LogFileDlg.cpp",      // the log window's corner (xpos, ypos) and its codec
    "plugin/host/HostMenu.cpp",       // cadkeypath, read through kHostKeyPathCodec
    "cadpicker/HostSelectDlg.cpp",    // cadpicker's own values in the product key
};

// ---- Being moved to codecs ----
// Files whose readers (and the writers beside them) are being replaced by
// codecs: each line names the file and what it still does raw. An entry
// goes when its file's records and settings go through their codecs.
const std::map<std::string, std::string> kBeingMovedToCodecs = {
};

struct Scan {
  const char* name;
  const std::regex* pattern;
  const char* source;                      // the pattern's text
  const std::vector<std::string>* words;  // a line holding none of them cannot match
  const std::set<std::string>* homes;
  const char* mark;  // a line marked so (or under a line marked so) passes; nullptr: none does
  const char* advice;
};

const Scan kFileWrites = {"file and registry writes", &kRawWrite, kRawWriteSource, &kRawWriteWords, &kWriterHomes, kOutputMark,
                          "use KdWriteSettingsFile with the format's codec, or mark an export \"// output: read "
                          "by other programs\""};
const Scan kRecordWrites = {"record writes", &kRawRecordWrite, kRawRecordWriteSource, &kRawRecordWriteWords,
                            &kRecordWriterHomes, kShownMark,
                            "use KdWriteXdataItem, or KdWriteChecked with a commit of DrawingRecords.h; mark a "
                            "text for the eye \"// shown only\""};
const Scan kRecordReads = {"record reads", &kRawRecordRead, kRawRecordReadSource, &kRawRecordReadWords,
                           &kRecordReaderHomes, kShownMark,
                           "read through the record's codec (KdReadXdataItem, or the codec's reader in its home)"};
const Scan kFileReads = {"settings reads", &kRawFileRead, kRawFileReadSource, &kRawFileReadWords,
                         &kFileReaderHomes, kInputMark,
                         "use KdReadSettingsFile with the format's codec, or mark what other programs write "
                         "\"// input: written by other programs\""};

bool Scanned(const fs::path& p) {
  const std::string name = p.filename().string();
  const std::string ext = p.extension().string();
  if (ext != ".cpp" && ext != ".h") return false;
  for (const char* skip : {"_test.cpp", "_bench.cpp", "_bench.h", "TestSupport.h", "Testing.h"})
    if (name.size() >= std::string(skip).size() &&
        name.compare(name.size() - std::string(skip).size(), std::string::npos, skip) == 0)
      return false;
  return true;
}

enum class Seen { None, Finding, Home, Marked, NotARecord };

bool HoldsAWord(const Scan& scan, const std::string& code) {
  for (const std::string& w : *scan.words)
    if (code.find(w) != std::string::npos) return true;
  return false;
}

// What the scan makes of the line of the file (rel: its path from the
// source root), previous being the line above it. byWords: the pattern is
// tried only on a line holding one of the scan's words (false: on every line).
Seen Look(const Scan& scan, const std::string& rel, const std::string& line, const std::string& previous,
          bool byWords = true) {
  const size_t code = line.find_first_not_of(" \t");
  if (code == std::string::npos || line.compare(code, 2, "//") == 0 || line[code] == '#') return Seen::None;
  const std::string text = line.substr(0, line.find("//"));
  if (byWords && !HoldsAWord(scan, text)) return Seen::None;
  if (!std::regex_search(text, *scan.pattern)) return Seen::None;
  if (scan.homes->count(rel)) return Seen::Home;
  if (scan.mark && (line.find(scan.mark) != std::string::npos || previous.find(scan.mark) != std::string::npos))
    return Seen::Marked;
  if (scan.pattern == &kRawRecordWrite && kNotRecords.count(rel + ": " + line.substr(code)))
    return Seen::NotARecord;
  return Seen::Finding;
}

struct Tally {
  std::vector<std::string> findings;
  int matches = 0, homes = 0, marked = 0;
};

const Scan* const kScans[] = {&kFileWrites, &kRecordWrites, &kRecordReads, &kFileReads};

void Count(Tally& t, Seen seen, const std::string& rel, int n, const std::string& line) {
  if (seen == Seen::None) return;
  ++t.matches;
  if (seen == Seen::Home) ++t.homes;
  if (seen == Seen::Marked) ++t.marked;
  if (seen == Seen::Finding)
    t.findings.push_back(rel + ":" + std::to_string(n) + ": " + line.substr(line.find_first_not_of(" \t")));
}

// The scanned files of the source tree, by path from its root, read once
// and looked at by every scan in the same pass.
std::map<const Scan*, Tally> ScanTree() {
  const fs::path root = fs::path(SourceFile("plugin")).parent_path();
  std::map<const Scan*, Tally> tallies;
  for (const char* top : {"plugin", "libs", "solarlib", "cadpicker"}) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / top)) {
      if (!e.is_regular_file() || !Scanned(e.path())) continue;
      const std::string rel = fs::relative(e.path(), root).generic_string();
      if (kBeingMovedToCodecs.count(rel)) continue;
      std::ifstream in(e.path());
      std::string line, previous;
      for (int n = 1; std::getline(in, line); ++n, previous = line)
        for (const Scan* scan : kScans) Count(tallies[scan], Look(*scan, rel, line, previous), rel, n, line);
    }
  }
  return tallies;
}

const Tally& TreeTally(const Scan& scan) {
  static const std::map<const Scan*, Tally> tallies = ScanTree();
  return tallies.at(&scan);
}

void ExpectNoFindings(const Scan& scan, const Tally& t) {
  std::string list;
  for (const std::string& f : t.findings) list += "\n  " + f;
  EXPECT_TRUE(t.findings.empty()) << scan.name << " without a codec (" << scan.advice << "):" << list;
  EXPECT_GT(t.homes, 0) << scan.name << ": the scan does look";
}

}  // namespace

TEST(CodecWrites, EveryRawWriteIsACodecCommitOrAMarkedOutput) {
  const Tally& t = TreeTally(kFileWrites);
  ExpectNoFindings(kFileWrites, t);
  EXPECT_GT(t.marked, 0);  // it sees the marked exports
}

TEST(CodecWrites, EveryRecordWriteIsACodecCommit) { ExpectNoFindings(kRecordWrites, TreeTally(kRecordWrites)); }

TEST(CodecWrites, EveryRecordIsReadInItsCodecsHome) { ExpectNoFindings(kRecordReads, TreeTally(kRecordReads)); }

TEST(CodecWrites, EverySettingsFileIsReadInItsCodecsHome) {
  const Tally& t = TreeTally(kFileReads);
  ExpectNoFindings(kFileReads, t);
  EXPECT_GT(t.marked, 0);  // it sees the marked inputs
}

// Each idiom is caught in an ordinary file; the same line passes in a home
// of its scan, marked (where the scan has a mark) or under a marked line;
// reads and codec writes pass.
TEST(CodecWrites, TheScansCatchEachIdiom) {
  const std::string plain = "plugin/panel/Plain.cpp";
  const struct {
    const Scan* scan;
    const char* line;
    const char* home;  // a file where the line passes
  } caught[] = {
      {&kFileWrites, "  if (!Writeline(path, items)) ReportFileNotSaved(path);", "libs/radove60/radove60.cpp"},
      {&kFileWrites, "  CFileBeside out(path);", "plugin/host/FileBeside.cpp"},
      {&kFileWrites, "  CFileBeside out{path};", "plugin/host/FileBeside.cpp"},
      {&kFileWrites, "  return WriteFileWhole(path, s.data(), s.size());", "plugin/host/Codec.cpp"},
      {&kFileWrites, "  DataIO(path, true, this);", "libs/radove60/radove60.cpp"},
      {&kFileWrites, "  FILE* f = fopen(p.c_str(), \"wb\");", "libs/radove60/radove60.cpp"},
      {&kFileWrites, "  FILE* f = std::fopen(p.c_str(), mode);", "plugin/host/Codec.cpp"},
      {&kFileWrites, "  if (FILE* f = fopen(KdPath(path).c_str(), m_mode)) {", "plugin/host/Codec.cpp"},
      {&kFileWrites, "  if (!file.Open(path, CFile::modeReadWrite)) return;", "plugin/host/FileBeside.cpp"},
      {&kFileWrites, "  std::fstream io(path, std::ios::in | std::ios::out);", "plugin/host/Codec.cpp"},
      {&kFileWrites, "  StoreArchiveWhole(path, [&](CArchive& ar) { ar << v; });", "libs/radove60/radove60.cpp"},
      {&kFileWrites, "  if (SerializeSettingsFile(dlg, path, false)) return 1;", "plugin/host/Codec.cpp"},
      {&kFileWrites, "  if (std::rename(temp.c_str(), path.c_str()) != 0) return false;",
       "plugin/host/FileBeside.cpp"},
      {&kFileWrites, "  ::rename(a, b);", "plugin/host/FileBeside.cpp"},
      {&kFileWrites, "  if (CopyFile(installPath + from, to, FALSE)) return true;", "plugin/host/FileBeside.cpp"},
      {&kFileWrites, "  const int fd = KdCreateBesideSystem(path, &temp);", "plugin/host/FileBeside.cpp"},
      {&kFileWrites, "  RegSetValueEx(m_hKey, name, 0, REG_SZ, data, size);", "libs/radove60/radove60.cpp"},
      {&kFileWrites, "  key.SetStringValue(m_strVersion, \"cadversion\");", "libs/radove60/radove60.cpp"},
      {&kFileWrites, "  if (reg.CreateKey(menuKey)) {", "plugin/host/DictStorage.cpp"},
      {&kFileWrites, "  SetSettingInt(\"xpos\", window.left);", "plugin/host/DictStorage.cpp"},
      {&kFileWrites, "  AfxGetApp()->WriteProfileInt(\"pos\", \"x\", x);", "plugin/host/DictStorage.cpp"},
      {&kRecordWrites, "  SetXdata(id, kApp, 10001, 1000, text);", "plugin/host/DrawingRecords.cpp"},
      {&kRecordWrites, "    ent->setXData(name);", "plugin/host/DictStorage.cpp"},
      {&kRecordWrites, "  xdata.setXdata(obj);", "libs/razod60/Xdata.cpp"},
      {&kRecordWrites, "  xd->setXdata(obj);", "libs/razod60/Xdata.cpp"},
      {&kRecordWrites, "  ok = SetDictInt(kind, kKey, k, nullptr) == 1;", "plugin/host/DictStorage.cpp"},
      {&kRecordWrites, "  ReplaceXdataTexts(block, app, texts, &why);", "plugin/host/DictStorage.cpp"},
      {&kRecordWrites, "  rec->setFromRbChain(chain);", "plugin/host/DictStorage.cpp"},
      {&kRecordWrites, "  bool ok = put(rb) && acdbEntMod(list) == RTNORM;", "libs/razod60/EntityData.cpp"},
      {&kRecordWrites, "    if (nod->setAt(dictionary, sub, subId) != Acad::eOk) {", "plugin/host/DictStorage.cpp"},
      {&kRecordWrites, "  t->setTextString(number);", "plugin/host/TextSpec.cpp"},
      {&kRecordWrites, "  SetEntData(text, 1, (const char*)wanted);", "libs/razod60/EntityData.cpp"},
      {&kRecordReads, "  if (GetXdata(id, \"ztamberlux\", 10001, 1000, t)) return t;",
       "plugin/host/DrawingRecords.cpp"},
      {&kRecordReads, "  const bool read = xd.getXdata(obj) == Acad::eOk;", "libs/razod60/Xdata.cpp"},
      {&kRecordReads, "  if (!xd.getString(kBaseKey, item)) return;", "plugin/comparison/ComparePoints.cpp"},
      {&kRecordReads, "  resbuf* rb = obj->xData(app);", "libs/razod60/Selection.cpp"},
      {&kRecordReads, "  resbuf* list = acdbEntGetX(name, apps);", "libs/razod60/EntityData.cpp"},
      {&kRecordReads, "  if (!GetDictXrecord(kind, key, &chain, nullptr)) return 0;", "plugin/log/AssayLog.cpp"},
      {&kRecordReads, "  if (!GetDictString(kTotalDict, key, index, nullptr)) {", "plugin/log/AssayLog.cpp"},
      {&kRecordReads, "  resbuf* chain = rec->rbChain();", "plugin/host/DictStorage.cpp"},
      {&kRecordReads, "  KdReadXdataItemBytes(id, app, 10001, 1000, bytes);", "plugin/host/DrawingRecords.cpp"},
      {&kRecordReads, "    if (!GetEntData(texts[i], 1, text)) continue;", "libs/razod60/EntityData.cpp"},
      {&kRecordReads, "  const int n = atoi(t->textString());", "plugin/host/TimeLabelCodecs.cpp"},
      {&kFileReads, "  KdReadFileBytes(path, old);", "plugin/host/Codec.h"},
      {&kFileReads, "  FILE* f = std::fopen(KdPath(path).c_str(), \"rb\");", "plugin/host/Codec.cpp"},
      {&kFileReads, "  std::ifstream in(path, std::ios::binary);", "plugin/host/Codec.cpp"},
      {&kFileReads, "  if (!file.Open(name, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;",
       "plugin/host/Codec.cpp"},
      {&kFileReads, "  DataIO(path, false, this);", "libs/radove60/radove60.cpp"},
      {&kFileReads, "  SerializeSettingsFile(*this, path, true);", "plugin/host/SettingsFiles.cpp"},
      {&kFileReads, "  if (!Getline(path, items)) return;", "libs/radove60/radove60.cpp"},
      {&kFileReads, "  CIniFile ini(path);", "libs/radove60/radove60.cpp"},
      {&kFileReads, "  if (GetSettingInt(\"xpos\", &x) && GetSettingInt(\"ypos\", &y)) {",
       "plugin/host/DictStorage.cpp"},
      {&kFileReads, "    if (!key.GetStringValue(path, \"Path\")) path.Empty();", "libs/radove60/radove60.cpp"},
      {&kFileReads, "    if (!product.Read(\"cadkeypath\", recorded)) recorded.Empty();",
       "libs/radove60/radove60.cpp"},
      {&kFileReads, "  LONG r = RegQueryValueEx(m_hKey, name, NULL, &type, buffer, &size);",
       "libs/radove60/radove60.cpp"},
  };
  for (const auto& c : caught) {
    const std::string line = c.line;
    EXPECT_EQ(Seen::Finding, Look(*c.scan, plain, line, "")) << c.scan->name << ": " << line;
    EXPECT_EQ(Seen::Home, Look(*c.scan, c.home, line, "")) << c.scan->name << ": " << line;
    if (c.scan->mark) {
      EXPECT_EQ(Seen::Marked, Look(*c.scan, plain, line + "  " + c.scan->mark, "")) << line;
      EXPECT_EQ(Seen::Marked, Look(*c.scan, plain, line, std::string("  ") + c.scan->mark)) << line;
    }
  }
  // The group of DrawingRoutines passes as no record; the same call on the
  // named-objects dictionary does not.
  EXPECT_EQ(Seen::NotARecord, Look(kRecordWrites, "plugin/log/DrawingRoutines.cpp",
                                   "  if (dict->setAt(\"*\", grp, id) != Acad::eOk) {", ""));
  EXPECT_EQ(Seen::Finding, Look(kRecordWrites, "plugin/log/DrawingRoutines.cpp",
                                "  if (nod->setAt(\"*\", grp, id) != Acad::eOk) {", ""));
  const struct {
    const Scan* scan;
    const char* line;
  } passed[] = {
      {&kFileWrites, "  DataIO(path, false, this);"},
      {&kFileWrites, "  SerializeSettingsFile(*this, path, true);"},
      {&kFileWrites, "  FILE* f = fopen(p.c_str(), \"rb\");"},
      {&kFileWrites, "  FILE* f = std::fopen(Join(dir, name).c_str(), \"rb\");"},
      {&kFileWrites, "  std::ifstream in(path);"},
      {&kFileWrites, "  if (!file.Open(path, CFile::modeRead)) return;"},
      {&kFileWrites, "  KdWriteSettingsFile(kVolumeCodec, v, SettingsPath());"},
      {&kFileWrites, "  CString renamed = RenameOf(path);"},
      {&kRecordWrites, "  GetXdata(id, kApp, 10001, 1000, text);"},
      {&kRecordWrites, "  KdWriteXdataItem(kShadeTime, id, minute, &why);"},
      {&kRecordWrites, "  KdCommitXdataItems(pass, id, app, texts, {}, &why);"},
      {&kRecordWrites, "  ids.setAt(i, id);"},
      {&kRecordWrites, "  pts.setAt(i, AcGePoint3d(x, y, z));"},
      {&kRecordWrites, "  SetEntData(id, 50, rotation);"},
      {&kRecordReads, "  KdReadXdataItem(kShadeTimeRecord, id, minute);"},
      {&kRecordReads, "  if (!GetEntData(id, 10, p)) p.set(0, 0, 0);"},
      {&kRecordReads, "  ReadSinglePointMarker(id, record, why);"},
      {&kFileReads, "  KdReadSettingsFile(kVolumeCodec, path, v);"},
      {&kFileReads, "  if (file.Read(&bf, sizeof bf) != sizeof bf) return FALSE;"},
  };
  for (const auto& p : passed) EXPECT_EQ(Seen::None, Look(*p.scan, plain, p.line, "")) << p.line;
}

namespace {

// Where each character of a pattern's text stands: its depth in groups, and
// whether it is inside a bracket or escaped.
struct PatternPlace {
  int depth = 0;
  bool inBracket = false, escaped = false;
};

std::vector<PatternPlace> Places(const std::string& re) {
  std::vector<PatternPlace> places(re.size());
  PatternPlace now;
  for (size_t i = 0; i < re.size(); ++i) {
    places[i] = now;
    places[i].escaped = false;
    const char c = re[i];
    if (c == '\\' && i + 1 < re.size()) {
      places[++i] = now;
      places[i].escaped = true;
    } else if (now.inBracket) {
      now.inBracket = c != ']';
    } else if (c == '[') {
      now.inBracket = true;
      places[i].inBracket = true;
    } else if (c == '(') {
      ++now.depth;
    } else if (c == ')') {
      --now.depth;
      places[i].depth = now.depth;
    }
  }
  return places;
}

// The top-level alternatives of a pattern's text.
std::vector<std::string> Alternatives(const std::string& re) {
  const std::vector<PatternPlace> places = Places(re);
  std::vector<std::string> out(1);
  for (size_t i = 0; i < re.size(); ++i) {
    if (re[i] == '|' && places[i].depth == 0 && !places[i].inBracket && !places[i].escaped)
      out.emplace_back();
    else
      out.back() += re[i];
  }
  return out;
}

// Whether every text the alternative matches holds the word: the word (its
// dots escaped) stands in it outside groups and brackets, and no repeat
// follows it.
bool WordStandsIn(const std::string& alternative, const std::string& word) {
  std::string literal;
  for (char c : word) literal += c == '.' ? std::string("\\.") : std::string(1, c);
  const std::vector<PatternPlace> places = Places(alternative);
  for (size_t at = alternative.find(literal); at != std::string::npos; at = alternative.find(literal, at + 1)) {
    const size_t end = at + literal.size();
    bool plain = !places[at].escaped;
    for (size_t i = at; i < end && plain; ++i) plain = places[i].depth == 0 && !places[i].inBracket;
    const char next = end < alternative.size() ? alternative[end] : '\0';
    if (plain && next != '?' && next != '*' && next != '{') return true;
  }
  return false;
}

}  // namespace

// A line holding none of a scan's words is never tried on its pattern: every
// alternative of the pattern holds one of the words wherever it matches, and
// on the lines of the scans' homes, where the matches are, the scan by words
// sees what the pattern alone sees.
TEST(CodecWrites, TheWordsKeepEveryMatch) {
  EXPECT_TRUE(WordStandsIn(R"(\bfopen\s*\([^;]*"[wa])", "fopen"));
  EXPECT_TRUE(WordStandsIn(R"((\.|->)xData\s*\()", "xData"));
  EXPECT_TRUE(WordStandsIn(R"(\.Read\s*\(\s*")", ".Read"));
  EXPECT_FALSE(WordStandsIn(R"(\bRead\s*\()", ".Read"));
  EXPECT_FALSE(WordStandsIn(R"(\b(f|x)open\s*\()", "fopen"));
  EXPECT_FALSE(WordStandsIn(R"(\bfopen?\s*\()", "fopen"));
  EXPECT_FALSE(WordStandsIn(R"(\bf[o]pen\s*\()", "fopen"));
  EXPECT_EQ(3u, Alternatives(R"(a(b|c)|[|]d|e\|f)").size());

  const fs::path root = fs::path(SourceFile("plugin")).parent_path();
  for (const Scan* scan : kScans) {
    for (const std::string& alternative : Alternatives(scan->source)) {
      bool held = false;
      for (const std::string& word : *scan->words) held = held || WordStandsIn(alternative, word);
      EXPECT_TRUE(held) << scan->name << ": none of the words stands in " << alternative;
    }
    int matches = 0;
    for (const std::string& rel : *scan->homes) {
      std::ifstream in(root / rel);
      std::string line, previous;
      for (; std::getline(in, line); previous = line) {
        const Seen plain = Look(*scan, rel, line, previous, false);
        EXPECT_EQ(plain, Look(*scan, rel, line, previous)) << scan->name << ": " << rel << ": " << line;
        matches += plain != Seen::None;
      }
    }
    EXPECT_GT(matches, 0) << scan->name;
  }
}
