// The headless host's own readers:
//   linetypes  a .lin file loaded with the host command "-linetype" (every
//              name, the file by its path), into a new drawing: each line type
//              loaded holds a pattern the drawing can keep (at most 12 finite
//              lengths, the pattern length their sum).
#include "FuzzTarget.h"

#include <cmath>

#include "acdocman.h"
#include "acedads.h"
#include "acedhost.h"
#include "dbapserv.h"
#include "dbmain.h"
#include "dbsymtb.h"
#include "headless.h"

KD_FUZZ_DRAWING_TARGET(linetypes) {
  static const bool started = [] {
    kdhost::Reset();
    return true;
  }();
  (void)started;
  const std::string path = kdfuzz::WriteInstallFile("fuzz.lin", data, size);
  AcApDocument* doc = kdhost::NewDocument();
  headless::BeginCapture();
  acedCommand(RTSTR, "-linetype", RTSTR, "l", RTSTR, "*", RTSTR, path.c_str(), RTSTR, "", RTNONE);
  headless::EndCapture();
  AcDbLinetypeTable* table = nullptr;
  KD_FUZZ_REQUIRE(doc->database()->getLinetypeTable(table, AcDb::kForRead) == Acad::eOk);
  for (AcDbObjectId id : table->recordIds()) {
    AcDbLinetypeTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) continue;
    KD_FUZZ_REQUIRE(rec->numDashes() <= 12);
    double length = 0;
    for (int i = 0; i < rec->numDashes(); ++i) {
      KD_FUZZ_REQUIRE(std::isfinite(rec->dashLengthAt(i)));
      length += std::fabs(rec->dashLengthAt(i));
    }
    KD_FUZZ_REQUIRE(std::fabs(rec->patternLength() - length) <= 1e-9 * (1 + length));
    rec->close();
  }
  table->close();
  kdhost::CloseDocument(doc);
  return 0;
}
