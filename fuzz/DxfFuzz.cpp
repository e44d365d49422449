// The DXF reader: any input is refused or read; what is read saves, and its
// save reads back equal (saved again, to the same text).
#include "FuzzTarget.h"

#include <fstream>
#include <iterator>

#include "dbmain.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream is(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
}

// Reads `in` into a fresh working database and saves it to `out`: false when
// the reader refuses the file.
bool ReadAndSave(const std::string& in, const std::string& out) {
  AcDbDatabase db(true, true);
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  bool read = db.dxfIn(in.c_str()) == Acad::eOk;
  if (read) KD_FUZZ_REQUIRE(db.dxfOut(out.c_str()) == Acad::eOk);
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  return read;
}

}  // namespace

KD_FUZZ_DRAWING_TARGET(dxf) {
  const std::string& dir = kdfuzz::InstallFolder();
  std::string in = kdfuzz::WriteInstallFile("fuzz.dxf", data, size);
  if (!ReadAndSave(in, dir + "save1.dxf")) return 0;
  KD_FUZZ_REQUIRE(ReadAndSave(dir + "save1.dxf", dir + "save2.dxf"));
  KD_FUZZ_REQUIRE(ReadAll(dir + "save1.dxf") == ReadAll(dir + "save2.dxf"));
  return 0;
}
