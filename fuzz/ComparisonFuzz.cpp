// The records of the multi-floor comparisons that come from the drawing: a
// comparison point's extended data, as a chain of result buffers on its
// entity, read by the routine that INSERTCMPPT's "S" and the numbering use.
//
// Input: one item of the chain per line, a letter and its value:
//   k N   key (1070)        s TEXT  string (1000)     i N  integer (1070)
//   l N   long (1071)       r X     real (1040)       p X Y Z  point (1010)
//   a     another application's data from here on (1001)
// The chain starts with the point's application. A record is read whole or
// not at all; one read is within the limits, builds its storeys and writes
// back to a record that reads the same.
#include "FuzzTarget.h"

#include <cmath>
#include <sstream>

#include "ComparePoints.h"
#include "StoreyLimits.h"
#include "acutads.h"
#include "dbmain.h"
#include "razod60.h"

namespace {

const char* const kOtherApp = "KD_FUZZ_OTHER";

// The chain of the input's lines, after the point's application.
resbuf* BuildChain(const uint8_t* data, size_t size) {
  resbuf* head = acutBuildList(1001, kCmpPtApp, RTNONE);
  resbuf* tail = head;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const char kind = line[0];
    const std::string value = line.size() > 2 ? line.substr(2) : std::string();
    resbuf* rb = nullptr;
    switch (kind) {
      case 'k':
      case 'i':
        rb = acutNewRb(1070);
        rb->resval.rint = (short)atoi(value.c_str());
        break;
      case 'l':
        rb = acutNewRb(1071);
        rb->resval.rlong = atoi(value.c_str());
        break;
      case 's':
        rb = acutNewRb(1000);
        rb->resval.rstring = acutNewString(value.c_str());
        break;
      case 'a':
        rb = acutNewRb(1001);
        rb->resval.rstring = acutNewString(kOtherApp);
        break;
      case 'r':
        rb = acutNewRb(1040);
        rb->resval.rreal = atof(value.c_str());
        break;
      case 'p': {
        rb = acutNewRb(1010);
        std::istringstream xyz(value);
        for (int i = 0; i < 3; ++i) {
          double v = 0;
          xyz >> v;
          rb->resval.rpoint[i] = v;
        }
        break;
      }
      default:
        continue;
    }
    tail->rbnext = rb;
    tail = rb;
  }
  return head;
}

// A drawing with one comparison point's block stand-in, made once.
AcDbObjectId Holder() {
  static AcDbObjectId id = [] {
    static AcDbDatabase db(true, true);
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    acdbRegApp(kCmpPtApp);
    acdbRegApp(kOtherApp);
    AcDbObjectId made;
    MakeCircle(AcGePoint3d(10, 20, 0), 1.0, made);
    return made;
  }();
  return id;
}

// The entity's data of both applications replaced by the chain's (none for
// a null chain).
bool SetChain(AcDbObjectId id, const resbuf* chain) {
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForWrite) != Acad::eOk || obj == nullptr) return false;
  resbuf* clear = acutBuildList(1001, kCmpPtApp, 1001, kOtherApp, RTNONE);
  bool set = obj->setXData(clear) == Acad::eOk;
  acutRelRb(clear);
  if (chain != nullptr) set = obj->setXData(chain) == Acad::eOk;
  obj->close();
  return set;
}

void RequireWithinLimits(const CCmpPt& pt) {
  KD_FUZZ_REQUIRE(IsPointNumberValue(pt.number));
  KD_FUZZ_REQUIRE(IsStoreyCountValue(pt.storeyCount));
  KD_FUZZ_REQUIRE(IsStoreyHeightValue(pt.storeyHeight));
  KD_FUZZ_REQUIRE(IsStoreyOffsetValue(pt.indoorOutdoorDiff));
  KD_FUZZ_REQUIRE(IsStoreyOffsetValue(pt.sillHeight));
  KD_FUZZ_REQUIRE(pt.overrides.GetSize() <= pt.storeyCount);
}

}  // namespace

KD_FUZZ_TARGET(cmppt) {
  const AcDbObjectId id = Holder();
  resbuf* chain = BuildChain(data, size);
  const bool set = SetChain(id, chain);
  acutRelRb(chain);
  if (!set) return 0;
  CCmpPt pt;
  const CmpPtRecord read = ReadCmpPtRecord(id, pt);
  if (read != kCmpPtRead) {
    KD_FUZZ_REQUIRE(pt.number == -1 && pt.storeyCount == 0 && pt.overrides.GetSize() == 0);
    return 0;
  }
  RequireWithinLimits(pt);
  pt.RebuildStoreys();
  KD_FUZZ_REQUIRE(pt.storeys.GetSize() == pt.storeyCount && pt.overrides.GetSize() == 0);
  // Written back (as INSERTCMPPT writes a new point) it reads the same.
  KD_FUZZ_REQUIRE(SetChain(id, nullptr));
  KD_FUZZ_REQUIRE(WriteCmpPtXdata(pt, 0));
  CCmpPt again;
  KD_FUZZ_REQUIRE(ReadCmpPtRecord(id, again) == kCmpPtRead);
  KD_FUZZ_REQUIRE(again.number == pt.number && again.storeyCount == pt.storeyCount);
  KD_FUZZ_REQUIRE(std::fabs(again.storeyHeight - pt.storeyHeight) <= 0.0005 + 1e-9 * pt.storeyHeight);
  KD_FUZZ_REQUIRE(std::fabs(again.sillHeight - pt.sillHeight) <= 0.0005 + 1e-9 * pt.sillHeight);
  return 0;
}
