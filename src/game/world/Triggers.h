// Trigger regions: the object types that a course's collision regions carry
// in the high byte of their parameters' type, and the world's per-frame
// dispatch of the crossings (HyWorld::ProcessTriggers / ProcessTrigger,
// defined in Triggers.cpp).
//
// Who calls it: the world's frame pass calls ProcessTriggers once a frame
// after the water and craft were stepped; the load report and the
// animated objects read the types. The dispatch hands each new crossing to
// the player's game mode (HyBaseGame's Process* handlers) or to the world's
// animated objects (a door switch or a carried multiplier).
//
// What it owns: nothing. The bookkeeping (lastTriggerIndex,
// lastDynamicTriggerIndex, crossedTrigger) lives in the players and is
// cleared by their reset.
//
// How it fails: it never does. A region of a type without a dispatch only
// marks crossedTrigger; a static index of 300 or more (past the players'
// crossedTrigger table) is dispatched but not marked; a null region, a
// player without a craft and a player without a game mode are passed over
// (the mode's calls only, for the last).
#pragma once

#include <cstdint>

class CollisionRegion;

// The object type of a region: its parameters' type AND 0xFF00.
enum TriggerObjectType : int32_t {
  kTriggerPlain = 0x0000,             // a plain collision region, no trigger
  kTriggerTurboGate = 0x0100,         // ProcessTurboGate
  kTriggerStartLine = 0x0200,         // ProcessStartLine (static only)
  kTriggerFinishLine = 0x0300,        // ProcessFinishLine (static only)
  kTriggerOutOfBounds = 0x0400,       // ProcessOutOfBounds
  kTriggerRescueDock = 0x0500,        // ProcessRescueDock (rescue mode; static only)
  kTriggerVictim = 0x0600,            // ProcessVictim (rescue mode; static only)
  kTriggerAnimatedObject = 0x0700,    // starts the animated objects it belongs to (dynamic only)
  kTriggerMultiplier = 0x0800,        // ProcessMultiplier
  kTriggerTimedOutOfBounds = 0x0A00,  // ProcessTimedOutOfBounds
};

// The region's object type (type AND 0xFF00).
int32_t TriggerTypeOf(const CollisionRegion& region);
