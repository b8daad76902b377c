// The movie builder's pictures: each picture of a description drawn through
// the engine on the host console (headless, virtual time) and read back as
// the display shows it: the backdrop, then the elements in order with the
// render context's gouraud primitives, the UI framework's text in the game
// fonts, and generated models drawn by the model-fit drawing.
//
// Who calls it: the moviebuilder command (one movie a process: the console
// is started once and keeps the address space).
// What it owns: the console's main memory from Start on.
// How it fails: Start returns false with the reason (no disc folder, a font
// that does not load); Render false when the sink refuses a picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "moviebuilder/MovieDescription.h"

namespace MovieBuilder {

// Boots the console headless with the disc folder `disc` (the game fonts are
// read from its RIPTYD/HY folder) and makes the models of the description.
bool StartEngine(const std::string& disc, const Description& d, std::string* error);

// Draws every picture of the movie (the one given to StartEngine) and hands each (640 x 448 RGBA, the
// picture index) to `sink`, which returns false to stop with its reason.
using PictureSink = std::function<bool(const uint8_t* rgba, int index, std::string* error)>;
bool Render(const Description& d, const PictureSink& sink, std::string* error);

}  // namespace MovieBuilder
