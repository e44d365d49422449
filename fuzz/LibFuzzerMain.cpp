// The libFuzzer entry of one target, chosen at build time (KD_FUZZ_NAME).
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kdfuzz::Target target = kdfuzz::Find(KD_FUZZ_NAME);
  KD_FUZZ_REQUIRE(target != nullptr);
  return target(data, size);
}
