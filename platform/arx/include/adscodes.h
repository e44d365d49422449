// Result codes and result-buffer type codes of the host's C API.
#pragma once

// Result codes
#define RTNONE 5000       // no result
#define RTREAL 5001       // real number
#define RTPOINT 5002      // 2D point (z ignored)
#define RTSHORT 5003      // short integer
#define RTANG 5004        // angle
#define RTSTR 5005        // string
#define RTENAME 5006      // entity name
#define RTPICKS 5007      // selection set name
#define RTORINT 5008      // orientation
#define RT3DPOINT 5009    // 3D point
#define RTLONG 5010       // 32-bit integer
#define RTVOID 5014       // blank symbol
#define RTLB 5016         // list begin
#define RTLE 5017         // list end
#define RTDOTE 5018       // dotted pair
#define RTNIL 5019        // nil
#define RTDXF0 5020       // group code 0 in a filter list
#define RTT 5021          // T atom
#define RTRESBUF 5023     // resbuf
#define RTMODELESS 5027   // interrupted by a modeless dialog
#define RTINT64 5031      // 64-bit integer

#define RTNORM 5100       // request succeeded
#define RTERROR (-5001)   // some other error
#define RTCAN (-5002)     // user cancelled
#define RTREJ (-5003)     // request rejected
#define RTFAIL (-5004)    // link failure
#define RTKWORD (-5005)   // keyword returned
#define RTINPUTTRUNCATED (-5008)

// Function-code results of registered LISP functions
#define RSRSLT 1
#define RSERR 3
