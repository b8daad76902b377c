// The CPU racer AI: the one header the rest of the program includes.
//
// The framework (pools, events, units, scripts, log) drives every computer
// racer: the race loader builds the pools once per race (`ZAI::aiHeapsInit`),
// the race's script trees step once per 1/30 s tick through `ZAI::Unit::run`,
// and all diagnostics go through the shared `ZAI::Log::none`, silent unless
// the game installs an output. See each header for what it owns and how it
// fails.
#pragma once

#include "game/ai/AIHeaps.h"
#include "game/ai/Accelerator.h"
#include "game/ai/AiParams.h"
#include "game/ai/Arena.h"
#include "game/ai/BaseUnits.h"
#include "game/ai/Branches.h"
#include "game/ai/CraftInterfaces.h"
#include "game/ai/Personality.h"
#include "game/ai/Event.h"
#include "game/ai/Guy.h"
#include "game/ai/GuyInfo.h"
#include "game/ai/Log.h"
#include "game/ai/Map.h"
#include "game/ai/PathBoundaryScanner.h"
#include "game/ai/PathController.h"
#include "game/ai/PathCursor.h"
#include "game/ai/PathSwitcher.h"
#include "game/ai/Race.h"
#include "game/ai/RaceScript.h"
#include "game/ai/RaceUnits.h"
#include "game/ai/RacerRecords.h"
#include "game/ai/Radar.h"
#include "game/ai/Scope.h"
#include "game/ai/Script.h"
#include "game/ai/ScriptPrim.h"
#include "game/ai/Unit.h"
#include "game/ai/UnitFollowPath.h"
#include "game/ai/Zone.h"
