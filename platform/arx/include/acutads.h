// Result-buffer and small utility functions of the host's C API.
#pragma once
#include "adsdef.h"
#include "adscodes.h"

// New result buffer of the given type (strings start null). Null on failure.
resbuf* acutNewRb(int type);
// Frees a whole chain, with the strings and binary chunks it owns. Answers RTNORM.
int acutRelRb(resbuf* rb);
// Builds a chain from (type, value) pairs ended by 0 or RTNONE:
// RTSHORT/group 60-79,170-179,270-289,370-389,400-409,1060-1070 take int;
// RTLONG/90-99,1071 take int32; RTREAL/RTANG/reals take double;
// RTSTR/strings take const char*; points take const ads_real*;
// RTENAME/RTPICKS/-1..-2,330-369 take const ads_name; RTLB/RTLE/RTDOTE/RTNIL/RTT/RTVOID take nothing.
resbuf* acutBuildList(int type, ...);
// Copy of a string on the heap (release with acutDelString or by acutRelRb).
int acutNewString(const char* src, char*& dest);
char* acutNewString(const char* src);
void acutDelString(char*& str);
// Deep copy of a chain (null for null).
resbuf* acutCopyRb(const resbuf* rb);

// Plan geometry on ads_points.
ads_real acutAngle(const ads_point from, const ads_point to);
ads_real acutDistance(const ads_point a, const ads_point b);
void acutPolar(const ads_point from, ads_real angle, ads_real dist, ads_point result);

// Type of the value a group code carries in an entity list (RTSHORT, RTREAL, RTSTR,
// RT3DPOINT, RTLONG, RTENAME, RTINT64, RTNONE for an unknown code).
int acutGroupCodeType(int groupCode);
