// The host's fixed-width integer types and its boolean.
#pragma once
#include <cstdint>

// Maps the host's integer names to <cstdint> types, scoped in a struct so they are written
// Adesk::Int32. The pointer-sized names are 64 bits wide whatever the platform's pointer size.
struct Adesk {
  typedef int8_t Int8;
  typedef int16_t Int16;
  typedef int32_t Int32;
  typedef int64_t Int64;
  typedef uint8_t UInt8;
  typedef uint16_t UInt16;
  typedef uint32_t UInt32;
  typedef uint64_t UInt64;
  typedef unsigned char uchar;
  typedef unsigned short ushort;
  typedef unsigned int uint;
  typedef int64_t LongPtr;
  typedef uint64_t ULongPtr;
  typedef int64_t IntPtr;
  typedef uint64_t UIntPtr;
  typedef Int64 IntDbId;
  typedef bool Boolean;
  static constexpr bool kFalse = false;
  static constexpr bool kTrue = true;
};
