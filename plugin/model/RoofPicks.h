// Entity picks with a crossing square: the user picks with a prompt, then the
// entities passing the filter are selected by a crossing window from the
// points 0.707 x the pick-box height from the picked point at 45 and 225
// degrees. The answer is the pick's own result when it is not RTNORM (RTERROR
// for Enter), RTREJ when the pick or the square finds nothing (told: the
// caller asks again), else RTNORM. pick takes the picked point in every case
// the pick gave one.
#pragma once

#include "adsdef.h"
#include "dbid.h"
#include "gearrays.h"
#include "gepnt3d.h"

// Every entity found, in selection order (out is emptied first).
int PickFilteredEntities(AcDbObjectIdArray& out, AcGePoint3d& pick, const char* prompt,
                         const resbuf* filter);
// The first entity found.
int PickFilteredEntity(AcDbObjectId& out, AcGePoint3d& pick, const char* prompt,
                       const resbuf* filter);
// The first entity found whose layer is the given one (no case), else the
// last entity found.
int PickEntityPreferLayer(AcDbObjectId& out, AcGePoint3d& pick, const char* prompt,
                          const resbuf* filter, const char* layer);

// The prompts of the roof and wall commands.

// Restores the main panel (when there is one) at the end of a command.
void RestoreMainPanel();

// Erases the entity; a null id does nothing.
void EraseEntity(const AcDbObjectId& id);

// A circle of colour 2 (radius twice the pick-box height) marking the point
// (world coordinates) whose value is asked; null when none was made.
AcDbObjectId MarkAskedPoint(const AcGePoint3d& wcs);

// A real whose default is shown in the prompt (format's %s, by
// FormatHeightText) with the point marked meanwhile (no marker when mark is
// null); flags and keywords go to acedInitGet. Enter takes the default.
// RTNORM (value set), RTKWORD when keywords were given and one was typed,
// else RTCAN. A typed height is asked again unless the level it gives,
// levelBase + value metres, is one the roof readers take (kMaxBuildingLevel).
int AskMarkedReal(const char* format, double def, int flags, const char* keywords,
                  const AcGePoint3d* mark, double& value, double levelBase = 0);

// The two ends of the segment of pts whose line lies nearest the pick in
// plan; segments whose ends coincide in plan (within planTol) are skipped.
// False when none is left.
bool NearestSegment(const AcGePoint3dArray& pts, const AcGePoint3d& pick, double planTol,
                    AcGePoint3d& a, AcGePoint3d& b);
