// Height labels of buildings: a TriAngle insert on the outline and a TEXT with
// the height (and the base in brackets when the building is raised), both on
// KD_RZ_JZBG and tied to the building by the extended data BuildHandle (key
// 10001, group 1000, the building's handle in hexadecimal).
//
// A missing block file only leaves the insert out: the text is still drawn,
// and nothing else of the drawing gets BuildHandle, is mirrored or grouped.
// Text height: the main panel's text height times the unit scale (2.5 without
// a panel). A relabelled building's emptied anonymous label group is erased.
#pragma once

#include <afx.h>

#include <string>

#include "DrawingRecords.h"
#include "dbid.h"
#include "gepnt3d.h"

namespace height_label {
constexpr const char* kLabelLayer = "KD_RZ_JZBG";
constexpr const char* kBuildHandleApp = "BuildHandle";
constexpr int kHandleKey = 10001;
constexpr const char* kBlockName = "TriAngle";
}  // namespace height_label

// A label's building, BuildHandle 10001 (group 1000): the building's handle,
// 1 to 16 hexadecimal digits.
extern const KdXdataItem<std::string> kBuildHandleRecord;

// The building's handle as the host writes it (hexadecimal digits); empty
// when the object cannot be read.
CString BuildingHandleText(AcDbObjectId building);
// The entity's BuildHandle text equals handle without regard to case.
bool LabelBelongsTo(AcDbObjectId label, const CString& handle);
// Some TEXT on KD_RZ_JZBG belongs to the building.
bool IsBuildingLabelled(AcDbObjectId building);
// Erases every TEXT and INSERT on the layer whose BuildHandle equals handle
// (no case); answers how many.
int EraseOldLabels(const char* layer, const CString& handle);

// Texts: new labels show the base when it is above 0.001 m; updated labels
// whenever it is not exactly 0.
CString NewLabelText(double height, double base);
CString UpdatedLabelText(double height, double base);

// Where a label goes: P on the outline with the outline's direction alpha
// there; reversed when the outline's interior lies on the left of alpha
// turned by pi/2 (circles, arcs, polylines not running clockwise).
struct HeightLabelLayout {
  double normal;     // nu, radians, away from the interior
  double angleDeg;   // theta in degrees, after the flip
  bool flipped;      // drawn at theta + 180 with the triangle mirrored
  AcGePoint3d textAt;
  double textRotation;  // radians
};
HeightLabelLayout LayOutHeightLabel(const AcGePoint3d& p, double alpha, bool reversed, double u);

// A new label of the building (old ones erased first): at the pick when pick
// is given, else at the first of eight division segments; h and b in metres.
// The ids of the new TEXT and INSERT go out (the insert null when the block
// could not be inserted). Leaves KD_RZ_JZBG current. False when no text could
// be made.
bool MakeHeightLabel(AcDbObjectId building, const AcGePoint3d* pick, double h, double b,
                     AcDbObjectId* text = nullptr, AcDbObjectId* insert = nullptr);

// Rewrites the building's labels from its stored thickness and elevation:
// texts and the z of texts and inserts; textsOnly leaves positions alone.
// Answers the number of texts rewritten.
int UpdateHeightLabels(AcDbObjectId building, bool textsOnly = false);

// BZJZWG: labels buildings one pick at a time.
void LabelBuildingHeights();
