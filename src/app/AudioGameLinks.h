// The program's AudioGame: what the game's audio reads of the front-end
// database (g_HyAppFeDB) and of the running game's world (its players,
// their craft and sounds, the human players' chase cameras, the turbo
// gates). ProgramLinks hands it to the audio object it makes.
#pragma once

class AudioGame;

// The one instance (program lifetime).
AudioGame* ProgramAudioGame();
