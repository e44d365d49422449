// Every header of the CAD host's API: geometry, database, runtime.
#pragma once
#include "geall.h"
#include "GeRegion.h"
#include "dball.h"
#include "dbmtext.h"
#include "dbpl.h"
#include "dbapserv.h"
#include "aced.h"
#include "acapdoc.h"
#include "dbjig.h"
#include "rxboiler.h"
