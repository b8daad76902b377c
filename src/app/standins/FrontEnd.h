// Stand-in of the front-end procedures that the application installs in the
// UxApp record: the front-end run of each application state and its set-up,
// entry, exit, background and draw hooks.
//
// There are no screens yet. A front-end run sets its state up as the real one
// does (phase change of the data store, engine objects, background world) and
// then runs one stand-in screen per state with the real per-frame calls of the
// record (pads, sound, background, draw, post-draw) until the screen ends:
//
//   intro             kIntroFrames frames, then leaves (1)
//   front end         the main menu: Start or Cross starts a game (0); no tap
//                     for kAttractIdleFrames frames starts the attract demo (0)
//   pre-game          kPreGameFrames frames, then the race starts (0)
//   pause             Start resumes (0), Triangle quits the game (1)
//   post-game         kPostGameFrames frames (1)
//   loading front end kLoadingFrames frames (1)
//   credits           kCreditsFrames frames (1)
//   pre-demo          no screen: the demo game starts at once (0)
#pragma once

#include <cstdint>

constexpr int kIntroFrames = 60;
constexpr int kAttractIdleFrames = 900;
constexpr int kPreGameFrames = 30;
constexpr int kPostGameFrames = 60;
constexpr int kLoadingFrames = 30;
constexpr int kCreditsFrames = 120;

int32_t DoFrontEnd(int state);
void DoInitFrontEnd(int state, int* node, int* previous);
void DoEnterFrontEnd(int state);
void DoExitFrontEnd(int state);
void DoFrontEndPreDraw();
void DoFrontEndPostDraw();
void DoFrontEndScreenEntry();
void DoFrontEndScreenExit();
void DoFrontEndBkgndProcess();

// The 2-D render state of the UI after the frame's 3-D drawing.
void SetFERenderSettings();
// A texture manager of 50 textures above the static one's, for the screens.
void CreateFrontEndTextureManager(int state);
// "feAppState = <name>" through the diagnostics when the state changed.
void logFeAppState(int state);

namespace KyrEngine {
class TextureManager;
}
// The screens' texture manager (also the graphics port's).
extern KyrEngine::TextureManager* gFeTextureManager;
// Frames the stand-in screens have run, per application state.
extern uint32_t gStandinFrontEndFrames[9];
