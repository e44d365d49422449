// Partial-area shadow-method isochrones (command PARTMAPLINE): the run of
// NEWTIMELINE with every step shadow cut to an analysis area (rectangle,
// picked boundary or drawn region); lines along the area's sides are not
// drawn, and the whole-period outline is drawn as the pieces of its rings
// inside the area.
//
// CShadowRunFrame is the frame that the shadow-method variants share:
// parameters, period, selection, obstruction records, unit check, centring,
// the result layer, and the drawing of tagged, grouped isochrone lines.
#pragma once

#include "MainDialog.h"

#include <afxcoll.h>

#include <optional>

#include "ActVars.h"
#include "AnalysisParams.h"
#include "DurationRegions.h"
#include "ShadowBuilding.h"

class CShadowRunFrame {
 public:
  // Parameters, interval and period rules for the level step, step table and
  // hour colours; false (after its message) when the run ends.
  bool Prepare(int levelStep);
  // The obstruction selection; false (after its message) when empty.
  bool Select();
  // Timer, start message and statistic selector.
  void Start();
  // Obstruction records, unit check (scaling extra in the No answer as the
  // obstructions) and centring; false (after its message) when the run ends.
  bool LoadObstructions(AcGePoint3dArray* extra);
  // Current layer saved, KD_RZ_SML made; false (after its message).
  bool MakeResultLayer();
  void RestoreLayer();
  // The end of a run whose every step has the sun below the horizon: the
  // message on the command line, the panel shown, the layer restored.
  void EndWithoutSun();

  // Drawing coordinates of an internal point.
  AcGePoint3d Out(AcGePoint3d p) const;
  int HourColour(int minutes) const;
  // Layer KD_RZ_SML, colour and the minutes under the statistic selector.
  void Tag(const AcDbObjectId& id, int minutes) const;
  // Every ring of the region as a tagged polyline, grouped when more than one.
  void DrawRegionRings(AcDbRegion* region, int minutes) const;
  // The lines drawn, joined with the host's polyline edit, the joined
  // polylines tagged and grouped (also one). A line whose two drawing points
  // lie on one side of skipSides is left out.
  void DrawJoinedLines(const CLineList& lines, int minutes,
                       const AcGePoint3dArray* skipSides = nullptr) const;

  CAnalysisParams m_params;
  CSolarStepArray m_steps;
  CUIntArray m_colours;
  AcDbObjectIdArray m_selected;
  CShadowBuildingList m_buildings;
  CRoofEdgeList m_roofs;
  AcGePoint3d m_centre{0, 0, 0};
  bool m_bMetres = true;
  int m_nSpan = 0;
  int m_nSelector = 10701;

 private:
  std::optional<ActVars> m_layerBack;  // the layer current before the result layer
};

// Colour of an isochrone of the minutes: the hour's colour (the last one for
// later hours), 7 without colours.
int IsochroneHourColour(const CUIntArray& colours, int minutes);
// Anonymous group of the entities (host "_.Group").
void GroupIsochroneIds(const AcDbObjectIdArray& ids);
// A failed duration computation: the progress closed, then the no-data box or
// the unformable-region text (nothing more for a break).
void ReportDurationFailure(DurationStatus status);

// The analysis polygon of an area answer: the rectangle's four corners from
// its two corners A, B (A, (B.x, A.y), B, (A.x, B.y), A) or the returned
// closed chain as it is.
void AnalysisPolygon(int kind, AcGePoint3dArray& points);

// Body of PARTMAPLINE; the panel's guards have run.
void RunShadowIsochronesPartial();

// Registers the body behind the panel's PARTMAPLINE entry.
void RegisterPartialIsochrones();
