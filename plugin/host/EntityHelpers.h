// Entity and selection routines shared by the subsystems: regions from a
// curve, exploding a selection, id lists, the roof point of an entity's
// extended data.
#pragma once

#include <afx.h>

#include "adsdef.h"
#include "dbid.h"
#include "gebasic.h"

// Regions made from one curve, added to the current database; outRegion =
// the last one added. False when the curve cannot be opened, gives no region
// or a region cannot be added (the ones added before stay).
bool MakeRegionFromEntity(const AcDbObjectId& curve, AcDbObjectId* outRegion);
// Explodes every entity of ss (an entity that does not explode stays), frees
// ss and puts into outSs every entity after lastEnt except VERTEX and SEQEND.
// False (after "\n实体无法加入数据库.") when a piece cannot be added, or when an
// entity of ss cannot be read; ss is freed in every case.
bool ExplodeSelection(ads_name ss, ads_name outSs, ads_name lastEnt);
// Removes from ids the first equal id for each id of remove; the count left.
int RemoveIds(AcDbObjectIdArray& ids, const AcDbObjectIdArray& remove);
// Stores the roof point (kRoofPointRecord, ModelRecords.h); false after the
// line naming the entity when it was not written.
bool SetRoofPointXdata(ads_name entity, const AcGePoint3d& point);
