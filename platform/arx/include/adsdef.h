// Basic types of the host's C API: reals, points, entity and selection-set
// names, and result buffers (resbuf).
#pragma once
#include <cstdint>

typedef double ads_real;
typedef ads_real ads_point[3];
typedef std::int64_t ads_name[2];     // [0] object id value (or set id), [1] database or 0
typedef ads_real ads_matrix[4][4];
typedef ads_real* ads_pointp;
typedef std::int64_t* ads_namep;

enum { X = 0, Y = 1, Z = 2, T = 3 };

struct ads_binary {
    short clen;
    char* buf;
};

union ads_u_val {
    ads_real rreal;
    ads_real rpoint[3];
    short rint;
    char* rstring;
    std::int64_t rlname[2];
    std::int64_t mnLongPtr;
    std::int32_t rlong;
    std::int64_t mnInt64;
    ads_binary rbinary;
    unsigned char ihandle[8];
};

struct resbuf {
    resbuf* rbnext;
    short restype;
    ads_u_val resval;
};

#define ads_point_set(from, to) ((to)[X] = (from)[X], (to)[Y] = (from)[Y], (to)[Z] = (from)[Z])
#define ads_name_set(from, to) ((to)[0] = (from)[0], (to)[1] = (from)[1])
#define ads_name_clear(name) ((name)[0] = (name)[1] = 0)
#define ads_name_nil(name) ((name)[0] == 0 && (name)[1] == 0)
#define ads_name_equal(a, b) ((a)[0] == (b)[0] && (a)[1] == (b)[1])
