// The readers of the height and position inference: their settings files
// (gdts.dat through the height window's own load, wzts.dat through the
// position window's), a window group's extended data (the record that the
// window picks of both inferences read), and the log records of both
// inferences as the analysis log reads them from the drawing's dictionaries.
//
// Window group input: one item of the block's extended data per line
// (kdfuzz::XdataChain) after KD_TAMBERWIN. Log input: one item of the
// record's chain per line, "1:TEXT" (a text item) or "40:X" (a real).
//
// What is read holds within its limits, gives its points, and written back
// reads the same.
#include "FuzzTarget.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "AssayLogInference.h"
#include "HeightInferenceDlg.h"
#include "HeightPlaces.h"
#include "InferenceLimits.h"
#include "PositionInferenceDlg.h"
#include "ShiftPoints.h"
#include "TamberNames.h"
#include "WindowGroup.h"
#include "acutads.h"
#include "dbents.h"
#include "dbmain.h"
#include "razod60.h"

namespace {

const char* const kOtherApp = "KD_FUZZ_OTHER";

std::string ReadAll(const std::string& path) {
  std::ifstream is(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
}

// A drawing with one window block reference, made once.
AcDbObjectId WindowBlock() {
  static AcDbObjectId id = [] {
    static AcDbDatabase db(true, true);
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    acdbRegApp(KD_TAMBERWIN);
    acdbRegApp(kOtherApp);
    AcDbBlockTable* blocks = nullptr;
    db.getBlockTable(blocks, AcDb::kForWrite);
    AcDbBlockTableRecord* def = new AcDbBlockTableRecord();
    def->setName("kdwinm");
    AcDbObjectId defId;
    blocks->add(defId, def);
    def->close();
    blocks->close();
    AcDbBlockReference* ref = new AcDbBlockReference(AcGePoint3d(5, 6, 0), defId);
    ref->setRotation(1.0);
    AcDbObjectId made;
    AddToDb(ref, made);
    return made;
  }();
  return id;
}

// The block's data replaced by the chain's, its rotation put back (an old
// record's read turns the block).
bool SetWindowChain(AcDbObjectId id, const resbuf* chain) {
  if (!kdfuzz::SetXdataChain(id, KD_TAMBERWIN, kOtherApp, chain)) return false;
  AcDbBlockReference* ref = nullptr;
  if (acdbOpenObject(ref, id, AcDb::kForWrite) != Acad::eOk || ref == nullptr) return false;
  ref->setRotation(1.0);
  ref->close();
  return true;
}

void RequireWithinLimits(const CWindowGroup& g) {
  KD_FUZZ_REQUIRE(g.m_nFloorCount >= 1 && g.m_nFloorCount <= 1000);
  for (double v : {g.m_dFloorHeight, g.m_dHeightDiff, g.m_dSillHeight, g.m_dWindowWidth, g.m_dWindowHeight,
                   g.m_dAngle})
    KD_FUZZ_REQUIRE(std::isfinite(v) && std::fabs(v) <= 10000);
  for (INT_PTR i = 0; i < g.m_floors.GetSize(); ++i) {
    const CWindowGroupFloor& f = g.m_floors[i];
    KD_FUZZ_REQUIRE(f.m_nFloor >= 0 && f.m_nFloor <= 10000);
    for (double v : {f.m_dFloorHeight, f.m_dSillHeight, f.m_dWindowWidth, f.m_dWindowHeight})
      KD_FUZZ_REQUIRE(std::isfinite(v) && std::fabs(v) <= 10000);
  }
}

// The chain of a log record from "1:" and "40:" lines.
resbuf* LogChain(const uint8_t* data, size_t size) {
  resbuf head;
  head.rbnext = nullptr;
  resbuf* tail = &head;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  while (std::getline(in, line)) {
    resbuf* rb = nullptr;
    if (line.compare(0, 2, "1:") == 0) {
      rb = acutNewRb(1);
      rb->resval.rstring = acutNewString(line.substr(2).c_str());
    } else if (line.compare(0, 3, "40:") == 0) {
      rb = acutNewRb(40);
      rb->resval.rreal = strtod(line.c_str() + 3, nullptr);
    } else {
      continue;
    }
    tail->rbnext = rb;
    tail = rb;
  }
  return head.rbnext;
}

// Which records write back the form they were read in: a position record
// is always written in the present form, so earlier ones are only read.
bool WritesBack(const CHeightAssayLog&) { return true; }
bool WritesBack(const CPosAssayLog& record) { return record.GetVersion() >= 8; }
const KdCodec<CHeightAssayLog>& CodecOf(const CHeightAssayLog&) { return kHeightAssayLogCodec; }
const KdCodec<CPosAssayLog>& CodecOf(const CPosAssayLog&) { return kPosAssayLogCodec; }

// A record read from the chain (the reader of its codec) is listed and
// shown, and (when it has the present layout and writes back its form: the
// older ones are only read) written back reads again to the same chain, as
// its codec's check before a store finds.
template <class Record>
void ReadLogRecord(resbuf* chain) {
  Record record;
  if (!ReadAssayLogChain(chain, record)) return;
  record.GetText();
  AcDbHandleArray handles;
  record.GetHighlightHandles(handles);
  if (!record.m_nOwnLayout || !WritesBack(record)) return;
  resbuf* written = nullptr;
  record.ToRb(&written);
  Record again;
  resbuf* at = written;
  KD_FUZZ_REQUIRE(again.FromRb(&at) == 1);
  resbuf* rewritten = nullptr;
  again.ToRb(&rewritten);
  const resbuf *a = written, *b = rewritten;
  for (; a != nullptr && b != nullptr; a = a->rbnext, b = b->rbnext) {
    KD_FUZZ_REQUIRE(a->restype == b->restype);
    if (a->restype == 1) KD_FUZZ_REQUIRE(std::string(a->resval.rstring) == b->resval.rstring);
  }
  KD_FUZZ_REQUIRE(a == nullptr && b == nullptr);
  acutRelRb(written);
  acutRelRb(rewritten);
  // Its store's check passes: the codec reads the bytes back the same.
  KD_FUZZ_REQUIRE(KdTakesBack(CodecOf(record), record));
}

}  // namespace

KD_FUZZ_TARGET(gdts) {
  const std::string path = kdfuzz::WriteInstallFile("gdts.dat", data, size);
  CHeightSettings read;
  const bool taken = ReadHeightSettings(path.c_str(), read);
  {
    // The window's own load, then the save its close makes.
    CGdtsDlg dlg;
    dlg.LoadSaveSettings(true);
    if (!taken) {
      KD_FUZZ_REQUIRE(dlg.m_dSampleStep == 1.0 && dlg.m_nControlMinutes == 120 && dlg.m_dMaxHeight == 100.0 &&
                      !dlg.m_bWindowMode);
    }
    KD_FUZZ_REQUIRE(FiniteIn(dlg.m_dSampleStep, 0, 10000) && FiniteIn(dlg.m_dMaxHeight, 0, 10000));
    KD_FUZZ_REQUIRE(dlg.m_nControlMinutes >= 0 && dlg.m_nControlMinutes <= 10000);
    KD_FUZZ_REQUIRE(dlg.LoadSaveSettings(false));
  }
  CHeightSettings saved;
  KD_FUZZ_REQUIRE(ReadHeightSettings(path.c_str(), saved));
  KD_FUZZ_REQUIRE(saved.windowMode == read.windowMode && saved.minutes == read.minutes);
  KD_FUZZ_REQUIRE(std::fabs(saved.step - read.step) <= 1e-6 && std::fabs(saved.maxHeight - read.maxHeight) <= 1e-6);
  return 0;
}

KD_FUZZ_TARGET(wzts) {
  const std::string path = kdfuzz::WriteInstallFile("wzts.dat", data, size);
  CPositionSettings first;
  {
    CWztsDlg dlg;
    dlg.LoadSettings();
    first = {dlg.m_nStandard, dlg.m_dInterval, dlg.m_dPrecision, dlg.m_nMaxShift,
             dlg.m_dDirection, dlg.m_bTwoWay, dlg.m_nLineMode};
    KD_FUZZ_REQUIRE(first.Holds());
    KD_FUZZ_REQUIRE(dlg.SaveSettings());
  }
  KD_FUZZ_REQUIRE(ReadAll(path).size() == 40);
  CWztsDlg again;
  again.LoadSettings();
  KD_FUZZ_REQUIRE(again.m_nStandard == first.standard && again.m_nMaxShift == first.maxShift);
  KD_FUZZ_REQUIRE(again.m_dPrecision == first.precision && again.m_dDirection == first.direction);
  return 0;
}

KD_FUZZ_TARGET(wingroup) {
  const AcDbObjectId id = WindowBlock();
  resbuf* chain = kdfuzz::XdataChain(KD_TAMBERWIN, kOtherApp, data, size);
  const bool set = SetWindowChain(id, chain);
  acutRelRb(chain);
  if (!set) return 0;
  CWindowGroup group;
  if (!ReadWindowGroupXdata(id, group)) return 0;
  RequireWithinLimits(group);
  // The points of both inferences: one per floor, or both ends of each.
  CWindowGroupArray groups;
  groups.Add(group);
  CShiftPointArray shift;
  WindowGroupsToShiftPoints(groups, true, shift);
  KD_FUZZ_REQUIRE(shift.GetSize() == group.m_nFloorCount);
  WindowGroupsToShiftPoints(groups, false, shift);
  KD_FUZZ_REQUIRE(shift.GetSize() == 2 * group.m_nFloorCount);
  CArray<CWindowGroup, const CWindowGroup&> heightGroups;
  heightGroups.Add(group);
  CSamplePointArray points;
  CHeightPlaces::BuildWindowPoints(heightGroups, points, false);
  KD_FUZZ_REQUIRE(points.GetSize() == 2 * group.m_nFloorCount);
  // Written back it reads back; a second round gives the same values. A
  // group with a length the record would round is refused, nothing written.
  KD_FUZZ_REQUIRE(SetWindowChain(id, nullptr));
  if (!WindowGroupReadsBack(group)) {
    KD_FUZZ_REQUIRE(!WriteWindowGroupXdata(group));
    CWindowGroup none;
    KD_FUZZ_REQUIRE(!ReadWindowGroupXdata(id, none));
    return 0;
  }
  KD_FUZZ_REQUIRE(WriteWindowGroupXdata(group));
  CWindowGroup once;
  KD_FUZZ_REQUIRE(ReadWindowGroupXdata(id, once));
  KD_FUZZ_REQUIRE(SetWindowChain(id, nullptr));
  KD_FUZZ_REQUIRE(WriteWindowGroupXdata(once));
  CWindowGroup twice;
  KD_FUZZ_REQUIRE(ReadWindowGroupXdata(id, twice));
  KD_FUZZ_REQUIRE(once.IsSameParams(twice) && once.m_nNumber == twice.m_nNumber);
  return 0;
}

KD_FUZZ_TARGET(inferlog) {
  resbuf* chain = LogChain(data, size);
  ReadLogRecord<CHeightAssayLog>(chain);
  ReadLogRecord<CPosAssayLog>(chain);
  acutRelRb(chain);
  return 0;
}
