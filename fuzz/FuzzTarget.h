// Fuzz targets: one function per reader, taking the bytes of one input file.
// A target answers 0; a fault (a sanitizer report, a crash, or a broken
// promise checked with KD_FUZZ_REQUIRE) ends the program.
//
//   KD_FUZZ_TARGET(ini) { ... data, size ... return 0; }
//   KD_FUZZ_DRAWING_TARGET(dxf) { ... }   (see IsDrawingTarget)
//
// Every target is registered by name. The libFuzzer programs (scripts/fuzz)
// run one each; the test FuzzInputs runs every committed input of every
// target (fuzz/corpus/<name>/ and fuzz/regress/<name>/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbid.h"

struct resbuf;

namespace kdfuzz {

typedef int (*Target)(const uint8_t* data, size_t size);

struct Registrar {
  Registrar(const char* name, Target target, bool drawing = false);
};
Target Find(const std::string& name);
std::vector<std::string> Names();
// A drawing target: every input makes drawing objects, whose ids live as
// long as the process (platform/arx), so each input leaves memory behind.
// Its libFuzzer program checks for leaks at the end only, not after every
// input (a check scans the whole heap), and scripts/fuzz restarts it now and
// then.
bool IsDrawingTarget(const std::string& name);

// A private install folder (ends with '/') named by a private registry, made
// once per process.
const std::string& InstallFolder();
// Writes the bytes to a file of the install folder; answers its path.
std::string WriteInstallFile(const char* name, const uint8_t* data, size_t size);

// An entity's extended data from the input's lines, one item a line, a
// letter and its value, after the application's own 1001 item:
//   k N   key (1070)        s TEXT  string (1000)     i N  integer (1070)
//   l N   long (1071)       r X     real (1040)       p X Y Z  point (1010)
//   a     otherApp's data from here on (1001)
resbuf* XdataChain(const char* app, const char* otherApp, const uint8_t* data, size_t size);
// The entity's data of both applications replaced by the chain's (none for
// a null chain).
bool SetXdataChain(AcDbObjectId id, const char* app, const char* otherApp, const resbuf* chain);

}  // namespace kdfuzz

#define KD_FUZZ_TARGET(name)                                                  \
  static int KdFuzz_##name(const uint8_t* data, size_t size);                 \
  static ::kdfuzz::Registrar kdFuzzRegistrar_##name(#name, KdFuzz_##name);    \
  static int KdFuzz_##name(const uint8_t* data, size_t size)

#define KD_FUZZ_DRAWING_TARGET(name)                                          \
  static int KdFuzz_##name(const uint8_t* data, size_t size);                 \
  static ::kdfuzz::Registrar kdFuzzRegistrar_##name(#name, KdFuzz_##name, true); \
  static int KdFuzz_##name(const uint8_t* data, size_t size)

#define KD_FUZZ_REQUIRE(cond)                                                 \
  do {                                                                        \
    if (!(cond)) {                                                            \
      std::fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                           \
    }                                                                         \
  } while (0)
