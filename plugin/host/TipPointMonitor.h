// CTipPointMonitor: the per-document input-point monitor that adds the meaning
// of a result entity (shadow outline, analysis point, isochrone, cone, maximum
// shadow, envelope level, building outline) to the cursor tooltip. It reads
// the extended data of the first entity under the aperture only.
#pragma once

#include <afx.h>

#include "acedinpt.h"

class CTipPointMonitor : public AcEdInputPointMonitor {
 public:
  CTipPointMonitor(bool attach, AcApDocument* document);
  ~CTipPointMonitor() override;

  Acad::ErrorStatus monitorInputPoint(
      bool& appendToTooltipStr, char*& additionalTooltipString, AcGiViewportDraw* drawContext,
      AcApDocument* document, bool pointComputed, int history, const AcGePoint3d& lastPoint,
      const AcGePoint3d& rawPoint, const AcGePoint3d& grippedPoint,
      const AcGePoint3d& cartesianSnappedPoint, const AcGePoint3d& osnappedPoint,
      AcDb::OsnapMask osnapMask, const AcArray<AcDbCustomOsnapMode*>& customOsnapModes,
      AcDb::OsnapMask osnapOverrides, const AcArray<AcDbCustomOsnapMode*>& customOsnapOverrides,
      const AcArray<AcDbObjectId>& apertureEntities,
      const AcArray<AcDbObjectIdArray>& nestedApertureEntities,
      const AcArray<int>& gsSelectionMark, const AcArray<AcDbObjectId>& keyPointEntities,
      const AcArray<AcDbObjectIdArray>& nestedKeyPointEntities,
      const AcArray<int>& keyPointGsSelectionMark, const AcArray<AcGeCurve3d*>& alignmentPaths,
      const AcGePoint3d& computedPoint, const char* tooltipString) override;
  bool excludeFromOsnapCalculation(const AcArray<AcDbObjectId>& nestedEntity,
                                   int gsSelectionMark) override;

  AcApDocument* m_pDocument;  // null when created without attachment

 private:
  char m_szTip[1024];  // the last tooltip text; read by the host after the call
};

// The tooltip text for one entity ("" when none of the rules applies).
CString TipTextForEntity(const AcDbObjectId& id);

// The panel's time basis: answers true for Beijing time. Set by the panel;
// without a reader Beijing time is used.
typedef bool (*TipTimeBasisReader)();
void SetTipTimeBasisReader(TipTimeBasisReader reader);

// Installs the factory and deleter so that every document gets its monitor.
void RegisterTipPointMonitor();
