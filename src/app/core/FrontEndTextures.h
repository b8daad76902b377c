// The screens' texture manager: 50 textures in graphics memory above the
// static texture manager's, from the game heap; the graphics port draws the
// UI's textures through it. Each front-end state makes a new one for its
// phase, as do the intro movies and the pre-game step.
#pragma once

namespace KyrEngine {
class TextureManager;
}

// The screens' texture manager (also the graphics port's); null without a
// static texture manager or room in the game heap.
extern KyrEngine::TextureManager* gFeTextureManager;

// Makes the manager for the application state (which does not change it)
// and gives it to the graphics port.
void CreateFrontEndTextureManager(int state);
