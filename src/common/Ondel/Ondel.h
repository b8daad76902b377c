// The water library, for the rest of the program: a course's water file
// (WaterFile.h), the water domain that simulates and draws it
// (WaterDomain.h), the gridlets near the riders (Gridlet.h) and the surface
// query (FindWaterSurface.h), the wakes and other wave emitters
// (WaveEmitters.h), the watercraft (WaterCraft.h). See those headers for
// who calls what, what each owns and how each fails.
#pragma once

#include "common/Ondel/FindWaterSurface.h"
#include "common/Ondel/Gridlet.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/WaterFile.h"
#include "common/Ondel/WaveEmitters.h"
