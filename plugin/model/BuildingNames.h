// Building names and number labels.
//
// A building's name is the text of its extended data "jzwname" (key 10001,
// group 1000), kept unique among the buildings on KD_RZ_LK (case aside) by
// c:kdNameJzw. A name label is a middle-centred TEXT on KD_RZ_JZBG at the
// centre of the outline's plan box, at its elevation (DXF 38, 0 without
// one), of the panel's text height (2.5 without a panel) times the unit
// scale; it carries no data and earlier ones stay.
//
// A number label (BZJZWN) is a circle of radius 4u and a centred TEXT of
// height 5u at the picked point on KD_RZ_JZWBHBZ; the text carries
// "kdnumtxt" (key 10001, group 1000) = its number. Numbers go on after the
// largest one in the drawing; gaps stay.
#pragma once

#include <afx.h>

#include "DrawingRecords.h"
#include "dbid.h"

namespace building_names {
constexpr const char* kNameLabelLayer = "KD_RZ_JZBG";
constexpr const char* kNumberLayer = "KD_RZ_JZWBHBZ";
constexpr const char* kNumberApp = "kdnumtxt";
}  // namespace building_names

// The number of a number label's text, "kdnumtxt" 10001 (group 1000): a
// whole number 1..kMaxPointNumber in decimal. Its presence marks the text;
// the number read is the record's (an edited text string does not change it).
extern const KdXdataItem<int> kNumberTextRecord;
// Marks the number label's text with its number; false after the line naming
// the text when it was not written.
bool WriteNumberMark(AcDbObjectId text, int number);

// The outline's name (kBuildingNameRecord, ModelRecords.h); false when it has
// none.
bool ReadBuildingName(AcDbObjectId outline, CString& name);
// False after the line naming the outline when the name was not written.
bool WriteBuildingName(AcDbObjectId outline, const char* name);

// The name with blanks and then trailing '-' removed, as the prefix of
// automatic names.
CString NamePrefix(const CString& typed);

// A name label of the outline with its name (empty when it has none), on
// KD_RZ_JZBG; false when no text could be made.
bool MakeNameLabel(AcDbObjectId outline, AcDbObjectId* text = nullptr);

// 1 and the largest number among the records (kNumberTextRecord) of the
// TEXT entities on the layer; 0 when no such record reads. Numbers are whole,
// 1..kMaxPointNumber (StoreyLimits.h); a record that does not read as one is
// named by a line and left out. Callers that add to the largest stop at that
// limit with a message.
int GetMaxNumberLabel(const char* layer, int* out);

// c:kdNameJzw and c:kdDimJzw: 0 on every path.
int NameBuildings();
int LabelBuildingNames();
// BZJZWN: number labels at picked points.
void PlaceBuildingNumbers();
