// Isochrone labels (command DIMMAPLINE): the user picks an isochrone line
// tagged TAMBER_MAPLINE and a label position; a leader, a 5 m shelf and the
// duration as h:mm 1.2 m above the shelf are drawn on KD_RZ_DIMSML in the
// line's colour, one undo step per label ("U" takes the last one back).
#pragma once

#include "ResultLineRecords.h"
#include "dbid.h"
#include "gebasic.h"

// Shelf end R and text point T of a label placed at Q for a line picked at
// P, u being the drawing's unit scale: the shelf goes left when the leader
// points into the left half-plane (pi/2 < angle < 3 pi/2), else right.
void IsochroneLabelGeometry(const AcGePoint3d& p, const AcGePoint3d& q, double u, AcGePoint3d& r,
                            AcGePoint3d& t);

// The duration stored on an isochrone line (key 10701, else 10702): Missing
// when it carries neither, Damaged (stored = the number kept) when it lies
// outside a day.
KdRecordRead GetIsochroneMinutes(const AcDbObjectId& id, int& minutes, CString* stored = nullptr);

// Body of DIMMAPLINE.
void RunIsochroneLabels();
