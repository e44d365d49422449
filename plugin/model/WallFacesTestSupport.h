// Test helpers of the roof, wall and ridge-line commands: running a routine as
// a test command, and reading back faces, lines and their extended data.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "EngineNames.h"
#include "RingTests.h"
#include "accmd.h"
#include "acdb.h"
#include "acedhost.h"
#include "razod60.h"

namespace roof_test {

inline std::function<int()>& Body() {
  static std::function<int()> body;
  return body;
}
inline int& Result() {
  static int rc = 0;
  return rc;
}
inline void RunBody() { Result() = Body() ? Body()() : 0; }

// Runs the routine as the command TROOFCMD fed with the lines; what it printed.
inline std::string RunCommand(kdhost::HostFixture& host, std::function<int()> body,
                              std::vector<std::string> lines) {
  Body() = std::move(body);
  Result() = 0;
  acedRegCmds->addCommand("ROOF_TEST", "TROOFCMD", "TROOFCMD", ACRX_CMD_MODAL, RunBody);
  lines.insert(lines.begin(), "TROOFCMD");
  return host.Run(lines);
}

inline bool Has(const std::string& out, const std::string& what) {
  return out.find(what) != std::string::npos;
}

// Entities of model space of the type (all types for "*"), drawing order.
inline AcDbObjectIdArray EntitiesOf(const char* type) {
  AcDbObjectIdArray ids, out;
  GetSsFromLastEnt(AcDbObjectId(), ids);
  for (int i = 0; i < ids.length(); ++i) {
    CString t;
    if (GetEntData(ids[i], 0, t) && (CString(type) == "*" || t.CompareNoCase(type) == 0))
      out.append(ids[i]);
  }
  return out;
}

// "TYPE@layer" of every entity of model space, drawing order.
inline std::vector<std::string> Inventory() {
  std::vector<std::string> all;
  AcDbObjectIdArray ids = EntitiesOf("*");
  for (int i = 0; i < ids.length(); ++i) {
    CString type, layer;
    GetEntData(ids[i], 0, type);
    GetEntData(ids[i], 8, layer);
    all.push_back(std::string(type) + "@" + std::string(layer));
  }
  return all;
}

inline std::string PointText(const AcGePoint3d& p) {
  // Rounded to 1e-6: region boundaries come back through the face's frame.
  auto r = [](double v) { return std::fabs(v) < 5e-7 ? 0.0 : std::round(v * 1e6) / 1e6; };
  char buf[96];
  std::snprintf(buf, sizeof buf, "%g,%g,%g", r(p.x), r(p.y), r(p.z));
  return buf;
}

// A face's corners as sorted "x,y,z" texts, each once.
inline std::vector<std::string> Corners(AcDbObjectId face) {
  AcGePoint3dArray pts;
  std::vector<std::string> out;
  if (!GetRegionBoundary(face, pts)) return out;
  for (int i = 0; i < pts.length(); ++i) {
    std::string t = PointText(pts[i]);
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A line's ends as "x,y,z>x,y,z".
inline std::string LineText(AcDbObjectId line) {
  AcGePoint3d a, b;
  GetEntData(line, 10, a);
  GetEntData(line, 11, b);
  return PointText(a) + ">" + PointText(b);
}

inline bool HasUnitMark(AcDbObjectId id) {
  CString mark;
  return GetXdata(id, engine_names::kUnitMarkApp, engine_names::kTextKey, 1000, mark) &&
         mark == "5.5";
}

// The KD_RZ_WDDG point as "x,y,z", "none" when absent.
inline std::string RoofPoint(AcDbObjectId id) {
  AcGePoint3d p;
  if (!GetXdata(id, engine_names::kRoofHeightApp, engine_names::kRoofHeightKey, 1010, p))
    return "none";
  return PointText(p);
}

}  // namespace roof_test
