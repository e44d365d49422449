// Saving and loading a drawing of 10,000 entities (Google Benchmark; not run by ctest).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include "dball.h"

namespace {

// Builds the drawing both benchmarks use: n entities on a grid 100 wide, cycling through four
// kinds. Filling happens before the timed loops, so only saving or loading is measured.
void Fill(AcDbDatabase& db, int n) {
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
  for (int i = 0; i < n; ++i) {
    // For example, i = 250 lands at x = 500, y = 20.
    double x = (i % 100) * 10.0, y = (i / 100) * 10.0;
    AcDbEntity* e;
    switch (i % 4) {
      case 0: e = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 5, y + 5, 0)); break;
      case 1: e = new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, 2); break;
      case 2: {
        auto* pl = new AcDbPolyline;
        for (unsigned k = 0; k < 4; ++k) pl->addVertexAt(k, AcGePoint2d(x + (k & 1) * 4, y + (k >> 1) * 4));
        pl->setClosed(true);
        pl->setThickness(24);
        e = pl;
        break;
      }
      default: e = new AcDbText(AcGePoint3d(x, y, 0), "日照", AcDbObjectId::kNull, 2.5); break;
    }
    ms->appendAcDbEntity(e);
    // Once appended, the entity belongs to the database, so it is closed here, not deleted.
    e->close();
  }
  ms->close();
}

// The process id keeps concurrent runs apart; both benchmarks share the name, so each removes its
// file when done.
std::string Path() { return "/tmp/kd_arxdb_bench_" + std::to_string(getpid()) + ".dxf"; }

void BM_Save10k(benchmark::State& state) {
  AcDbDatabase db;
  Fill(db, 10000);
  std::string path = Path();
  for (auto _ : state) db.dxfOut(path.c_str());
  std::remove(path.c_str());
}
BENCHMARK(BM_Save10k)->Unit(benchmark::kMillisecond);

void BM_Load10k(benchmark::State& state) {
  std::string path = Path();
  {
    AcDbDatabase db;
    Fill(db, 10000);
    db.dxfOut(path.c_str());
  }
  for (auto _ : state) {
    // False skips the default drawing, since dxfIn supplies the contents. Constructing and
    // destroying the database counts in the measured time.
    AcDbDatabase db(false);
    db.dxfIn(path.c_str());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_Load10k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
