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
const std::regex kRawWrite(
    R"(\bWriteFileWhole\s*\(|\bStoreArchiveWhole\s*\(|\bCFileBeside\s+\w+\s*[({]|\bWriteline\s*\(|)"
    R"(\bDataIO\s*\([^;]*,\s*(true|TRUE|1)\s*,|\bfopen\s*\([^;]*"[wa]|\bfopen\s*\([^;]*"r\+|\bofstream\b|)"
    R"(\bfopen\s*\([^;]*,\s*[A-Za-z_][\w.>:\[\]-]*\s*\)\s*([;){?]|&&|\|\||[!=]=|$)|\bfstream\b|)"
    R"(CArchive::store\b|\bmodeWrite\b|\bmodeReadWrite\b|\bfwrite\s*\(|\bzip_open\s*\(|)"
    R"(\bSerializeSettingsFile\s*\([^;]*,\s*false\s*\)|\brename\s*\(|\bMoveFile\w*\s*\(|\bCopyFile\w*\s*\(|)"
    R"(\bcopy_file\s*\(|\bRegSetValue\w*\s*\(|\bRegCreateKey\w*\s*\(|\bRegDelete\w*\s*\(|\bSetStringValue\s*\(|)"
    R"(\bCreateKey\s*\(|\bWriteProfile\w*\s*\(|\bRegWriteString\s*\(|\bWriteSettingString\s*\(|)"
    R"(\bSetSettingInt\s*\()");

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
const std::regex kRawRecordWrite(
    R"(\bSetXdata\s*\(|\bsetX[Dd]ata\s*\(|\bReplaceXdata(Texts|Items)\s*\(|)"
    R"(\bSetDict(XrecordChain|Chain|Int|String)\s*\(|\bsetFromRbChain\s*\(|\bacdbEntMod\s*\(|)"
    R"(\bsetAt\s*\(\s*[^,()]+(\([^()]*\))?\s*,\s*[^,()]+(\([^()]*\))?\s*,|)"
    R"(\bsetTextString\s*\(|\bSetEntData\s*\([^;]*,\s*1\s*,)");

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
const std::regex kRawRecordRead(
    R"(\bGetXdata\s*\(|\bgetX[Dd]ata\s*\(|(\.|->)xData\s*\(|\bacdbEntGetX\s*\(|)"
    R"(\bGetDict(Xrecord|Int|String)\s*\(|(\.|->)rbChain\s*\(|\bxd\.get(String|Integer|Real|Point)\s*\(|)"
    R"(\bKdRead(XdataItem|AppItems)Bytes\s*\(|\btextString\s*\(|\bGetEntData\s*\([^;]*,\s*1\s*,)");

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
const std::regex kRawFileRead(
    R"(\bKdReadFileBytes\s*\(|\bfopen\s*\([^;]*"r[bt]?"|\bifstream\b|\bmodeRead\b|)"
    R"(\bDataIO\s*\([^;]*,\s*(false|FALSE|0)\s*,|\bSerializeSettingsFile\s*\([^;]*,\s*true\s*\)|)"
    R"(\bLoadArchiveWhole\s*\(|\bGetline\s*\(|\bReadData\s*\(|\bCIniFile\b|)"
    R"(\bRegQueryValue\w*\s*\(|\bGetStringValue\s*\(|\bGetProfile\w*\s*\(|\bRegReadString\s*\(|)"
    R"(\bReadSettingString\s*\(|\bGetSettingInt\s*\(|\.Read\s*\(\s*"[^"]*"\s*,)");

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
  const std::set<std::string>* homes;
  const char* mark;  // a line marked so (or under a line marked so) passes; nullptr: none does
  const char* advice;
};

const Scan kFileWrites = {"file and registry writes", &kRawWrite, &kWriterHomes, kOutputMark,
                          "use KdWriteSettingsFile with the format's codec, or mark an export \"// output: read "
                          "by other programs\""};
const Scan kRecordWrites = {"record writes", &kRawRecordWrite, &kRecordWriterHomes, kShownMark,
                            "use KdWriteXdataItem, or KdWriteChecked with a commit of DrawingRecords.h; mark a "
                            "text for the eye \"// shown only\""};
const Scan kRecordReads = {"record reads", &kRawRecordRead, &kRecordReaderHomes, kShownMark,
                           "read through the record's codec (KdReadXdataItem, or the codec's reader in its home)"};
const Scan kFileReads = {"settings reads", &kRawFileRead, &kFileReaderHomes, kInputMark,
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

// What the scan makes of the line of the file (rel: its path from the
// source root), previous being the line above it.
Seen Look(const Scan& scan, const std::string& rel, const std::string& line, const std::string& previous) {
  const size_t code = line.find_first_not_of(" \t");
  if (code == std::string::npos || line.compare(code, 2, "//") == 0 || line[code] == '#') return Seen::None;
  if (!std::regex_search(line.substr(0, line.find("//")), *scan.pattern)) return Seen::None;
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

Tally ScanTree(const Scan& scan) {
  const fs::path root = fs::path(SourceFile("plugin")).parent_path();
  Tally t;
  for (const char* top : {"plugin", "libs", "solarlib", "cadpicker"}) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / top)) {
      if (!e.is_regular_file() || !Scanned(e.path())) continue;
      const std::string rel = fs::relative(e.path(), root).generic_string();
      if (kBeingMovedToCodecs.count(rel)) continue;
      std::ifstream in(e.path());
      std::string line, previous;
      for (int n = 1; std::getline(in, line); ++n, previous = line) {
        const Seen seen = Look(scan, rel, line, previous);
        if (seen == Seen::None) continue;
        ++t.matches;
        if (seen == Seen::Home) ++t.homes;
        if (seen == Seen::Marked) ++t.marked;
        if (seen == Seen::Finding)
          t.findings.push_back(rel + ":" + std::to_string(n) + ": " + line.substr(line.find_first_not_of(" \t")));
      }
    }
  }
  return t;
}

void ExpectNoFindings(const Scan& scan, const Tally& t) {
  std::string list;
  for (const std::string& f : t.findings) list += "\n  " + f;
  EXPECT_TRUE(t.findings.empty()) << scan.name << " without a codec (" << scan.advice << "):" << list;
  EXPECT_GT(t.homes, 0) << scan.name << ": the scan does look";
}

}  // namespace

TEST(CodecWrites, EveryRawWriteIsACodecCommitOrAMarkedOutput) {
  const Tally t = ScanTree(kFileWrites);
  ExpectNoFindings(kFileWrites, t);
  EXPECT_GT(t.marked, 0);  // it sees the marked exports
}

TEST(CodecWrites, EveryRecordWriteIsACodecCommit) { ExpectNoFindings(kRecordWrites, ScanTree(kRecordWrites)); }

TEST(CodecWrites, EveryRecordIsReadInItsCodecsHome) { ExpectNoFindings(kRecordReads, ScanTree(kRecordReads)); }

TEST(CodecWrites, EverySettingsFileIsReadInItsCodecsHome) {
  const Tally t = ScanTree(kFileReads);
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
