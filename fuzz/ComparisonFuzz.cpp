// The records of the multi-floor comparisons that come from the drawing: a
// comparison point's extended data, as a chain of result buffers on its
// entity, read by the routine that INSERTCMPPT's "S" and the numbering use.
//
// Input: one item of the chain per line (kdfuzz::XdataChain), after the
// point's application. A record is read whole or
// not at all; one read is within the limits, builds its storeys and writes
// back to a record that reads the same.
#include "FuzzTarget.h"

#include <cmath>

#include "ComparePoints.h"
#include "StoreyLimits.h"
#include "acutads.h"
#include "dbmain.h"
#include "razod60.h"

namespace {

const char* const kOtherApp = "KD_FUZZ_OTHER";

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
  resbuf* chain = kdfuzz::XdataChain(kCmpPtApp, kOtherApp, data, size);
  const bool set = kdfuzz::SetXdataChain(id, kCmpPtApp, kOtherApp, chain);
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
  KD_FUZZ_REQUIRE(kdfuzz::SetXdataChain(id, kCmpPtApp, kOtherApp, nullptr));
  // A length with more decimals than the record keeps (made outside the
  // plug-in) is refused, never written rounded.
  const bool keeps = CmpPtReadsBack(pt);
  KD_FUZZ_REQUIRE(WriteCmpPtXdata(pt, 0) == keeps);
  if (!keeps) return 0;
  CCmpPt again;
  KD_FUZZ_REQUIRE(ReadCmpPtRecord(id, again) == kCmpPtRead);
  KD_FUZZ_REQUIRE(again.number == pt.number && again.storeyCount == pt.storeyCount);
  KD_FUZZ_REQUIRE(std::fabs(again.storeyHeight - pt.storeyHeight) <= 0.0005 + 1e-9 * pt.storeyHeight);
  KD_FUZZ_REQUIRE(std::fabs(again.sillHeight - pt.sillHeight) <= 0.0005 + 1e-9 * pt.sillHeight);
  return 0;
}
