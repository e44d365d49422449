// Ridge lines of simplified roofs and the commands that raise or lower roof
// entities.
//
// A ridge line is a LINE of colour 1 on KD_RZ_WD whose ends lie at absolute
// heights, with the KD_RZ_WDDG point (0, a, b): a + b is the level of the
// roof surface under it in drawing units (see RoofFaces.h).
// - c:DrawSimpleRoof draws chains of ridge lines, heights relative to a base
//   (a = 0, b = base x unit scale); each line is one undo step for "U".
// - c:DefSimpleRoof turns a picked line, or the picked segment of a polyline,
//   into a ridge line with relative end heights.
// - c:ads_dyjzwwdhigh (reached by c:wdg) draws roof lines over a picked
//   building, heights relative to its top (a, b = its elevation and
//   thickness as stored).
// - MODIWDPTHIGH changes the height of one end of a ridge line above its
//   level; a line without the KD_RZ_WDDG point has level 0, so its end
//   heights are asked as absolute heights.
// - MODIALLWDHIGH moves the selected roof faces, walls and ridge lines up or
//   down; the KD_RZ_WDDG points stay as they are.
#pragma once

#include "acarray.h"
#include "dbid.h"

int DrawSimpleRoof();
int DefSimpleRoof();
int DrawRoofLinesOnBuilding();
void ModifyRidgeVertexHeight();
void RaiseRoofs();

// Explodes the entity and adds the pieces to model space. True when the
// entity could be opened (pieces that could not be added are deleted).
bool ExplodeToDrawing(AcDbObjectId id, AcDbVoidPtrArray& pieces);
