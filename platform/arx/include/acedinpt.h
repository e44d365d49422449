// Input-point monitors: applications watch the cursor while the host asks for
// a point and may add text to its tooltip. The headless host computes an input
// point for every "@hover x,y" and "@drag x,y" script line and prints the
// tooltip text the monitors give.
#pragma once
#include "acadstrc.h"
#include "acarray.h"
#include "dbid.h"
#include "gepnt3d.h"
#include "rxobject.h"

// Declares the two abstract sides of watching the cursor: an application derives a monitor and
// registers its pointer with the manager. The monitor receives one input point as a set of
// positions, snap modes and entities, and answers through its first two parameters. The manager
// also pairs on and off calls for forced picks and for the system cursor, each pair with a count
// to query.
class AcApDocument;
class AcGiViewportDraw;
class AcDbCustomOsnapMode;
class AcGeCurve3d;

namespace AcDb {
#ifndef KD_ACDB_OSNAPMASK
#define KD_ACDB_OSNAPMASK
// Each value is a separate bit, so modes combine with |: kOsMaskEnd | kOsMaskCen is 5. In C++ that
// result is an int and needs a cast back to OsnapMask. The macro guard lets another header carry
// the same enum without a redefinition.
enum OsnapMask {
  kOsMaskEnd = 1,
  kOsMaskMid = 2,
  kOsMaskCen = 4,
  kOsMaskNode = 8,
  kOsMaskQuad = 0x10,
  kOsMaskInt = 0x20,
  kOsMaskIns = 0x40,
  kOsMaskPerp = 0x80,
  kOsMaskTan = 0x100,
  kOsMaskNear = 0x200,
  kOsMaskQuick = 0x400,
  kOsMaskApint = 0x800,
  kOsMaskImmediate = 0x10000,
  kOsMaskAllowTan = 0x20000,
  kOsMaskDisablePerp = 0x40000,
  kOsMaskRelCartesian = 0x80000,
  kOsMaskRelPolar = 0x100000,
  kOsMaskNoneOverride = 0x200000
};
#endif
}  // namespace AcDb

class AcEdInputPointMonitor : public AcRxObject {
 public:
  // Text goes back through the two reference parameters, the flag and the pointer; tooltipString
  // is const and can't be edited in place.
  virtual Acad::ErrorStatus monitorInputPoint(
      bool& appendToTooltipStr, char*& additionalTooltipString, AcGiViewportDraw* drawContext,
      AcApDocument* document, bool pointComputed, int history, const AcGePoint3d& lastPoint,
      const AcGePoint3d& rawPoint, const AcGePoint3d& grippedPoint,
      const AcGePoint3d& cartesianSnappedPoint, const AcGePoint3d& osnappedPoint,
      AcDb::OsnapMask osnapMask, const AcArray<AcDbCustomOsnapMode*>& customOsnapModes,
      AcDb::OsnapMask osnapOverrides,
      const AcArray<AcDbCustomOsnapMode*>& customOsnapOverrides,
      const AcArray<AcDbObjectId>& apertureEntities,
      const AcArray<AcDbObjectIdArray>& nestedApertureEntities,
      const AcArray<int>& gsSelectionMark, const AcArray<AcDbObjectId>& keyPointEntities,
      const AcArray<AcDbObjectIdArray>& nestedKeyPointEntities,
      const AcArray<int>& keyPointGsSelectionMark,
      const AcArray<AcGeCurve3d*>& alignmentPaths, const AcGePoint3d& computedPoint,
      const char* tooltipString) = 0;
  // Not pure, unlike monitorInputPoint: a monitor that doesn't override it answers false.
  virtual bool excludeFromOsnapCalculation(const AcArray<AcDbObjectId>& nestedEntity,
                                           int gsSelectionMark) {
    (void)nestedEntity;
    (void)gsSelectionMark;
    return false;
  }
};

class AcEdInputPointManager {
 public:
  virtual ~AcEdInputPointManager() {}
  virtual Acad::ErrorStatus addPointMonitor(AcEdInputPointMonitor* monitor) = 0;
  // Takes the monitor's pointer again, so the application has to keep it after adding.
  virtual Acad::ErrorStatus removePointMonitor(AcEdInputPointMonitor* monitor) = 0;
  virtual Acad::ErrorStatus turnOnForcedPick() = 0;
  virtual Acad::ErrorStatus turnOffForcedPick() = 0;
  virtual int forcedPickCount() const = 0;
  virtual Acad::ErrorStatus disableSystemCursorGraphics() = 0;
  virtual Acad::ErrorStatus enableSystemCursorGraphics() = 0;
  virtual int systemCursorDisableCount() const = 0;
};
