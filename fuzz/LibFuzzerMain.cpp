// The libFuzzer entry of one target, chosen at build time (KD_FUZZ_NAME).
#include "FuzzTarget.h"

// A drawing target checks for leaks at the end only: "-detect_leaks=0" goes
// before the arguments given, so that one given still wins.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!kdfuzz::IsDrawingTarget(KD_FUZZ_NAME)) return 0;
  static char flag[] = "-detect_leaks=0";
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + (args.empty() ? 0 : 1), flag);
  args.push_back(nullptr);
  *argv = args.data();
  *argc = int(args.size()) - 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kdfuzz::Target target = kdfuzz::Find(KD_FUZZ_NAME);
  KD_FUZZ_REQUIRE(target != nullptr);
  return target(data, size);
}
