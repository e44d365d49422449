// Faults made on purpose for the sanitizer builds' own tests: each one must end
// the program with an error, so a program that prints "survived" has let a
// finding pass.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "";
  volatile double big = 1e10;
  volatile int top = INT_MAX;
  if (std::strcmp(what, "float-cast-overflow") == 0) {
    volatile int cast = static_cast<int>(big);
    (void)cast;
  } else if (std::strcmp(what, "signed-overflow") == 0) {
    volatile int sum = top + 1;
    (void)sum;
  } else if (std::strcmp(what, "heap-overflow") == 0) {
    char* bytes = static_cast<char*>(std::malloc(4));
    volatile char past = bytes[top - INT_MAX + 4];
    (void)past;
    std::free(bytes);
  } else if (std::strcmp(what, "data-race") == 0) {
    int shared = 0;
    std::thread other([&shared] { ++shared; });
    ++shared;
    other.join();
  } else {
    std::fprintf(stderr, "unknown check \"%s\"\n", what);
    return 2;
  }
  std::puts("survived");
  return 0;
}
