// Export marker of the solar library. The library is built with hidden
// visibility; its four classes and its free functions are exported whole,
// its tables and name constants stay inside.
#pragma once

#if defined(__GNUC__)
#define TAMBER_API __attribute__((visibility("default")))
#else
#define TAMBER_API
#endif
