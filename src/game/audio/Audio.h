// The game's audio, for its callers above it (the race gameplay, the world,
// the game modes, the screens, the presentation and the program): the game
// audio object Sound with the race speech EventSound and the speakers
// Dialog, the craft sounds CraftSound, the HUD sounds UISound (eUISounds),
// the menu sounds FeSound (eFeSounds) and the animated objects' sounds
// AnimatedObjectSound; AudioGame, what the program gives the audio of the
// game. Library `audio` (src/game/audio), below the race.
#pragma once

#include "game/audio/AnimatedObjectSound.h"
#include "game/audio/AudioGame.h"
#include "game/audio/CraftSound.h"
#include "game/audio/Dialog.h"
#include "game/audio/EventSound.h"
#include "game/audio/FeSound.h"
#include "game/audio/Sound.h"
#include "game/audio/UISound.h"
